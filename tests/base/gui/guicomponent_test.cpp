#include <base/guicomponent.h>
#include "inputwatcher.h"
#include <base/gui/root.h>
#include <base/gui/textbox.h>
#include <base/gui/window.h>
#include <base/game.h>
#include <base/input.h>
#include "glfixture.h"
#include <string>

using gui::Widget;

namespace {
// A field of the game's own made from the toolkit's text box: text boxes keep the keyboard while
// focused, whatever their class
class NameField : public gui::Textbox {
	WIDGET_TYPE(NameField, gui::Textbox)
	public:
	NameField(const Rect& r, gui::Skin* s) : gui::Textbox(r, s) {}
};

/// Runs before the GUI and claims the given input
struct Claimer : base::GameStateComponent {
	int claims = 0;
	Claimer() : GameStateComponent(-90, 0, 0) {}
	void update() override { if(claims) consumeInput(claims); }
	void draw() override {}
};

class GUIComponentTest : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		root = new gui::Root(WIDTH, HEIGHT);
		state = new base::GameState(true);
		claimer = new Claimer();
		watcher = new InputWatcher();
		state->addComponent(claimer);
		state->addComponent(watcher);
	}
	void TearDown() override {
		delete state;
		GLTest::TearDown();
	}
	void addGUI(int virtualHeight) {
		gui = new base::GUIComponent(root, virtualHeight);
		state->addComponent(gui);
	}
	/// Mouse at window pixels with y up
	void mouse(int x, int y, int buttons) {
		base::Mouse* m = base::Game::getInput()->getMouse();
		m->x = x;
		m->y = y;
		m->button = buttons;
	}

	gui::Root* root = nullptr;
	base::GameState* state = nullptr;
	base::GUIComponent* gui = nullptr;
	Claimer* claimer = nullptr;
	InputWatcher* watcher = nullptr;
};
}

TEST_F(GUIComponentTest, VirtualHeightScalesTheRootAndTheMouse) {
	addGUI(HEIGHT / 2);
	EXPECT_FLOAT_EQ(gui->getScale(), 0.5f);
	EXPECT_EQ(root->getRootWidget()->getSize(), Point(WIDTH / 2, HEIGHT / 2));
	mouse(20, HEIGHT - 10, 0);
	state->updateComponents();
	EXPECT_EQ(root->getMousePosition(), Point(10, 5));
	// Without a virtual height the root follows the window one to one
	gui->setVirtualHeight(0);
	gui->resize(Point(100, 80));
	EXPECT_EQ(root->getRootWidget()->getSize(), Point(50, 40));	// the old scale stays
}

TEST_F(GUIComponentTest, ClaimsTheMouseOverWidgetsAndReleasesWhenAnotherComponentTakesIt) {
	addGUI(0);
	Widget* panel = new Widget(Rect(0, 0, 20, 20), nullptr);
	root->getRootWidget()->add(panel);
	int released = 0;
	panel->eventMouseUp.bind([&](Widget*, const Point&, int) { ++released; });
	mouse(5, HEIGHT - 5, 0);
	state->updateComponents();
	EXPECT_TRUE(watcher->took(base::INPUT_MOUSE));
	mouse(5, HEIGHT - 5, 1);
	state->updateComponents();
	ASSERT_TRUE(panel->hasFocus());
	claimer->claims = base::INPUT_MOUSE;
	state->updateComponents();
	EXPECT_EQ(root->getMousePosition(), Point(-1, -1));
	EXPECT_EQ(released, 1);
	EXPECT_EQ(root->getHoverWidget(), nullptr);
	claimer->claims = 0;
	mouse(40, 40, 0);
	state->updateComponents();
	EXPECT_FALSE(watcher->took(base::INPUT_MOUSE));
}

// A drag that began on a widget claims the mouse until the button is let go, the step of the release
// included, also out over the scene; one that began over the scene leaves it to the scene throughout.
// Within one slow step the button can go down over a widget and the mouse move on: the press is the
// widget's all the same.
TEST_F(GUIComponentTest, APressOnAWidgetKeepsTheMouseUntilItIsLetGo) {
	addGUI(0);
	Widget* panel = new Widget(Rect(0, 0, 20, 20), nullptr);
	root->getRootWidget()->add(panel);
	int downs = 0;
	panel->eventMouseDown.bind([&](Widget*, const Point&, int) { ++downs; });
	base::Mouse* m = base::Game::getInput()->getMouse();
	// x, y with y up; pressed: buttons that went down in the step, at press (y up)
	auto step = [&](int x, int y, int buttons, int pressed = 0, Point press = Point()) {
		mouse(x, y, buttons);
		m->pressed = pressed;
		m->pressX = press.x;
		m->pressY = press.y;
		state->updateComponents();
		return watcher->took(base::INPUT_MOUSE);
	};
	EXPECT_FALSE(step(40, 10, 0));
	EXPECT_TRUE(step(5, HEIGHT - 5, 0));
	EXPECT_TRUE(step(5, HEIGHT - 5, 1, 1, Point(5, HEIGHT - 5)));
	EXPECT_EQ(downs, 1);
	EXPECT_TRUE(step(40, 10, 1));
	root->getRootWidget()->remove(panel);	// a widget that goes with the drag leaves it the GUI's
	EXPECT_TRUE(step(41, 10, 1));
	EXPECT_TRUE(step(41, 10, 0)) << "the release belongs to the drag";
	EXPECT_FALSE(step(42, 10, 0));
	root->getRootWidget()->add(panel);

	// Down over the scene, carried over the widget and let go there
	EXPECT_FALSE(step(40, 10, 1, 1, Point(40, 10)));
	EXPECT_FALSE(step(5, HEIGHT - 5, 1));
	EXPECT_EQ(downs, 1);
	step(5, HEIGHT - 5, 0);

	// Down over the widget and moved on to the scene before the step saw it
	step(40, 10, 0);
	EXPECT_TRUE(step(40, 12, 1, 1, Point(5, HEIGHT - 5)));
	EXPECT_EQ(downs, 2);
	EXPECT_TRUE(step(40, 12, 1));
	EXPECT_TRUE(step(40, 12, 0));
	EXPECT_FALSE(step(40, 12, 0));
}

