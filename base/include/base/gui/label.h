#pragma once

#include <base/gui/widget.h>
#include <base/string.h>
#include <vector>

namespace gui {

class Font;

/// A caption drawn with its skin's font, aligned in the widget and optionally wrapped at spaces.
/// Takes no mouse input.
class Label : public Widget {
	WIDGET_TYPE(Label, Widget)
	public:
	Label(const Rect& rect, Skin* skin, const char* caption = nullptr);
	~Label() override;

	void draw() override;
	void setSize(int w, int h) override;
	Point getPreferredSize() const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void updateAutosize() override;
	void copyData(const Widget* source) override;

	virtual void setCaption(const char* caption);
	/// Never null
	virtual const char* getCaption() const;
	virtual void setWordWrap(bool wrap);
	/// 0 uses the skin's size
	virtual void setFontSize(int size);
	/// Alignment bits as for skins; 0 uses the skin's
	virtual void setAlignment(int align);

	/// A one-line caption wider than the label is drawn shortened, ending in "..."
	void setEllipsis(bool ellipsis) { m_ellipsis = ellipsis; m_shortFont = nullptr; }
	bool getEllipsis() const { return m_ellipsis; }
	/// With the ellipsis, the dots go in the middle and the caption's end stays, as much of it as of
	/// its start: the reason at the end of a message about a long name shows
	void setEllipsisInMiddle(bool middle) { m_ellipsisMiddle = middle; m_shortFont = nullptr; }
	bool getEllipsisInMiddle() const { return m_ellipsisMiddle; }
	/// The caption keeps this many pixels clear at the label's right end (a button lies over it there)
	void setEndMargin(int pixels) { m_endMargin = pixels > 0 ? pixels : 0; }
	int getEndMargin() const { return m_endMargin; }
	bool getWordWrap() const { return m_wrap; }
	int getFontSize() const { return m_fontSize; }
	int getAlignment() const { return m_align; }
	/// Byte offsets of the spaces that break the wrapped caption
	const std::vector<int>& getBreaks() const { return m_breaks; }

	/// A text (a name from data/) as the widget's font shows it, a label's at its own size: what the
	/// font cannot draw, a control character among them, is written out as printed lines write it
	/// rather than dropped (Font::getPrintable)
	static base::String printable(const Widget* widget, const char* text);

	protected:
	void wordWrap();
	int fontSize() const;
	/// The caption in the rectangle with the label's font size, alignment and text colour
	void drawCaption(const Rect& rect);
	/// Measures with the breaks applied
	Point measureCaption(const char* text) const;
	/// The caption cut after whole characters with "..." added, fitting the room; kept between frames
	const char* shortenedCaption(int room) const;

	char* m_caption;
	// The caption's measured size with its breaks, kept between frames for one font and size
	mutable const Font* m_measuredFont = nullptr;
	mutable int m_measuredSize = 0;
	mutable Point m_measured;
	int m_fontSize;
	int m_align;
	bool m_wrap;
	bool m_ellipsis = false;
	bool m_ellipsisMiddle = false;
	int m_endMargin = 0;
	std::vector<int> m_breaks;
	mutable std::vector<char> m_short;
	mutable const Font* m_shortFont = nullptr;
	mutable int m_shortSize = 0, m_shortRoom = 0;
};

}
