/*
 * Keeps a caption, breaks it into lines, measures it and draws it with the skin's font. Wrapping
 * leaves the stored text alone: wordWrap records the positions of spaces in m_breaks, and
 * AppliedBreaks turns those into line feeds just while the text is measured or drawn. A change of
 * caption or font size redoes the breaks first and the autosize after, because the size is
 * measured through the breaks. The measured extent and the shortened text are cached under the
 * font and size they were made with, and a null font marks a cache as stale.
 */
#include <base/gui/label.h>
#include "ownedtext.h"
#include <algorithm>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/renderer.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gui {

namespace {
// Puts line feeds at the break positions for as long as it lives
struct AppliedBreaks {
	// Null makes both constructor and destructor do nothing, which is how measureCaption handles a
	// text that is not the caption.
	char* text;
	const std::vector<int>& breaks;
	AppliedBreaks(char* text, const std::vector<int>& breaks) : text(text), breaks(breaks) {
		if(text) for(int b : breaks) text[b] = '\n';
	}
	~AppliedBreaks() {
		// wordWrap records positions of spaces, so writing a space restores the caption exactly.
		// The list is held by reference and must not change in between.
		if(text) for(int b : breaks) text[b] = ' ';
	}
};
}

Label::Label(const Rect& rect, Skin* skin, const char* caption)
	: Widget(rect, skin), m_caption(copyText(caption)), m_fontSize(0), m_align(0), m_wrap(false) {
	m_flags = VISIBLE | ENABLED;
}

Label::~Label() {
	delete[] m_caption;
}

// A stored size of 0 means the skin's size; without a skin the result is 0.
int Label::fontSize() const {
	return m_fontSize ? m_fontSize : m_skin ? (int)m_skin->fontSize : 0;
}

void Label::setCaption(const char* caption) {
	if(caption == m_caption) return;
	// The old buffer goes after the copy, so a caption that points into the middle of the current
	// text can still be read.
	char* old = m_caption;
	m_caption = copyText(caption);
	delete[] old;
	// The caches compare font and size but not the text, so a new text has to invalidate them
	// here.
	m_measuredFont = nullptr;
	m_shortFont = nullptr;
	// The breaks are indexes into the old text and could lie past the end of a shorter one, so
	// they are replaced before updateAutosize measures with them.
	if(m_wrap) wordWrap();
	else m_breaks.clear();
	updateAutosize();
}

const char* Label::getCaption() const {
	return m_caption ? m_caption : "";
}

void Label::setWordWrap(bool wrap) {
	m_wrap = wrap;
	m_measuredFont = nullptr;
	if(wrap) wordWrap();
	else m_breaks.clear();
}

void Label::setFontSize(int size) {
	m_fontSize = size;
	m_shortFont = nullptr;
	// Breaks depend on glyph widths, so they are found again before the autosize uses them.
	if(m_wrap) wordWrap();
	updateAutosize();
}

void Label::setAlignment(int align) {
	m_align = align;
}

void Label::setSize(int w, int h) {
	const int oldWidth = m_rect.width;
	Widget::setSize(w, h);
	// Height has no influence on the breaks; a change of width alone calls for a new wrap.
	if(m_wrap && m_rect.width != oldWidth) wordWrap();
}

