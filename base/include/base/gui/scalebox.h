#pragma once

#include <base/gui/widget.h>

namespace gui {

/// Shows and picks its content scaled by a factor; the content lives in an inner client
class ScaleBox : public Widget {
	WIDGET_TYPE(ScaleBox, Widget)
	public:
	ScaleBox(const Rect& rect, Skin* skin);

	void setPosition(int x, int y) override;
	void setSize(int w, int h) override;
	Point getPreferredSize() const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void updateAutosize() override;
	void copyData(const Widget* source) override;
	void updateTransform() override;
	Widget* getWidgetAt(const Point& p, int type, bool intangible, bool templates, bool checkBounds) override;

	/// Scales of 0 or below are refused
	void setScale(float scale);
	float getScale() const { return m_scale; }

	protected:
	float m_scale;
};

}
