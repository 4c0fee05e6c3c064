#pragma once

#include <base/gui/widget.h>

namespace gui {

/// Moves or resizes its parent while dragged
class DragHandle : public Widget {
	WIDGET_TYPE(DragHandle, Widget)
	public:
	enum Mode { MOVE = 0, SIZE = 1 };

	DragHandle(const Rect& rect, Skin* skin);

	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;
	void copyData(const Widget* source) override;

	void setMode(int mode) { m_mode = mode; }
	int getMode() const { return m_mode; }
	/// Keeps the target inside its own parent
	void setClamp(bool clamp) { m_clamp = clamp; }

	protected:
	int m_mode;
	bool m_clamp;
	Point m_grab;
};

}