// Greedy wrap: a line takes words until the next one would pass the width, then breaks at the last
// space that fitted. With 10 pixels per character and a width of 50, "aa bb cc" measures 20, 50,
// then 80, so the break goes to index 5 and "cc" starts the next line.
void Label::wordWrap() {
	m_breaks.clear();
	m_measuredFont = nullptr;
	const Font* font = m_skin ? m_skin->font : nullptr;
	if(!m_caption || !font) return;
	const int size = fontSize();
	const int width = m_rect.width;
	if(font->getTextSize(m_caption, size).x <= width) return;
	const Font::Size* entry = font->findSize(size);
	if(!entry || entry->size <= 0) return;
	// Glyph widths belong to the entry's size: a wanted size of 24 on an entry of 16 gives 1.5.
	const float k = (float)size / entry->size;

	// Widths as the font measures them, summed while the walk goes on: each line is measured once
	struct Measure {
		const Font::Size* entry;
		float k;
		const char* text;
		size_t start = 0, end = 0;
		int widest = 0, line = 0;
		void reset(size_t from) {
			start = end = from;
			widest = line = 0;
		}
		// Goes on from where the last call stopped. The sum is cut to an integer after each glyph:
		// two glyphs of width 7 at scale 1.5 give 10, then 20, not 21.
		int to(size_t position) {
			const char* p = text + end;
			const char* stop = text + position;
			unsigned c;
			while(p < stop && nextCodePoint(p, c)) {
				if(c == '\n') {
					if(line > widest) widest = line;
					line = 0;
				}
				else line = (int)(Font::getGlyph(entry, c).w * k + line);
			}
			end = position;
			return line > widest ? line : widest;
		}
	} measure { entry, k, m_caption };

	const size_t length = strlen(m_caption);
	size_t position = 0, candidate = 0;
	bool fresh = false;		// a candidate was found on the current line
	for(;;) {
		while(position < length && m_caption[position] != ' ') ++position;
		// The first word of a line is accepted even when it is too wide. It then overflows, where
		// refusing it would repeat the same break without end.
		if(measure.to(position) <= width || position == measure.start || !fresh) {
			candidate = position;
			fresh = true;
			if(position >= length) break;
			++position;
			continue;
		}
		// The position stays where it is, so the word that did not fit is measured again as the
		// first of the new line.
		m_breaks.push_back((int)candidate);
		measure.reset(candidate + 1);
		fresh = false;
	}
}

Point Label::measureCaption(const char* text) const {
	const Font* font = m_skin ? m_skin->font : nullptr;
	if(!font) return Point();
	// The pointers are compared, not the characters: the breaks apply just when the caption's own
	// buffer is passed.
	AppliedBreaks applied(text == m_caption ? m_caption : nullptr, m_breaks);
	return font->getTextSize(text, fontSize());
}

Point Label::getPreferredSize() const {
	if(!isAutosize() || !m_skin || !m_skin->font) return getSize();
	// A null caption is sized as if it held two letters, so the label does not collapse.
	Point size = measureCaption(m_caption ? m_caption : "XX");
	const Point& offset = m_skin->getStateRecord(0).textPos;
	// The text offset counts on both sides: a text 40 wide with an offset of 4 asks for 48.
	return Point(size.x + 2 * offset.x, size.y + 2 * offset.y);
}

void Label::updateAutosize() {
	if(isAutosize()) resizeAnchored(getPreferredSize());
}

void Label::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(const char* v = properties.value("align")) setAlignment(atoi(v));
	if(const char* v = properties.value("wrap")) {
		if(atoi(v)) setWordWrap(true);
	}
	if(const char* v = properties.value("fontsize")) setFontSize(atoi(v));
	// "1" shortens the end, "middle" the middle
	if(const char* v = properties.value("ellipsis")) {
		setEllipsisInMiddle(strcmp(v, "middle") == 0);
		// "middle" reads as the number 0, so the second test is what turns the ellipsis on for it.
		setEllipsis(atoi(v) != 0 || m_ellipsisMiddle);
	}
	// The caption comes last, so it is wrapped and sized with the settings read above.
	if(const char* v = properties.value("caption")) setCaption(v);
}

void Label::copyData(const Widget* source) {
	const Label* label = source->cast<Label>();
	if(!label) return;
	m_align = label->m_align;
	m_wrap = label->m_wrap;
	m_fontSize = label->m_fontSize;
	delete[] m_caption;
	m_caption = copyText(label->m_caption);
	// The breaks can be taken over as they are because the copied caption has the same characters
	// at the same indexes.
	m_breaks = label->m_breaks;
	m_ellipsis = label->m_ellipsis;
	m_ellipsisMiddle = label->m_ellipsisMiddle;
	m_endMargin = label->m_endMargin;
	m_measuredFont = nullptr;
	m_shortFont = nullptr;
}

