#include "toolkitfixture.h"
#include <base/gui/skin.h>
#include <base/gui/font.h>

using namespace gui;

namespace {
class TextboxTest : public ToolkitTest {
	protected:
	Textbox* box(const char* properties = "", const char* rect = "10 10 160 22") {
		std::string xml = std::string("<gui><widget template=\"textbox\" name=\"t\" rect=\"") + rect + "\"><property " + properties + "/></widget></gui>";
		Textbox* t = Widget::cast<Textbox>(build(xml.c_str()));
		EXPECT_TRUE(t);
		if(t) t->setFocus();
		return t;
	}
	void key(int code, uint16_t character = 0, unsigned modifiers = 0) {
		root->setKeyModifiers(modifiers);
		root->keyEvent(code, character);
		root->setKeyModifiers(0u);
	}
	void type(const char* text) {
		for(const char* c = text; *c; ++c) key(1, (uint16_t)(unsigned char)*c);
	}
	enum { ESCAPE = 59, BACKSPACE = 63, RETURN = 67, DEL = 77, HOME = 78, END = 79, LEFT = 82, RIGHT = 83, UP = 84, DOWN = 85 };
	static constexpr unsigned SHIFT = 2, CONTROL = 1;
};
}

TEST_F(TextboxTest, CaretAndSelectionKeys) {
	Textbox* t = box("text=\"hello world\"");
	ASSERT_TRUE(t);
	// Each row: key, modifiers, then the caret and selection length after it
	struct Step { int key; unsigned modifiers; int caret, selection; const char* text; } steps[] = {
		{ HOME, 0, 0, 0, "hello world" },
		{ LEFT, 0, 0, 0, "hello world" },		// clamped at the start
		{ RIGHT, SHIFT, 1, -1, "hello world" },
		{ RIGHT, SHIFT, 2, -2, "hello world" },
		{ LEFT, SHIFT, 1, -1, "hello world" },
		{ END, SHIFT, 11, -11, "hello world" },
		{ LEFT, 0, 10, 0, "hello world" },		// collapses and moves
		{ HOME, SHIFT, 0, 10, "hello world" },
		{ DEL, 0, 0, 0, "d" },
		{ BACKSPACE, 0, 0, 0, "d" },			// at 0: nothing deleted
		{ END, 0, 1, 0, "d" },
		{ BACKSPACE, 0, 0, 0, "" },
		{ RIGHT, 0, 0, 0, "" },
	};
	int events = 0;
	t->eventChanged.bind([&](Textbox*, const char*) { ++events; });
	for(const Step& s : steps) {
		key(s.key, 0, s.modifiers);
		EXPECT_EQ(t->getCaret(), s.caret) << "key " << s.key;
		EXPECT_EQ(t->getSelectionLength(), s.selection) << "key " << s.key;
		EXPECT_STREQ(t->getText(), s.text) << "key " << s.key;
	}
	// Delete, two Backspaces (one at 0) each fire, caret keys never
	EXPECT_EQ(events, 3);
	// Control alone types nothing; other characters replace the selection
	t->setText("abc");
	key(1, 'x', CONTROL);
	EXPECT_STREQ(t->getText(), "abc");
	t->select(1, 1);
	EXPECT_STREQ(t->getSelectedText(), "b");
	type("XY");
	EXPECT_STREQ(t->getText(), "aXYc");
	EXPECT_EQ(t->getCaret(), 3);
	EXPECT_STREQ(t->getSelectedText(), "");
	// Out-of-range selections are clamped
	t->select(-5, 100);
	EXPECT_EQ(t->getCaret(), 0);
	EXPECT_EQ(t->getSelectionLength(), 4);
	t->select(50, -100);
	EXPECT_EQ(t->getCaret(), 4);
	EXPECT_EQ(t->getSelectionLength(), -4);
}