TEST_F(GUIComponentTest, AFocusedTextboxKeepsTheKeyboard) {
	addGUI(0);
	NameField* text = new NameField(Rect(0, 0, 10, 10), nullptr);
	root->getRootWidget()->add(text);
	state->updateComponents();
	EXPECT_FALSE(watcher->took(base::INPUT_KEYBOARD));
	text->setFocus();
	state->updateComponents();
	EXPECT_TRUE(watcher->took(base::INPUT_KEYBOARD));
}

// A shown modal window keeps the keyboard, focused or not, also under another window; one hidden, or
// a window that asks nothing, leaves it free
TEST_F(GUIComponentTest, AModalWindowKeepsTheKeyboardWhileItShows) {
	addGUI(0);
	gui::Window* question = new gui::Window(Rect(0, 0, 40, 40), nullptr);
	gui::Window* plain = new gui::Window(Rect(50, 0, 40, 40), nullptr);
	root->getRootWidget()->add(question);
	root->getRootWidget()->add(plain);
	question->setModal(true);
	question->setVisible(false);
	plain->setFocus();
	state->updateComponents();
	EXPECT_FALSE(watcher->took(base::INPUT_KEYBOARD));
	EXPECT_EQ(root->getModalWidget(), nullptr);
	question->setVisible(true);
	state->updateComponents();
	EXPECT_TRUE(watcher->took(base::INPUT_KEYBOARD));
	EXPECT_EQ(root->getModalWidget(), question);
	// A clone asks too
	Widget* copy = question->clone();
	ASSERT_TRUE(copy && copy->cast<gui::Window>());
	EXPECT_TRUE(copy->cast<gui::Window>()->isModal());
	delete copy;
	question->setVisible(false);
	state->updateComponents();
	EXPECT_FALSE(watcher->took(base::INPUT_KEYBOARD));
}

TEST_F(GUIComponentTest, TheFocusGetsEveryKeyOfAStepUnlessTheKeyboardIsClaimed) {
	addGUI(0);
	NameField* text = new NameField(Rect(0, 0, 10, 10), nullptr);
	root->getRootWidget()->add(text);
	text->setFocus();
	std::string typed;
	text->eventKey.bind([&](Widget*, int, uint16_t character, int) { typed += (char)character; });
	base::Input* input = base::Game::getInput();
	auto step = [&](const char* scans) {
		input->update();
		for(const char* s = scans; *s; ++s) input->keyEvent((unsigned char)*s, true);
		state->updateComponents();
	};
	step("\x23\x17\x02");	// h, i, 1 in one step
	EXPECT_EQ(typed, "hi1");
	claimer->claims = base::INPUT_KEYBOARD;	// an open console
	step("\x23");
	EXPECT_EQ(typed, "hi1");
}

// A chord pressed and let go within one step (as a quick hand or a slow frame gives it) reaches the
// box with the modifiers held as its key went down, not as they are at the step's end
TEST_F(GUIComponentTest, AKeyKeepsTheModifiersItWasPressedWith) {
	addGUI(0);
	NameField* text = new NameField(Rect(0, 0, 100, 10), nullptr);
	root->getRootWidget()->add(text);
	text->setText("hit.pt");
	text->setFocus();
	base::Input* input = base::Game::getInput();
	auto step = [&](std::initializer_list<std::pair<unsigned, bool>> events) {
		input->update();
		for(const auto& e: events) input->keyEvent(e.first, e.second);
		state->updateComponents();
	};
	const unsigned CONTROL = 0x1D, A = 0x1E, Z = 0x2C, B = 0x30;
	step({ { CONTROL, true }, { A, true }, { A, false }, { Z, true }, { Z, false }, { CONTROL, false } });
	EXPECT_STREQ(text->getText(), "hit.pt");
	EXPECT_STREQ(text->getSelectedText(), "hit.pt");
	EXPECT_EQ(root->getKeyModifiers(), 0u);
	// Control let go before the next key of the same step: a character again
	step({ { CONTROL, true }, { CONTROL, false }, { B, true }, { B, false } });
	EXPECT_STREQ(text->getText(), "b");
}

TEST(GUIComponentModifiers, ConvertsTheInputMask) {
	EXPECT_EQ(base::GUIComponent::convertModifiers(0x200), 1u);
	EXPECT_EQ(base::GUIComponent::convertModifiers(0x400), 2u);
	EXPECT_EQ(base::GUIComponent::convertModifiers(0x800 | 0x1000), 12u);
	EXPECT_EQ(base::GUIComponent::convertModifiers(0x41), 0u);
}

TEST_F(GUIComponentTest, AMinimisedWindowKeepsTheScale) {
	addGUI(HEIGHT / 2);
	gui->resize(Point(WIDTH, 0));
	EXPECT_FLOAT_EQ(gui->getScale(), 0.5f);
	EXPECT_EQ(root->getRootWidget()->getSize(), Point(WIDTH / 2, 0));
	root->draw(Point(WIDTH, 0));
	gui->resize(Point(WIDTH, HEIGHT));
	EXPECT_EQ(root->getRootWidget()->getSize(), Point(WIDTH / 2, HEIGHT / 2));
}
