#include "toolkitfixture.h"
#include <cmath>

using namespace gui;

namespace {
class SpinboxTest : public ToolkitTest {
	protected:
	template<class T> T* make(const char* templateName, const char* properties) {
		std::string xml = std::string("<gui><widget template=\"") + templateName + "\" name=\"s\" rect=\"10 10 96 22\"><property " + properties + "/></widget></gui>";
		return Widget::cast<T>(build(xml.c_str()));
	}
	/// Types into the text part as a player would, one character per key
	void type(Textbox* t, const char* text) {
		t->setFocus();
		for(const char* c = text; *c; ++c) root->keyEvent(1, (uint16_t)(unsigned char)*c);
	}
	/// Selects all and deletes it with Backspace
	void clear(Textbox* t) {
		t->setFocus();
		t->select(0, t->getLength());
		key(63);
	}
	void key(int code) { root->keyEvent(code, 0); }
};
}

TEST_F(SpinboxTest, TypedTextIsCheckedOnEveryKeyAndAppliedOnReturn) {
	Spinbox* s = make<Spinbox>("spinbox", "min=\"-50\" max=\"50\" value=\"1\"");
	ASSERT_TRUE(s);
	Textbox* t = s->getTextbox();
	ASSERT_TRUE(t);
	EXPECT_STREQ(t->getText(), "1");
	std::vector<int> events;
	s->eventChanged.bind([&](Spinbox*, int v) { events.push_back(v); });
	// Each row: what is typed after clearing the box, the text it leaves, the value after Return
	struct Case { const char* typed; const char* shown; int value; } cases[] = {
		{ "1x", "1", 1 },			// x reverts to the last valid text
		{ "-", "-", 0 },			// a lone minus waits for digits; applied it reads as 0
		{ "-7", "-7", -7 },
		{ "99", "99", 50 },			// clamped when applied
		{ "nan", "", 0 },			// no letter is ever valid; the empty text applies as 0
		{ "1e99", "199", 50 },		// no exponents in whole numbers: the e is refused
		{ "2147483648", "214748364", 50 },	// past int: the last digit is refused
		{ "-3", "-3", -3 },
	};
	for(const Case& c : cases) {
		clear(t);
		type(t, c.typed);
		EXPECT_STREQ(t->getText(), c.shown) << c.typed;
		key(67);
		EXPECT_EQ(s->getValue(), c.value) << c.typed;
	}
	EXPECT_EQ(events, std::vector<int>({ 0, -7, 50, 0, 50, -3 }));
	// Return with nothing typed does nothing
	events.clear();
	key(67);
	EXPECT_TRUE(events.empty());
	// Losing the focus applies too
	clear(t);
	type(t, "12");
	root->getRootWidget()->setFocus();
	EXPECT_EQ(s->getValue(), 12);
	EXPECT_STREQ(t->getText(), "12");
}

TEST_F(SpinboxTest, ButtonsAndWheelStepInsideTheRange) {
	Spinbox* s = make<Spinbox>("spinbox", "min=\"0\" max=\"10\" value=\"10\" step=\"5\"");
	ASSERT_TRUE(s);
	EXPECT_EQ(s->getStep(), 5);
	EXPECT_EQ(s->getWheelStep(), 5);
	int events = 0;
	s->eventChanged.bind([&](Spinbox*, int) { ++events; });
	s->getTextbox()->setText("junk");
	click(100, 14);			// "_inc" at the top right
	EXPECT_EQ(s->getValue(), 10);
	EXPECT_STREQ(s->getTextbox()->getText(), "10");		// rewritten even without a change
	EXPECT_EQ(events, 0);
	click(100, 28);			// "_dec" below it
	EXPECT_EQ(s->getValue(), 5);
	EXPECT_EQ(events, 1);
	wheel(40, 20, -2);
	EXPECT_EQ(s->getValue(), 0);
	// Typed text is applied before the wheel steps
	clear(s->getTextbox());
	type(s->getTextbox(), "70");
	EXPECT_EQ(s->getValue(), 0);
	wheel(40, 20, -1);
	EXPECT_EQ(s->getValue(), 5);	// 70 clamped to 10, then one step down
	// Steps never overflow the type
	s->setRange(-2147483647 - 1, 2147483647);
	s->setStep(2000000000, 2000000000);
	s->setValue(2000000000);
	click(100, 14);
	EXPECT_EQ(s->getValue(), 2147483647);
	// Integer properties truncate toward zero
	Spinbox* p = make<Spinbox>("spinbox", "value=\"2.7\"");
	ASSERT_TRUE(p);
	EXPECT_EQ(p->getValue(), 2);
	EXPECT_EQ(p->getMinimum(), -100000);
	// Clones keep the settings
	Spinbox* copy = Widget::cast<Spinbox>(s->clone());
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->getValue(), 2147483647);
	EXPECT_EQ(copy->getStep(), 2000000000);
	EXPECT_TRUE(copy->getTextbox());
	delete copy;
}

