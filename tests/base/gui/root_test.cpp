#include "rootfixture.h"
#include <base/gui/renderer.h>
#include <base/gui/button.h>
#include <base/gui/skin.h>
#include <cstddef>
#include <functional>
#include <new>

using gui::Widget;

TEST_F(RootTest, NamedWidgetsFollowTheTree) {
	Logged* a = add("a", Rect(0, 0, 10, 10));
	EXPECT_EQ(root->getWidget<Widget>("a"), a);
	a->setName("b");
	EXPECT_EQ(root->getWidget<Widget>("a"), nullptr);
	EXPECT_EQ(root->getWidget<Widget>("b"), a);
	// A later widget of the same name takes the entry; removing the first leaves it
	Logged* b2 = add("b", Rect(0, 0, 10, 10));
	EXPECT_EQ(root->getWidget<Widget>("b"), b2);
	a->removeFromParent();
	EXPECT_EQ(root->getWidget<Widget>("b"), b2);
	a->setName("c");
	EXPECT_EQ(root->getWidget<Widget>("c"), nullptr);	// detached
	b2->add(a);
	EXPECT_EQ(root->getWidget<Widget>("c"), a);
	delete b2;
	EXPECT_EQ(root->getWidget<Widget>("c"), nullptr);
	EXPECT_EQ(root->getWidget<Widget>("b"), nullptr);
}

TEST_F(RootTest, OnAddedRunsTwiceForADetachedWidgetAndOnceForAMove) {
	struct Counting : Widget {
		int added = 0;
		Counting() : Widget(Rect(0, 0, 5, 5), nullptr) {}
		void onAdded() override { ++added; }
	};
	Counting* top = new Counting();
	Counting* inner = new Counting();
	top->add(inner);
	EXPECT_EQ(inner->added, 1);	// the end of add only: no root yet
	root->getRootWidget()->add(top);
	EXPECT_EQ(top->added, 2);
	EXPECT_EQ(inner->added, 2);
	Widget* other = add("other", Rect(20, 20, 10, 10));
	other->add(top);
	EXPECT_EQ(top->added, 3);
}

TEST_F(RootTest, PressFocusesBeforeMouseDownAndEmptySpaceTakesFocusAway) {
	Logged* a = add("a", Rect(10, 10, 20, 20));
	bool focusedAtDown = false;
	int lost = 0;
	a->eventMouseDown.bind([&](Widget* w, const Point&, int) { focusedAtDown = w->hasFocus(); });
	a->eventLostFocus.bind([&](Widget*) { ++lost; });
	root->mouseEvent(Point(15, 15), 0, 0);
	EXPECT_EQ(take(), "a:enter;a:move(5,5);");
	root->mouseEvent(Point(15, 15), 1, 0);
	EXPECT_EQ(take(), "a:focus;a:press(5,5);");
	EXPECT_TRUE(focusedAtDown);
	root->mouseEvent(Point(15, 15), 0, 0);
	root->mouseEvent(Point(50, 50), 0, 0);
	root->mouseEvent(Point(50, 50), 1, 0);
	EXPECT_EQ(root->getFocusedWidget(), nullptr);
	EXPECT_EQ(lost, 1);
}

TEST_F(RootTest, DragKeepsTheWidgetUnderThePressAndReleasesOutside) {
	Logged* a = add("a", Rect(0, 0, 10, 10));
	add("b", Rect(30, 0, 10, 10));
	root->mouseEvent(Point(5, 5), 0, 0);
	root->mouseEvent(Point(5, 5), 1, 0);
	take();
	root->mouseEvent(Point(35, 5), 1, 0);
	EXPECT_EQ(take(), "a:move(35,5);");	// in a's coordinates, no enter for b
	EXPECT_EQ(root->getHoverWidget(), a);
	EXPECT_EQ(a->getState(), 1);	// held but outside: not pressed
	root->mouseEvent(Point(35, 5), 0, 0);
	// b gets the release too, but it has no focus to fire events with
	EXPECT_EQ(take(), "a:release(35,5);a:exit;b:enter;b:move(5,5);b:release(5,5);");
}

