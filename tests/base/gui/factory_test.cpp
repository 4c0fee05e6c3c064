/*
 * Covers how the root makes widgets from templates, skins and registered class names, and how
 * clones carry over parts, layout and class data. A template is a widget tree handed to the root;
 * createWidget clones it, copyData brings over the class's own fields and initialise binds the
 * named parts of the new copy. Parts are kept apart from public children in counts, indices and
 * name lookup. Widgets that are never added to the tree are deleted by the test that made them.
 */
#include "printed.h"
#include "rootfixture.h"
#include <base/gui/skin.h>
#include <functional>

using gui::Widget;

namespace {
// Stand-ins for toolkit classes: a label that binds a "_text" part, and a button derived from it
class FactoryLabel : public Widget {
	WIDGET_TYPE(FactoryLabel, Widget)
	public:
	FactoryLabel(const Rect& r, gui::Skin* s) : Widget(r, s) {}
	// The base class runs first, then the part is looked up by name. The lookup goes deeper than
	// direct parts, since "_text" lies inside "_client".
	void initialise(gui::Root* root, const gui::PropertyMap& p) override {
		Widget::initialise(root, p);
		text = findTemplateWidget("_text");
		++initialised;
	}
	// The source may be of another class when a clone changes type; the cast then gives null and
	// the caption keeps its default.
	void copyData(const Widget* source) override {
		if(const FactoryLabel* l = source->cast<FactoryLabel>()) caption = l->caption;
	}
	// Points into this widget's own parts and is not owned. It is left out of copyData because a
	// copied pointer would lead into the source's tree.
	Widget* text = nullptr;
	int initialised = 0;
	int caption = 0;
};
// Adds nothing but its type, so that casts can tell which class a widget was really created as.
class FactoryButton : public FactoryLabel {
	WIDGET_TYPE(FactoryButton, FactoryLabel)
	public:
	FactoryButton(const Rect& r, gui::Skin* s) : FactoryLabel(r, s) {}
};

class FactoryTest : public RootTest {
	protected:
	// Classes are created by name from the registry, so both must be registered before any test
	// asks for them.
	void SetUp() override {
		RootTest::SetUp();
		gui::Root::registerWidget<FactoryLabel>();
		gui::Root::registerWidget<FactoryButton>();
	}
	/// A label template with a "_client" part holding a "_text" part
	FactoryLabel* labelTemplate() {
		// The root takes over the finished tree in addTemplate. The returned pointer is for
		// inspection only and ends when the template is replaced.
		FactoryLabel* top = new FactoryLabel(Rect(0, 0, 50, 20), nullptr);
		top->setName("proto");
		Widget* client = new Widget(Rect(2, 2, 46, 16), nullptr);
		client->setName("_client");
		Widget* text = new Widget(Rect(0, 0, 10, 10), nullptr);
		text->setName("_text");
		client->add(text);
		top->add(client);
		top->caption = 7;
		root->addTemplate("label", top);
		return top;
	}
	std::string capture(std::function<void()> f) {
		captureOutput();
		f();
		return capturedOutput();
	}
};
}

TEST_F(FactoryTest, TemplatesAreMarkedAndClonedWithTheirParts) {
	FactoryLabel* proto = labelTemplate();
	// Only "_client" counts here; "_text" is a part one level further down.
	EXPECT_EQ(proto->getTemplateWidgetCount(), 1);
	EXPECT_TRUE(proto->findTemplateWidget("_client")->isTemplateWidget());
	FactoryLabel* made = root->createWidget<FactoryLabel>("label", "made");
	ASSERT_NE(made, nullptr);
	// The mark belongs to the parts inside a template; the widget made from it is an ordinary one.
	EXPECT_FALSE(made->isTemplateWidget());
	EXPECT_STREQ(made->getName(), "made");
	EXPECT_EQ(made->caption, 7);
	ASSERT_NE(made->text, nullptr);
	EXPECT_STREQ(made->text->getName(), "_text");
	EXPECT_EQ(made->getWidgetCount(), 0);	// parts are not public children
	EXPECT_STREQ(made->getClient()->getName(), "_client");
	// Public children go into the client part and report the owner as their parent
	Widget* child = new Widget(Rect(1, 1, 5, 5), nullptr);
	made->add(child);
	EXPECT_EQ(made->getWidgetCount(), 1);
	EXPECT_EQ(child->getParent(), made);
	// Passing true gives the real parent in the tree, here the client part, where the plain call
	// names the owner.
	EXPECT_STREQ(child->getParent(true)->getName(), "_client");
	EXPECT_EQ(made->getClientRect(), Rect(2, 2, 46, 16));
	// Detached until added: names register then, parts never
	EXPECT_EQ(root->getWidget<Widget>("made"), nullptr);
	root->getRootWidget()->add(made);
	EXPECT_EQ(root->getWidget<FactoryLabel>("made"), made);
	EXPECT_EQ(root->getWidget<Widget>("_text"), nullptr);
	// Offsets add up through the client part: 2 from "_client" plus 1 from the child, with the
	// label itself at 0.
	EXPECT_FLOAT_EQ(child->getTransform().tx, 3);
}

