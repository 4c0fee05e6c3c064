#pragma once

#include <base/gui/textbox.h>
#include <base/gui/button.h>

namespace gui {

/// A number entry of three parts: a "_text" text box and "_inc" and "_dec" step buttons. The value
/// stays inside its range; typed text is checked on every edit (text that cannot become a number is
/// reverted) and applied on Return, on losing the focus or before a wheel step. Escape gives back the
/// value it had when it took the keyboard or was last applied with Return.
template<class T> class SpinboxT : public Widget {
	public:
	SpinboxT(const Rect& rect, Skin* skin, const char* format);
	~SpinboxT() override;

	void initialise(Root* root, const PropertyMap& properties) override;
	void copyData(const Widget* source) override;
	/// Fires the class's change event
	virtual void onValueChanged() = 0;

	/// Clamped to the range and shown; notifies only when the stored value changes
	void setValue(T value, bool notify = true);
	T getValue() const { return m_value; }
	void setRange(T min, T max);
	T getMinimum() const { return m_min; }
	T getMaximum() const { return m_max; }
	void setStep(T step, T wheelStep);
	T getStep() const { return m_step; }
	T getWheelStep() const { return m_wheelStep; }
	void setSuffix(const char* suffix);
	/// Applies typed text when there is any
	void commitText(bool notify);
	bool isEdited() const { return m_edited; }
	Textbox* getTextbox() const { return m_text; }

	/// A whole number of the type: false for text that is not one, for nan and infinities, and
	/// for values the type cannot hold; consumed counts the characters read
	static bool read(const char* text, T& value, int& consumed);

	protected:
	void validateText(Textbox* box, const char* text);
	void applyText(bool notify);
	void onWheel(Widget* w, int delta);
	void increment(Button*) { setValue(stepped(m_value, m_step, 1), true); }
	void decrement(Button*) { setValue(stepped(m_value, m_step, -1), true); }
	/// value + count x step without overflowing the type
	static T stepped(T value, T step, int count);
	void saveText(const char* text);

	Textbox* m_text;
	T m_value;
	T m_min, m_max;
	T m_step;
	T m_wheelStep;
	bool m_edited;
	char* m_lastValid;
	const char* m_format;
};

/// Integer spin box, -100000 to 100000 unless set otherwise
class Spinbox : public SpinboxT<int> {
	WIDGET_TYPE(Spinbox, Widget)
	public:
	Delegate<void(Spinbox*, int)> eventChanged;
	Spinbox(const Rect& rect, Skin* skin);
	void onValueChanged() override;
};

/// Float spin box, -1000000 to 1000000 unless set otherwise
class SpinboxFloat : public SpinboxT<float> {
	WIDGET_TYPE(SpinboxFloat, Widget)
	public:
	Delegate<void(SpinboxFloat*, float)> eventChanged;
	SpinboxFloat(const Rect& rect, Skin* skin);
	void onValueChanged() override;
};

}