// Control or Alt held makes a key a command: Control+A selects the whole text, the rest insert nothing.
// Shift alone, or no modifier, types
TEST_F(TextboxTest, ControlAndAltKeysAreCommands) {
	enum { KEY_A = 1, KEY_Z = 26 };
	static constexpr unsigned ALT = 4;
	Textbox* t = box("multiline=\"1\" text=\"hit\nfx\"", "10 10 160 60");
	ASSERT_TRUE(t);
	int events = 0;
	t->eventChanged.bind([&](Textbox*, const char*) { ++events; });
	struct Step { int key; uint16_t character; unsigned modifiers; const char* text; const char* selected; } steps[] = {
		{ KEY_A, 'a', CONTROL, "hit\nfx", "hit\nfx" },
		{ KEY_A, 'A', CONTROL | SHIFT, "hit\nfx", "hit\nfx" },
		{ KEY_Z, 'z', CONTROL, "hit\nfx", "hit\nfx" },
		{ KEY_Z, 'Z', CONTROL | SHIFT, "hit\nfx", "hit\nfx" },
		{ KEY_A, 'a', ALT, "hit\nfx", "hit\nfx" },
		{ KEY_Z, 'z', CONTROL | ALT, "hit\nfx", "hit\nfx" },
		{ RETURN, 0, CONTROL, "hit\nfx", "hit\nfx" },
		{ KEY_A, 'A', SHIFT, "A", "" },
		{ KEY_A, 'a', 0, "Aa", "" },
	};
	for(const Step& s : steps) {
		key(s.key, s.character, s.modifiers);
		EXPECT_STREQ(t->getText(), s.text) << "key " << s.key << " modifiers " << s.modifiers;
		EXPECT_STREQ(t->getSelectedText(), s.selected) << "key " << s.key << " modifiers " << s.modifiers;
	}
	EXPECT_EQ(events, 2);
	// Everything selected, the caret at the end: typing replaces it all
	key(KEY_A, 'a', CONTROL);
	EXPECT_EQ(t->getCaret(), 2);
	type("ok");
	EXPECT_STREQ(t->getText(), "ok");
}

TEST_F(TextboxTest, BufferGrowsBySixteenPastItsCapacity) {
	Textbox* t = box();
	ASSERT_TRUE(t);
	EXPECT_EQ(t->getCapacity(), 16);
	EXPECT_EQ(capture([&] { type("abcdefghijklmno"); }), "");
	EXPECT_EQ(t->getCapacity(), 16);
	EXPECT_EQ(capture([&] { type("p"); }), "Resize buffer 32\n");
	EXPECT_EQ(capture([&] { type("qrstuvwxyzABCDE"); }), "");
	EXPECT_EQ(capture([&] { type("F"); }), "Resize buffer 48\n");
	EXPECT_STREQ(t->getText(), "abcdefghijklmnopqrstuvwxyzABCDEF");
	EXPECT_EQ(t->getLength(), 32);

	// setText into a small buffer puts the caret at the end; a shorter text clamps it
	Textbox* u = new Textbox(Rect(0, 0, 50, 20), nullptr);
	u->setText("twenty bytes of text");
	EXPECT_EQ(u->getCapacity(), 36);
	EXPECT_EQ(u->getCaret(), 20);
	u->setText("short");
	EXPECT_EQ(u->getCaret(), 5);
	EXPECT_EQ(u->getCapacity(), 36);
	u->setText(nullptr);
	EXPECT_STREQ(u->getText(), "");
	// Inserting the box's own text is safe
	u->setText("ab");
	u->insertText(u->getText());
	EXPECT_STREQ(u->getText(), "abab");
	delete u;
}

TEST_F(TextboxTest, Utf8InputIsWholeCharacters) {
	Textbox* t = box();
	ASSERT_TRUE(t);
	type("a");
	key(1, 0xe9);		// é
	key(1, 0x20ac);		// €
	type("b");
	EXPECT_STREQ(t->getText(), "a\xc3\xa9\xe2\x82\xac" "b");
	EXPECT_EQ(t->getCaret(), 7);
	key(LEFT);
	key(LEFT);
	EXPECT_EQ(t->getCaret(), 3);		// before the euro sign, not inside it
	key(LEFT, 0, SHIFT);
	EXPECT_STREQ(t->getSelectedText(), "\xc3\xa9");
	key(RIGHT);
	key(DEL);
	EXPECT_STREQ(t->getText(), "a\xc3\xa9" "b");
	key(BACKSPACE);
	EXPECT_STREQ(t->getText(), "ab");
	EXPECT_EQ(t->getCaret(), 1);
	// A lone surrogate half is no character
	key(1, 0xd800);
	EXPECT_STREQ(t->getText(), "ab");
	// Selections never split a character
	t->setText("\xc3\xa9\xc3\xa9");
	t->select(1, 0);
	EXPECT_EQ(t->getCaret(), 0);
}

