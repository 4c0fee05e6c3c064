/*
 * Edits a number, int or float, through a text box, two buttons and the wheel. Typing is checked
 * by validateText, which keeps acceptable text as the last valid entry and restores that entry
 * otherwise; the number itself changes later, when Enter or loss of focus reaches commitText.
 * Accepted values end in setValue, which clamps, rewrites the text and calls onValueChanged, where
 * the derived classes raise their typed event. The specialisations of read and stepped hold what
 * differs between the two number types.
 */
#include <base/gui/spinbox.h>
#include "ownedtext.h"
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace gui {

namespace {
// A property as a number of the type; false when it is not a finite number
bool readProperty(const char* text, int& out) {
	// Text that is no number reads as 0 here, so it counts as a valid property.
	double v = atof(text);
	if(!std::isfinite(v)) return false;
	// Truncated toward zero, held inside the type
	if(v > INT_MAX) v = INT_MAX;
	if(v < INT_MIN) v = INT_MIN;
	out = (int)v;
	return true;
}

bool readProperty(const char* text, float& out) {
	double v = atof(text);
	// The limit lies just under the largest float, so the conversion below cannot overflow. On
	// false the caller's value stays as it was.
	if(!std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
	out = (float)v;
	return true;
}

void print(char* buffer, size_t size, int value) { snprintf(buffer, size, "%d", value); }
void print(char* buffer, size_t size, float value) { snprintf(buffer, size, "%g", value); }
}

// Parses a leading number and reports how many characters it took. Trailing text is not an error
// here: validateText compares the count with the length, while applyText accepts "12ab" as 12.
template<> bool SpinboxT<int>::read(const char* text, int& value, int& consumed) {
	consumed = 0;
	if(!text) return false;
	char* end = nullptr;
	errno = 0;
	long long v = strtoll(text, &end, 10);
	if(end == text || errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
	value = (int)v;
	consumed = (int)(end - text);
	return true;
}

template<> bool SpinboxT<float>::read(const char* text, float& value, int& consumed) {
	consumed = 0;
	if(!text) return false;
	char* end = nullptr;
	errno = 0;
	float v = strtof(text, &end);
	if(end == text || !std::isfinite(v)) return false;
	// Underflow to exactly 0 is accepted, while a range error with a nonzero result is refused.
	if(errno == ERANGE && v != 0) return false;
	value = v;
	consumed = (int)(end - text);
	return true;
}

template<> int SpinboxT<int>::stepped(int value, int step, int count) {
	// Computed in 64 bits so that a step past the int limits is held at the limit instead of
	// wrapping.
	long long v = (long long)value + (long long)step * count;
	return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

template<> float SpinboxT<float>::stepped(float value, float step, int count) {
	float v = value + step * (float)count;
	// Stepping across zero lands on zero, not on a rounding residue
	return std::fabs(v) < 0.000001f ? 0.f : v;
}

template<class T> SpinboxT<T>::SpinboxT(const Rect& rect, Skin* skin, const char* format)
	: Widget(rect, skin), m_text(nullptr), m_value(0), m_min(0), m_max(0), m_step(1), m_wheelStep(1),
	  m_edited(false), m_lastValid(nullptr), m_format(format) {
	m_flags = VISIBLE | ENABLED | TANGIBLE | TANGIBLE_CHILDREN;
}

template<class T> SpinboxT<T>::~SpinboxT() {
	delete[] m_lastValid;
}

template<class T> void SpinboxT<T>::saveText(const char* text) {
	char* old = m_lastValid;
	// The copy is made before the old buffer is freed, so text may point into that buffer.
	m_lastValid = copyText(text);
	delete[] old;
}

template<class T> void SpinboxT<T>::setValue(T value, bool notify) {
	// A value that is not a number keeps the last one
	if(value != value) value = m_value;
	if(value < m_min) value = m_min;
	else if(m_max < value) value = m_max;
	// The text is rewritten even when the value is unchanged, which turns a typed "007" into "7"
	// or an out-of-range entry into the limit.
	if(m_text) {
		char buffer[64];
		print(buffer, sizeof(buffer), value);
		m_text->setText(buffer);
		saveText(buffer);
	}
	if(value != m_value) {
		// Stored before the event, so handlers that read the value see the new one.
		m_value = value;
		if(notify) onValueChanged();
	}
}

template<class T> void SpinboxT<T>::setRange(T min, T max) {
	m_min = min;
	m_max = max;
	setValue(m_value, true);
}

template<class T> void SpinboxT<T>::setStep(T step, T wheelStep) {
	m_step = step;
	m_wheelStep = wheelStep;
}

template<class T> void SpinboxT<T>::setSuffix(const char* suffix) {
	if(m_text) m_text->setSuffix(suffix);
}

template<class T> void SpinboxT<T>::validateText(Textbox* box, const char* text) {
	const int length = (int)strlen(text);
	T value;
	int consumed;
	// The whole text must be used up: "12a" reads as 12 but consumes 2 of 3 characters and is
	// rejected.
	bool valid = read(text, value, consumed) && consumed == length;
	// An entry still being typed ("-", ".", "1e") reads as itself followed by a digit
	if(!valid && length < 3) {
		std::string completed = std::string(text) + "0";
		valid = read(completed.c_str(), value, consumed) && consumed == length + 1;
	}
	if(valid) {
		m_edited = true;
		saveText(text);
	}
	else box->setText(m_lastValid ? m_lastValid : "");
}

template<class T> void SpinboxT<T>::applyText(bool notify) {
	if(!m_text) return;
	const char* text = m_text->getText();
	T value = m_value;
	int consumed;
	if(!read(text, value, consumed)) {
		// An unfinished entry counts as its completion ("-" as -0); anything else keeps the value
		std::string completed = std::string(text) + "0";
		// With value 5, "-" becomes "-0" and gives 0, and an empty box also gives 0, while "abc"
		// keeps 5. The value is reset because a failed read leaves it without a result.
		if(strlen(text) >= 3 || !read(completed.c_str(), value, consumed)) value = m_value;
	}
	m_edited = false;
	setValue(value, notify);
}

template<class T> void SpinboxT<T>::commitText(bool notify) {
	// Unedited text is not read back: a float is shown with six significant digits, so 0.1234567
	// would return as 0.123457.
	if(m_edited) applyText(notify);
}

template<class T> void SpinboxT<T>::onWheel(Widget*, int delta) {
	// Typed text is taken over silently first, so the step starts from it: typing 20 over 5 and
	// wheeling up by 1 gives 21 with a single event.
	if(m_edited) applyText(false);
	setValue(stepped(m_value, m_wheelStep, delta), true);
}

template<class T> void SpinboxT<T>::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	// The fields are written directly, since setValue would clamp the value against limits that
	// have not been read yet.
	if(const char* v = properties.value("value")) readProperty(v, m_value);
	if(const char* v = properties.value("min")) readProperty(v, m_min);
	if(const char* v = properties.value("max")) readProperty(v, m_max);
	if(const char* v = properties.value("step")) {
		// The wheel follows the step property; setStep can set the two apart.
		if(readProperty(v, m_step)) m_wheelStep = m_step;
	}
	m_text = getTemplateWidget<Textbox>("_text");
	if(const char* v = properties.value("suffix")) setSuffix(v);
	if(Button* inc = getTemplateWidget<Button>("_inc")) inc->eventPressed.bind(this, &SpinboxT<T>::increment);
	if(Button* dec = getTemplateWidget<Button>("_dec")) dec->eventPressed.bind(this, &SpinboxT<T>::decrement);
	if(m_text) {
		m_text->eventChanged.bind(this, &SpinboxT<T>::validateText);
		m_text->eventEnter.bind([this](Textbox*) { commitText(true); });
		m_text->eventLostFocus.bind([this](Widget*) { commitText(true); });
		m_text->eventMouseWheel.bind(this, &SpinboxT<T>::onWheel);
	}
	// Shown, and clamped without an event: the stored value is what the fields say
	T value = m_value;
	if(value < m_min) value = m_min;
	else if(m_max < value) value = m_max;
	m_value = value;
	setValue(value, false);
}

template<class T> void SpinboxT<T>::copyData(const Widget* source) {
	// The text box is not copied, as it belongs to the source; initialise finds this widget's own
	// and fills it.
	if(const SpinboxT<T>* box = dynamic_cast<const SpinboxT<T>*>(source)) {
		m_value = box->m_value;
		m_min = box->m_min;
		m_max = box->m_max;
		m_step = box->m_step;
		m_wheelStep = box->m_wheelStep;
	}
}

// The member templates are defined in this source file, so both number types are instantiated here
// for other files to link against.
template class SpinboxT<int>;
template class SpinboxT<float>;

// ---------------------------------------------------------------------------------------------------

Spinbox::Spinbox(const Rect& rect, Skin* skin) : SpinboxT<int>(rect, skin, "%d%n") {
	// The base starts with both limits at 0, which would clamp every value to 0.
	m_min = -100000;
	m_max = 100000;
}

void Spinbox::onValueChanged() {
	if(eventChanged) eventChanged(this, m_value);
}

SpinboxFloat::SpinboxFloat(const Rect& rect, Skin* skin) : SpinboxT<float>(rect, skin, "%g%n") {
	m_min = -1000000.f;
	m_max = 1000000.f;
}

void SpinboxFloat::onValueChanged() {
	if(eventChanged) eventChanged(this, m_value);
}

}
