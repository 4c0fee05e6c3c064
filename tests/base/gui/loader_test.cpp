/*
 * Feeds small XML documents to the GUI loader and checks two results side by side: the skins,
 * fonts, templates and widgets the root then holds, and the text printed on the way. The fixture's
 * load() runs the parser with output captured, keeps the returned widget in first and returns the
 * printed text, so a test can match error messages word for word. Bad input is expected to leave
 * something usable or nothing at all, with a message, and not to stop the rest of the document.
 * The two GuiParse tests need no root and check the number and word parsers that such attributes
 * go through.
 */
#include "printed.h"
#include "rootfixture.h"
#include <base/gui/parse.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/iconlist.h>
#include <base/gui/renderer.h>
#include <base/gui/widgets.h>
#include <base/gui/listbox.h>
#include "tempdirectory.h"
#include <functional>
#include <map>

using gui::Widget;

namespace {
// Keeps the properties its last initialise saw
class PropertyWidget : public Widget {
	WIDGET_TYPE(PropertyWidget, Widget)
	public:
	PropertyWidget(const Rect& r, gui::Skin* s) : Widget(r, s) {}
	// The base class is initialised first, then the map is copied entry by entry. Copying matters
	// because the tests read the values long after the load has returned.
	void initialise(gui::Root* root, const gui::PropertyMap& p) override {
		Widget::initialise(root, p);
		// Without this, keys from an earlier initialise would linger and a test could not tell
		// which call supplied them.
		seen.clear();
		for(const auto& entry : p) seen[entry.key] = entry.value;
	}
	// Reading with [] inserts an empty value for an unknown key, so a test for absence has to use
	// count() instead.
	std::map<std::string, std::string> seen;
};

// Shared base for the tests that need a root. Each one calls load() or capture(), then looks its
// results up in root by name.
class LoaderTest : public RootTest {
	protected:
	// The registration makes class="PropertyWidget" usable in the documents. It has to happen
	// before a load, since an unregistered class name falls back to another type and the lookups
	// by PropertyWidget would find nothing.
	void SetUp() override {
		RootTest::SetUp();
		gui::Root::registerWidget<PropertyWidget>();
	}
	// Runs f between the start and the end of output capture and returns what it printed. load()
	// already goes through here, so do not call load() inside f. An ASSERT inside f would leave
	// only f, not the test.
	std::string capture(std::function<void()> f) {
		captureOutput();
		f();
		return capturedOutput();
	}
	// Flags 31 also replaces entries that already exist, while 15 keeps them;
	// FlagsSkipOrReplaceExistingEntries shows the difference. The widget returned by the loader is
	// not part of the result but is left in first.
	std::string load(const char* xml, unsigned flags = 31) {
		return capture([&] { first = root->loadFromString(xml, nullptr, flags); });
	}
	// Set again by every load(). For a document with several top-level widgets it is the first of
	// them, as WidgetAttributesAndFallbacks checks with panel.
	Widget* first = nullptr;
};
}

// Each case lists the count of numbers read and the whole array afterwards, because a partial read
// also changes the array. The position where reading stops is set to 0 and later ones keep their
// defaults: "x" turns 6 8 7 9 into 0 8 7 9. Empty or blank text is different and changes nothing.
// Numbers too large for an int are held at 2147483647.
TEST(GuiParse, NumberLists) {
	struct Case { const char* text; int read; int values[4]; };
	const Case cases[] = {
		{ "1 2 3 4", 4, { 1, 2, 3, 4 } },
		{ "10 20", 2, { 10, 20, 0, 9 } },			// stops: position 2 becomes 0, 3 keeps its default
		{ "08 5", 3, { 0, 8, 5, 0 } },				// octal "0" then "8": a leading zero is octal
		{ "0x10 #1", 1, { 16, 0, 7, 9 } },
		{ "", 0, { 6, 8, 7, 9 } },
		{ "   ", 0, { 6, 8, 7, 9 } },
		{ "x", 0, { 0, 8, 7, 9 } },
		{ "-3 99999999999", 2, { -3, 2147483647, 0, 9 } },
	};
	for(const Case& c : cases) {
		// Refilled for every case with four different non-zero values, so an untouched position
		// can be told from one that was set to 0.
		int v[4] = { 6, 8, 7, 9 };
		EXPECT_EQ(gui::parseInts(c.text, 4, v), c.read) << c.text;
		for(int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.values[i]) << c.text << " at " << i;
	}
	EXPECT_EQ(gui::parseInts(nullptr, 4, nullptr), 0);

	// The same stopping rule seen through a rectangle: x and y are read, the width is where
	// reading stops and becomes 0, and the height keeps its default of 20.
	EXPECT_EQ(gui::parseRect("10 20", Rect(0, 0, 42, 20)), Rect(10, 20, 0, 20));
	EXPECT_EQ(gui::parseRect("", Rect(0, 0, 42, 20)), Rect(0, 0, 42, 20));
	// A single number fills both coordinates; the default's y of 2 is not used.
	EXPECT_EQ(gui::parsePoint("5", Point(2, 2)), Point(5, 5));
	EXPECT_EQ(gui::parsePoint(nullptr, Point(2, 2)), Point(2, 2));

	struct Border { const char* text; short out[4]; };
	// One number sets all four sides and two are repeated as a pair. With three the last side
	// becomes 0, not the fallback's 4; only empty text takes the fallback.
	const Border borders[] = { { "2", { 2, 2, 2, 2 } }, { "1 2", { 1, 2, 1, 2 } }, { "1 2 3", { 1, 2, 3, 0 } }, { "1 2 3 4", { 1, 2, 3, 4 } }, { "", { 4, 4, 4, 4 } } };
	const short fallback[4] = { 4, 4, 4, 4 };
	for(const Border& b : borders) {
		short out[4];
		gui::parseBorder(b.text, fallback, out);
		for(int i = 0; i < 4; ++i) EXPECT_EQ(out[i], b.out[i]) << b.text;
	}
}

