#include "toolkitfixture.h"
#include <base/gui/font.h>
#include <base/gui/skin.h>
#include <string>
#include <base/gui/parse.h>
#include <base/gui/treeview.h>

using namespace gui;

namespace {
class GuiRenderTest : public ToolkitRenderTest {
	protected:
	static int channel(unsigned rgb, int shift) { return (int)(rgb >> shift & 0xff); }
};
}

TEST_F(GuiRenderTest, SkinnedWindowButtonAndCaption) {
	build(R"(<gui>
		<widget template="window" name="w" rect="10 10 220 170"><property caption="Cargo hold"/>
			<widget template="checkbox" name="check" rect="0 0 140 20"><property caption="Keep course" checked="1"/></widget>
			<widget template="progressbar" name="load" rect="0 28 200 16"><property value="0.6"/></widget>
			<widget class="Label" skin="none" rect="0 52 200 40"><property wrap="1" caption="Rum, cloth and spice fill sixty parts of the hold."/></widget>
			<widget template="button" name="ok" rect="104 100 96 24"><property caption="Sell"/></widget>
		</widget>
		<widget template="button" name="alone" rect="240 160 70 28"><property caption="Map"/></widget>
	</gui>)");
	drawFrame("gui_render.png");
	// Button fill left of its caption: the normal state's colour
	EXPECT_EQ(rgb(247, 174), 0x2b4560u);
	// The window's navy panel, solid over the sea
	EXPECT_EQ(rgb(14, 150), 0x141e2au);
	// Brass caption text somewhere on the caption bar
	int brass = 0;
	for(int y = 12; y < 34; ++y) {
		for(int x = 14; x < 120; ++x) {
			unsigned c = rgb(x, y);
			if(channel(c, 16) > 180 && channel(c, 8) > 140 && channel(c, 0) < 140) ++brass;
		}
	}
	EXPECT_GT(brass, 20);
	// Outside everything: the background
	EXPECT_EQ(rgb(300, 20), 0x406080u);

	// Held down, the button shows its pressed state
	move(250, 174);
	move(250, 174, 1);
	drawFrame("gui_render_pressed.png");
	EXPECT_EQ(rgb(247, 174), 0xc8902fu);
	EXPECT_EQ(root->getWidget<Widget>("alone")->getState(), 2);
}

