#pragma once

#include <base/gui/widget.h>
#include <vector>

namespace gui {

/// An editable text field, single-line unless made multi-line: a caret, a mouse or Shift-key
/// selection, an optional suffix after the text and a hint while empty and unfocused. The text is
/// UTF-8 in one byte buffer that only grows; the caret and selection stay on character boundaries.
class Textbox : public Widget {
	WIDGET_TYPE(Textbox, Widget)
	public:
	/// Milliseconds from any fixed start; the caret shows while bit 0x1000 of it is set
	typedef unsigned (*Clock)();

	Delegate<void(Textbox*, const char*)> eventChanged;
	Delegate<void(Textbox*)> eventEnter;

	Textbox(const Rect& rect, Skin* skin);
	~Textbox() override;

	void draw() override;
	void setPosition(int x, int y) override;
	Point getPreferredSize() const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;
	void onKey(int key, uint16_t character, int modifiers) override;
	void onGainedFocus() override;
	void copyData(const Widget* source) override;

	/// Null counts as ""; fires no event
	void setText(const char* text);
	/// Gives back the text the box had when it last took the keyboard, or when Return was last pressed
	/// in it, as an edit (eventChanged fires); nothing when read-only or unchanged. Escape in the box
	/// does this, so that what was typed counts for nothing
	void revert();
	const char* getText() const { return m_text; }
	int getLength() const { return m_length; }
	int getCapacity() const { return m_capacity; }
	/// Like insertText, refused when read-only
	void insert(const char* text);
	/// Replaces the selection, or inserts at the caret
	void insertText(const char* text);
	/// Positions are clamped to the text; a zero length with extend keeps the far end of the selection
	void select(int start, int length = 0, bool extend = false);
	int getCaret() const { return m_caret; }
	int getSelectionLength() const { return m_selection; }
	/// "" without a selection; kept until the selection changes
	const char* getSelectedText();
	/// Byte position under a point relative to the box
	int getCharIndexAt(const Point& point) const;
	/// Line starts at or before the position; 0 in single-line mode
	int getLineIndex(int position) const;
	int getLineCount() const { return (int)m_lines.size() + 1; }
	const std::vector<unsigned>& getLineStarts() const { return m_lines; }
	/// Scrolls the highlight into view: its start, or its far end with toEnd
	void ensureVisible(bool toEnd = false);
	/// Caret or selection rectangle in the parent's coordinates
	const Rect& getHighlight() const { return m_highlight; }
	int getScroll() const { return m_scroll; }

	void setMultiline(bool multiline);
	bool isMultiline() const { return m_multiline; }
	void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
	bool isReadOnly() const { return m_readOnly; }
	/// 0 shows the text itself; otherwise each character is drawn as the mask
	void setPassword(char mask) { m_mask = mask; }
	char getPassword() const { return m_mask; }
	void setSuffix(const char* suffix);
	const char* getSuffix() const { return m_suffix ? m_suffix : ""; }
	void setHint(const char* hint);
	const char* getHint() const { return m_hint ? m_hint : ""; }
	/// 0xAARRGGBB of the selection and the caret
	void setSelectionColour(unsigned argb) { m_selectionColour = argb; }
	unsigned getSelectionColour() const { return m_selectionColour; }

	void updateLines();
	void refreshLines() { if(m_multiline) updateLines(); }

	/// The caret's blink clock for every text box; null restores the default
	static void setClock(Clock clock);
	static unsigned getTime();

	protected:
	int fontSize() const;
	int lineHeight() const;
	Point textOffset() const;
	/// Pixel width of the bytes [a, b) as drawn, the mask applied
	int measure(int a, int b) const;
	/// Draws the bytes [a, b) from the pen (one line), returning the pen after them
	Point drawRun(const Point& pen, int a, int b, unsigned colour) const;
	unsigned textColour(int state) const;
	int lineStart(int line) const { return line > 0 ? (int)m_lines[line - 1] : 0; }
	/// The byte after the line's last character
	int lineEnd(int line) const { return line < (int)m_lines.size() ? (int)m_lines[line] - 1 : m_length; }
	/// Boundaries of the characters before and after a position
	int previousCharacter(int position) const;
	int nextCharacter(int position) const;
	void updateHighlight();
	void eraseRange(int a, int b);
	void freeSelectedText();
	void changed() { if(eventChanged) eventChanged(this, m_text); }
	void keepFocusText();

	char* m_text;
	int m_capacity;
	int m_length;
	int m_caret;
	int m_selection;
	Rect m_highlight;
	unsigned m_selectionColour;
	bool m_multiline;
	bool m_readOnly;
	char m_mask;
	char* m_suffix;
	int m_dragAnchor;
	int m_scroll;
	char* m_hint;
	char* m_selectedText;
	char* m_focusText;	// the text when the box took the keyboard or Return was pressed
	std::vector<unsigned> m_lines;
};

}