// Selected counts 4 and is added to one of the states 0 to 3: "pressed selected" is 2 + 4 = 6 and
// "selected highlight" is 4 + 1 = 5. Disabled does not add up with pressed, which gives 2. Text
// without a known word gives -1, which lets a caller tell it from normal, 0.
TEST(GuiParse, StateWords) {
	struct Case { const char* text; int state; };
	const Case cases[] = {
		{ "normal", 0 }, { "highlight", 1 }, { "pressed", 2 }, { "disabled", 3 }, { "selected", 4 },
		{ "pressed selected", 6 }, { "selected highlight", 5 }, { "disabled pressed", 2 }, { "hover", -1 }, { "", -1 },
	};
	for(const Case& c : cases) EXPECT_EQ(gui::parseSkinState(c.text), c.state) << c.text;
}

TEST_F(LoaderTest, SkinStatesColoursFontsAndImages) {
	std::string out = load(R"(<gui>
		<genimage name="box" radius="2"><state name="normal" back="0xff102030"/></genimage>
		<font name="sans" source="DejaVu Sans" size="12"/>
		<skin name="first">
			<state name="pressed" coord="4 0 4 4" border="1" colour="0x112233" backcolour="0x445566"/>
			<font name="sans" size="14" align="right middle"/>
			<image file="box"/>
		</skin>
		<skin name="plain"><state coord="1 2 3 4" offset="1" forecolour="0xff0000"/><image file="nothing.png"/></skin>
		<skin name="child" inherit="missing"/>
		<skin name="bad"><state name="sideways"/><generate/></skin>
	</gui>)");
	gui::Skin* first = root->getSkin("first");
	ASSERT_TRUE(first);
	// Only pressed, index 2, is named in the document, yet four states exist: the slots are filled
	// so that the lower indices can be read too.
	ASSERT_EQ(first->getStateCount(), 4);
	// A normal state is defined before the first other one: white and empty
	EXPECT_EQ(first->getStateRecord(0).rect, Rect(0, 0, 0, 0));
	EXPECT_EQ(first->getStateRecord(0).foreColour, 0xffffffffu);
	EXPECT_EQ(first->getStateRecord(1).rect, Rect(0, 0, 0, 0));		// highlight copies normal
	EXPECT_EQ(first->getStateRecord(2).rect, Rect(4, 0, 4, 4));
	EXPECT_EQ(first->getStateRecord(2).border.left, 1);
	// Six-digit colours get full alpha: 0x112233 is stored as 0xff112233. The eight-digit form is
	// used for the image's back colour above.
	EXPECT_EQ(first->getStateRecord(2).foreColour, 0xff112233u);
	EXPECT_EQ(first->getStateRecord(2).backColour, 0xff445566u);
	EXPECT_EQ(first->font, root->getFont("sans"));
	EXPECT_EQ(first->fontSize, 14u);
	// The two alignment words are combined with or into one value, 2 | 12 = 14, so the order in
	// which they are written does not matter to the bits.
	EXPECT_EQ(first->fontAlign, 2 | 12);
	// A skin's image name can refer to a generated image, which here stands earlier in the same
	// document.
	EXPECT_EQ(first->image, root->getRenderer()->findImage("box"));

	gui::Skin* plain = root->getSkin("plain");
	ASSERT_TRUE(plain);
	// A state without a name is taken as normal, index 0.
	EXPECT_EQ(plain->getStateRecord(0).rect, Rect(1, 2, 3, 4));
	// The single number in offset="1" fills both coordinates, as parsePoint does.
	EXPECT_EQ(plain->getStateRecord(0).textPos, Point(1, 1));
	EXPECT_EQ(plain->getStateRecord(0).foreColour, 0xffff0000u);
	EXPECT_EQ(plain->getStateRecord(0).backColour, 0xffffffffu);
	// A failed image leaves -1 and a message, but the skin itself is kept with its states and
	// colours.
	EXPECT_EQ(plain->image, -1);
	EXPECT_NE(out.find("Failed to load image 'nothing.png' for skin 'plain'"), std::string::npos) << out;
	EXPECT_NE(out.find("Skin 'missing' not found when creating 'child'"), std::string::npos);
	// An unknown parent does not prevent the skin either: it exists with a single state.
	ASSERT_TRUE(root->getSkin("child"));
	EXPECT_EQ(root->getSkin("child")->getStateCount(), 1);
	EXPECT_NE(out.find("Error: Invalid skin state: sideways"), std::string::npos);
	EXPECT_NE(out.find("Error: Old gui image generator was removed"), std::string::npos);
}

