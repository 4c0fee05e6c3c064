#include "toolkitfixture.h"
#include <base/gui/listbox.h>
#include <base/input.h>

using namespace gui;

namespace {
class ListboxTest : public ToolkitTest {
	protected:
	/// A list of 100 rows "row 0" ... in a 100-pixel client
	Listbox* hundred(const char* templateName = "itemlistbox") {
		char xml[256];
		snprintf(xml, sizeof xml, R"(<gui><widget template="%s" name="list" rect="10 10 200 104"/></gui>)", templateName);
		Listbox* list = Widget::cast<Listbox>(build(xml));
		EXPECT_TRUE(list);
		if(!list) return nullptr;
		for(int i = 0; i < 100; ++i) list->addItem(("row " + std::to_string(i)).c_str());
		return list;
	}
	/// Every shown row widget shows its own row at its own place; the rest are detached
	void expectRowsShown(Listbox* list) {
		const int s = list->getScrollValue();
		const unsigned first = (unsigned)s / 20;
		int attached = 0;
		const unsigned end = std::min(list->getItemCount(), (unsigned)(s + list->getClient()->getSize().y) / 20 + 1);
		for(unsigned r = first; r < end; ++r) {
			Widget* w = list->getRowWidget(r);
			ASSERT_TRUE(w) << "row " << r << " at " << s;
			Label* text = w->getTemplateWidget<Label>("_0");
			ASSERT_TRUE(text);
			EXPECT_STREQ(text->getCaption(), list->getItem(r).getText(0)) << "scroll " << s;
			EXPECT_EQ(w->getPosition().y, (int)r * 20 - s);
			EXPECT_TRUE(w->isVisible());
			++attached;
		}
		int inClient = 0;
		for(Widget* w : list->getClient()->getChildren()) if(w->isVisible()) ++inClient;
		EXPECT_EQ(inClient, attached) << "scroll " << s;
	}
};
}

TEST_F(ListboxTest, RowWidgetsAreRecycledScrollingDownUpAndJumping) {
	Listbox* list = hundred();
	ASSERT_TRUE(list);
	ASSERT_TRUE(list->getScrollbar());
	EXPECT_EQ(list->getRowHeight(), 20);
	EXPECT_EQ(list->getScrollbar()->getRange(), Point(0, 1900));
	EXPECT_EQ(list->getScrollbar()->getStep(), 16);
	EXPECT_EQ(list->getCacheSize(), 6u);		// five rows and one partly shown
	expectRowsShown(list);
	// Down a row at a time, then up again past the ring's start, then jumps both ways
	for(int s = 0; s <= 200; s += 20) {
		list->getScrollbar()->setValue(s);
		expectRowsShown(list);
	}
	for(int s = 200; s >= 0; s -= 7) {
		list->getScrollbar()->setValue(s);
		expectRowsShown(list);
	}
	list->getScrollbar()->setValue(1900);
	expectRowsShown(list);
	list->getScrollbar()->setValue(0);
	expectRowsShown(list);
	list->getScrollbar()->setValue(950);
	expectRowsShown(list);
	wheel(50, 50, -2);
	EXPECT_EQ(list->getScrollValue(), 982);
	expectRowsShown(list);
	EXPECT_EQ(list->getCacheSize(), 6u);
	// Removing rows near the end pulls the view back within the range
	list->getScrollbar()->setValue(1900);
	for(int i = 0; i < 97; ++i) list->removeItem(0);
	expectRowsShown(list);
	EXPECT_EQ(list->getCacheSize(), 6u);
}