TEST_F(TextboxTest, MultilineLinesAndVerticalMovement) {
	Textbox* t = box("multiline=\"1\"", "10 10 160 80");
	ASSERT_TRUE(t);
	t->setText("ab\ncd");
	EXPECT_EQ(t->getLineStarts(), std::vector<unsigned>({ 3 }));
	EXPECT_EQ(t->getLineCount(), 2);
	EXPECT_EQ(t->getLineIndex(2), 0);
	EXPECT_EQ(t->getLineIndex(3), 1);
	t->select(1);
	key(END);
	EXPECT_EQ(t->getCaret(), 2);
	key(DOWN);
	EXPECT_EQ(t->getCaret(), 5);		// below the end of "ab": the end of "cd"
	key(HOME);
	EXPECT_EQ(t->getCaret(), 3);
	key(UP);
	EXPECT_EQ(t->getCaret(), 0);
	key(UP);
	EXPECT_EQ(t->getCaret(), 0);		// above the first line stays on it
	// Return inserts a line break
	key(END);
	key(RETURN, '\r');
	EXPECT_STREQ(t->getText(), "ab\n\ncd");
	EXPECT_EQ(t->getLineCount(), 3);
	// A selection across lines spans their height
	t->select(1, 4);
	const int lineHeight = t->getSkin()->font->getLineHeight(14);
	EXPECT_EQ(t->getHighlight().height, 3 * lineHeight);
	// Single-line boxes ignore Up and Down
	Textbox* single = box("text=\"xy\"", "10 100 100 22");
	single->select(1);
	key(UP);
	key(DOWN);
	EXPECT_EQ(single->getCaret(), 1);
	EXPECT_STREQ(single->getText(), "xy");
}

TEST_F(TextboxTest, ReturnReadOnlyAndEvents) {
	Textbox* t = box("text=\"keep\" readonly=\"1\"");
	ASSERT_TRUE(t);
	std::vector<std::string> changes;
	int enters = 0;
	t->eventChanged.bind([&](Textbox*, const char* text) { changes.push_back(text); });
	// Unbound Return does nothing
	key(RETURN, '\r');
	EXPECT_STREQ(t->getText(), "keep");
	t->eventEnter.bind([&](Textbox*) { ++enters; });
	key(RETURN, '\r');
	EXPECT_EQ(enters, 1);
	type("xyz");
	t->insert("no");
	key(BACKSPACE);
	key(DEL);
	EXPECT_STREQ(t->getText(), "keep");
	// Read-only Backspace and Delete still report
	EXPECT_EQ(changes, std::vector<std::string>({ "keep", "keep" }));
	t->setReadOnly(false);
	key(END);
	type("s");
	EXPECT_EQ(changes.back(), "keeps");
	// Copies carry the settings, not the text
	t->setHint("Name");
	t->setSuffix(" kn");
	t->setPassword('*');
	Textbox* copy = Widget::cast<Textbox>(t->clone());
	ASSERT_TRUE(copy);
	EXPECT_STREQ(copy->getHint(), "Name");
	EXPECT_STREQ(copy->getSuffix(), " kn");
	EXPECT_EQ(copy->getPassword(), '*');
	EXPECT_STREQ(copy->getText(), "");
	delete copy;
	t->setHint("");
	EXPECT_STREQ(t->getHint(), "");
}

TEST_F(TextboxTest, MouseDragSelectsFromTheAnchor) {
	Textbox* t = box("text=\"abcdefgh\"");
	ASSERT_TRUE(t);
	const int left = t->getCharIndexAt(Point(4, 5));
	EXPECT_EQ(left, 0);
	EXPECT_EQ(t->getCharIndexAt(Point(1000, 5)), 8);
	// From between b and c to far right
	const Point offset = t->getSkin()->getStateRecord(0).textPos;
	const int wAB = t->getSkin()->font->getTextSize("ab", 14).x;
	drag(Point(10 + offset.x + wAB, 15), Point(160, 15));
	EXPECT_EQ(t->getCaret(), 8);
	EXPECT_EQ(t->getSelectionLength(), -6);
	EXPECT_STREQ(t->getSelectedText(), "cdefgh");
	// Left moves from the drag's end and collapses
	key(LEFT);
	EXPECT_EQ(t->getCaret(), 7);
	EXPECT_EQ(t->getSelectionLength(), 0);
	// A right-button drag selects nothing
	root->mouseEvent(Point(20, 15), 4, 0);
	root->mouseEvent(Point(100, 15), 4, 0);
	root->mouseEvent(Point(100, 15), 0, 0);
	EXPECT_EQ(t->getSelectionLength(), 0);
}

