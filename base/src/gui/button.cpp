/*
 * Turns mouse and key input into presses of a button and changes of a checkbox. A button is a
 * label whose caption may live in a "_text" part of its template; a checkbox adds a selected state
 * shown by one of two icons. Handlers called on the way may delete the widget, so a Guard is made
 * before such calls and asked before members are touched again. Checkboxes can also pass their
 * state on to their neighbours as the mouse is dragged over them.
 */
#include <base/gui/button.h>
#include <base/gui/root.h>
#include <base/gui/iconlist.h>
#include <cstdlib>

namespace gui {

Button::Button(const Rect& rect, Skin* skin, const char* caption) : Label(rect, skin, caption) {
	m_flags = VISIBLE | ENABLED | TANGIBLE;
}

Label* Button::textPart() const {
	return getTemplateWidget<Label>("_text");
}

// The caption goes to the template's text part when there is one, else to the button itself.
// getCaption must look in the same order, or it would return a text that isn't shown.
void Button::setCaption(const char* caption) {
	if(Label* text = textPart()) text->setCaption(caption);
	else Label::setCaption(caption);
}

const char* Button::getCaption() const {
	if(Label* text = textPart()) return text->getCaption();
	return Label::getCaption();
}

void Button::draw() {
	if(!isVisible()) return;
	if(m_rect.width > 0 && m_rect.height > 0) drawSkin();
	Label::draw();
}

// Without a caption of its own the button has no text to measure, so the plain widget's size
// counts. updateAutosize makes the same choice.
Point Button::getPreferredSize() const {
	return m_caption ? Label::getPreferredSize() : Widget::getPreferredSize();
}

void Button::updateAutosize() {
	if(m_caption) Label::updateAutosize();
	else Widget::updateAutosize();
}

void Button::initialise(Root* root, const PropertyMap& properties) {
	Label::initialise(root, properties);
	IconInterface::initialise(this, root, properties);
}

void Button::onMouseButton(const Point& local, int pressed, int released) {
	Guard alive(this);
	Widget::onMouseButton(local, pressed, released);
	// The mouse handlers may have deleted this button
	if(released == 1 && holdsFocus(alive) && eventPressed && insideInclusive(this, local)) eventPressed(this);
}

// ---------------------------------------------------------------------------------------------------

Checkbox::Checkbox(const Rect& rect, Skin* skin, const char* caption)
	: Button(rect, skin, caption), m_drag(false), m_checkedIcon(-1), m_uncheckedIcon(-1) {
}

// Changes the state and icon without telling eventChanged; toggle is the one that reports. Code
// may so set a box without setting off its own handler.
void Checkbox::setSelected(bool checked) {
	if(m_iconPart) m_iconPart->setIcon(checked ? m_checkedIcon : m_uncheckedIcon);
	Widget::setSelected(checked);
}

void Checkbox::toggle() {
	setSelected(!isSelected());
	if(eventChanged) eventChanged(this);
}

void Checkbox::onMouseButton(const Point& local, int pressed, int released) {
	// A box that can be dragged toggles as the mouse goes down, so its new state is there to be
	// spread by onMouseMove. Others wait for the release, and moving off the box before it cancels
	// the click.
	const bool toggles = m_drag ? pressed == 1 : released == 1 && hasFocus() && insideInclusive(this, local);
	if(toggles) {
		Guard alive(this);
		toggle();
		// The change handler may have deleted this box (a table clearing its rows); the widget's
		// handling needs the focus anyway
		if(!holdsFocus(alive)) return;
	}
	Widget::onMouseButton(local, pressed, released);
}

void Checkbox::onMouseMove(const Point& previous, const Point& current, int buttons) {
	Guard alive(this);
	Widget::onMouseMove(previous, current, buttons);
	// The move handler may have deleted this box; dragging needs the mouse held on it anyway
	if(!holdsHover(alive) || !m_drag || !buttons) return;
	if(current.x >= 0 && current.y >= 0 && current.x < m_rect.width && current.y < m_rect.height) return;
	// The local point is turned into the root's coordinates, where getWidgetAt searches; adding a
	// half rounds to the nearest pixel, so 10.6 gives 11.
	Point p((int)(m_transform.transformX((float)current.x, (float)current.y) + 0.5f), (int)(m_transform.transformY((float)current.x, (float)current.y) + 0.5f));
	Checkbox* other = m_root->getRootWidget()->getWidgetAt<Checkbox>(p);
	// A box that already has this state is skipped, so eventChanged comes once for a box and not
	// at each move across it.
	if(!other || other == this || other->isChecked() == isChecked()) return;
	Widget* parent = getParent();
	Widget* otherParent = other->getParent();
	// Boxes are related when they share a parent, or when their parents do, as with one box in
	// each row of a list. The drag doesn't spill over into other groups.
	bool related = parent == otherParent || (parent && otherParent && parent->getParent() && parent->getParent() == otherParent->getParent());
	if(!related) return;
	other->setSelected(isChecked());
	if(other->eventChanged) other->eventChanged(other);
}

void Checkbox::onKey(int key, uint16_t, int) {
	if(key == 75 && hasFocus()) toggle();
}

void Checkbox::initialise(Root* root, const PropertyMap& properties) {
	Button::initialise(root, properties);
	if(const char* v = properties.value("icon")) m_checkedIcon = atoi(v);
	if(const char* v = properties.value("nicon")) m_uncheckedIcon = atoi(v);
	if(const char* v = properties.value("drag")) m_drag = atoi(v) != 0;
	bool checked = isSelected();
	if(const char* v = properties.value("checked")) checked = atoi(v) != 0;
	// Called even when no property sets the state, since the icons may just have changed and the
	// icon part has to show the right one.
	setSelected(checked);
}

void Checkbox::copyData(const Widget* source) {
	Label::copyData(source);
	if(const Checkbox* box = source->cast<Checkbox>()) {
		m_drag = box->m_drag;
		m_checkedIcon = box->m_checkedIcon;
		m_uncheckedIcon = box->m_uncheckedIcon;
	}
}

void Checkbox::setIcons(IconList* icons, int checked, int unchecked) {
	m_checkedIcon = checked;
	m_uncheckedIcon = unchecked;
	if(m_iconPart) m_iconPart->setIcon(icons, isSelected() ? checked : unchecked);
}

void Checkbox::setIcons(IconList* icons, const char* checked, const char* unchecked) {
	// Names can be looked up only in a list; without one the indices held so far stay and are
	// passed on.
	if(icons) {
		m_checkedIcon = icons->getIconIndex(checked);
		m_uncheckedIcon = icons->getIconIndex(unchecked);
	}
	setIcons(icons, m_checkedIcon, m_uncheckedIcon);
}

}
