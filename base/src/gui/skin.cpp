/*
 * Stores the look of a widget per state, in an array of records with a bit mask telling which were
 * set explicitly. setState grows the array as needed and then fillMissingStates copies set records
 * into the unset ones, so that getState can return a record directly without searching for a
 * fallback.
 */
#include <base/gui/skin.h>
#include <cstdio>

namespace gui {

namespace {
const Skin::State defaultState;
// The state each undefined state copies
const int fillSource[8] = { 0, 0, 0, 0, 0, 4, 4, 3 };
}

Skin::Skin(int count) {
	if(count > 0) resize(count);
}

Skin::Skin(const Skin& other) {
	*this = other;
}

Skin& Skin::operator=(const Skin& other) {
	if(this == &other) return *this;
	resize(other.m_stateCount);
	for(int i = 0; i < m_stateCount; ++i) m_states[i] = other.m_states[i];
	m_defined = other.m_defined;
	font = other.font;
	fontSize = other.fontSize;
	fontAlign = other.fontAlign;
	image = other.image;
	return *this;
}

Skin::~Skin() {
	delete [] m_states;
}

void Skin::resize(int count) {
	if(count == m_stateCount) return;
	State* states = count > 0 ? new State[count] : nullptr;
	// Records common to both sizes survive; the mask is left to the caller.
	for(int i = 0; i < count && i < m_stateCount; ++i) states[i] = m_states[i];
	delete [] m_states;
	m_states = states;
	m_stateCount = count;
}

void Skin::setStateCount(int count) {
	if(count == 0) {
		m_defined = 0;
		count = 1;
	}
	if(count != 1 && count != 4 && count != 8) {
		printf("Error: count %d\n", count);
		return;
	}
	// Going from 8 states to 4 masks with 15, which forgets the bits of states 4 to 7.
	if(count < m_stateCount) m_defined &= (1u << count) - 1;
	resize(count);
}

void Skin::setState(int index, const Rect& rect, const Border& border, unsigned fore, unsigned back, const Point& textPos) {
	State s;
	s.rect = rect;
	s.border = border;
	s.foreColour = fore;
	s.backColour = back;
	s.textPos = textPos;
	setState(index, s);
}

void Skin::setState(int index, const State& state) {
	if(index < 0) index = 0;
	// There are only eight widget states; a larger index would write past the records
	if(index > 7) {
		printf("Error: skin state %d\n", index);
		return;
	}
	// Index 0 fits one record, 1 to 3 need four, and 4 to 7 need eight.
	int needed = index == 0 ? 1 : index <= 3 ? 4 : 8;
	if(m_stateCount < needed) resize(needed);
	m_states[index] = state;
	m_defined |= 1u << index;
	fillMissingStates();
}

void Skin::fillMissingStates() {
	// State 0 is the root of the fallbacks, so when unset it borrows the first set record.
	if(!isStateDefined(0) && m_stateCount > 1) {
		for(int i = 1; i < m_stateCount; ++i) {
			if(isStateDefined(i)) {
				m_states[0] = m_states[i];
				break;
			}
		}
	}
	for(int i = 0; i < m_stateCount; ++i) {
		// Ascending order matters: state 5 copies state 4, which by then has been filled from 0 if
		// it was unset.
		if(!isStateDefined(i)) m_states[i] = m_states[fillSource[i]];
	}
}

const Skin::State& Skin::getState(int widgetState) const {
	if(m_stateCount == 0) return defaultState;
	if(m_stateCount == 1) return m_states[0];
	// Four records cover the low two bits, so widget state 6 uses record 2.
	int index = m_stateCount == 4 ? (widgetState & 3) : widgetState;
	if(index < 0 || index >= m_stateCount) index = 0;
	return m_states[index];
}

const Skin::State& Skin::getStateRecord(int index) const {
	if(index < 0 || index >= m_stateCount) return defaultState;
	return m_states[index];
}

// Editing through this reference does not mark the state as set, so a later setState may overwrite
// an unset record with its fallback.
Skin::State& Skin::getStateRecord(int index) {
	if(m_stateCount == 0) resize(1);
	if(index < 0 || index >= m_stateCount) index = 0;
	return m_states[index];
}

}