TEST_F(FactoryTest, ForcedClassWarnsAndKeepsTheParts) {
	labelTemplate();
	FactoryButton* button = nullptr;
	std::string out = capture([&] { button = root->createWidget<FactoryButton>("label"); });
	EXPECT_EQ(out, "Warning: Creating FactoryLabel widget as FactoryButton\n");
	ASSERT_NE(button, nullptr);
	// The part is bound although the class was changed, so initialise has run on the new button
	// after its parts were cloned.
	EXPECT_NE(button->text, nullptr);
	EXPECT_EQ(button->caption, 7);
	// A plain widget request keeps the template's own class
	Widget* plain = root->createWidget<Widget>("label");
	// Asking for the base class does not slice: the clone stays a FactoryLabel, and no warning is
	// needed.
	EXPECT_NE(plain->cast<FactoryLabel>(), nullptr);
	EXPECT_EQ(plain->cast<FactoryButton>(), nullptr);
	// A request for an unrelated class gives null and no leak
	EXPECT_EQ(root->createWidget<FactoryButton>("nothing"), nullptr);
	delete plain;
	delete button;
}

TEST_F(FactoryTest, SkinNamesMakeFreshWidgetsAndMissingNamesFail) {
	gui::Skin* skin = new gui::Skin(1);
	root->addSkin("panel", skin);
	// No template is called "panel", so the skin of that name is used with the class given as
	// second argument.
	Widget* w = root->createWidget("panel", "FactoryButton", "b", true);
	ASSERT_NE(w, nullptr);
	EXPECT_NE(w->cast<FactoryButton>(), nullptr);
	// With no template to copy a size from, the widget starts at 100 by 100.
	EXPECT_EQ(w->getRect(), Rect(0, 0, 100, 100));
	EXPECT_EQ(w->getSkin(), skin);
	EXPECT_EQ(static_cast<FactoryButton*>(w)->initialised, 1);
	delete w;
	std::string out = capture([&] { w = root->createWidget("missing", "Widget", nullptr, false); });
	EXPECT_EQ(out, "Error: widget template missing not found\n");
	EXPECT_EQ(w, nullptr);
	out = capture([&] { w = root->createWidget("panel", "Unknown", nullptr, true); });
	// The skin exists but the class does not; the message still names the template and not the
	// class.
	EXPECT_EQ(out, "Error: widget template panel not found\n");
	EXPECT_EQ(w, nullptr);
}

TEST_F(FactoryTest, CloneSharesTheLayoutAndFallsBackToTheOwnClass) {
	Widget* w = new Widget(Rect(0, 0, 40, 40), nullptr);
	gui::Layout* layout = gui::Root::createLayout("VerticalLayout", 1, 2);
	ASSERT_NE(layout, nullptr);
	// A new layout belongs to nobody yet; each widget that uses it adds a reference.
	EXPECT_EQ(layout->getReferenceCount(), 0);
	w->setLayout(layout);
	w->add(new Widget(Rect(0, 0, 5, 5), nullptr));
	w->add(new Widget(Rect(0, 0, 5, 5), nullptr));
	w->setRelative(0.5f, 0, 0.25f, 1);
	w->setAnchor("rb");
	Widget* copy = nullptr;
	// An unregistered class name is reported, but the clone is still made, with the class of the
	// source.
	std::string out = capture([&] { copy = w->clone("NoSuchClass"); });
	EXPECT_EQ(out, "Error: Widget type NoSuchClass not registered\n");
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->getLayout(), layout);
	EXPECT_EQ(layout->getReferenceCount(), 2);
	EXPECT_EQ(copy->getWidgetCount(), 2);
	// The second child stands below the first: 1 of margin, 5 of height and 2 of spacing give y =
	// 8.
	EXPECT_EQ(copy->getWidget(1u)->getPosition(), Point(1, 8));
	EXPECT_EQ(copy->getAnchor(), 0x11);
	ASSERT_TRUE(copy->isRelative());
	EXPECT_FLOAT_EQ(copy->getRelativeRect()[2], 0.25f);
	EXPECT_FALSE(copy->isLayoutPaused());
	delete w;
	// The clone still holds the layout, so deleting the source must release one reference and
	// leave the layout alive.
	EXPECT_EQ(layout->getReferenceCount(), 1);
	delete copy;
	EXPECT_EQ(gui::Root::createLayout("Spiral", 0, 0), nullptr);
}