TEST_F(RootTest, APressArrivingWithAMoveGoesToTheWidgetUnderIt) {
	add("a", Rect(0, 0, 10, 10));
	Logged* b = add("b", Rect(30, 0, 10, 10));
	int pressed = 0;
	b->eventMouseDown.bind([&](Widget*, const Point&, int) { ++pressed; });
	root->mouseEvent(Point(5, 5), 0, 0);
	take();
	root->mouseEvent(Point(35, 5), 1, 0);
	EXPECT_EQ(root->getHoverWidget(), b);
	EXPECT_EQ(root->getFocusedWidget(), b);
	EXPECT_EQ(pressed, 1);
	// Held, the press keeps b even when the mouse leaves for a
	root->mouseEvent(Point(5, 5), 1, 0);
	EXPECT_EQ(root->getHoverWidget(), b);
	// Moved and pressed over empty space: the focus goes
	root->mouseEvent(Point(35, 5), 0, 0);
	root->mouseEvent(Point(80, 80), 1, 0);
	EXPECT_EQ(root->getHoverWidget(), nullptr);
	EXPECT_EQ(root->getFocusedWidget(), nullptr);
}

// A press that went to a widget is the widgets' until it is let go (the release event included),
// wherever the mouse goes and even when the widget goes; one that went down over empty space is not
TEST_F(RootTest, APressOnAWidgetOwnsTheMouseUntilItIsLetGo) {
	Logged* a = add("a", Rect(0, 0, 10, 10));
	add("b", Rect(30, 0, 10, 10));
	root->mouseEvent(Point(50, 50), 0, 0);
	EXPECT_FALSE(root->ownsMouse());
	root->mouseEvent(Point(5, 5), 0, 0);
	EXPECT_TRUE(root->ownsMouse());	// hovered
	EXPECT_EQ(root->getCapturedButtons(), 0u);
	root->mouseEvent(Point(5, 5), 1, 0);
	EXPECT_EQ(root->getCapturedButtons(), 1u);
	root->mouseEvent(Point(50, 50), 1, 0);
	EXPECT_TRUE(root->ownsMouse());
	delete a;	// the hover goes with it, the press stays the widgets'
	EXPECT_EQ(root->getHoverWidget(), nullptr);
	root->mouseEvent(Point(55, 50), 5, 0);	// the right button goes down over nothing
	EXPECT_EQ(root->getCapturedButtons(), 1u);
	EXPECT_TRUE(root->ownsMouse());
	root->mouseEvent(Point(55, 50), 4, 0);
	EXPECT_EQ(root->getCapturedButtons(), 0u);
	EXPECT_TRUE(root->ownsMouse()) << "the release of a widget's press is the widgets' too";
	root->mouseEvent(Point(56, 50), 4, 0);
	EXPECT_FALSE(root->ownsMouse()) << "the right button went down over empty space";
	// Pressed over nothing and carried over a widget: still not the widgets'
	root->mouseEvent(Point(56, 50), 0, 0);
	root->mouseEvent(Point(56, 50), 1, 0);
	root->mouseEvent(Point(35, 5), 1, 0);
	EXPECT_FALSE(root->ownsMouse());
	root->mouseEvent(Point(35, 5), 0, 0);
	EXPECT_EQ(root->getCapturedButtons(), 0u);
}

