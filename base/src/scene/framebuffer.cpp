#include <base/framebuffer.h>

namespace base {

static Point screenSize;

void FrameBuffer::setScreenSize(int width, int height) { screenSize.set(width, height); }
const Point& FrameBuffer::getScreenSize() { return screenSize; }

}
