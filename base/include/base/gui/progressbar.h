#pragma once

#include <base/gui/widget.h>

namespace gui {

/// Sizes its "_progress" part in proportion to a value between a minimum and a maximum
class ProgressBar : public Widget {
	WIDGET_TYPE(ProgressBar, Widget)
	public:
	ProgressBar(const Rect& rect, Skin* skin);

	void setSize(int w, int h) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void copyData(const Widget* source) override;

	void setValue(float value);
	float getValue() const { return m_value; }
	void setRange(float min, float max);
	float getMinimum() const { return m_min; }
	float getMaximum() const { return m_max; }
	/// Opaque; returns the bar part (null without one)
	Widget* setBarColour(unsigned rgb);
	void setOrientation(int axis) { m_orientation = axis ? 1 : 0; }

	protected:
	float m_min, m_max, m_value;
	int m_startMargin, m_endMargin;
	int m_orientation;
	Widget* m_bar;
	/// Margins are measured once, on the part at its designed size, for this orientation; -1 before
	int m_measuredOrientation;
};

}