// Within one slow step the mouse can go down over a widget and move on: given where it went down,
// the press goes to that widget, which keeps it while the mouse is away. Given where the mouse is,
// a press that went down over empty space stays there.
TEST_F(RootTest, APressIsGivenWhereItWentDown) {
	Logged* a = add("a", Rect(0, 0, 10, 10));
	add("b", Rect(30, 0, 10, 10));
	root->mouseEvent(Point(50, 50), 0, 0);
	take();
	root->mouseEvent(Point(35, 5), 1, 0, Point(5, 5));
	EXPECT_EQ(take(), "a:enter;a:move(5,5);a:focus;a:press(5,5);a:move(35,5);");
	EXPECT_EQ(root->getHoverWidget(), a);
	EXPECT_EQ(root->getCapturedButtons(), 1u);
	// Held, nothing new goes down: the press point plays no part
	root->mouseEvent(Point(36, 5), 1, 0, Point(5, 5));
	EXPECT_EQ(take(), "a:move(36,5);");
	root->mouseEvent(Point(36, 5), 0, 0, Point(5, 5));
	EXPECT_TRUE(root->ownsMouse());
	take();
	// Down over empty space, then over a widget within the step
	root->mouseEvent(Point(60, 60), 0, 0);
	take();
	root->mouseEvent(Point(5, 5), 1, 0, Point(60, 60));
	EXPECT_EQ(take(), "a:blur;");	// the press took the focus away from the widgets
	EXPECT_EQ(root->getHoverWidget(), nullptr);
	EXPECT_FALSE(root->ownsMouse());
	// The release of a widget's press in the step another button goes down elsewhere is the widgets'
	root->mouseEvent(Point(4, 4), 0, 0);
	root->mouseEvent(Point(4, 4), 1, 0);
	delete a;
	root->mouseEvent(Point(6, 6), 4, 0, Point(60, 60));
	EXPECT_EQ(root->getCapturedButtons(), 0u);
	EXPECT_TRUE(root->ownsMouse());
	root->mouseEvent(Point(6, 6), 4, 0);
	EXPECT_FALSE(root->ownsMouse());
}

TEST_F(RootTest, PressedStateWhileHeldInside) {
	Logged* a = add("a", Rect(0, 0, 10, 10));
	root->mouseEvent(Point(5, 5), 0, 0);
	EXPECT_EQ(a->getState(), 1);
	root->mouseEvent(Point(5, 5), 1, 0);
	EXPECT_EQ(a->getState(), 2);
	// A child that inherits its state shows its parent's
	Logged* inner = add("inner", Rect(0, 0, 2, 2), a);
	inner->setInheritState(true);
	inner->setTangible(0);
	EXPECT_EQ(inner->getState(), 2);
}

TEST_F(RootTest, WheelBubblesToAHandlerAndADisabledWidgetSwallowsIt) {
	Logged* outer = add("outer", Rect(0, 0, 40, 40));
	Logged* middle = add("middle", Rect(0, 0, 30, 30), outer);
	add("inner", Rect(0, 0, 20, 20), middle);
	int turned = 0;
	outer->eventMouseWheel.bind([&](Widget*, int d) { turned += d; });
	root->mouseEvent(Point(5, 5), 0, 2);
	EXPECT_EQ(turned, 2);
	EXPECT_TRUE(root->isWheelConsumed());
	root->mouseEvent(Point(5, 5), 0, 0);
	EXPECT_TRUE(root->isWheelConsumed());	// a delta of 0 keeps the flag
	middle->setEnabled(false);
	root->mouseEvent(Point(5, 5), 0, 1);
	EXPECT_EQ(turned, 2);
	EXPECT_TRUE(root->isWheelConsumed());
	root->mouseEvent(Point(60, 60), 0, 1);
	EXPECT_FALSE(root->isWheelConsumed());
}

TEST_F(RootTest, DisabledWidgetHoversButTakesNoButtons) {
	Logged* a = add("a", Rect(0, 0, 20, 20));
	a->setEnabled(false);
	root->mouseEvent(Point(5, 5), 0, 0);
	root->mouseEvent(Point(6, 5), 0, 0);
	root->mouseEvent(Point(6, 5), 1, 0);
	root->mouseEvent(Point(6, 5), 0, 0);
	EXPECT_EQ(take(), "a:enter;a:move(5,5);a:focus;");
	root->mouseEvent(Point(40, 40), 0, 0);
	EXPECT_EQ(take(), "a:exit;");
}