TEST_F(ListboxTest, ClicksSelectSingleAndMultiple) {
	Listbox* list = hundred("listbox");
	ASSERT_TRUE(list);
	while(list->getItemCount() > 3) list->removeItem(list->getItemCount() - 1);
	std::vector<int> selected, pressed;
	list->eventSelected.bind([&](Listbox*, ListItem& row) { selected.push_back(row.getIndex()); });
	list->eventPressed.bind([&](Listbox*, ListItem& row) { pressed.push_back(row.getIndex()); });
	click(50, 35);		// row 1 (client at y 12)
	EXPECT_EQ(list->getSelection(), std::vector<unsigned>({ 1 }));
	click(50, 15);
	EXPECT_EQ(list->getSelection(), std::vector<unsigned>({ 0 }));
	click(50, 15);		// already selected: pressed only
	EXPECT_EQ(selected, std::vector<int>({ 1, 0 }));
	EXPECT_EQ(pressed, std::vector<int>({ 1, 0, 0 }));
	// Below the rows: the invalid row once, then nothing
	click(50, 100);
	click(50, 100);
	EXPECT_EQ(selected, std::vector<int>({ 1, 0, -1 }));
	EXPECT_EQ(list->getSelectionCount(), 0u);

	// Multiple selection: Shift adds, a click on a chosen row takes it away without eventSelected
	list->setMultiSelect(true);
	selected.clear();
	pressed.clear();
	click(50, 15);
	root->setKeyModifiers(2);
	click(50, 55);
	root->setKeyModifiers(0);
	EXPECT_EQ(list->getSelection(), std::vector<unsigned>({ 0, 2 }));
	click(50, 15);
	EXPECT_EQ(list->getSelection(), std::vector<unsigned>({ 2 }));
	EXPECT_EQ(selected, std::vector<int>({ 0, 2 }));
	EXPECT_EQ(pressed, std::vector<int>({ 0, 2, 0 }));
	click(50, 100);
	EXPECT_EQ(list->getSelection(), std::vector<unsigned>({ 2 }));

	// Out-of-range selectItem clears and reports the invalid row
	selected.clear();
	list->selectItem(3, true);
	EXPECT_EQ(list->getSelectionCount(), 0u);
	EXPECT_EQ(selected, std::vector<int>({ -1 }));
}

// A selection handler may delete the list: on a row, and on the empty space below the rows that
// takes the selection away (the sanitiser reports any use of the freed list)
TEST_F(ListboxTest, SelectionHandlersMayDeleteTheList) {
	for(int y : { 35, 100 }) {
		Listbox* list = hundred("listbox");
		ASSERT_TRUE(list);
		while(list->getItemCount() > 3) list->removeItem(list->getItemCount() - 1);
		list->selectItem(0);
		list->eventSelected.bind([&list](Listbox*, ListItem&) { delete list; list = nullptr; });
		list->eventPressed.bind([](Listbox*, ListItem&) { ADD_FAILURE() << "pressed after the delete"; });
		click(50, y);
		EXPECT_EQ(list, nullptr) << y;
		delete list;
	}
}

TEST_F(ListboxTest, KeysMoveTheSelectionAndScrollToIt) {
	Listbox* list = hundred();
	ASSERT_TRUE(list);
	click(50, 15);
	EXPECT_EQ(list->getSelectedIndex(), 0);
	root->keyEvent(base::KEY_DOWN, 0);
	root->keyEvent(base::KEY_DOWN, 0);
	EXPECT_EQ(list->getSelectedIndex(), 2);
	EXPECT_TRUE(list->getRowWidget(2)->isSelected());
	EXPECT_FALSE(list->getRowWidget(0)->isSelected());
	root->keyEvent(base::KEY_END, 0);
	EXPECT_EQ(list->getSelectedIndex(), 99);
	EXPECT_EQ(list->getScrollValue(), 1900);
	root->keyEvent(base::KEY_PAGEUP, 0);
	EXPECT_EQ(list->getSelectedIndex(), 94);
	root->keyEvent(base::KEY_HOME, 0);
	EXPECT_EQ(list->getSelectedIndex(), 0);
	EXPECT_EQ(list->getScrollValue(), 0);
	root->keyEvent(base::KEY_UP, 0);
	EXPECT_EQ(list->getSelectedIndex(), 0);
}