TEST_F(LoaderTest, WidgetAttributesAndFallbacks) {
	std::string out = load(R"(<gui>
		<skin name="default"><state/></skin>
		<widget name="panel" rect="10 20 100 50" anchor="rb" tip="hello" colour="0x808080" alpha="0.5" visible="0" tangible="1">
			<widget class="Label" name="a" rect="1 2 30 10" enabled="0"/>
			<widget class="Mystery" name="b"/>
			<widget name="c" skin="none"/>
		</widget>
		<widget class="PropertyWidget" name="props" extra="7">
			<property extra="8" more="yes"/>
			<item>one</item><item text="two"/><item>three</item>
		</widget>
		<widget template="absent" name="gone"><widget name="lost"/></widget>
		<widget name="laid" layout="VerticalLayout" margin="3" spacing="2"><widget rect="0 0 5 5"/><widget rect="0 0 5 5"/></widget>
		<widget name="nolayout" layout="Spiral"/>
	</gui>)");
	Widget* panel = root->getWidget<Widget>("panel");
	ASSERT_TRUE(panel);
	EXPECT_EQ(first, panel);
	EXPECT_EQ(panel->getRect(), Rect(10, 20, 100, 50));
	// Horizontal sides are held in the low hex digit and vertical ones in the high digit, so "rb"
	// sets one bit in each.
	EXPECT_EQ(panel->getAnchor(), 0x11);
	EXPECT_STREQ(panel->getTip(), "hello");
	// Alpha 0.5 becomes the top byte: 0.5 * 255 = 127.5, cut to 127 or 0x7f, over the colour's
	// 0x808080.
	EXPECT_EQ(panel->getColour(), 0x7f808080u);
	EXPECT_FALSE(panel->isVisible());
	EXPECT_EQ(panel->getTangible(), 1u);
	ASSERT_EQ(panel->getWidgetCount(), 3);
	EXPECT_TRUE(panel->getWidget<gui::Label>(0u));
	EXPECT_FALSE(panel->getWidget(0u)->isEnabled());
	// Compares the exact type, since a lookup as Widget would also accept a derived class and
	// could not prove the fallback.
	EXPECT_EQ(panel->getWidget(1u)->getType(), Widget::staticType());
	EXPECT_NE(out.find("Error: Widget type Mystery not registered. Using Widget as fallback"), std::string::npos) << out;
	EXPECT_NE(out.find("Error: Skin none undefined for Widget 'c'"), std::string::npos);
	EXPECT_EQ(panel->getWidget(2u)->getSkin(), nullptr);

	PropertyWidget* props = root->getWidget<PropertyWidget>("props");
	ASSERT_TRUE(props);
	// The attribute on the widget's own tag says 7 and its property element says 8: the property
	// element wins.
	EXPECT_EQ(props->seen["extra"], "8");
	EXPECT_EQ(props->seen["more"], "yes");
	// Items are stored under their position as text, whether the value comes from the element's
	// content or from its text attribute.
	EXPECT_EQ(props->seen["0"], "one");
	EXPECT_EQ(props->seen["1"], "two");
	EXPECT_EQ(props->seen["2"], "three");
	EXPECT_EQ(props->seen["count"], "2");

	EXPECT_NE(out.find("Error: Can't find template 'absent'"), std::string::npos);
	EXPECT_FALSE(root->getWidget<Widget>("gone"));
	// An unknown template drops the whole branch: the child written inside it is not made and does
	// not move up to the parent.
	EXPECT_FALSE(root->getRootWidget()->findWidget("lost"));

	Widget* laid = root->getWidget<Widget>("laid");
	ASSERT_TRUE(laid && laid->getLayout());
	EXPECT_EQ(laid->getLayout()->getMargin(), 3);
	// The second child starts below the first: margin 3 + height 5 + spacing 2 = 10, while x is
	// the margin alone.
	EXPECT_EQ(laid->getWidget(1u)->getPosition(), Point(3, 10));
	EXPECT_NE(out.find("Error: Layout 'Spiral' undefined"), std::string::npos);
	// An unknown layout name costs only the layout; the widget itself is still there to be asked.
	EXPECT_FALSE(root->getWidget<Widget>("nolayout")->getLayout());
}