TEST_F(RootTest, KeysGoToTheUsableFocusWidget) {
	Logged* panel = add("panel", Rect(0, 0, 30, 30));
	Logged* a = add("a", Rect(0, 0, 10, 10), panel);
	std::string order;
	a->eventKey.bind([&](Widget*, int key, uint16_t ch, int mods) { log += "event" + std::to_string(key) + (char)ch + std::to_string(mods) + ";"; });
	a->setFocus();
	take();
	root->setKeyModifiers(false, true, false, false);
	root->keyEvent(5, 'e');
	EXPECT_EQ(take(), "a:key5/2;event5e2;");
	panel->setEnabled(false);
	root->keyEvent(5, 'e');
	EXPECT_EQ(take(), "");
}

TEST_F(RootTest, HidingTheFocusedBranchGivesTheRootWidgetFocus) {
	Logged* panel = add("panel", Rect(0, 0, 30, 30));
	Logged* other = add("other", Rect(40, 0, 10, 10));
	Logged* a = add("a", Rect(0, 0, 10, 10), panel);
	a->setFocus();
	other->setVisible(false);
	EXPECT_EQ(root->getFocusedWidget(), a);
	panel->setVisible(false);
	EXPECT_EQ(root->getFocusedWidget(), root->getRootWidget());
}

TEST_F(RootTest, AMouseHeldElsewhereClearsTheHover) {
	add("a", Rect(0, 0, 10, 10));
	root->mouseEvent(Point(5, 5), 0, 0);
	root->mouseEvent(Point(5, 5), 1, 0);
	take();
	root->mouseEvent(Point(-1, -1), 0, 0);
	EXPECT_EQ(take(), "a:move(-1,-1);a:release(-1,-1);a:exit;");
	EXPECT_EQ(root->getHoverWidget(), nullptr);
}

TEST_F(RootTest, AWidgetMovingUnderAStillMouseGetsEnterAndExit) {
	Logged* a = add("a", Rect(0, 0, 10, 10));
	root->mouseEvent(Point(5, 5), 0, 0);
	take();
	a->setPosition(20, 0);
	root->mouseEvent(Point(5, 5), 0, 0);
	EXPECT_EQ(take(), "a:exit;");
	a->setPosition(0, 0);
	root->mouseEvent(Point(5, 5), 0, 0);
	EXPECT_EQ(take(), "a:enter;a:move(5,5);");
}

TEST_F(RootTest, DeletedHoverAndFocusWidgetsAreForgotten) {
	Logged* a = add("a", Rect(0, 0, 10, 10));
	root->mouseEvent(Point(5, 5), 0, 0);
	root->mouseEvent(Point(5, 5), 1, 0);
	ASSERT_EQ(root->getFocusedWidget(), a);
	delete a;
	EXPECT_EQ(root->getHoverWidget(), nullptr);
	EXPECT_EQ(root->getFocusedWidget(), nullptr);
	root->mouseEvent(Point(6, 6), 0, 1);
	root->keyEvent(3, 'c');
}

TEST_F(RootTest, SharedRendererLivesUntilTheLastRoot) {
	gui::Root* second = new gui::Root(Point(10, 10), root->getRenderer());
	EXPECT_EQ(second->getRenderer(), root->getRenderer());
	delete root;
	root = second;
	root->draw(Point(0, 0));	// the renderer is still there
}