TEST_F(GuiRenderTest, TextBoxSelectionCaretAndHint) {
	build(R"(<gui>
		<widget template="window" name="w" rect="10 10 300 180"><property caption="Ship"/>
			<widget template="textbox" name="name" rect="0 0 200 22"><property text="Sea Sparrow"/></widget>
			<widget template="textbox" name="port" rect="0 30 200 22"><property hint="Home port"/></widget>
			<widget template="spinbox" name="crew" rect="0 60 96 22"><property value="42" min="0" max="200"/></widget>
			<widget template="textarea" name="log" rect="0 90 200 48"><property text="Fair wind&#10;Course east"/></widget>
		</widget>
	</gui>)");
	Textbox* name = root->getWidget<Textbox>("name");
	Textbox* port = root->getWidget<Textbox>("port");
	ASSERT_TRUE(name && port);
	// The window's client starts at (18, 42): the box there, its text offset inside
	name->select(4, 7);		// "Sparrow"
	root->getWidget<Textbox>("log")->select(5, 10);		// "wind\nCourse"
	Textbox::setClock([]() -> unsigned { return 0; });
	const Rect h = name->getHighlight();
	const Rect box = name->getAbsoluteRect();
	const int x0 = box.x + h.x - name->getPosition().x, y0 = box.y + h.y - name->getPosition().y;
	int yellow = 0, dark = 0;
	auto countSelection = [&]() {
		yellow = dark = 0;
		for(int y = y0; y < y0 + h.height; ++y) {
			for(int x = x0; x < x0 + h.width; ++x) {
				unsigned c = rgb(x, y);
				if(channel(c, 16) > 120 && channel(c, 8) > 120 && channel(c, 0) < 40) ++yellow;
				if(channel(c, 16) < 80 && channel(c, 8) < 80) ++dark;
			}
		}
	};
	// Without the keyboard the box shows no selection: keys typed would not reach it
	drawFrame("gui_textbox_unfocused.png");
	countSelection();
	EXPECT_EQ(yellow, 0);
	EXPECT_EQ(name->getSelectionLength(), 7);
	// Half-yellow selection over the near-black field; dark selected text inside it
	name->setFocus();
	drawFrame("gui_textbox.png");
	countSelection();
	EXPECT_GT(yellow, h.width * h.height / 2);
	EXPECT_GT(dark, 10);
	// Light text before the selection ("Sea")
	int light = 0;
	for(int y = y0; y < y0 + h.height; ++y) {
		for(int x = box.x + 4; x < x0; ++x) {
			if(channel(rgb(x, y), 16) > 180 && channel(rgb(x, y), 0) > 180) ++light;
		}
	}
	EXPECT_GT(light, 10);
	// The hint shows faintly while the empty box is unfocused
	const Rect p = port->getAbsoluteRect();
	int hint = 0;
	for(int y = p.y + 3; y < p.bottom() - 3; ++y) {
		for(int x = p.x + 4; x < p.x + 80; ++x) {
			unsigned c = rgb(x, y);
			if(channel(c, 0) > 50) ++hint;
		}
	}
	EXPECT_GT(hint, 5);
	// Focused, it gives way to the caret, which shows while bit 0x1000 of the clock is set
	port->setFocus();
	drawFrame();
	const Rect caret = port->getHighlight();
	const int cx = p.x + caret.x - port->getPosition().x, cy = p.y + caret.y - port->getPosition().y + caret.height / 2;
	EXPECT_LT(channel(rgb(cx, cy), 16), 60);
	Textbox::setClock([]() -> unsigned { return 0x1000; });
	drawFrame("gui_textbox_caret.png");
	EXPECT_GT(channel(rgb(cx, cy), 16), 100);
	EXPECT_GT(channel(rgb(cx, cy), 8), 100);
	int faint = 0;
	for(int y = p.y + 3; y < p.bottom() - 3; ++y) {
		for(int x = p.x + 8; x < p.x + 80; ++x) {
			if(channel(rgb(x, y), 0) > 50) ++faint;
		}
	}
	EXPECT_EQ(faint, 0);
	Textbox::setClock(nullptr);
}

namespace {
struct ShortLabel : Label {
	using Label::Label;
	using Label::shortenedCaption;
};
}

TEST_F(GuiRenderTest, LongCaptionsEndInDotsInsteadOfBeingCut) {
	Skin* skin = root->getSkin("townname");
	ASSERT_TRUE(skin && skin->font);
	const char* name = "Kestrel Harbour";
	const int full = skin->font->getTextSize(name, skin->fontSize).x;
	const int dots = skin->font->getTextSize("...", skin->fontSize).x;
	ShortLabel label(Rect(0, 0, 60, 20), skin, name);
	// The longest start of whole characters that fits with the dots
	for(int room : { 0, dots, 60, full - 1 }) {
		std::string text = label.shortenedCaption(room);
		ASSERT_GE(text.size(), 3u) << room;
		EXPECT_EQ(text.substr(text.size() - 3), "...") << room;
		std::string start = text.substr(0, text.size() - 3);
		EXPECT_EQ(std::string(name).compare(0, start.size(), start), 0) << text;
		if(!start.empty()) {
			EXPECT_LE(skin->font->getTextSize(text.c_str(), skin->fontSize).x, room) << text;
		}
		std::string longer = std::string(name).substr(0, start.size() + 1) + "...";
		EXPECT_GT(skin->font->getTextSize(longer.c_str(), skin->fontSize).x, room) << text;
	}
	// Cut only between characters of several bytes
	label.setCaption("\xc3\x8ele \xc3\x89t\xc3\xa9");
	for(int room = 0; room < 80; room += 3) {
		std::string text = label.shortenedCaption(room);
		const char* p = text.c_str();
		unsigned c;
		while(*p && nextCodePoint(p, c)) {}
		EXPECT_EQ(*p, 0) << room;
	}

	// Drawn: the shortened name stays within its label; without dots it runs over both sides
	build(R"(<gui>
		<widget class="Label" name="cut" skin="townname" rect="130 20 60 20"><property caption="Kestrel Harbour"/></widget>
		<widget class="Label" name="dots" skin="townname" rect="130 60 60 20"><property caption="Kestrel Harbour" ellipsis="1"/></widget>
		<widget class="Label" name="fits" skin="townname" rect="100 100 120 20"><property caption="Kestrel" ellipsis="1"/></widget>
	</gui>)");
	ASSERT_TRUE(root->getWidget<Label>("dots")->getEllipsis());
	drawFrame("gui_ellipsis.png");
	auto bright = [&](int x0, int x1, int y0, int y1) {
		int n = 0;
		for(int y = y0; y < y1; ++y) {
			for(int x = x0; x < x1; ++x) if(channel(rgb(x, y), 16) > 200) ++n;
		}
		return n;
	};
	EXPECT_GT(bright(100, 130, 20, 40), 0);
	EXPECT_EQ(bright(100, 130, 60, 80), 0);
	EXPECT_EQ(bright(190, 220, 60, 80), 0);
	EXPECT_GT(bright(130, 190, 60, 80), 20);
	// A caption that fits is drawn whole, centred as before
	EXPECT_GT(bright(130, 190, 100, 120), 20);
	EXPECT_EQ(bright(100, 125, 100, 120), 0);
}