TEST_F(LoaderTest, TemplatesCloneWithTheirPartsAndClass) {
	std::string out = load(R"(<gui>
		<skin name="default"><state/></skin>
		<skin name="other"><state coord="1 1 1 1"/></skin>
		<template name="boxed" class="Label" rect="0 0 60 20">
			<widget name="_inner" rect="2 2 10 10"/>
			<widget name="_second" rect="14 2 10 10"/>
		</template>
		<template rect="0 0 5 5"/>
		<widget template="boxed" name="copy"/>
		<widget template="boxed" name="sized" class="Button" rect="1 1 30 30" skin="other"/>
		<widget template="boxed" name="odd" class="Nonsense"/>
	</gui>)");
	EXPECT_NE(out.find("Error: Template has no name"), std::string::npos) << out;
	Widget* proto = root->getTemplate("boxed");
	ASSERT_TRUE(proto);
	// The prototype is an ordinary widget. Only the parts declared inside a template are marked as
	// template widgets, and they are counted apart from normal children, as the copy below shows
	// with 2 parts and 0 children.
	EXPECT_FALSE(proto->isTemplateWidget());
	EXPECT_EQ(proto->getTemplateWidgetCount(), 2);
	EXPECT_STREQ(proto->getTemplateWidget(0u)->getName(), "_inner");		// parts keep their order

	gui::Label* copy = root->getWidget<gui::Label>("copy");
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->getRect(), Rect(0, 0, 60, 20));	// no rectangle of its own: the template's size
	EXPECT_EQ(copy->getTemplateWidgetCount(), 2);
	EXPECT_EQ(copy->getWidgetCount(), 0);
	EXPECT_FALSE(copy->isTemplateWidget());

	gui::Button* sized = root->getWidget<gui::Button>("sized");
	ASSERT_TRUE(sized);
	// A class on the using widget overrides the template's class. The change is printed, and the
	// rest of the template still applies where the widget gives nothing of its own.
	EXPECT_NE(out.find("Changing type Label -> Button"), std::string::npos);
	EXPECT_EQ(sized->getSize(), Point(30, 30));
	EXPECT_EQ(sized->getSkin(), root->getSkin("other"));
	// Here the fallback is the template's class, Label, and not the plain Widget used when no
	// template is involved.
	EXPECT_NE(out.find("Error: Widget type Nonsense not registered. Using Label as fallback"), std::string::npos);
	EXPECT_TRUE(root->getWidget<gui::Label>("odd"));
}