TEST_F(SpinboxTest, FloatTextCasesAndWheelAcrossZero) {
	SpinboxFloat* s = make<SpinboxFloat>("floatspinbox", "value=\"0.1\"");
	ASSERT_TRUE(s);
	EXPECT_FLOAT_EQ(s->getWheelStep(), 0.1f);
	wheel(40, 20, -1);
	EXPECT_EQ(s->getValue(), 0.f);		// exactly zero, no rounding residue
	Textbox* t = s->getTextbox();
	struct Case { const char* typed; const char* shown; float value; } cases[] = {
		{ ".", ".", 0 },
		{ "2.5", "2.5", 2.5f },
		{ "1e", "1e", 1 },
		{ "1e3", "1e3", 1000 },
		{ "nan", "", 0 },
		{ "inf", "", 0 },
		{ "1e99", "1e9", 1000000 },	// 1e99 is past float; 1e9 is clamped
		{ "-2e", "-2", -2 },		// only two characters may wait for more
		{ "-1234567", "-1234567", -1000000 },
	};
	for(const Case& c : cases) {
		clear(t);
		type(t, c.typed);
		EXPECT_STREQ(t->getText(), c.shown) << c.typed;
		key(67);
		EXPECT_FLOAT_EQ(s->getValue(), c.value) << c.typed;
	}
	// A value that is not a number keeps the last one
	s->setValue(3.f);
	s->setValue(std::nanf(""));
	EXPECT_FLOAT_EQ(s->getValue(), 3.f);
	// The reader itself refuses what is not a finite number of the type
	float f;
	int i, n;
	EXPECT_FALSE(SpinboxFloat::read("nan", f, n));
	EXPECT_FALSE(SpinboxFloat::read("-inf", f, n));
	EXPECT_FALSE(SpinboxFloat::read("1e99", f, n));
	EXPECT_TRUE(SpinboxFloat::read("1e-3x", f, n));
	EXPECT_EQ(n, 4);
	EXPECT_FALSE(Spinbox::read("2147483648", i, n));
	EXPECT_FALSE(Spinbox::read("-", i, n));
	EXPECT_TRUE(Spinbox::read("-2147483648", i, n));
	EXPECT_EQ(i, -2147483647 - 1);
	// Text a program put there that is no number keeps the value when applied
	s->setValue(4.f);
	t->setText("nan");
	type(t, "");
	t->select(3);
	root->keyEvent(77, 0);		// Delete at the end: an edit that changes nothing
	key(67);
	EXPECT_FLOAT_EQ(s->getValue(), 4.f);
}

TEST_F(SpinboxTest, EscapeGivesBackTheValueItHadWhenItTookTheKeyboard) {
	Spinbox* s = make<Spinbox>("spinbox", "min=\"0\" max=\"1000\" value=\"9\"");
	ASSERT_TRUE(s);
	Textbox* t = s->getTextbox();
	ASSERT_TRUE(t);
	std::vector<int> events;
	s->eventChanged.bind([&](Spinbox*, int v) { events.push_back(v); });
	const int ESCAPE = 59, END = 79;
	// 7 typed after the 9, then Escape: the 9 again, and losing the focus applies nothing
	t->setFocus();
	key(END);
	type(t, "7");
	EXPECT_STREQ(t->getText(), "97");
	key(ESCAPE);
	EXPECT_STREQ(t->getText(), "9");
	root->getRootWidget()->setFocus();
	EXPECT_EQ(s->getValue(), 9);
	EXPECT_TRUE(events.empty());
	// A value applied with Return stays: Escape then gives back that one
	t->setFocus();
	key(END);
	type(t, "5");
	key(67);
	EXPECT_EQ(s->getValue(), 95);
	type(t, "1");
	key(ESCAPE);
	EXPECT_STREQ(t->getText(), "95");
	key(67);
	EXPECT_EQ(s->getValue(), 95);
	EXPECT_EQ(events, std::vector<int>({ 95 }));
}
