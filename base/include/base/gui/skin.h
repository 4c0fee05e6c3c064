#pragma once

#include <base/rect.h>

namespace gui {

class Font;

/// The look of a widget: one, four or eight state records cut from one renderer image,
/// plus the font, size and alignment of captions.
class Skin {
	public:
	/// Border widths of a nine-part image cell
	struct Border {
		short left, top, right, bottom;
	};

	/// One widget state: normal, highlight, pressed, disabled, then the same four while selected
	struct State {
		Rect rect;
		Border border = { 0, 0, 0, 0 };
		unsigned foreColour = 0xffffffff;	// text
		unsigned backColour = 0xffffffff;	// tint of the picture
		Point textPos;
	};

	explicit Skin(int count = 1);
	Skin(const Skin& other);
	Skin& operator=(const Skin& other);
	~Skin();

	/// 0 (acts as 1, clearing all definitions), 1, 4 or 8
	void setStateCount(int count);
	int getStateCount() const { return m_stateCount; }

	void setState(int index, const Rect& rect, const Border& border, unsigned fore, unsigned back, const Point& textPos);
	void setState(int index, const State& state);
	/// Copies defined states into the undefined ones
	void fillMissingStates();
	bool isStateDefined(int index) const { return index >= 0 && index < 32 && (m_defined >> index & 1); }

	/// The record shown for a widget state (0 to 7)
	const State& getState(int widgetState) const;
	/// A record by its own index; index 0 of a skin without states reads as a default record
	const State& getStateRecord(int index) const;
	State& getStateRecord(int index);

	unsigned getFontSize() const { return fontSize; }

	Font* font = nullptr;		// not owned
	unsigned fontSize = 0;
	int fontAlign = 5;			// bits 0-1: 1 left, 2 right, 3 centre; bits 2-3: 4 top, 8 bottom, 12 middle
	int image = -1;				// renderer image; -1 draws no picture

	private:
	void resize(int count);

	State* m_states = nullptr;
	int m_stateCount = 0;
	unsigned m_defined = 0;
};

}