TEST_F(RootTest, DrawsSkinsInsideTheirParents) {
	gui::Skin* red = new gui::Skin(1);
	red->image = 0;
	red->getStateRecord(0).rect = Rect(0, 0, 1, 1);
	red->getStateRecord(0).backColour = 0xffff0000;
	root->addSkin("red", red);
	Widget* panel = new Widget(Rect(10, 10, 20, 20), nullptr);
	root->getRootWidget()->add(panel);
	Widget* box = new Widget(Rect(5, 5, 30, 30), red);
	panel->add(box);
	Widget* tinted = new Widget(Rect(40, 40, 10, 10), red);
	tinted->setColour(0x0000ff, 1.0f);
	root->getRootWidget()->add(tinted);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	root->draw(Point(WIDTH, HEIGHT));
	auto at = [this](int x, int y) { return readPixel(x, HEIGHT - 1 - y) >> 8; };
	EXPECT_EQ(at(16, 16), 0xff0000u);
	EXPECT_EQ(at(29, 29), 0xff0000u);
	EXPECT_EQ(at(31, 31), 0u);	// clipped by the panel
	EXPECT_EQ(at(14, 14), 0u);
	EXPECT_EQ(at(45, 45), 0x0000ffu);
}

TEST_F(RootTest, AFocusedTemplatePartLetsItsOwnerTakeButtons) {
	Logged* owner = add("owner", Rect(0, 0, 30, 30));
	Widget* part = new Widget(Rect(0, 0, 10, 10), nullptr);
	part->setTemplateWidget();
	owner->add(part, 0u);
	Widget* publicChild = new Widget(Rect(0, 0, 10, 10), nullptr);
	owner->add(publicChild);
	EXPECT_EQ(owner->getTemplateWidgetCount(), 1);
	EXPECT_EQ(part->getIndex(), 0);
	EXPECT_EQ(publicChild->getIndex(), 0);
	EXPECT_EQ(publicChild->getTemplateIndex(), -1);
	int downs = 0;
	owner->eventMouseDown.bind([&](Widget*, const Point&, int) { ++downs; });
	owner->onMouseButton(Point(1, 1), 1, 0);
	EXPECT_EQ(downs, 0);
	part->setFocus();
	EXPECT_TRUE(owner->hasFocus());
	owner->onMouseButton(Point(1, 1), 1, 0);
	EXPECT_EQ(downs, 1);
	publicChild->setFocus();
	EXPECT_FALSE(owner->hasFocus());
}

TEST_F(RootTest, AReleaseHandlerMayDeleteWidgets) {
	Logged* a = add("a", Rect(0, 0, 10, 10));
	Logged* b = add("b", Rect(30, 0, 10, 10));
	a->eventMouseUp.bind([&](Widget*, const Point&, int) { delete b; b = nullptr; });
	root->mouseEvent(Point(5, 5), 0, 0);
	root->mouseEvent(Point(5, 5), 1, 0);
	root->mouseEvent(Point(35, 5), 1, 0);
	root->mouseEvent(Point(35, 5), 0, 0);	// b, the widget now under the mouse, is gone
	EXPECT_EQ(b, nullptr);
	EXPECT_EQ(root->getHoverWidget(), nullptr);
}