TEST_F(ListboxTest, RowHeightOfZeroBecomesOnePixel) {
	std::string out = capture([&] {
		root->loadFromString(R"(<gui><widget class="Listbox" name="flat" rect="0 0 100 100"><property rowheight="0"/></widget></gui>)");
	});
	EXPECT_NE(out.find("Warning: Row height 0 of list 'flat' is too small; using 1 pixel\n"), std::string::npos);
	Listbox* list = root->getWidget<Listbox>("flat");
	ASSERT_TRUE(list);
	EXPECT_EQ(list->getRowHeight(), 1);
	// A list without a skin has no font to measure
	Listbox bare(Rect(0, 0, 50, 50), nullptr);
	out = capture([&] { bare.initialise(root, PropertyMap()); });
	EXPECT_EQ(bare.getRowHeight(), 1);
	EXPECT_NE(out.find("using 1 pixel"), std::string::npos);
	out = capture([&] { list->setRowHeight(0); });
	EXPECT_EQ(list->getRowHeight(), 1);
	list->addItem("a");
	list->addItem("b");
	list->draw();
	click(5, 1);
	EXPECT_EQ(list->getSelectedIndex(), 1);
}

TEST_F(ListboxTest, RowChildrenWriteBack) {
	build(R"(<gui><widget class="Listbox" name="ticks" skin="listbox" rect="0 0 200 100">
		<widget name="_item" rect="0 0 200 20">
			<widget template="checkbox" name="_1" rect="0 0 20 20"/>
			<widget template="label" name="_0" rect="20 0 100 20"/>
			<widget template="label" name="_a" rect="120 0 60 20"/>
		</widget></widget></gui>)");
	Listbox* list = root->getWidget<Listbox>("ticks");
	ASSERT_TRUE(list);
	list->addItem("first", false);
	list->addItem("second", true);
	Widget* second = list->getRowWidget(1);
	ASSERT_TRUE(second);
	EXPECT_STREQ(second->getWidget<Label>("_0")->getCaption(), "second");
	EXPECT_TRUE(second->getWidget<Checkbox>("_1")->isChecked());
	EXPECT_STREQ(second->getWidget<Label>("_a")->getCaption(), "");		// column 49: nothing
	std::vector<int> changed;
	list->eventItemChanged.bind([&](Listbox*, ListItem& row, Widget*) { changed.push_back(row.getIndex()); });
	click(10, 10);		// the first row's check box
	EXPECT_TRUE(list->getItem(0u).getValue<bool>(1, false));
	ASSERT_FALSE(changed.empty());
	EXPECT_EQ(changed.back(), 0);
}

// A recycled row widget that showed a longer row shows nothing in the columns a shorter row lacks
TEST_F(ListboxTest, RecycledRowsClearColumnsTheirNewRowLacks) {
	build(R"(<gui><template name="notelist" class="Listbox" skin="listbox" rect="0 0 200 104">
		<widget name="_client" skin="none" rect="2 2 184 100" anchor="lrtb"/>
		<widget template="scrollbar" name="_scroll" rect="188 0 12 104" anchor="rtb"/>
		<widget name="_item" rect="0 0 184 20" anchor="lr">
			<widget template="label" name="_0" rect="0 0 60 20"/>
			<widget template="label" name="_1" rect="60 0 60 20"/>
			<widget template="textbox" name="_2" rect="120 0 64 20"/>
		</widget></template>
		<widget template="notelist" name="notes" rect="0 0 200 104"/></gui>)");
	Listbox* list = root->getWidget<Listbox>("notes");
	ASSERT_TRUE(list && list->getScrollbar());
	for(int i = 0; i < 30; ++i) {
		std::string name = "row " + std::to_string(i);
		if(i % 4) list->addItem(name.c_str());
		else list->addItem(name.c_str(), base::String(("note " + std::to_string(i)).c_str()), base::String(("wind " + std::to_string(i)).c_str()));
	}
	for(int s: {0, 20, 40, 60, 300, 20, 500}) {
		list->getScrollbar()->setValue(s);
		ASSERT_EQ(list->getScrollValue(), s);
		for(unsigned r = (unsigned)s / 20; r < (unsigned)s / 20 + 5 && r < list->getItemCount(); ++r) {
			Widget* w = list->getRowWidget(r);
			ASSERT_TRUE(w);
			const char* note = list->getItem(r).getText(1);
			Label* shown = w->getTemplateWidget<Label>("_1");
			ASSERT_TRUE(shown);
			EXPECT_STREQ(shown->getCaption(), note ? note : "") << "row " << r << " at " << s;
			const char* wind = list->getItem(r).getText(2);
			Textbox* typed = w->getTemplateWidget<Textbox>("_2");
			ASSERT_TRUE(typed);
			EXPECT_STREQ(typed->getText(), wind ? wind : "") << "row " << r << " at " << s;
		}
	}
}

