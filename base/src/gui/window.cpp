/*
 * Moves, resizes, raises and closes a window through handlers that initialise binds to its
 * template parts. A press stores its point in m_grab, and later moves turn the distance from that
 * point into a new position or size. Caption and grip share m_grab, and a window with no caption
 * part feeds its own mouse events into the same drag.
 */
#include <base/gui/window.h>
#include <base/gui/button.h>
#include <base/gui/parse.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace gui {

Window::Window(const Rect& rect, Skin* skin) : Widget(rect, skin), m_captionPart(nullptr), m_grab(-1, 0), m_minimum(80, 40), m_modal(false) {
}

void Window::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	// Looked up before the properties are read, because setCaption does nothing while
	// m_captionPart is null.
	m_captionPart = getTemplateWidget<Button>("_caption");
	Button* close = getTemplateWidget<Button>("_close");
	Widget* grip = findTemplateWidget("_sizebr");
	if(const char* caption = properties.value("caption")) setCaption(caption);
	if(const char* minimum = properties.value("minimum")) {
		// Width and an optional height, held to the pixel range so that the window's far edge
		// stays an int
		int v[2];
		const int read = parseInts(minimum, 2, v);
		// A lone "200" sets the width and keeps the current minimum height, 40 from the
		// constructor.
		if(read >= 1) setMinimumSize(clampPixels(v[0]), read == 2 ? clampPixels(v[1]) : m_minimum.y);
	}
	if(const char* modal = properties.value("modal")) setModal(atoi(modal) != 0);
	IconInterface::initialise(this, root, properties);
	if(m_captionPart) {
		m_captionPart->eventMouseDown.bind(this, &Window::onCaptionPress);
		m_captionPart->eventMouseMove.bind(this, &Window::onCaptionDrag);
	}
	if(grip) {
		grip->eventMouseDown.bind(this, &Window::onCaptionPress);
		grip->eventMouseMove.bind(this, &Window::onGripDrag);
	}
	if(close) close->eventPressed.bind(this, &Window::onClosePressed);
	// A long caption ends in dots before the close button rather than running under it
	if(m_captionPart && close) {
		m_captionPart->setEllipsis(true);
		// The margin is the caption's right edge less the close button's left: 0 + 200 - 180 gives
		// 20.
		m_captionPart->setEndMargin(m_captionPart->getPosition().x + m_captionPart->getSize().x - close->getPosition().x);
	}
}

void Window::copyData(const Widget* source) {
	if(const Window* window = source->cast<Window>()) {
		m_minimum = window->m_minimum;
		m_modal = window->m_modal;
	}
}

void Window::setCaption(const char* caption) {
	if(m_captionPart) m_captionPart->setCaption(caption);
}

const char* Window::getCaption() const {
	return m_captionPart ? m_captionPart->getCaption() : "";
}

// Grows only a side that is too short: 60x100 with a minimum of 80x40 becomes 80x100.
void Window::setMinimumSize(int width, int height) {
	m_minimum = Point(width, height);
	if(m_rect.width < width || m_rect.height < height) setSize(std::max(m_rect.width, width), std::max(m_rect.height, height));
}

void Window::onCaptionPress(Widget*, const Point& p, int buttons) {
	raise();
	if(buttons & 1) m_grab = p;
}

// m_grab stays fixed during a drag because the caption travels with the window: grabbed at x 10
// with the pointer now at 13, the window moves 3 right.
void Window::onCaptionDrag(Widget*, const Point& p, int buttons) {
	// A grab at x 0 or less is no drag
	if(buttons && m_grab.x > 0) setPosition(m_rect.x + p.x - m_grab.x, m_rect.y + p.y - m_grab.y);
	else m_grab.x = -1;
}

void Window::onGripDrag(Widget*, const Point& p, int buttons) {
	if(buttons && m_grab.x > 0) {
		// At width 100, a grab at 8 dragged to -20 asks for 72, which a minimum of 80 holds at 80.
		setSize(std::max(m_minimum.x, m_rect.width + p.x - m_grab.x), std::max(m_minimum.y, m_rect.height + p.y - m_grab.y));
	}
	else m_grab.x = -1;
}

void Window::onClosePressed(Button*) {
	setVisible(false);
	// The window is hidden rather than deleted, and listeners are told last, once setVisible has
	// run.
	if(eventClosed) eventClosed(this);
}

void Window::onMouseButton(const Point& local, int pressed, int released) {
	raise();
	Guard alive(this);
	Widget::onMouseButton(local, pressed, released);
	// Without a caption the body drags the window, unless the handlers deleted it
	if(alive && !m_captionPart) {
		raise();
		if(pressed & 1) m_grab = local;
	}
}

void Window::onMouseMove(const Point& previous, const Point& current, int buttons) {
	Widget::onMouseMove(previous, current, buttons);
	if(!m_captionPart) onCaptionDrag(this, current, buttons);
}

}