// Handlers that delete a widget the dispatch is still working on; the root must forget it and go on
TEST_F(RootTest, HandlersMayDeleteTheWidgetsBeingDispatched) {
	struct Case {
		const char* what;
		// Binds the handler that deletes a or b (and nulls the pointer), then drives the root
		std::function<void(Logged*& a, Logged*& b)> run;
		bool aGone, bGone;
	} cases[] = {
		{ "mouse-down deletes its own widget while another button is released",
		  [this](Logged*& a, Logged*&) {
			  root->mouseEvent(Point(5, 5), 0, 0);
			  root->mouseEvent(Point(5, 5), 1, 0);
			  a->eventMouseDown.bind([&a](Widget*, const Point&, int) { delete a; a = nullptr; });
			  a->eventMouseUp.bind([](Widget*, const Point&, int) { ADD_FAILURE() << "up after delete"; });
			  root->mouseEvent(Point(5, 5), 2, 0);
		  }, true, false },
		{ "exit handler deletes the widget being entered",
		  [this](Logged*& a, Logged*& b) {
			  root->mouseEvent(Point(5, 5), 0, 0);
			  a->eventMouseExit.bind([&b](Widget*) { delete b; b = nullptr; });
			  root->mouseEvent(Point(35, 5), 0, 0);
		  }, false, true },
		{ "exit handler deletes the widget being entered again",
		  [this](Logged*& a, Logged*&) {
			  root->mouseEvent(Point(5, 5), 0, 0);
			  a->eventMouseExit.bind([&a](Widget*) { delete a; a = nullptr; });
			  a->setHover();
		  }, true, false },
		{ "lost-focus handler deletes the widget taking the focus",
		  [this](Logged*& a, Logged*& b) {
			  a->setFocus();
			  a->eventLostFocus.bind([&b](Widget*) { delete b; b = nullptr; });
			  b->eventGainedFocus.bind([](Widget*) { ADD_FAILURE() << "gained after delete"; });
			  root->mouseEvent(Point(35, 5), 0, 0);
			  root->mouseEvent(Point(35, 5), 1, 0);
		  }, false, true },
	};
	for(Case& c : cases) {
		SCOPED_TRACE(c.what);
		Logged* a = add("a", Rect(0, 0, 10, 10));
		Logged* b = add("b", Rect(30, 0, 10, 10));
		c.run(a, b);
		EXPECT_EQ(a == nullptr, c.aGone);
		EXPECT_EQ(b == nullptr, c.bGone);
		for(Widget* w : { root->getHoverWidget(), root->getFocusedWidget() }) {
			if(w) {
				EXPECT_TRUE(w == a || w == b || w == root->getRootWidget());
			}
		}
		// The root goes on working
		root->mouseEvent(Point(5, 6), 0, 0);
		root->mouseEvent(Point(36, 5), 1, 0);
		root->mouseEvent(Point(36, 5), 0, 0);
		delete a;
		delete b;
		root->mouseEvent(Point(50, 50), 0, 0);
		take();
	}
}

