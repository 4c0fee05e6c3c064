/*
 * Lets the user pick a colour from a wheel of hue and saturation and two strips for value and
 * alpha. The images are drawn once into an icon list named "colourpicker", which later pickers
 * find at the root. initialise builds the icons or finds them again in a clone, and binds their
 * mouse events to the pick methods. A pick works out a colour from the mouse position, passes it
 * through setColour, which tints the icons and places the markers, and then reports it with
 * eventChanged.
 */
#include <base/gui/colourpicker.h>
#include <base/gui/icon.h>
#include <base/gui/iconlist.h>
#include <base/gui/root.h>
#include <base/gui/renderer.h>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace gui;

namespace {
const float TWO_PI = 6.28318531f;

float fraction(float v) {
	return v - std::floor(v);
}

float clamp01(float v) {
	return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Cuts off rather than rounds, so 0.5 gives 127. The clamp keeps the result within 255, so
// toARGB's shifted channels can't run into each other.
unsigned byte(float v) {
	return (unsigned)(int)(clamp01(v) * 255);
}

unsigned toARGB(const Colour& c) {
	return 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}
}

// Hue is a fraction of a full turn and wraps, so 1.25 equals 0.25. Example: hue 0.25 with full
// saturation and value gives h 1.5, sector 1, f 0.5 and q 0.5, hence the colour (0.5, 1, 0).
Colour ColourPicker::fromHSV(float hue, float saturation, float value, float alpha) {
	if(saturation <= 0) return Colour(value, value, value, alpha);
	const float h = fraction(hue) * 6;
	// A tiny negative hue can round to a fraction of exactly 1, which makes h 6; the remainder
	// brings that back to sector 0.
	const int sector = (int)h % 6;
	const float f = h - (float)(int)h;
	const float p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
	switch(sector) {
		case 0: return Colour(value, t, p, alpha);
		case 1: return Colour(q, value, p, alpha);
		case 2: return Colour(p, value, t, alpha);
		case 3: return Colour(p, q, value, alpha);
		case 4: return Colour(t, p, value, alpha);
		default: return Colour(value, p, q, alpha);
	}
}

// The reverse of fromHSV: (0.5, 1, 0) has delta 1 and green as its largest part, so the hue is (0
// - 0.5) / 1 + 2 = 1.5, and a sixth of that is 0.25. Greys have no hue and give 0 for both hue and
// saturation.
void ColourPicker::toHSV(const Colour& c, float& hue, float& saturation, float& value) {
	value = std::max(c.r, std::max(c.g, c.b));
	const float delta = value - std::min(c.r, std::min(c.g, c.b));
	saturation = delta > 0 && value > 0 ? delta / value : 0;
	hue = 0;
	if(delta > 0) {
		if(c.r == value) hue = (c.g - c.b) / delta;
		else if(c.g == value) hue = (c.b - c.r) / delta + 2;
		else hue = (c.r - c.g) / delta + 4;
		// Red with some blue gives a negative hue, which wraps: (1, 0, 0.5) gives -0.5 / 6, and so
		// about 0.917.
		hue = fraction(hue / 6);
	}
}

// Draws four pictures side by side: the wheel, a wide, then the value, alpha and checker strips,
// each an eighth of that. The caller's buffer must hold (a + 3 * s) * a * 4 bytes; for a = 128
// that is 176 * 128 * 4 = 90112.
void ColourPicker::drawImage(int a, unsigned char* pixels) {
	const int s = a / 8, width = a + 3 * s;
	const float d = a / 2.f;
	for(int y = 0; y < a; ++y) {
		unsigned char* row = pixels + (size_t)y * width * 4;
		for(int x = 0; x < a; ++x) {
			unsigned char* p = row + x * 4;
			const float dx = x - d, dy = y - d, distance = std::sqrt(dx * dx + dy * dy);
			if(distance > d) {
				p[0] = p[1] = p[2] = p[3] = 0;
				continue;
			}
			// With dx as the first argument the hue starts at the bottom and grows towards the
			// right, where it is 0.25. pickWheel and the marker in setColour rely on the same
			// directions.
			const Colour c = fromHSV(fraction(std::atan2(dx, dy) / TWO_PI), std::min(1.f, distance / d), 1);
			p[0] = (unsigned char)byte(c.r);
			p[1] = (unsigned char)byte(c.g);
			p[2] = (unsigned char)byte(c.b);
			p[3] = 255;
		}
		// Falls from 255 in the top row towards 0; with a = 128 the last row still has 1.
		const unsigned char level = (unsigned char)(int)((1 - (float)y / a) * 255);
		for(int x = 0; x < s; ++x) {
			unsigned char* value = row + (a + x) * 4;
			value[0] = value[1] = value[2] = level;
			value[3] = 255;
			unsigned char* alpha = row + (a + s + x) * 4;
			alpha[0] = alpha[1] = alpha[2] = 255;
			alpha[3] = level;
			unsigned char* checker = row + (a + 2 * s + x) * 4;
			checker[0] = checker[1] = checker[2] = (x / 4 % 2) == (y / 4 % 2) ? 96 : 160;
			checker[3] = 255;
		}
	}
}

IconList* ColourPicker::createIconList(Root* root, int a) {
	// Below 8 the strips would have no width at all.
	if(!root || !root->getRenderer() || a < 8) return nullptr;
	const int s = a / 8, width = a + 3 * s;
	std::vector<unsigned char> pixels((size_t)width * a * 4);
	drawImage(a, pixels.data());
	IconList* icons = new IconList();
	icons->setImage(root->getRenderer()->addImage("colourpicker", width, a, 4, pixels.data()));
	icons->addIcon("wheel", Rect(0, 0, a, a));
	// The strips' icons leave out a pixel on each side, so neighbouring columns don't bleed in
	// when the icon is scaled smoothly. For a = 128 this is the rectangle 129, 1, 14, 126.
	icons->addIcon("value", Rect(a + 1, 1, s - 2, a - 2));
	icons->addIcon("alpha", Rect(a + s + 1, 1, s - 2, a - 2));
	icons->addIcon("checker", Rect(a + 2 * s + 1, 1, s - 2, a - 2));
	// A single pixel near the top of the value strip, almost white, so the markers take on
	// whatever colour they are tinted with.
	icons->addIcon("dot", Rect(a + 1, 1, 1, 1));
	root->adoptIconList("colourpicker", icons);
	return icons;
}

ColourPicker::ColourPicker(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_colour(0, 0, 0, 1), m_wheel(nullptr), m_value(nullptr), m_alpha(nullptr),
	  m_wheelMarker(nullptr), m_valueMarker(nullptr), m_alphaMarker(nullptr) {
}

void ColourPicker::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(getWidgetCount() == 0) {
		IconList* icons = root ? root->getIconList("colourpicker") : nullptr;
		if(!icons) icons = createIconList(root, 128);
		// All places follow from the height: for 128 the strips are 20 wide, the value strip
		// starts at 132 and the checker at 156, so the whole picker is 176 wide.
		const int b = m_rect.height, t = b / 8 + 4;
		auto make = [&](const char* name, const Rect& r, const char* icon, const char* anchor, Widget* parent) {
			Icon* w = new Icon(r, m_skin);
			w->setName(name);
			w->setIcon(icons, icon);
			// Only the wheel, the checker and the strips get an anchor; the markers have none, as
			// setColour places them itself.
			if(anchor) {
				w->setAnchor(anchor);
				w->setTangible(3);
				w->pauseLayout();
			}
			parent->add(w);
			return w;
		};
		Icon* wheel = make("wheel", Rect(0, 0, b, b), "wheel", "tlrb", this);
		Icon* value = make("value", Rect(b + 4, 0, t, b), "value", "trb", this);
		Icon* checker = make("checker", Rect(b + b / 8 + 12, 0, t, b), "checker", "trb", this);
		// The alpha strip is a child of the checker and covers it, so the pattern shows through
		// where the strip is transparent.
		Icon* alpha = make("alpha", Rect(0, 0, t, b), "alpha", "tlrb", checker);
		make("marker", Rect(0, 0, 3, 3), "dot", nullptr, wheel);
		make("marker", Rect(0, 0, t, 1), "dot", nullptr, value);
		make("marker", Rect(0, 0, t, 1), "dot", nullptr, alpha);
	}
	// A clone holds the icons already: found again by name
	m_wheel = getWidget<Icon>("wheel");
	m_value = getWidget<Icon>("value");
	m_alpha = getWidget<Icon>("alpha");
	m_wheelMarker = m_wheel ? m_wheel->getWidget<Icon>("marker") : nullptr;
	m_valueMarker = m_value ? m_value->getWidget<Icon>("marker") : nullptr;
	m_alphaMarker = m_alpha ? m_alpha->getWidget<Icon>("marker") : nullptr;
	if(m_wheel) {
		m_wheel->eventMouseDown.bind(this, &ColourPicker::pickWheel);
		m_wheel->eventMouseMove.bind(this, &ColourPicker::pickWheel);
	}
	if(m_value) {
		m_value->eventMouseDown.bind(this, &ColourPicker::pickValue);
		m_value->eventMouseMove.bind(this, &ColourPicker::pickValue);
	}
	if(m_alpha) {
		m_alpha->eventMouseDown.bind(this, &ColourPicker::pickAlpha);
		m_alpha->eventMouseMove.bind(this, &ColourPicker::pickAlpha);
	}
	setColour(Colour(1, 1, 1, 1));
}

// Updates the icons and markers without calling eventChanged, so a handler or the program may set
// the colour without a loop of events. Icons that are missing are passed over.
void ColourPicker::setColour(const Colour& c) {
	m_colour = c;
	float h, s, v;
	toHSV(c, h, s, v);
	const unsigned grey = byte(v);
	// The wheel is drawn at full value and darkened by the tint: a value of 0.5 tints it with 127
	// in each channel.
	if(m_wheel) m_wheel->setColour(0xff000000u | grey << 16 | grey << 8 | grey);
	if(m_value) m_value->setColour(toARGB(fromHSV(h, s, 1)));
	if(m_alpha) m_alpha->setColour(toARGB(c));
	// White on dark colours and black on light ones, so the markers stay visible.
	const unsigned marker = v < 0.5f ? 0xffffffffu : 0xff000000u;
	if(m_valueMarker && m_value) {
		// The top stands for 1: in a strip 128 high, a value of 0.25 puts the marker at 96.
		m_valueMarker->setPosition(0, (int)(m_value->getSize().y * (1 - v)));
		m_valueMarker->setColour(marker);
	}
	if(m_alphaMarker && m_alpha) {
		m_alphaMarker->setPosition(0, (int)(m_alpha->getSize().y * (1 - c.a)));
		m_alphaMarker->setColour(marker);
	}
	if(m_wheelMarker && m_wheel) {
		const float w = (float)m_wheel->getSize().x, hh = (float)m_wheel->getSize().y;
		// Turns hue and saturation back into a point on the wheel; the 1 taken off centres the
		// marker of 3 by 3 pixels. In a wheel of 128, hue 0.25 at full saturation gives 127, 63.
		m_wheelMarker->setPosition((int)(std::sin(TWO_PI * h) * s * w / 2 + w / 2) - 1, (int)(std::cos(TWO_PI * h) * s * hh / 2 + hh / 2) - 1);
		m_wheelMarker->setColour(marker);
	}
}

// The move events are bound to the pick methods as well, so this keeps mere hovering, or a drag
// with other buttons, from changing the colour.
bool ColourPicker::leftHeld() const {
	return m_root && m_root->getMouseButtons() == 1;
}

void ColourPicker::changed() {
	if(eventChanged) eventChanged(m_colour);
}

void ColourPicker::pickWheel(Widget* w, const Point& p, int) {
	if(!leftHeld()) return;
	const float width = (float)w->getSize().x, height = (float)w->getSize().y;
	const float c = width / 2;
	if(c <= 0 || height <= 0) return;
	const float dx = p.x - c, dy = width / height * (p.y - c);
	const float distance = std::sqrt(dx * dx + dy * dy);
	const float saturation = std::min(1.f, distance / c);
	float value = std::max(m_colour.r, std::max(m_colour.g, m_colour.b));
	// From black, a value of 0 would make each point of the wheel black again and the pick would
	// have no effect, so a small value stands in.
	if(!(value > 0)) value = 0.01f;
	// The centre has no direction: a grey of the current value, not a hue from atan2(0, 0)
	Colour colour = saturation > 0 ? fromHSV(fraction(std::atan2(dx, dy) / TWO_PI), saturation, value, m_colour.a) : Colour(value, value, value, m_colour.a);
	setColour(colour);
	changed();
}

void ColourPicker::pickValue(Widget* w, const Point& p, int) {
	if(!leftHeld() || w->getSize().y <= 0) return;
	// A drag can run past the strip's ends; the clamp then holds the value at 1 above and 0 below.
	const float value = clamp01(1 - (float)p.y / w->getSize().y);
	float h, s, v;
	toHSV(m_colour, h, s, v);
	setColour(fromHSV(h, s, value, m_colour.a));
	changed();
}

void ColourPicker::pickAlpha(Widget* w, const Point& p, int) {
	if(!leftHeld() || w->getSize().y <= 0) return;
	Colour colour = m_colour;
	colour.a = clamp01(1 - (float)p.y / w->getSize().y);
	setColour(colour);
	changed();
}
