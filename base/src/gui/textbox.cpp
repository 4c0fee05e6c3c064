/*
 * Edits a UTF-8 text held in one growing buffer and draws it with its caret, selection, mask, hint
 * and suffix. Positions are byte offsets; the caret is the moving end of the selection, and a
 * signed length leads from it to the other end. Keys and mouse end up in select, insertText or
 * eraseRange. A text change refreshes the lines and then calls select, which rebuilds the
 * highlight rectangle and scrolls it into view. The text held when the box gained focus is kept so
 * that Escape can bring it back.
 */
#include <base/gui/textbox.h>
#include "ownedtext.h"
#include <base/gui/scrollbar.h>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/renderer.h>
#include <base/input.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace gui {

namespace {
// In UTF-8 each byte after a character's first has the top bits 10. For the bytes c3 a9 only a9
// passes, so the pair counts as one character.
bool isContinuation(char c) {
	return ((unsigned char)c & 0xc0) == 0x80;
}

unsigned defaultClock() {
	// Set on the first call, so the time counts in milliseconds from there and not from program
	// start.
	static const auto start = std::chrono::steady_clock::now();
	return (unsigned)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Shared by all text boxes; setClock swaps it, and null brings the default back.
Textbox::Clock s_clock = &defaultClock;

// Code points in n bytes
int countCharacters(const char* text, int n) {
	int count = 0;
	for(int i = 0; i < n; ++i) {
		if(!isContinuation(text[i])) ++count;
	}
	return count;
}
}

void Textbox::setClock(Clock clock) {
	s_clock = clock ? clock : &defaultClock;
}

unsigned Textbox::getTime() {
	return s_clock();
}

Textbox::Textbox(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_text(new char[16]), m_capacity(16), m_length(0), m_caret(0), m_selection(0),
	  m_selectionColour(0x80ffff00), m_multiline(false), m_readOnly(false), m_mask(0), m_suffix(nullptr),
	  m_dragAnchor(0), m_scroll(0), m_hint(nullptr), m_selectedText(nullptr), m_focusText(nullptr) {
	m_text[0] = 0;
	m_flags = VISIBLE | ENABLED | TANGIBLE;
	int height = 16;
	if(skin && skin->font) height = skin->font->getGlyphSize('x', (int)skin->fontSize).y;
	const Point offset = textOffset();
	// The highlight is kept in the same coordinates as m_rect, not relative to the box, which is
	// why setPosition has to move it too. Without a selection it is the caret, one pixel wide.
	m_highlight = Rect(rect.x + offset.x, rect.y + offset.y, 1, height);
}

Textbox::~Textbox() {
	delete[] m_text;
	delete[] m_selectedText;
	delete[] m_hint;
	delete[] m_suffix;
	delete[] m_focusText;
}

// ---------------------------------------------------------------------------------------------------
// Measuring

int Textbox::fontSize() const {
	return m_skin ? (int)m_skin->fontSize : 0;
}

int Textbox::lineHeight() const {
	if(!m_skin || !m_skin->font) return 16;
	return m_skin->font->getLineHeight(fontSize());
}

Point Textbox::textOffset() const {
	return m_skin ? m_skin->getStateRecord(0).textPos : Point();
}

// Pixel width of the bytes from a up to b, 0 for an empty range or without a font. With a mask it
// is the character count times the mask glyph's width, so caret and clicks match what is drawn and
// not the hidden text.
int Textbox::measure(int a, int b) const {
	const Font* font = m_skin ? m_skin->font : nullptr;
	if(!font || b <= a) return 0;
	const int n = countCharacters(m_text + a, b - a);
	if(n == 0) return 0;
	if(m_mask) return n * font->getGlyphSize((unsigned char)m_mask, fontSize()).x;
	return font->getTextSize(m_text + a, fontSize(), n).x;
}

int Textbox::previousCharacter(int position) const {
	if(position <= 0) return 0;
	--position;
	while(position > 0 && isContinuation(m_text[position])) --position;
	return position;
}

int Textbox::nextCharacter(int position) const {
	if(position >= m_length) return m_length;
	++position;
	while(position < m_length && isContinuation(m_text[position])) ++position;
	return position;
}

int Textbox::getLineIndex(int position) const {
	return (int)(std::upper_bound(m_lines.begin(), m_lines.end(), (unsigned)std::max(position, 0)) - m_lines.begin());
}

int Textbox::getCharIndexAt(const Point& point) const {
	const Point offset = textOffset();
	int position = 0;
	if(m_multiline) {
		const int lh = lineHeight();
		int line = point.y < offset.y || lh <= 0 ? 0 : (point.y - offset.y) / lh;
		// m_lines.size() is the index of the last line, so a point below the text lands there.
		line = std::min(line, (int)m_lines.size());
		position = lineStart(line);
	}
	int x = point.x - offset.x + m_scroll;
	while(position < m_length) {
		if(m_text[position] == '\n') return position;
		const int next = nextCharacter(position);
		const int width = measure(position, next);
		// The nearer side of a character wins. In a glyph 10 wide, x = 4 gives 10 > 8 and stops
		// before it, while x = 5 gives 10 > 10, which fails, and the search goes past it.
		if(width > 2 * x) return position;
		x -= width;
		position = next;
	}
	return m_length;
}

Point Textbox::getPreferredSize() const {
	if(!isAutosize() || !m_skin || !m_skin->font) return getSize();
	const Point offset = textOffset();
	Point size = m_skin->font->getTextSize(m_text, fontSize());
	if(m_mask) size.x = measure(0, m_length);
	size.y = std::max(size.y, lineHeight());
	// The extra pixel leaves room for the caret after the last character.
	return Point(size.x + offset.x + 1, size.y + offset.y);
}

// ---------------------------------------------------------------------------------------------------
// Text

void Textbox::setText(const char* text) {
	if(!text) text = "";
	const int length = (int)strlen(text);
	// The text may point into this box's own buffer, which is about to be freed or overwritten, so
	// it is copied first and the call repeated with the copy.
	if(text >= m_text && text < m_text + m_capacity) {
		std::string copy(text);
		setText(copy.c_str());
		return;
	}
	if(length >= m_capacity) {
		delete[] m_text;
		m_capacity = length + 16;
		m_text = new char[m_capacity];
		// A text that needs a new buffer puts the caret at its end; otherwise the caret stays
		// where it was, cut to the new length below.
		m_caret = length;
	}
	memcpy(m_text, text, (size_t)length + 1);
	m_length = length;
	refreshLines();
	const int caret = std::min(m_caret, m_length);
	m_caret = -1;	// the geometry is stale whatever the position
	select(caret, 0, false);
	updateAutosize();
}

void Textbox::insert(const char* text) {
	if(!m_readOnly) insertText(text);
}

// Replaces the selection with the text and leaves the caret behind it. It does not test for
// read-only; insert and onKey do that.
void Textbox::insertText(const char* text) {
	if(!text) text = "";
	if(text >= m_text && text < m_text + m_capacity) {
		std::string copy(text);
		insertText(copy.c_str());
		return;
	}
	const int a = std::min(m_caret, m_caret + m_selection), b = std::max(m_caret, m_caret + m_selection);
	const int n = (int)strlen(text);
	// In "hello" with bytes 1 to 4 selected, inserting "XY" gives 5 + 2 - 3 = 4 and the text
	// "hXYo". Only if this stays below the capacity is there room for the closing zero.
	const int length = m_length + n - (b - a);
	if(length < m_capacity) {
		// The tail has to move before the new text is written, or a longer insert would overwrite
		// it. The closing zero is not moved with it but set below.
		memmove(m_text + a + n, m_text + b, (size_t)(m_length - b));
		memcpy(m_text + a, text, (size_t)n);
	}
	else {
		m_capacity = length + 16;
		printf("Resize buffer %d\n", m_capacity);
		char* buffer = new char[m_capacity];
		memcpy(buffer, m_text, (size_t)a);
		memcpy(buffer + a, text, (size_t)n);
		memcpy(buffer + a + n, m_text + b, (size_t)(m_length - b));
		delete[] m_text;
		m_text = buffer;
	}
	m_length = length;
	m_text[m_length] = 0;
	refreshLines();
	updateAutosize();
	m_caret = -1;
	select(a + n, 0, false);
}

void Textbox::eraseRange(int a, int b) {
	// One byte more than the tail, so the closing zero moves along. The range must satisfy 0 <= a
	// <= b <= m_length.
	memmove(m_text + a, m_text + b, (size_t)(m_length - b + 1));
	m_length -= b - a;
	refreshLines();
	updateAutosize();
	m_caret = -1;
	select(a, 0, false);
}

void Textbox::updateLines() {
	m_lines.clear();
	for(int i = 0; i < m_length; ++i) {
		// A newline at the very end adds a start equal to m_length, which is an empty last line
		// the caret can stand on.
		if(m_text[i] == '\n') m_lines.push_back((unsigned)i + 1);
	}
}

void Textbox::setMultiline(bool multiline) {
	m_multiline = multiline;
	if(multiline) updateLines();
	else m_lines.clear();
	updateHighlight();
}

void Textbox::setSuffix(const char* suffix) {
	char* old = m_suffix;
	// Copied before the old text is freed, so the argument may be the current suffix itself.
	m_suffix = copyText(suffix);
	delete[] old;
}

void Textbox::setHint(const char* hint) {
	char* old = m_hint;
	m_hint = copyText(hint);
	delete[] old;
}

// ---------------------------------------------------------------------------------------------------
// Selection

void Textbox::freeSelectedText() {
	delete[] m_selectedText;
	m_selectedText = nullptr;
}

const char* Textbox::getSelectedText() {
	if(m_selection == 0) return "";
	// Built on first request and kept until select changes the selection and frees it, so the
	// returned pointer is good only until then.
	if(!m_selectedText) {
		const int a = std::min(m_caret, m_caret + m_selection);
		const int n = std::abs(m_selection);
		m_selectedText = new char[n + 1];
		memcpy(m_selectedText, m_text + a, (size_t)n);
		m_selectedText[n] = 0;
	}
	return m_selectedText;
}

// Every caret or selection change passes through here. The start is cut to the text and moved back
// to a character's first byte, and the length is cut so that the far end stays within the text.
void Textbox::select(int start, int length, bool extend) {
	int caret = start < 0 ? 0 : std::min(start, m_length);
	while(caret > 0 && caret < m_length && isContinuation(m_text[caret])) --caret;
	// Widened so that a large length cannot overflow the sum before it is cut.
	long long end = (long long)caret + length;
	if(end > m_length) length = m_length - caret;
	if(end < 0) length = -caret;
	if(caret == m_caret && length == m_selection) return;
	// Shift-style: the far end of the old selection stays where it was
	if(length == 0 && extend && m_caret >= 0) length = m_caret + m_selection - caret;
	// The cached copy belongs to the old range, so it goes before the new one is stored.
	freeSelectedText();
	m_caret = caret;
	m_selection = length;
	updateHighlight();
	ensureVisible(false);
}

void Textbox::updateHighlight() {
	// A negative caret means the geometry is stale and select is about to rebuild it.
	if(m_caret < 0) return;
	const Point offset = textOffset();
	const int lh = lineHeight();
	const int a = std::min(m_caret, m_caret + m_selection), b = std::max(m_caret, m_caret + m_selection);
	// Over several lines the rectangle starts at a on the first line, and its right edge is where
	// b stands on the last line, so the width can be negative. draw then works out its own fills.
	if(m_multiline) {
		const int first = getLineIndex(a), last = getLineIndex(b);
		m_highlight.y = m_rect.y + offset.y + first * lh;
		m_highlight.height = (last - first + 1) * lh;
		m_highlight.x = m_rect.x + offset.x + measure(lineStart(first), a) - m_scroll;
		if(m_selection == 0) m_highlight.width = 1;
		else if(first == last) m_highlight.width = measure(a, b);
		else m_highlight.width = m_rect.x + offset.x + measure(lineStart(last), b) - m_scroll - m_highlight.x;
	}
	else {
		m_highlight.x = m_rect.x + offset.x + measure(0, a) - m_scroll;
		m_highlight.y = m_rect.y + offset.y;
		m_highlight.height = lh;
		m_highlight.width = m_selection ? measure(a, b) : 1;
	}
}

void Textbox::ensureVisible(bool toEnd) {
	const int lh = lineHeight();
	if(Scrollpane* pane = Widget::cast<Scrollpane>(getParent())) {
		// The line with the box's padding around it, so the first line scrolls fully home
		const Point offset = textOffset();
		Point p(toEnd ? m_highlight.right() : m_highlight.x, toEnd ? m_highlight.bottom() - lh : m_highlight.y);
		p.x += m_scroll;
		pane->ensureVisible(Point(p.x, p.y - offset.y));
		pane->ensureVisible(Point(p.x, p.y + lh + offset.y));
		// The highlight has the scroll subtracted, so adding it back while setting the scroll to 0
		// keeps the two in step. Inside a pane, the pane does all the scrolling.
		m_highlight.x += m_scroll;
		m_scroll = 0;
		return;
	}
	if(isAutosize() || m_multiline) {
		m_highlight.x += m_scroll;
		m_scroll = 0;
		return;
	}
	const Point offset = textOffset();
	const int edge = toEnd ? m_highlight.right() : m_highlight.x;
	const int left = m_rect.x + offset.x, right = m_rect.x + m_rect.width - 1 - offset.x;
	// With left 12, right 108 and the edge at 120, shift is -12: the scroll grows by 12 and the
	// highlight moves left to 108. If the scroll is 5 and shift would be 8, it is cut to 5 and the
	// scroll ends at 0.
	int shift = 0;
	if(edge < left) shift = left - edge;
	else if(edge > right) shift = right - edge;
	// Never scrolled to before the text's start
	if(m_scroll - shift < 0) shift = m_scroll;
	m_scroll -= shift;
	m_highlight.x += shift;
}

void Textbox::setPosition(int x, int y) {
	const Point old = m_rect.position();
	Widget::setPosition(x, y);
	// Moved by what m_rect really changed, read after the base call, and not by the arguments.
	m_highlight.x += m_rect.x - old.x;
	m_highlight.y += m_rect.y - old.y;
}

// ---------------------------------------------------------------------------------------------------
// Input

void Textbox::onMouseButton(const Point& local, int pressed, int released) {
	if(pressed == 1) {
		const int position = getCharIndexAt(local);
		select(position, 0, false);
		m_dragAnchor = position;
	}
	Widget::onMouseButton(local, pressed, released);
}

void Textbox::onMouseMove(const Point& previous, const Point& current, int buttons) {
	Widget::onMouseMove(previous, current, buttons);
	if(buttons != 1) return;
	const int position = getCharIndexAt(current);
	// The caret follows the mouse and the selection reaches back to where the press was. With the
	// anchor at 2 and the mouse at 6 this is select(6, -4).
	select(position, m_dragAnchor - position, false);
	// select has just scrolled to the left end of the selection; when dragging to the right the
	// mouse is at the other end, so that one is brought into view.
	ensureVisible(m_dragAnchor < position);
}

void Textbox::onGainedFocus() {
	Widget::onGainedFocus();
	keepFocusText();
}

void Textbox::keepFocusText() {
	// Kept also when empty: revert then empties the box again
	char* old = m_focusText;
	m_focusText = new char[(size_t)m_length + 1];
	memcpy(m_focusText, m_text, (size_t)m_length + 1);
	delete[] old;
}

void Textbox::revert() {
	// What was typed is dropped: whoever applies the text on Return or on losing the focus applies the
	// text from before
	if(!m_focusText || m_readOnly || strcmp(m_focusText, m_text) == 0) return;
	setText(m_focusText);
	// setText may leave the caret in the middle, so it is moved to the end before changed is
	// called.
	select(m_length, 0, false);
	changed();
}

void Textbox::onKey(int key, uint16_t character, int modifiers) {
	const bool extend = modifiers == 2;
	const int a = std::min(m_caret, m_caret + m_selection), b = std::max(m_caret, m_caret + m_selection);
	// Control or Alt held makes a key a command, never a character; Control+A selects the whole text
	const bool command = (modifiers & 5) != 0;
	if(key == base::KEY_A && (modifiers & 5) == 1) {
		select(m_length, -m_length, false);
		return;
	}
	switch(key) {
	case base::KEY_ESC:
		// What was typed since the box took the keyboard, or since Return, counts for nothing; whoever
		// applies the text on Return or on letting go applies the text from before
		revert();
		return;
	case 63:	// backspace
		if(m_selection) {
			if(!m_readOnly) eraseRange(a, b);
		}
		else if(m_caret > 0 && !m_readOnly) eraseRange(previousCharacter(m_caret), m_caret);
		changed();
		return;
	case 77:	// delete
		if(m_selection) {
			if(!m_readOnly) eraseRange(a, b);
		}
		else if(m_caret < m_length && !m_readOnly) eraseRange(m_caret, nextCharacter(m_caret));
		changed();
		return;
	case 67:	// return
	case 91:	// keypad enter
		if(!m_multiline) {
			// The handler may delete this box, so the guard is asked before any member is touched
			// again.
			Guard alive(this);
			if(eventEnter) eventEnter(this);
			// Applied: Escape gives back this text from now on
			if(alive) keepFocusText();
			return;
		}
		// In a multi-line box Return goes on as a typed character, which is why the control
		// character test below lets the newline through.
		character = '\n';
		break;
	case 78:	// home
		select(m_multiline ? lineStart(getLineIndex(m_caret)) : 0, 0, extend);
		return;
	case 79:	// end
		select(m_multiline ? lineEnd(getLineIndex(m_caret)) : m_length, 0, extend);
		return;
	case 82:	// left
		select(previousCharacter(m_caret), 0, extend);
		return;
	case 83:	// right
		select(nextCharacter(m_caret), 0, extend);
		return;
	case 84:	// up
	case 85:	// down
		if(!m_multiline) break;
		{
			// A point two pixels above or below the highlight, relative to the box, falls in the
			// neighbouring line, and getCharIndexAt finds the character nearest to the same x. On
			// the first or last line it is held to that line.
			Point p(m_highlight.x - m_rect.x, key == 84 ? m_highlight.y - m_rect.y - 2 : m_highlight.bottom() - m_rect.y + 2);
			select(getCharIndexAt(p), 0, extend);
		}
		return;
	}
	// Tested only after the keys above, so a read-only box can still move its caret and select.
	if((character < 32 && character != '\n') || m_readOnly || command) return;
	// The whole character as UTF-8; a lone surrogate half encodes nothing
	if(character >= 0xd800 && character <= 0xdfff) return;
	// Room for three bytes and the closing zero, the most a 16-bit character needs. U+00E9 takes
	// the two-byte branch and gives c3 a9; U+20AC takes the last one and gives e2 82 ac.
	char bytes[4];
	if(character < 0x80) {
		bytes[0] = (char)character;
		bytes[1] = 0;
	}
	else if(character < 0x800) {
		bytes[0] = (char)(0xc0 | character >> 6);
		bytes[1] = (char)(0x80 | (character & 0x3f));
		bytes[2] = 0;
	}
	else {
		bytes[0] = (char)(0xe0 | character >> 12);
		bytes[1] = (char)(0x80 | (character >> 6 & 0x3f));
		bytes[2] = (char)(0x80 | (character & 0x3f));
		bytes[3] = 0;
	}
	insertText(bytes);
	changed();
}

// ---------------------------------------------------------------------------------------------------
// Properties

void Textbox::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(const char* v = properties.value("multiline")) setMultiline(atoi(v) != 0);
	if(const char* v = properties.value("readonly")) m_readOnly = atoi(v) != 0;
	if(const char* v = properties.value("password")) m_mask = v[0];
	if(const char* v = properties.value("suffix")) setSuffix(v);
	if(const char* v = properties.value("hint")) setHint(v);
	// Set last, so the mask and line mode are already in place when it is measured. setText
	// ignores read-only, so a read-only box can still be given its text here.
	if(const char* v = properties.value("text")) setText(v);
}

void Textbox::copyData(const Widget* source) {
	const Textbox* box = source->cast<Textbox>();
	if(!box) return;
	setHint(box->m_hint);
	setSuffix(box->m_suffix);
	m_selectionColour = box->m_selectionColour;
	m_readOnly = box->m_readOnly;
	m_mask = box->m_mask;
	// The text itself is not copied. This call also rebuilds the highlight for the settings just
	// taken over.
	setMultiline(box->m_multiline);
}

// ---------------------------------------------------------------------------------------------------
// Drawing

unsigned Textbox::textColour(int state) const {
	// Colour and alpha are overridden separately. A state colour of ff202020 with m_colour
	// 80ff0000 and only COLOUR_SET gives ffff0000. The skin must exist; draw checks that first.
	unsigned colour = m_skin->getState(state).foreColour;
	if(m_flags & COLOUR_SET) colour = (colour & 0xff000000) | (m_colour & 0xffffff);
	if(m_flags & ALPHA_SET) colour = (colour & 0xffffff) | (m_colour & 0xff000000);
	return colour;
}

Point Textbox::drawRun(const Point& pen, int a, int b, unsigned colour) const {
	Renderer* renderer = m_root->getRenderer();
	const int n = countCharacters(m_text + a, b - a);
	// An empty run must stop here, because a length of 0 is what the suffix and hint calls pass to
	// draw a whole text.
	if(n <= 0) return pen;
	const Point offset = textOffset();
	if(m_mask) {
		std::string masked((size_t)n, m_mask);
		renderer->drawText(pen + offset, masked.c_str(), 0, m_skin->font, fontSize(), colour);
	}
	else renderer->drawText(pen + offset, m_text + a, n, m_skin->font, fontSize(), colour);
	// Moved by the measured width: a transparent colour draws nothing and leaves the pen
	return Point(pen.x + measure(a, b), pen.y);
}

void Textbox::draw() {
	if(!isVisible()) return;
	Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(!renderer) return;
	drawSkin();
	if(!m_skin || !m_skin->font) {
		drawChildren();
		return;
	}
	const int state = getState();
	const unsigned colour = textColour(state);
	const unsigned selectedColour = m_skin->getState(4).foreColour;
	// Each early return lies before this, so the push is matched by the pop near the end.
	renderer->pushClip(m_rect);
	const Point origin(m_rect.x - m_scroll, m_rect.y);
	const int lh = lineHeight();
	// As on any desktop, a box that does not hold the keyboard shows no selection: a highlighted text
	// reads as "type here", and keys typed would go elsewhere
	const int selection = hasFocus() ? m_selection : 0;
	const int a = std::min(m_caret, m_caret + selection), b = std::max(m_caret, m_caret + selection);
	const int lines = getLineCount();

	// Selection fill under the text
	if(selection) {
		const int first = getLineIndex(a), last = getLineIndex(b);
		if(first == last) renderer->drawRect(m_highlight, m_selectionColour);
		else {
			const int right = m_rect.right();
			renderer->drawRect(Rect(m_highlight.x, m_highlight.y, right - m_highlight.x, lh), m_selectionColour);
			const int lastY = m_highlight.y + (last - first) * lh;
			const int lastRight = m_rect.x + textOffset().x + measure(lineStart(last), b) - m_scroll;
			renderer->drawRect(Rect(m_rect.x, lastY, lastRight - m_rect.x, lh), m_selectionColour);
			if(last - first > 1) renderer->drawRect(Rect(m_rect.x, m_highlight.y + lh, m_rect.width, (last - first - 1) * lh), m_selectionColour);
		}
	}

	// Each line in up to three runs: before, inside and after the selection
	Point pen = origin;
	for(int line = 0; line < lines; ++line) {
		const int start = lineStart(line), end = lineEnd(line);
		pen = Point(origin.x, origin.y + line * lh);
		// The selection is cut to this line, so runs outside it come out empty. For a line from 10
		// to 20 and a selection from 5 to 15 the cuts are 10, 10, 15, 20: nothing before, 10 to 15
		// selected, 15 to 20 plain.
		const int cuts[4] = { start, std::max(start, std::min(a, end)), std::max(start, std::min(b, end)), end };
		for(int run = 0; run < 3; ++run) pen = drawRun(pen, cuts[run], cuts[run + 1], run == 1 ? selectedColour : colour);
	}
	// After the loop the pen stands at the end of the last line, so the suffix follows the text
	// directly.
	if(m_suffix && (selection == 0 || lines == 1)) renderer->drawText(pen + textOffset(), m_suffix, 0, m_skin->font, fontSize(), colour);

	// This one bit of the time makes the caret blink: 4096 milliseconds off, then as long on, with
	// the default clock.
	if(m_selection == 0 && hasFocus() && (getTime() & 0x1000)) renderer->drawRect(m_highlight, m_selectionColour);
	if(m_length == 0 && m_hint && !hasFocus()) {
		// Same colour at a quarter of the alpha: ff becomes 3f.
		const unsigned faint = (colour & 0xffffff) | ((colour >> 24) >> 2) << 24;
		renderer->drawText(origin + textOffset(), m_hint, 0, m_skin->font, fontSize(), faint);
	}
	renderer->popClip();
	// Children are drawn after the pop, so the clip set for the text does not apply to them.
	if(!m_children.empty()) drawChildren();
}

}
