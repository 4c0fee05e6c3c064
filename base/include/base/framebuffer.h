#pragma once

#include <base/point.h>

namespace base {

/// Render target; the screen frame buffer stands for the window and follows its size.
class FrameBuffer {
	public:
	static void setScreenSize(int width, int height);
	static const Point& getScreenSize();
};

}
