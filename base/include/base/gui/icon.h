#pragma once

#include <base/gui/widget.h>

namespace gui {

class IconList;

/// One icon of an icon list, drawn in its parent's state
class Icon : public Widget {
	WIDGET_TYPE(Icon, Widget)
	public:
	Icon(const Rect& rect, Skin* skin);

	void draw() override;
	Point getPreferredSize() const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void copyData(const Widget* source) override;

	void setIcon(IconList* icons, const char* name);
	void setIcon(IconList* icons, int index);
	void setIcon(int index);
	/// An empty name gives -1 quietly; an unknown one is reported
	void setIcon(const char* name);
	IconList* getIconList() const { return m_icons; }
	int getIcon() const { return m_icon; }
	/// Null without a list or outside it
	const Rect* getIconRect() const;
	void setAngle(float radians) { m_angle = radians; }
	float getAngle() const { return m_angle; }

	protected:
	IconList* m_icons;
	int m_icon;
	float m_angle;
};

/// Mix-in of widgets with an "_icon" template part; every call does nothing without the part
class IconInterface {
	public:
	void setIcon(IconList* icons, int index);
	void setIcon(IconList* icons, const char* name);
	void setIcon(int index);
	void setIcon(const char* name);
	int getIcon() const;
	const Rect* getIconRect() const;
	IconList* getIconList() const;
	void setIconColour(unsigned rgb, float alpha);
	Icon* getIconWidget() const { return m_iconPart; }

	protected:
	void initialise(Widget* owner, Root* root, const PropertyMap& properties);
	Icon* m_iconPart = nullptr;
};

}