// Handlers that destroy a widget and at once make another at its address (as an allocator reusing
// the memory would), which takes the focus or the hover: the dispatch must not take the new widget
// for the old one and hand it the old one's events
TEST_F(RootTest, AWidgetMadeWhereADestroyedOneWasIsAnotherWidget) {
	// A widget whose key handler runs a hook kept outside it, since the hook destroys the widget
	struct Keyed : Logged {
		std::function<void()>* hook;
		Keyed(const Rect& r, std::string* log, std::function<void()>* hook) : Logged(r, log), hook(hook) {}
		void onKey(int, uint16_t, int) override { (*hook)(); }
	};
	alignas(std::max_align_t) static unsigned char storage[sizeof(Keyed) + sizeof(gui::Button)];
	Widget* inStorage = nullptr;
	auto make = [&](Widget* w, const char* name) {
		inStorage = w;
		w->setName(name);
		root->getRootWidget()->add(w);
		return w;
	};
	// Destroys the widget in the storage and makes "new" there
	auto remake = [&]() {
		inStorage->~Widget();
		return static_cast<Logged*>(make(new(storage) Logged(Rect(0, 0, 10, 10), &log), "new"));
	};
	std::function<void()> hook;
	auto fail = [](const char* what) { return [what](Widget*, const Point&, int) { ADD_FAILURE() << what; }; };

	struct Case {
		const char* what;
		std::function<void()> run;
		const char* log;	// what the new widget saw, in order
	} cases[] = {
		{ "mouse-down handler remakes its widget, which takes the focus; then a release in the same step",
		  [&]() {
			  Widget* a = make(new(storage) Logged(Rect(0, 0, 10, 10), &log), "a");
			  root->mouseEvent(Point(5, 5), 0, 0);
			  root->mouseEvent(Point(5, 5), 1, 0);
			  a->eventMouseDown.bind([&](Widget*, const Point&, int) {
				  Logged* n = remake();
				  n->setFocus();
				  n->eventMouseUp.bind(fail("the new widget got the old one's release"));
			  });
			  take();
			  root->mouseEvent(Point(5, 5), 2, 0);
		  }, "a:press(5,5);new:focus;" },
		{ "a button's mouse-down handler remakes it as a button that takes the focus",
		  [&]() {
			  Widget* a = make(new(storage) gui::Button(Rect(0, 0, 10, 10), nullptr), "a");
			  root->mouseEvent(Point(5, 5), 0, 0);
			  root->mouseEvent(Point(5, 5), 1, 0);
			  a->eventMouseDown.bind([&](Widget*, const Point&, int) {
				  inStorage->~Widget();
				  gui::Button* n = static_cast<gui::Button*>(make(new(storage) gui::Button(Rect(0, 0, 10, 10), nullptr), "new"));
				  n->setFocus();
				  n->eventPressed.bind([](gui::Button*) { ADD_FAILURE() << "the new button was pressed"; });
			  });
			  root->mouseEvent(Point(5, 5), 2, 0);
		  }, "" },
		{ "lost-focus handler remakes the widget taking the focus, and the new one takes it",
		  [&]() {
			  Logged* a = add("a", Rect(30, 0, 10, 10));
			  Widget* b = make(new(storage) Logged(Rect(0, 0, 10, 10), &log), "b");
			  a->setFocus();
			  a->eventLostFocus.bind([&](Widget*) { remake()->setFocus(); });
			  take();
			  b->setFocus();
			  delete a;
		  }, "a:blur;new:focus;" },
		{ "exit handler remakes the widget being entered, and the new one takes the hover",
		  [&]() {
			  Logged* a = add("a", Rect(30, 0, 10, 10));
			  Widget* b = make(new(storage) Logged(Rect(0, 0, 10, 10), &log), "b");
			  a->setHover();
			  a->eventMouseExit.bind([&](Widget*) { remake()->setHover(); });
			  take();
			  b->setHover();
			  delete a;
		  }, "a:exit;new:enter;" },
		{ "key handler remakes the focused widget, which takes the focus",
		  [&]() {
			  Widget* a = make(new(storage) Keyed(Rect(0, 0, 10, 10), &log, &hook), "a");
			  a->setFocus();
			  hook = [&]() {
				  Logged* n = remake();
				  n->setFocus();
				  n->eventKey.bind([](Widget*, int, uint16_t, int) { ADD_FAILURE() << "the new widget got the old one's key"; });
			  };
			  take();
			  root->keyEvent(30, 'a');
		  }, "new:focus;" },
	};
	for(Case& c : cases) {
		SCOPED_TRACE(c.what);
		c.run();
		EXPECT_EQ(take(), c.log);
		inStorage->~Widget();
		inStorage = nullptr;
		root->mouseEvent(Point(50, 50), 0, 0);
		take();
	}
}

TEST_F(RootTest, ATemplatePartMovesOutOfAnOwnerWithAClientPart) {
	Logged* owner = add("owner", Rect(0, 0, 40, 40));
	Widget* client = new Widget(Rect(2, 2, 30, 30), nullptr);
	client->setName("_client");
	client->setTemplateWidget();
	owner->add(client, 0u);
	Widget* part = new Widget(Rect(0, 0, 5, 5), nullptr);
	part->setName("_grip");
	part->setTemplateWidget();
	owner->add(part, 1u);
	owner->initialise(root, gui::PropertyMap());
	ASSERT_EQ(owner->getClient(), client);
	ASSERT_EQ(owner->getTemplateWidgetCount(), 2);

	Logged* other = add("other", Rect(50, 0, 10, 10));
	other->add(part, 0u);
	EXPECT_EQ(part->getParent(true), other);
	EXPECT_EQ(other->getTemplateWidgetCount(), 1);
	EXPECT_EQ(owner->getTemplateWidgetCount(), 1);
	EXPECT_EQ(owner->findTemplateWidget("_grip"), nullptr);
	EXPECT_EQ(owner->getTemplateWidget(0u), client);
}