// In the middle: the end stays, the reason after a long name in a message
TEST_F(GuiRenderTest, ALongCaptionShortenedInTheMiddleKeepsItsEnd) {
	Skin* skin = root->getSkin("townname");
	ASSERT_TRUE(skin && skin->font);
	const std::string line = "Error: Cannot duplicate " + std::string(200, 'a') + ".png: the name is too long";
	const int full = skin->font->getTextSize(line.c_str(), skin->fontSize).x;
	ShortLabel label(Rect(0, 0, 60, 20), skin, line.c_str());
	label.setEllipsis(true);
	label.setEllipsisInMiddle(true);
	for(int room : { 200, 400, full / 2, full - 1 }) {
		std::string text = label.shortenedCaption(room);
		size_t dots = text.find("...");
		ASSERT_NE(dots, std::string::npos) << room;
		std::string start = text.substr(0, dots), end = text.substr(dots + 3);
		EXPECT_EQ(line.compare(0, start.size(), start), 0) << text;
		EXPECT_EQ(line.compare(line.size() - end.size(), end.size(), end), 0) << text;
		EXPECT_LE(skin->font->getTextSize(text.c_str(), skin->fontSize).x, room) << text;
		// As much of the end as of the start, within a character or two
		EXPECT_NEAR((double)start.size(), (double)end.size(), 2.0) << text;
	}
	EXPECT_NE(std::string(label.shortenedCaption(400)).find(": the name is too long"), std::string::npos);
	// Read from a layout
	build(R"(<gui><widget class="Label" name="status" skin="townname" rect="0 0 60 20"><property ellipsis="middle"/></widget></gui>)");
	Label* status = root->getWidget<Label>("status");
	ASSERT_TRUE(status);
	EXPECT_TRUE(status->getEllipsis());
	EXPECT_TRUE(status->getEllipsisInMiddle());
}

