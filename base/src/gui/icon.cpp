/*
 * Shows one entry of an icon list as a widget, and lets composite widgets forward icon calls to a
 * part of their template. The setIcon overloads of the widget end in the one taking an index,
 * which stores it and updates the automatic size. Names are looked up once, at the call, so the
 * list has to be set before the name.
 */
#include <base/gui/icon.h>
#include <base/math.h>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <base/gui/iconlist.h>
#include <base/gui/renderer.h>
#include <base/print.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace gui {

namespace {
// Anchor nibbles of an axis: 3 is stretched
bool stretched(uint8_t anchor, int axis) {
	// The low nibble is the x axis and the high one y: 0x13 is stretched in x only.
	return (anchor >> (axis * 4) & 0xf) == 3;
}
}

/// Natural size fitted to a stretched axis, keeping the aspect
Point fitNaturalSize(const Widget* w, const Point& natural) {
	const uint8_t anchor = (uint8_t)w->getAnchor();
	const Point& size = w->getSize();
	if(anchor == 0x33) return natural;
	// Multiplying first keeps the precision in whole numbers: a natural 64 x 32 in a widget 100
	// wide gives 100 x 50.
	if(stretched(anchor, 0) && natural.x > 0) return Point(size.x, size.x * natural.y / natural.x);
	if(stretched(anchor, 1) && natural.y > 0) return Point(size.y * natural.x / natural.y, natural.y);
	return natural;
}

Icon::Icon(const Rect& rect, Skin* skin) : Widget(rect, skin), m_icons(nullptr), m_icon(0), m_angle(0) {
	// Assigned, not added: flags set by the base constructor are replaced.
	m_flags = VISIBLE | ENABLED | INHERIT_STATE;
}

const Rect* Icon::getIconRect() const {
	return m_icons ? m_icons->getIconRect(m_icon) : nullptr;
}

void Icon::setIcon(IconList* icons, const char* name) {
	m_icons = icons;
	setIcon(name);
}

void Icon::setIcon(IconList* icons, int index) {
	m_icons = icons;
	setIcon(index);
}

void Icon::setIcon(int index) {
	m_icon = index;
	updateAutosize();
}

void Icon::setIcon(const char* name) {
	// No name selects -1 silently, while an unknown name selects -1 with a message.
	int index = -1;
	if(name && name[0]) {
		index = m_icons ? m_icons->getIconIndex(name) : -1;
		if(index < 0) base::print("Error: Icon %s not found\n", base::Name(name));
	}
	setIcon(index);
}

void Icon::draw() {
	if(!isVisible()) return;
	Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(renderer && m_icons) {
		Rect rect = m_rect;
		unsigned colour = m_colour;
		if(m_skin) {
			const Skin::State& s = m_skin->getState(getState());
			rect.x += s.textPos.x;
			rect.y += s.textPos.y;
			colour = s.foreColour;
			// The widget's own colour and alpha replace the skin's separately: skin 0xff202020 and
			// own 0x80ff0000 with only COLOUR_SET give 0xffff0000.
			if(m_flags & COLOUR_SET) colour = (colour & 0xff000000) | (m_colour & 0xffffff);
			if(m_flags & ALPHA_SET) colour = (colour & 0xffffff) | (m_colour & 0xff000000);
		}
		renderer->drawIcon(m_icons, m_icon, rect, m_angle, colour);
	}
	if(!m_children.empty()) drawChildren();
}

Point Icon::getPreferredSize() const {
	const Rect* icon = getIconRect();
	if(!isAutosize() || !icon) return getSize();
	return fitNaturalSize(this, icon->size());
}

void Icon::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	// The list comes before the icon, since a name in the next property is looked up in it.
	if(const char* v = properties.value("iconlist")) m_icons = root ? root->getIconList(v) : nullptr;
	if(const char* v = properties.value("icon")) {
		// A leading digit, also after a sign, means an index, so a name that starts with a digit
		// cannot be used here.
		if(isdigit((unsigned char)v[0]) || ((v[0] == '-' || v[0] == '+') && isdigit((unsigned char)v[1]))) setIcon(atoi(v));
		else setIcon(v);
	}
	if(const char* v = properties.value("angle")) m_angle = (float)atof(v) * DEGREES;
}

void Icon::copyData(const Widget* source) {
	if(const Icon* icon = source->cast<Icon>()) {
		// Only the pointer is copied: both icons use the same list.
		m_icons = icon->m_icons;
		m_icon = icon->m_icon;
		m_angle = icon->m_angle;
	}
}

// ---------------------------------------------------------------------------------------------------

void IconInterface::initialise(Widget* owner, Root* root, const PropertyMap& properties) {
	// The template may lack this part. The pointer is then null, the setters do nothing and the
	// getters return 0 or null.
	m_iconPart = owner->getTemplateWidget<Icon>("_icon");
	if(m_iconPart) m_iconPart->initialise(root, properties);
}

void IconInterface::setIcon(IconList* icons, int index) {
	if(m_iconPart) m_iconPart->setIcon(icons, index);
}

void IconInterface::setIcon(IconList* icons, const char* name) {
	if(m_iconPart) m_iconPart->setIcon(icons, name);
}

void IconInterface::setIcon(int index) {
	if(m_iconPart) m_iconPart->setIcon(index);
}

void IconInterface::setIcon(const char* name) {
	if(m_iconPart) m_iconPart->setIcon(name);
}

int IconInterface::getIcon() const {
	// 0 is also a valid index, so it does not tell whether there is an icon part.
	return m_iconPart ? m_iconPart->getIcon() : 0;
}

const Rect* IconInterface::getIconRect() const {
	return m_iconPart ? m_iconPart->getIconRect() : nullptr;
}

IconList* IconInterface::getIconList() const {
	return m_iconPart ? m_iconPart->getIconList() : nullptr;
}

void IconInterface::setIconColour(unsigned rgb, float alpha) {
	if(m_iconPart) m_iconPart->setColour((int)(rgb & 0xffffff), alpha);
}

}