// Loads one document twice with flags 15 and then a changed one with 31, which has the extra bit
// 16. Pointers taken after the first load are compared later to tell an entry that was kept or
// updated in place from a new one.
TEST_F(LoaderTest, FlagsSkipOrReplaceExistingEntries) {
	const char* xml = R"(<gui>
		<skin name="default"><state/></skin>
		<iconlist name="icons"><icon name="a" rect="0 0 8 8"/><icon name="b"/></iconlist>
		<template name="t"><widget name="_p"/></template>
		<genimage name="gen" core="1"/>
		<widget name="w"/>
	</gui>)";
	load(xml, 15);
	gui::Skin* skin = root->getSkin("default");
	gui::IconList* icons = root->getIconList("icons");
	Widget* proto = root->getTemplate("t");
	ASSERT_TRUE(skin && icons && proto);
	EXPECT_EQ(icons->getIconCount(), 2);
	// Icon b has no rectangle in the document and gets the default of 16 by 16.
	EXPECT_EQ(*icons->getIconRect(1), Rect(0, 0, 16, 16));
	Widget* w1 = root->getWidget<Widget>("w");

	std::string again = load(xml, 15);
	EXPECT_EQ(root->getSkin("default"), skin);
	EXPECT_EQ(root->getTemplate("t"), proto);
	EXPECT_EQ(root->getIconList("icons")->getIconCount(), 2);
	EXPECT_EQ(again.find("Replacing"), std::string::npos);
	Widget* w2 = root->getWidget<Widget>("w");
	// Both widgets are alive under the root, as the child count of 2 confirms, so different
	// pointers do mean different widgets.
	EXPECT_NE(w1, w2);		// widgets are made again, the newest under the name
	EXPECT_EQ(root->getRootWidget()->getWidgetCount(), 2);

	std::string replaced = load(R"(<gui><skin name="default"><state coord="2 2 2 2"/></skin>
		<iconlist name="icons"><icon name="b" rect="1 1 4 4"/><icon name="c"/></iconlist>
		<template name="t"/></gui>)", 31);
	EXPECT_NE(replaced.find("Replacing skin default"), std::string::npos);
	EXPECT_NE(replaced.find("Replacing template t"), std::string::npos);
	// Anything that already holds a pointer to this skin sees the new state without being told.
	// Replacing a skin by a new object would break this.
	EXPECT_EQ(root->getSkin("default"), skin);		// reused in place
	EXPECT_EQ(skin->getStateRecord(0).rect, Rect(2, 2, 2, 2));
	// An icon set is merged, not emptied: a is kept, b gets its new rectangle at the same index 1,
	// and c is added as the third.
	EXPECT_EQ(icons->getIconCount(), 3);
	EXPECT_EQ(*icons->getIconRect(1), Rect(1, 1, 4, 4));

	// Generated images are made under any flags
	int before = root->getRenderer()->findImage("late");
	load(R"(<gui><genimage name="late"/></gui>)", 1);
	// The index was looked up before the load, so -1 proves that the image came from this
	// document.
	EXPECT_EQ(before, -1);
	EXPECT_GE(root->getRenderer()->findImage("late"), 0);
}

TEST_F(LoaderTest, FontsAndBadRanges) {
	std::string out = load(R"(<gui>
		<font name="helvetica" source="DejaVu Sans"/>
		<font name="zero" source="DejaVu Sans" size="0"/>
		<font name="nosource"><face size="12"/></font>
		<font name="faces"><face source="DejaVu Sans" size="10"/><face source="DejaVu Sans" size="20" range="65 90"/></font>
		<font name="reversed" source="DejaVu Sans" range="200 100"/>
		<font name="huge" source="DejaVu Sans" range="0 2000000000"/>
		<font name="enormous" source="DejaVu Sans" size="100000"/>
		<font name="file" source="/nonexistent/font.ttf"/>
	</gui>)");
	gui::Font* helvetica = root->getFont("helvetica");
	ASSERT_TRUE(helvetica);
	// A font without a size is made at 16 only, so the nearest size to 1 is still 16.
	EXPECT_EQ(helvetica->getNearestSize(1), 16);
	EXPECT_GT(helvetica->getTextSize("Hello", 16).x, 0);
	EXPECT_FALSE(root->getFont("zero"));
	EXPECT_NE(out.find("Error: Font 'zero' has no valid faces"), std::string::npos) << out;
	EXPECT_FALSE(root->getFont("nosource"));
	gui::Font* faces = root->getFont("faces");
	ASSERT_TRUE(faces);
	// Faces of one font are collected by size: 10 and 20 give two sizes, although the second
	// covers only characters 65 to 90.
	EXPECT_EQ(faces->getSizeCount(), 2);
	// Refused ranges leave the printable ones
	EXPECT_NE(out.find("Warning: Invalid glyph range 200..100"), std::string::npos);
	EXPECT_NE(out.find("Error: Glyph range 0..2000000000 is too large"), std::string::npos);
	ASSERT_TRUE(root->getFont("huge"));
	// The refused range did not cost the font: A still has a width, so its glyph was made.
	EXPECT_GT(root->getFont("huge")->getGlyphSize('A', 16).x, 0);
	// Size 100000 is beyond the limit of 512 that the message in the control character test names.
	EXPECT_FALSE(root->getFont("enormous"));
	EXPECT_FALSE(root->getFont("file"));
}