TEST_F(GuiRenderTest, ExtremeNumbersInALayoutAreHeldOnReading) {
	std::string out = capture([&] { root->loadFromString(R"(<gui>
		<genimage name="huge" glyphs="2147483647"/>
		<widget name="row" skin="none" rect="0 0 300 40" layout="HorizontalLayout" margin="2147483647" spacing="2147483647">
			<widget skin="none" rect="0 0 10 10"/><widget skin="none" rect="0 0 10 10" anchor="lr"/><widget skin="none" rect="0 0 10 10"/></widget>
		<widget name="column" skin="none" rect="0 40 300 40" layout="VerticalLayout" margin="-2147483648" spacing="-2147483648" autosize="1">
			<widget skin="none" rect="0 0 10 10"/><widget skin="none" rect="0 0 10 10"/></widget>
		<widget template="treeview" name="tree" rect="0 80 200 100"><property indent="-2147483648"/></widget>
		<widget template="window" name="w" rect="2147483647 2147483647 2147483647 2147483647"><property minimum="2147483647 2147483647"/></widget>
		<widget template="listbox" name="list" rect="0 0 100 100"><property rowheight="99999999999"/><item>a</item></widget>
	</gui>)"); });
	EXPECT_NE(out.find("Error: Invalid generated image size"), std::string::npos) << out;
	gui::TreeView* tree = root->getWidget<gui::TreeView>("tree");
	ASSERT_TRUE(tree);
	gui::TreeNode* node = tree->getRootNode();
	for(int depth = 0; depth < 6; ++depth) node = node->addChild(("level " + std::to_string(depth)).c_str());
	tree->expandAll();
	Widget* window = root->getWidget<Widget>("w");
	ASSERT_TRUE(window);
	EXPECT_LE(window->getPosition().x, gui::PIXEL_LIMIT);
	EXPECT_LE(window->getSize().x, gui::PIXEL_LIMIT);
	EXPECT_GE(window->getSize().x, window->getPosition().x);
	const int margin = root->getWidget<Widget>("row")->getLayout()->getMargin();
	EXPECT_EQ(margin, gui::PIXEL_LIMIT);
	root->getWidget<Widget>("row")->setSize(320, 50);
	root->getWidget<Widget>("column")->updateLayout();
	drawFrame();
	// Drawn without overflowing, and the rest of the frame is intact
	EXPECT_EQ(rgb(300, 190), 0x406080u);
}

TEST_F(GuiRenderTest, FarAlignedTextKeepsItsOffsetFromTheFarEdge) {
	build(R"(<gui>
		<skin name="padded"><state name="normal" offset="6 3" forecolour="0xffffff"/><font name="helvetica" size="14" align="right bottom"/></skin>
		<widget name="box" skin="none" rect="10 10 100 30"><widget class="Label" skin="padded" rect="0 0 100 30"><property caption="WWW"/></widget></widget>
	</gui>)");
	drawFrame("gui_far_aligned.png");
	// The caption's white pixels end twice the offset in from the right and bottom edges
	int right = -1, bottom = -1;
	for(int y = 10; y < 40; ++y) {
		for(int x = 10; x < 110; ++x) {
			const unsigned c = rgb(x, y);
			if(channel(c, 16) > 200 && channel(c, 8) > 200 && channel(c, 0) > 200) {
				right = std::max(right, x);
				bottom = std::max(bottom, y);
			}
		}
	}
	EXPECT_LE(right, 10 + 100 - 12 - 1);
	EXPECT_GT(right, 10 + 100 - 12 - 6);
	EXPECT_LE(bottom, 10 + 30 - 6 - 1);
	EXPECT_GT(bottom, 10 + 30 - 6 - 12);
}

TEST_F(GuiRenderTest, ALongWindowCaptionEndsBeforeTheCloseButton) {
	build(R"(<gui>
		<widget template="window" name="w" rect="10 10 220 170">
			<property caption="Particle Editor - a particle file with a name far too long for any window.pt"/>
		</widget>
	</gui>)");
	Window* w = root->getWidget<Window>("w");
	ASSERT_TRUE(w);
	Widget* close = w->findTemplateWidget("_close");
	ASSERT_TRUE(close);
	drawFrame("gui_window_caption.png");
	const Point at = close->getAbsolutePosition();
	auto brass = [&](int x0, int x1) {
		int n = 0;
		for(int y = 12; y < 34; ++y) {
			for(int x = x0; x < x1; ++x) {
				unsigned c = rgb(x, y);
				if(channel(c, 16) > 180 && channel(c, 8) > 140 && channel(c, 0) < 140) ++n;
			}
		}
		return n;
	};
	// The caption shows up to a little before the button, and none of it under or past it
	EXPECT_GT(brass(14, at.x - 40), 100);
	EXPECT_EQ(brass(at.x - 2, 230), 0);
	// Resized, the cut follows the button
	w->setSize(300, 170);
	drawFrame("gui_window_caption_wide.png");
	const Point wide = close->getAbsolutePosition();
	EXPECT_EQ(wide.x, at.x + 80);
	EXPECT_GT(brass(at.x, wide.x - 40), 20);
	EXPECT_EQ(brass(wide.x - 2, 310), 0);
}
