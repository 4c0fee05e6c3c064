#pragma once

#include <base/gui/label.h>
#include <base/gui/icon.h>

namespace gui {

/// A skinned label that reports completed clicks: a left press and release on it
class Button : public Label, public IconInterface {
	WIDGET_TYPE(Button, Label)
	public:
	Delegate<void(Button*)> eventPressed;

	Button(const Rect& rect, Skin* skin, const char* caption = nullptr);

	void draw() override;
	Point getPreferredSize() const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void updateAutosize() override;
	/// Through the "_text" part when the button has one
	void setCaption(const char* caption) override;
	const char* getCaption() const override;

	using IconInterface::setIcon;

	protected:
	Label* textPart() const;
	static bool insideInclusive(const Widget* w, const Point& p) {
		return p.x >= 0 && p.y >= 0 && p.x <= w->getSize().x && p.y <= w->getSize().y;
	}
};

/// A button that toggles its selected state; in drag mode a press toggles and dragging over
/// neighbouring boxes sets them alike
class Checkbox : public Button {
	WIDGET_TYPE(Checkbox, Button)
	public:
	Delegate<void(Button*)> eventChanged;

	Checkbox(const Rect& rect, Skin* skin, const char* caption = nullptr);

	void setSelected(bool checked) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;
	void onKey(int key, uint16_t character, int modifiers) override;
	void copyData(const Widget* source) override;

	void setChecked(bool checked) { setSelected(checked); }
	bool isChecked() const { return isSelected(); }
	void setIcons(IconList* icons, int checked, int unchecked);
	void setIcons(IconList* icons, const char* checked, const char* unchecked);
	void setDragMode(bool drag) { m_drag = drag; }

	protected:
	void toggle();
	bool m_drag;
	int m_checkedIcon;
	int m_uncheckedIcon;
};

}