// Names come from data files: each line that names a skin, icon set, font or file writes a control
// character in one out, so the name cannot act on the terminal or break the line in two
TEST_F(LoaderTest, NamesWithControlCharactersArePrintedWrittenOut) {
	struct Case { const char* document; std::vector<std::string> lines; } cases[] = {
		{ R"(<gui><skin name="s&#27;[2J&#10;"><image file="no&#27;&#10;.png"/></skin></gui>)",
		  { "Failed to load image 'no\\u{1b}\\u{a}.png' for skin 's\\u{1b}[2J\\u{a}'\n" } },
		{ R"(<gui><iconlist name="i&#27;[2J&#10;"><image file="no&#27;&#10;.png"/></iconlist></gui>)",
		  { "Failed to load image 'no\\u{1b}\\u{a}.png' for icon set 'i\\u{1b}[2J\\u{a}'\n" } },
		{ R"(<gui><font name="f&#27;[2J&#10;" source="/nonexistent/f&#27;&#10;.ttf"/></gui>)",
		  { "Error: Font file '/nonexistent/f\\u{1b}\\u{a}.ttf' could not be opened at size 16\n",
		    "Error: Font 'f\\u{1b}[2J\\u{a}' has no valid faces\n" } },
		{ R"(<gui><font name="b&#27;&#10;" source="/nonexistent/b&#27;&#10;.png"/></gui>)",
		  { "Failed to load bitmap font '/nonexistent/b\\u{1b}\\u{a}.png'\n", "Error: Font 'b\\u{1b}\\u{a}' has no valid faces\n" } },
		{ R"(<gui><font name="l&#27;&#10;" source="DejaVu Sans" size="100000"/></gui>)",
		  { "Error: Font 'l\\u{1b}\\u{a}' size 100000 is larger than 512\n" } },
	};
	for(const Case& c : cases) {
		std::string out = load(c.document);
		for(const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
		// The matches above only show that the right lines are present; this one rules out a raw
		// escape anywhere else in the output.
		EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
	}
}

// Equal widths for narrow and wide letters show that the monospaced file itself was used and not
// some proportional font. The test needs the DejaVu file at this path.
TEST_F(LoaderTest, TrueTypeFilesRasterise) {
	load(R"(<gui><font name="mono" source="/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf" size="14"/></gui>)");
	gui::Font* mono = root->getFont("mono");
	ASSERT_TRUE(mono);
	EXPECT_EQ(mono->getTextSize("iii", 14).x, mono->getTextSize("MMM", 14).x);
}

TEST_F(LoaderTest, ItemCountsAreBounded) {
	std::string out = load(R"(<gui><widget class="PropertyWidget" name="p" skin=""><property count="999999999"/></widget></gui>)");
	PropertyWidget* p = root->getWidget<PropertyWidget>("p");
	ASSERT_TRUE(p);
	// An excessive count is removed from the map, not lowered to a limit, so the widget never sees
	// the key. Using [] here would create it.
	EXPECT_EQ(p->seen.count("count"), 0u);
	EXPECT_NE(out.find("Error: Item count 999999999 of 'p'"), std::string::npos) << out;
}

TEST_F(LoaderTest, WhatOneDocumentMayCreateIsBounded) {
	// Eighteen templates, each two copies of the one before: every level doubles
	std::string out = capture([&] { root->load(SAIL_SOURCE_DIR "/tests/fuzz/crashes/gui/templates-doubling-at-each-level.xml"); });
	const std::string error = "Error: GUI document creates more than 20000 widgets; 't";
	// The text ends at 't because the name of the template where the limit was reached is left
	// open. Only the first 2000 characters are shown on failure, as the output may be long.
	ASSERT_NE(out.find(error), std::string::npos) << out.substr(0, 2000);
	// First and last match fall on the same position only if there is a single one.
	EXPECT_EQ(out.find(error), out.rfind("Error: GUI document creates"));		// said once
	// Counts a widget and everything below it through getChildren(). It is a std::function
	// captured by reference because a lambda held in auto cannot call itself by name.
	std::function<int(const Widget*)> count = [&](const Widget* w) {
		int n = 1;
		for(const Widget* c : w->getChildren()) n += count(c);
		return n;
	};
	// The root's own widget was not made by the document, hence the minus one. Templates are added
	// next because they count towards the limit as well.
	int made = count(root->getRootWidget()) - 1;
	for(const char* name : root->getTemplateNames()) made += count(root->getTemplate(name));
	EXPECT_LE(made, 20000);
	EXPECT_GT(made, 10000);		// levels up to the limit were made
	// The next document starts afresh, and code may still clone what was made
	out = load(R"(<gui><widget template="t3" name="small"/></gui>)");
	// The whole output is compared, so a count carried over from the document before would show up
	// here as an error.
	EXPECT_EQ(out, "Loading gui\n");
	ASSERT_TRUE(root->getWidget<Widget>("small"));
	Widget* copy = root->createWidget<Widget>("t3", "copy");
	ASSERT_TRUE(copy);
	// Each level is itself plus two copies of the level before: 1, then 1 + 2 * 1 = 3, 1 + 2 * 3 =
	// 7 and 1 + 2 * 7 = 15 for t3.
	EXPECT_EQ(count(copy), 15);
	delete copy;
}

TEST_F(LoaderTest, DesignSizeAdaptsAnchorsToTheRoot) {
	// The root must have its size before the load, since rectangles are adapted from the
	// document's 800 by 600 to the root while loading.
	root->resize(948, 533);
	load(R"(<gui width="800" height="600">
		<widget name="right" skin="" rect="700 10 50 20" anchor="r"/>
		<widget name="half" skin="" rect="0 0 400 300" relative="1"/>
	</gui>)");
	Widget* right = root->getWidget<Widget>("right");
	ASSERT_TRUE(right);
	// As designed, the widget ends at 700 + 50 = 750 of 800. In a root 948 wide that gives 948 -
	// 50 - 50 = 848; y has no matching anchor and stays at 10.
	EXPECT_EQ(right->getPosition(), Point(848, 10));	// 50 from the right edge, as designed
	Widget* half = root->getWidget<Widget>("half");
	ASSERT_TRUE(half);
	// Relative sizes are scaled per axis: 400 / 800 * 948 = 474, and 300 / 600 * 533 = 266.5, cut
	// to 266.
	EXPECT_EQ(half->getSize(), Point(474, 266));
	EXPECT_EQ(root->getRootWidget()->getWidgetCount(), 2);
}

// Makes no claim about results: the test passes if every document can be loaded and drawn. All go
// into the same root, so whatever earlier documents created is drawn again with the later ones.
TEST_F(LoaderTest, MalformedDocumentsNeverCrash) {
	const char* documents[] = {
		"", "<", "<gui", "<gui><widget", "<gui><widget rect=\"1 2\"></gui>", "not xml at all",
		"<gui><skin><state name=\"\" coord=\"a b c\"/></skin></gui>",
		"<gui><widget template=\"\" class=\"\"/><template name=\"\"/><iconlist/><font/></gui>",
		"<gui><genimage glyphs=\"100000\"><state/></genimage><genimage radius=\"-5\" core=\"-9 -9\"/></gui>",
		"<gui><genimage radius=\"100000\"/><genimage core=\"99999 99999\"/></gui>",
		"<gui width=\"-5\" height=\"0\"><widget rect=\"-1 -1 -100 -100\" relative=\"1\"/></gui>",
		"<gui><widget class=\"Scrollbar\" rect=\"0 0 0 0\"><property min=\"10\" max=\"-10\" value=\"99\"/></widget></gui>",
		"<gui><widget class=\"ScaleBox\"><property scale=\"0\"/></widget><widget class=\"ProgressBar\"><property min=\"1\" max=\"1\"/></widget></gui>",
		"<gui><widget class=\"Scrollpane\" rect=\"0 0 0 0\"/><widget class=\"Window\"><property minimum=\"x\"/></widget></gui>",
		"<gui><widget class=\"Icon\"><property icon=\"nothing\" iconlist=\"none\"/></widget><widget class=\"Image\"><property image=\"none.png\"/></widget></gui>",
	};
	for(const char* d : documents) {
		capture([&] { root->loadFromString(d, nullptr, 31); });
		// Drawing matters because odd sizes, ranges or absent images may be stored quietly at load
		// and only be used here.
		root->draw(Point(0, 0));
	}
	SUCCEED();
}

TEST_F(LoaderTest, FilesAndDetachedWidgets) {
	TempDirectory dir;
	std::string path = dir.file("gui.xml");
	FILE* f = fopen(path.c_str(), "w");
	ASSERT_TRUE(f);
	fputs("<gui><skin name=\"default\"><state/></skin><widget name=\"only\" rect=\"1 2 3 4\"/></gui>", f);
	fclose(f);
	std::string out = capture([&] { first = root->load(path.c_str()); });
	// Position 0 means that the loading line comes before any other output.
	EXPECT_EQ(out.find("Loading gui " + path), 0u) << out;
	ASSERT_TRUE(first);
	Widget* detached = root->loadWidgetFile(path.c_str());
	ASSERT_TRUE(detached);
	// Unlike load(), loadWidgetFile() does not attach the widget to the root, so the test has to
	// delete it. The lookup by name below therefore still finds the widget from the first load.
	EXPECT_EQ(detached->getParent(), nullptr);
	EXPECT_EQ(root->getWidget<Widget>("only"), first);
	delete detached;
	EXPECT_EQ(root->loadWidgetFile(dir.file("missing.xml").c_str()), nullptr);

	// A file that gives no widgets is named with its reason: everything it defines will be missing
	std::string empty = dir.file("empty.xml"), words = dir.file("words.xml"), missing = dir.file("missing.xml");
	fclose(fopen(empty.c_str(), "w"));
	f = fopen(words.c_str(), "w");
	fputs("no markup here", f);
	fclose(f);
	struct { std::string path, message; } cases[] = {
		{ missing, "Error: Cannot read '" + missing + "': No such file or directory\n" },
		{ empty, "Error: '" + empty + "' is empty\n" },
		{ words, "Error: '" + words + "' holds no XML element\n" },
		{ dir.file(""), "Error: Cannot read '" + dir.file("") + "': not a regular file\n" },
	};
	for(auto& c : cases) {
		out = capture([&] { EXPECT_EQ(root->load(c.path.c_str()), nullptr); });
		// Comparing the full output also proves that each failure is reported once and with
		// nothing added.
		EXPECT_EQ(out, "Loading gui " + c.path + "\n" + c.message);
	}
}

// The using widgets carry no properties of their own, so every value checked here must have come
// through the clone from the template.
TEST_F(LoaderTest, ClonesKeepTheirTemplatesProperties) {
	load(R"(<gui>
		<template name="hold" class="Window" skin="" rect="0 0 300 200" tip="The hold"><property minimum="260 180"/></template>
		<template name="gauge" class="ProgressBar" skin="" rect="0 0 20 100"><property orientation="vertical" min="2" max="12" value="7"/>
			<widget name="_progress" skin="" rect="0 0 20 100"/></template>
		<template name="zoom" class="ScaleBox" skin="" rect="0 0 100 100"><property scale="2"/></template>
		<template name="tall" class="Listbox" skin="" rect="0 0 100 100"><property rowheight="30"/>
			<widget name="_item" skin="" rect="0 0 100 20"/></template>
		<widget template="hold" name="hold"/>
		<widget template="gauge" name="gauge"/>
		<widget template="zoom" name="zoom"/>
		<widget template="tall" name="tall"/>
	</gui>)");
	gui::Window* window = root->getWidget<gui::Window>("hold");
	ASSERT_TRUE(window);
	EXPECT_EQ(window->getMinimumSize(), Point(260, 180));
	EXPECT_STREQ(window->getTip(), "The hold");
	gui::ProgressBar* gauge = root->getWidget<gui::ProgressBar>("gauge");
	ASSERT_TRUE(gauge);
	EXPECT_FLOAT_EQ(gauge->getMinimum(), 2);
	EXPECT_FLOAT_EQ(gauge->getMaximum(), 12);
	EXPECT_FLOAT_EQ(gauge->getValue(), 7);
	// Vertical: the bar is half the track high
	Widget* bar = gauge->findTemplateWidget("_progress");
	ASSERT_TRUE(bar);
	// The value 7 lies at (7 - 2) / (12 - 2) = 0.5 of the range, so the bar takes 50 of the 100
	// pixels. The part was declared at full height, so this also shows that the clone laid it out
	// again.
	EXPECT_EQ(bar->getSize(), Point(20, 50));
	gui::ScaleBox* zoom = root->getWidget<gui::ScaleBox>("zoom");
	ASSERT_TRUE(zoom);
	EXPECT_FLOAT_EQ(zoom->getScale(), 2);
	gui::Listbox* tall = root->getWidget<gui::Listbox>("tall");
	ASSERT_TRUE(tall);
	// The rowheight property takes precedence over the height of the _item part, which is 20.
	EXPECT_EQ(tall->getRowHeight(), 30);
}