TEST_F(ListboxTest, ComboBoxDropsItsListAndShowsTheChoice) {
	root->resize(320, 400);
	Combobox* combo = Widget::cast<Combobox>(build(R"(<gui><widget template="combobox" name="port" rect="10 10 160 24"/></gui>)"));
	ASSERT_TRUE(combo);
	ASSERT_TRUE(combo->getPopup());
	EXPECT_EQ(combo->getText(), std::string(""));
	combo->showPopup();
	EXPECT_EQ(combo->getPopup()->getSize().y, 20);		// no rows
	EXPECT_EQ(combo->getPopup()->getParent(true), root->getRootWidget());
	combo->hidePopup();
	EXPECT_EQ(combo->getPopup()->getParent(true), combo);
	EXPECT_TRUE(combo->getPopup()->isTemplateWidget());
	for(int i = 0; i < 50; ++i) combo->addItem(("port " + std::to_string(i)).c_str());
	combo->showPopup();
	EXPECT_EQ(combo->getPopup()->getSize().y, 400 - 34);		// the room below
	combo->hidePopup();

	std::vector<std::string> chosen;
	combo->eventSelected.bind([&](Combobox*, ListItem& row) { chosen.push_back(row.getText(0)); });
	click(160, 22);		// the button drops the list
	ASSERT_TRUE(combo->getPopup()->isVisible());
	click(60, 34 + 2 + 45);		// third row of the list
	EXPECT_FALSE(combo->getPopup()->isVisible());
	EXPECT_EQ(chosen, std::vector<std::string>({ "port 2" }));
	EXPECT_STREQ(combo->getText(), "port 2");
	EXPECT_EQ(combo->getSelectedIndex(), 2);
	combo->selectItem(60, true);
	EXPECT_STREQ(combo->getText(), "");
	EXPECT_EQ(combo->getSelectionCount(), 0u);
	// Deleted while its list hangs in the root widget
	combo->showPopup();
	delete combo;
	EXPECT_EQ(root->getRootWidget()->getWidgetCount(), 0);
}

TEST_F(ListboxTest, ADroppedListGoesWithItsComboBoxHoweverThatIsDeleted) {
	root->resize(320, 400);
	enum { DIRECTLY, WITH_ITS_PARENT, BY_DELETE_CHILDREN, WITH_THE_ROOT_WIDGETS_CHILDREN, PARENT_RAISED_OVER_THE_LIST, WITH_THE_ROOT };
	for(int way = DIRECTLY; way <= WITH_THE_ROOT; ++way) {
		SCOPED_TRACE(way);
		Widget* panel = build(R"(<gui><widget name="panel" rect="0 0 200 200">
			<widget template="combobox" name="port" rect="10 10 160 24"><item>Nassau</item><item>Havana</item></widget></widget></gui>)");
		Combobox* combo = root->getWidget<Combobox>("port");
		ASSERT_TRUE(panel && combo);
		int chosen = 0;
		combo->eventSelected.bind([&](Combobox*, ListItem&) { ++chosen; });
		click(160, 22);
		ASSERT_TRUE(combo->getPopup()->isVisible());
		ASSERT_EQ(combo->getPopup()->getParent(true), root->getRootWidget());
		switch(way) {
		case DIRECTLY: delete combo; break;
		case WITH_ITS_PARENT: delete panel; break;
		case BY_DELETE_CHILDREN: panel->deleteChildren(); break;
		case WITH_THE_ROOT_WIDGETS_CHILDREN: root->getRootWidget()->deleteChildren(); break;
		case PARENT_RAISED_OVER_THE_LIST:
			panel->raise();
			root->getRootWidget()->deleteChildren();
			break;
		case WITH_THE_ROOT:
			panel->raise();
			delete root;
			root = nullptr;
			return;
		}
		// Where the first row of the list was: nothing is there to choose
		click(60, 40);
		EXPECT_EQ(chosen, 0);
		for(Widget* w : *root->getRootWidget()) EXPECT_EQ(w, panel);
		root->getRootWidget()->deleteChildren();
	}
}