TEST_F(FactoryTest, ReplacingATemplateDeletesTheOldOne) {
	labelTemplate();
	Widget* replacement = new Widget(Rect(0, 0, 5, 5), nullptr);
	// The pointer returned by labelTemplate is dropped on purpose, since the old template is
	// deleted by this call.
	root->addTemplate("label", replacement);
	EXPECT_EQ(root->getTemplate("label"), replacement);
	// A template stored as another class is a clone
	root->addTemplate("button", replacement, "FactoryButton");
	EXPECT_NE(root->getTemplate("button")->cast<FactoryButton>(), nullptr);
	std::vector<const char*> names = root->getTemplateNames();
	// Storing "label" a second time replaced the entry, so only "label" and "button" remain.
	EXPECT_EQ(names.size(), 2u);
}

TEST_F(FactoryTest, CreateChildAddsToTheTree) {
	labelTemplate();
	Widget* detached = new Widget(Rect(0, 0, 10, 10), nullptr);
	// A widget outside any tree has no root to create from, so the call gives null.
	EXPECT_EQ(detached->createChild<FactoryLabel>("label", "x"), nullptr);
	delete detached;
	FactoryLabel* child = root->getRootWidget()->createChild<FactoryLabel>("label", "x");
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(root->getWidget<FactoryLabel>("x"), child);
}

TEST_F(FactoryTest, ATemplateKeepsEveryOneOfManyParts) {
	std::string xml = R"(<gui><template name="many" class="Widget" rect="0 0 400 10">)";
	// Part i is 2 wide and starts at 2 * i, so "_p3" gets the rect 6 0 2 10 and the 200 parts fill
	// the template's width of 400.
	for(int i = 0; i < 200; ++i) xml += "<widget name=\"_p" + std::to_string(i) + "\" rect=\"" + std::to_string(i * 2) + " 0 2 10\"/>";
	xml += R"(</template><widget template="many" name="made"/></gui>)";
	capture([&] { root->loadFromString(xml.c_str()); });
	Widget* made = root->getWidget<Widget>("made");
	ASSERT_TRUE(made);
	// Run again after each change to the widget. A failed ASSERT leaves only this lambda, and the
	// trace tells which call it was.
	auto expectParts = [&](const char* when) {
		SCOPED_TRACE(when);
		ASSERT_EQ(made->getTemplateWidgetCount(), 200);
		EXPECT_EQ(made->getWidgetCount(), 0);
		for(int i = 0; i < 200; ++i) {
			Widget* part = made->getTemplateWidget((unsigned)i);
			ASSERT_TRUE(part);
			// The right side is a std::string, so the characters are compared and not the
			// pointers.
			EXPECT_EQ(part->getName(), "_p" + std::to_string(i));
			EXPECT_TRUE(part->isTemplateWidget());
			EXPECT_EQ(part->getIndex(), i);
		}
	};
	expectParts("cloned");
	// A public child comes after the parts, and taking it out takes no part with it
	Widget* child = new Widget(Rect(0, 0, 5, 5), nullptr);
	made->add(child);
	EXPECT_EQ(made->getWidget(0u), child);
	// Public children are numbered on their own, so the first is 0 although 200 parts come before
	// it.
	EXPECT_EQ(child->getIndex(), 0);
	made->remove(child);
	delete child;
	expectParts("after a public child came and went");
	// Only public children are deleted and counted, and by now there are none.
	EXPECT_EQ(made->deleteChildren(), 0);
	expectParts("after deleteChildren");
}
