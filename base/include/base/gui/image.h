#pragma once

#include <base/gui/widget.h>

namespace gui {

/// A renderer image, rotated about its centre
class Image : public Widget {
	WIDGET_TYPE(Image, Widget)
	public:
	Image(const Rect& rect, Skin* skin);

	void draw() override;
	Point getPreferredSize() const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void copyData(const Widget* source) override;
	/// Measured once there is a renderer to ask
	void onAdded() override;

	/// Found by name or loaded from a file of that name
	void setImage(const char* name);
	void setImage(int index);
	int getImage() const { return m_image; }
	void setAngle(float radians);
	float getAngle() const { return m_angle; }

	protected:
	int m_image;
	float m_angle;
};

}