TEST_F(ListboxTest, ComboBoxTextIsTypedAndChoosingARowSetsIt) {
	root->resize(320, 400);
	Combobox* combo = Widget::cast<Combobox>(build(R"(<gui><widget template="combobox" name="port" rect="10 10 160 24">
		<property text="Nassau"/><item>Tortuga</item><item>Havana</item><item>Port Royal</item></widget></gui>)"));
	ASSERT_TRUE(combo);
	Textbox* field = Widget::cast<Textbox>(combo->getTextPart());
	ASSERT_TRUE(field);
	EXPECT_STREQ(combo->getText(), "Nassau");
	EXPECT_EQ(combo->getItemCount(), 3u);
	std::vector<std::string> typed, chosen;
	int entered = 0;
	combo->eventTextChanged.bind([&](Combobox*, const char* text) { typed.push_back(text); });
	combo->eventSelected.bind([&](Combobox*, ListItem& row) { chosen.push_back(row.getText(0)); });
	combo->eventEnter.bind([&](Combobox*) { ++entered; });

	// Choosing from the dropped list fills the field and fires no text event
	click(160, 22);
	ASSERT_TRUE(combo->getPopup()->isVisible());
	click(60, 34 + 2 + 25);		// second row
	EXPECT_EQ(chosen, std::vector<std::string>({ "Havana" }));
	EXPECT_STREQ(field->getText(), "Havana");
	EXPECT_STREQ(combo->getText(), "Havana");
	EXPECT_EQ(combo->getSelectedIndex(), 1);
	EXPECT_TRUE(typed.empty());

	// Typing clears the choice, hides a dropped list and reports each edit
	click(160, 22);
	ASSERT_TRUE(combo->getPopup()->isVisible());
	click(100, 20);		// into the field, after the text
	EXPECT_TRUE(field->hasFocus());
	EXPECT_FALSE(combo->getPopup()->isVisible());
	root->keyEvent(base::KEY_BACKSPACE, 0);
	root->keyEvent(1, 'h');
	EXPECT_EQ(typed, std::vector<std::string>({ "Havan", "Havanh" }));
	EXPECT_STREQ(combo->getText(), "Havanh");
	EXPECT_EQ(combo->getSelectionCount(), 0u);
	combo->showPopup();
	root->keyEvent(1, 's');
	EXPECT_FALSE(combo->getPopup()->isVisible());
	EXPECT_STREQ(combo->getText(), "Havanhs");
	root->keyEvent(base::KEY_RETURN, 0);
	EXPECT_EQ(entered, 1);
	EXPECT_EQ(chosen.size(), 1u);
	// selectItem shows the row's text, and an invalid one empties the field
	combo->selectItem(2, false);
	EXPECT_STREQ(field->getText(), "Port Royal");
	combo->selectItem(-1, false);
	EXPECT_STREQ(combo->getText(), "");

	// A read-only field takes no typing, and its Backspace keeps the choice
	combo->selectItem(0, false);
	field->setReadOnly(true);
	field->setFocus();
	typed.clear();
	root->keyEvent(1, 'x');
	root->keyEvent(base::KEY_BACKSPACE, 0);
	EXPECT_STREQ(combo->getText(), "Tortuga");
	EXPECT_EQ(combo->getSelectedIndex(), 0);
	EXPECT_TRUE(typed.empty());

	// The plain-text form shows choices in a label
	Combobox* plain = Widget::cast<Combobox>(build(R"(<gui><widget template="choicebox" name="kind" rect="10 200 160 24"><item>Rum</item></widget></gui>)"));
	ASSERT_TRUE(plain);
	ASSERT_TRUE(Widget::cast<Label>(plain->getTextPart()));
	plain->selectItem(0, false);
	EXPECT_STREQ(plain->getText(), "Rum");
}

TEST_F(ListboxTest, RowTextAndSpinBoxesShowAndWriteBackTheirColumns) {
	build(R"(<gui><widget class="Listbox" name="cargo" skin="listbox" rect="0 0 300 100">
		<widget name="_item" rect="0 0 300 24">
			<widget template="textbox" name="_0" rect="0 0 100 24"/>
			<widget template="spinbox" name="_1" rect="100 1 96 22"/>
			<widget template="floatspinbox" name="_2" rect="200 1 96 22"/>
		</widget></widget></gui>)");
	Listbox* list = root->getWidget<Listbox>("cargo");
	ASSERT_TRUE(list);
	list->addItem("Rum", 5, 2.5f);
	list->addItem("Sugar", 12, 0.25f);
	Widget* first = list->getRowWidget(0);
	Widget* second = list->getRowWidget(1);
	ASSERT_TRUE(first && second);
	Textbox* name = second->getWidget<Textbox>("_0");
	Spinbox* count = first->getWidget<Spinbox>("_1");
	SpinboxFloat* weight = second->getWidget<SpinboxFloat>("_2");
	ASSERT_TRUE(name && count && weight);
	EXPECT_STREQ(name->getText(), "Sugar");
	EXPECT_EQ(count->getValue(), 5);
	EXPECT_FLOAT_EQ(weight->getValue(), 0.25f);
	std::vector<std::string> changed;
	list->eventItemChanged.bind([&](Listbox*, ListItem& row, Widget* child) { changed.push_back(std::to_string(row.getIndex()) + child->getName()); });
	std::vector<int> selected;
	list->eventSelected.bind([&](Listbox*, ListItem& row) { selected.push_back(row.getIndex()); });

	// Focusing a row's text box chooses the row; Return ends the edit and writes the text back
	click(60, 24 + 12);
	EXPECT_TRUE(name->hasFocus());
	EXPECT_EQ(selected, std::vector<int>({ 1 }));
	EXPECT_EQ(list->getSelection(), std::vector<unsigned>({ 1 }));
	root->keyEvent(base::KEY_END, 0);
	root->keyEvent(1, '!');
	EXPECT_STREQ(list->getItem(1u).getText(0), "Sugar");		// not yet
	root->keyEvent(base::KEY_RETURN, 0);
	EXPECT_FALSE(name->hasFocus());
	EXPECT_STREQ(list->getItem(1u).getText(0), "Sugar!");
	EXPECT_EQ(name->getCaret(), 0);
	EXPECT_EQ(changed, std::vector<std::string>({ "1_0" }));

	// A step button and a set value store the spin boxes' numbers by type
	click(100 + 88, 6);		// first row's "_inc"
	EXPECT_EQ(list->getItem(0u).getValue<int>(1, 0), 6);
	weight->setValue(3.5f, true);
	EXPECT_FLOAT_EQ(list->getItem(1u).getValue<float>(2, 0), 3.5f);
	EXPECT_EQ(changed, std::vector<std::string>({ "1_0", "0_1", "1_2" }));

	// Losing the focus by a click elsewhere also writes back; a custom filler keeps rows untouched
	click(30, 12);
	root->keyEvent(1, 'X');
	click(60, 24 + 12);
	EXPECT_STREQ(list->getItem(0u).getText(0), "RumX");
	list->eventCustomItem.bind([](ListItem&, Widget*) {});
	click(30, 12);
	root->keyEvent(1, 'Y');
	click(60, 24 + 12);
	EXPECT_STREQ(list->getItem(0u).getText(0), "RumX");
	EXPECT_EQ(changed.back(), "0_0");
}