TEST_F(TextboxTest, LongSingleLineTextScrollsToKeepTheCaretInView) {
	Textbox* t = box("", "10 10 60 22");
	ASSERT_TRUE(t);
	capture([&] { type("a long line of text that cannot fit"); });
	EXPECT_GT(t->getScroll(), 0);
	// The caret stays inside the box
	EXPECT_LE(t->getHighlight().x, 10 + 60 - 1);
	EXPECT_GE(t->getHighlight().x, 10);
	key(HOME);
	EXPECT_EQ(t->getScroll(), 0);
	EXPECT_EQ(t->getHighlight().x, 10 + t->getSkin()->getStateRecord(0).textPos.x);
}

TEST_F(TextboxTest, CaretInsideAScrollPaneIsScrolledIntoView) {
	Scrollpane* pane = Widget::cast<Scrollpane>(build(R"(<gui><widget template="scrollpane" name="p" rect="0 0 200 60">
		<widget template="textarea" name="t" rect="0 0 180 400"/></widget></gui>)"));
	ASSERT_TRUE(pane);
	Textbox* t = root->getWidget<Textbox>("t");
	ASSERT_TRUE(t);
	t->setFocus();
	capture([&] {
		for(int line = 0; line < 12; ++line) {
			type("row");
			key(RETURN, '\r');
		}
	});
	EXPECT_EQ(t->getLineCount(), 13);
	// The caret's line lies inside the view
	const int top = t->getHighlight().y - pane->getOffset().y;
	EXPECT_GE(top, 0);
	EXPECT_LE(top + t->getHighlight().height, pane->getView()->getSize().y + t->getHighlight().height);
	EXPECT_GT(pane->getOffset().y, 0);
	capture([&] { key(UP); for(int i = 0; i < 12; ++i) key(UP); });
	EXPECT_EQ(t->getCaret(), 0);
	EXPECT_EQ(pane->getOffset().y, 0);
}

// Every box, whoever owns it: Escape gives back the text it had when it took the keyboard, so that an
// owner applying the text on Return or on letting go applies the text from before
TEST_F(TextboxTest, EscapeGivesBackTheTextItHadWhenItTookTheKeyboard) {
	Textbox* t = box("text=\"keep\"");
	ASSERT_TRUE(t);
	std::vector<std::string> changes, entered;
	t->eventChanged.bind([&](Textbox*, const char* text) { changes.push_back(text); });
	t->eventEnter.bind([&](Textbox* b) { entered.push_back(b->getText()); });
	key(END);
	type("xy");
	key(ESCAPE);
	EXPECT_STREQ(t->getText(), "keep");
	EXPECT_EQ(t->getCaret(), 4);
	// An edit like any other, so whoever checks the typed text sees it; nothing when nothing changed
	EXPECT_EQ(changes, std::vector<std::string>({ "keepx", "keepxy", "keep" }));
	key(ESCAPE);
	EXPECT_EQ(changes.size(), 3u);
	key(RETURN, '\r');
	EXPECT_EQ(entered, std::vector<std::string>({ "keep" }));
	// Text set meanwhile goes too; Return applies the text there is, which stays from then on
	t->setText("set");
	key(ESCAPE);
	EXPECT_STREQ(t->getText(), "keep");
	type("s");
	key(RETURN, '\r');
	type("x");
	key(ESCAPE);
	EXPECT_STREQ(t->getText(), "keeps");
	// The next time it takes the keyboard counts from there, an empty box included
	root->getRootWidget()->setFocus();
	t->setText("");
	t->setFocus();
	type("ab");
	key(ESCAPE);
	EXPECT_STREQ(t->getText(), "");
	// A multi-line box the same; revert() does what Escape does
	t->setMultiline(true);
	type("a");
	key(RETURN, '\r');
	type("b");
	t->revert();
	EXPECT_STREQ(t->getText(), "");
	// Read-only text is never changed
	t->setMultiline(false);
	t->setText("fixed");
	root->getRootWidget()->setFocus();
	t->setFocus();
	t->setReadOnly(true);
	t->setText("other");
	key(ESCAPE);
	EXPECT_STREQ(t->getText(), "other");
}