// The result points into m_short and holds until the next call that rebuilds it; a null caption
// comes back as null.
const char* Label::shortenedCaption(int room) const {
	const Font* font = m_skin ? m_skin->font : nullptr;
	if(!font || !m_caption) return m_caption;
	const int size = fontSize();
	if(m_shortFont == font && m_shortSize == size && m_shortRoom == room) return m_short.data();
	m_shortFont = font;
	m_shortSize = size;
	m_shortRoom = room;
	// The longest runs of whole characters that fit with the dots after the start (or between the
	// start and the end, taken alternately); the dots alone otherwise
	const size_t length = strlen(m_caption);
	// Byte offsets of the character starts, with the end as the last entry: a one-byte and a
	// two-byte character give 0, 1, 3. Cutting at these keeps characters whole.
	std::vector<size_t> bounds{ 0 };
	for(const char* p = m_caption; *p;) {
		const char* next = p;
		unsigned c;
		if(!nextCodePoint(next, c) || next <= p) break;
		bounds.push_back((size_t)(next - m_caption));
		p = next;
	}
	const size_t characters = bounds.size() - 1;
	// Room for the whole caption, three dots and the closing zero.
	m_short.assign(length + 4, 0);
	// Builds the trial text in m_short itself: characters before head, the dots, then characters
	// from tail on.
	auto fits = [&](size_t head, size_t tail) {
		size_t at = bounds[head], from = bounds[tail];
		memcpy(m_short.data(), m_caption, at);
		memcpy(m_short.data() + at, "...", 3);
		memcpy(m_short.data() + at + 3, m_caption + from, length - from);
		m_short[at + 3 + length - from] = 0;
		return font->getTextSize(m_short.data(), size).x <= room;
	};
	size_t head = 0, tail = characters;
	// With room for five equal characters, "abcdef" becomes "ab..." or, in the middle mode,
	// "a...f": the end gains the first character, the start the next, and "a...ef" no longer fits.
	for(bool fromEnd = m_ellipsisMiddle; head < tail; fromEnd = m_ellipsisMiddle && !fromEnd) {
		if(fromEnd ? !fits(head, tail - 1) : !fits(head + 1, tail)) break;
		if(fromEnd) --tail;
		else ++head;
	}
	// The last trial may have failed and left its text in the buffer, so the accepted one is
	// written again.
	fits(head, tail);
	return m_short.data();
}

void Label::drawCaption(const Rect& whole) {
	Rect rect = whole;
	if(m_endMargin) rect.width = std::max(0, rect.width - m_endMargin);
	Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(!renderer || !m_caption || !m_skin || !m_skin->font) return;
	const Skin::State& state = m_skin->getState(getState());
	unsigned colour = state.foreColour;
	// Colour and alpha are replaced separately: 0xff000000 with m_colour 0x00336699 and just
	// COLOUR_SET gives 0xff336699.
	if(m_flags & COLOUR_SET) colour = (colour & 0xff000000) | (m_colour & 0xffffff);
	if(m_flags & ALPHA_SET) colour = (colour & 0xffffff) | (m_colour & 0xff000000);
	const int size = fontSize();
	const int align = m_align ? m_align : m_skin->fontAlign;
	// Lives to the end of the method, so both the measuring and drawText see the line feeds.
	AppliedBreaks applied(m_caption, m_breaks);
	const char* text = m_caption;
	Point extent(0, 0);
	// Alignment 5 without an ellipsis is placed with a zero extent, which saves the measuring.
	if(align != 5 || m_ellipsis) {
		if(m_measuredFont != m_skin->font || m_measuredSize != size) {
			m_measured = m_skin->font->getTextSize(m_caption, size);
			m_measuredFont = m_skin->font;
			m_measuredSize = size;
		}
		extent = m_measured;
		// One line too long for the rectangle ends in dots rather than being cut
		const int room = rect.width - 2 * state.textPos.x;
		if(m_ellipsis && !m_wrap && extent.x > room && !strchr(m_caption, '\n')) {
			text = shortenedCaption(room);
			extent = m_skin->font->getTextSize(text, size);
		}
	}
	renderer->drawText(Renderer::placeText(rect, extent, align, state.textPos), text, 0, m_skin->font, size, colour);
}

void Label::draw() {
	if(!isVisible()) return;
	drawCaption(m_rect);
	if(!m_children.empty()) drawChildren();
}

base::String Label::printable(const Widget* widget, const char* text) {
	const Skin* skin = widget ? widget->getSkin() : nullptr;
	const Label* label = Widget::cast<Label>(const_cast<Widget*>(widget));
	int size = label && label->getFontSize() ? label->getFontSize() : skin ? (int)skin->fontSize : 0;
	// Stands in when there is no skin or the skin has no font, so getPrintable has an object to
	// run on.
	static const Font none;
	return (skin && skin->font ? skin->font : &none)->getPrintable(text, size);
}

}
