#include "printed.h"
#include "editor/sceneeditor.h"
#include "inputwatcher.h"
#include "editor/editorcomponent.h"
#include "editor/compositoreditor.h"
#include "editor/assetbrowser.h"
#include "glfixture.h"
#include <base/game.h>
#include <base/input.h>
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/iconlist.h>
#include <base/gui/textbox.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

class SceneEditorTest : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		// The editor reads its files from the game's folder
		ASSERT_TRUE(getcwd(previous, sizeof(previous)));
		ASSERT_EQ(chdir(SAIL_SOURCE_DIR), 0);
		state = new base::GameState(true);
		editor = new editor::SceneEditor();
		watcher = new InputWatcher();
		state->addComponent(editor);
		state->addComponent(watcher);
		for(unsigned s = 0; s < 256; ++s) if(base::Input::scanToKey(s) == base::KEY_F12) f12 = s;
		ASSERT_NE(f12, 0u);
	}
	void TearDown() override {
		delete state;
		EXPECT_EQ(chdir(previous), 0);
		GLTest::TearDown();
	}
	/// One step with the mouse at window pixels (y up) and the keys pressed in it
	std::string step(int x, int y, int buttons, std::initializer_list<unsigned> keys = {}) {
		base::Input* input = base::Game::getInput();
		input->update();
		base::Mouse* m = input->getMouse();
		m->x = x;
		m->y = y;
		m->button = buttons;
		for(unsigned k : keys) input->keyEvent(k, true);
		captureOutput();
		state->updateComponents();
		for(unsigned k : keys) input->keyEvent(k, false);
		return capturedOutput();
	}
	/// The tool panel's button that shows the icon
	gui::Button* toolButton(const char* icon) {
		gui::Widget* panel = editor->getGUI()->getRootWidget()->findWidget("editor");
		if(!panel) return nullptr;
		for(gui::Widget* w : *panel) {
			gui::Button* b = gui::Widget::cast<gui::Button>(w);
			if(b && b->getIconList() && b->getIcon() == b->getIconList()->getIconIndex(icon)) return b;
		}
		return nullptr;
	}
	void panelToCorner() {
		gui::Widget* panel = editor->getGUI()->getRootWidget()->findWidget("editorpanel");
		ASSERT_TRUE(panel);
		panel->setPosition(0, 0);
	}
	char previous[1024];
	base::GameState* state = nullptr;
	editor::SceneEditor* editor = nullptr;
	InputWatcher* watcher = nullptr;
	unsigned f12 = 0;
};

}

TEST_F(SceneEditorTest, F12OpensAndClosesAndOnlyAnOpenEditorClaimsInput) {
	// Closed: nothing claimed, no GUI yet
	step(20, HEIGHT - 20, 0);
	EXPECT_EQ(watcher->taken, 0);
	EXPECT_EQ(editor->getGUI(), nullptr);

	std::string out = step(20, HEIGHT - 20, 0, { f12 });
	ASSERT_TRUE(editor->isActive());
	EXPECT_NE(out.find("------ EDITOR ------"), std::string::npos) << out;
	EXPECT_NE(out.find("Not compiled with RENDERDOC defined"), std::string::npos);
	EXPECT_EQ(out.find("rror"), std::string::npos) << out;
	ASSERT_TRUE(editor->getGUI());
	EXPECT_TRUE(editor->getTool<editor::CompositorEditor>());
	// The small test window shows the tool panel when it stands in its corner
	panelToCorner();
	step(20, HEIGHT - 20, 0);
	EXPECT_EQ(watcher->taken, 32 | 2);	// open, and the mouse is over the panel

	step(60, 2, 0);
	EXPECT_EQ(watcher->taken, 32);	// open, over the game

	// A focused text box of the editor keeps the keyboard
	gui::Textbox* text = editor->getGUI()->createWidget<gui::Textbox>("textbox");
	if(text) {
		editor->getGUI()->getRootWidget()->add(text);
		text->setFocus();
		step(60, 2, 0);
		EXPECT_EQ(watcher->taken, 32 | 1);
		editor->getGUI()->getRootWidget()->setFocus();
	}

	step(60, 2, 0, { f12 });
	EXPECT_FALSE(editor->isActive());
	EXPECT_EQ(watcher->taken, 0);
	// Reopening does not build the GUI again
	out = step(60, 2, 0, { f12 });
	EXPECT_TRUE(editor->isActive());
	EXPECT_EQ(out.find("EDITOR"), std::string::npos);
}

TEST_F(SceneEditorTest, ToggleButtonShowsTheToolWindowAndLightsUp) {
	step(0, 0, 0, { f12 });
	editor::CompositorEditor* tool = editor->getTool<editor::CompositorEditor>();
	ASSERT_TRUE(tool);
	EXPECT_FALSE(tool->isVisible());
	gui::Widget* panel = editor->getGUI()->getRootWidget()->findWidget("editor");
	ASSERT_TRUE(panel);
	// Each tool with a window has its button; the compositor's shows its icon
	gui::Button* button = nullptr;
	for(gui::Widget* w : *panel) {
		gui::Button* b = gui::Widget::cast<gui::Button>(w);
		if(b && b->getIconList() && b->getIcon() == b->getIconList()->getIconIndex("compositor")) button = b;
	}
	ASSERT_TRUE(button);
	button->eventPressed(button);
	EXPECT_TRUE(tool->isVisible());
	EXPECT_TRUE(button->isSelected());
	// Closing the editor keeps the window's state for the next opening
	step(0, 0, 0, { f12 });
	step(0, 0, 0, { f12 });
	EXPECT_TRUE(tool->isVisible());
	button->eventPressed(button);
	EXPECT_FALSE(tool->isVisible());
	EXPECT_FALSE(button->isSelected());
}

TEST_F(SceneEditorTest, AToolButtonBringsACoveredWindowToTheFrontAndHidesOnlyTheFrontOne) {
	step(0, 0, 0, { f12 });
	editor::AssetBrowser* browser = editor->getTool<editor::AssetBrowser>();
	editor::CompositorEditor* compositor = editor->getTool<editor::CompositorEditor>();
	ASSERT_TRUE(browser && compositor && browser->getWindow());
	gui::Button* assets = toolButton("browser");
	gui::Button* graphs = toolButton("compositor");
	ASSERT_TRUE(assets && graphs);
	gui::Widget* window = browser->getWindow();
	gui::Widget* top = editor->getGUI()->getRootWidget();
	auto press = [&](gui::Button* b) { captureOutput(); b->eventPressed(b); capturedOutput(); };
	auto front = [&]() { return top->getWidget(top->getWidgetCount() - 1); };

	// Both open, the compositor's window clicked lies over the browser's
	press(assets);
	ASSERT_TRUE(browser->isVisible());
	press(graphs);
	ASSERT_TRUE(compositor->isVisible());
	gui::Widget* graphWindow = top->findWidget("compositoreditor");
	ASSERT_TRUE(graphWindow);
	graphWindow->raise();
	ASSERT_TRUE(window->isCovered());
	// The browser's button brings it up, open and lit, and a second press hides it
	press(assets);
	EXPECT_TRUE(browser->isVisible());
	EXPECT_TRUE(assets->isSelected());
	EXPECT_FALSE(window->isCovered());
	EXPECT_EQ(front(), window);
	EXPECT_TRUE(compositor->isVisible());
	press(assets);
	EXPECT_FALSE(browser->isVisible());
	EXPECT_FALSE(assets->isSelected());

	// Shown from hidden, a window comes in front of the open ones
	press(graphs);	// nothing covers the compositor now: hidden
	EXPECT_FALSE(compositor->isVisible());
	press(graphs);
	ASSERT_TRUE(compositor->isVisible());
	EXPECT_EQ(front(), graphWindow);
	press(assets);
	EXPECT_TRUE(browser->isVisible());
	EXPECT_EQ(front(), window);
	EXPECT_FALSE(window->isCovered());
	EXPECT_TRUE(compositor->isVisible());
}

TEST_F(SceneEditorTest, FilesGoToTheNewestHandlerFirstAndDropsOnEditorWidgetsAreRefused) {
	step(0, 0, 0, { f12 });
	std::string calls;
	editor->addFileHandler([&](const char* path) { calls += "old:"; calls += path; calls += ";"; return true; });
	editor->addFileHandler([&](const char* path) { calls += "new;"; return std::string(path).find(".pt") != std::string::npos; });
	EXPECT_TRUE(editor->openFile("data/cannon.pt"));
	EXPECT_EQ(calls, "new;");
	calls.clear();
	EXPECT_TRUE(editor->openFile("data/particle.png"));
	EXPECT_EQ(calls, "new;old:data/particle.png;");
	// A handler that knows the kind but cannot open the file ends the search with its reason
	editor->addFileHandler([&](const char* path) {
		if(std::string(path).find(".bad") == std::string::npos) return false;
		editor->refuseFile(path, "damaged");
		return false;
	});
	calls.clear();
	EXPECT_FALSE(editor->openFile("data/x.bad"));
	EXPECT_EQ(calls, "");
	EXPECT_STREQ(editor->getRefusal(), "data/x.bad: damaged");
	EXPECT_TRUE(editor->openFile("data/x.png"));
	EXPECT_STREQ(editor->getRefusal(), "");

	int dropped = 0;
	Delegate<bool(const char*)> drop;
	drop.bind([&](const char*) { ++dropped; return true; });
	editor->addDropHandler(drop);
	panelToCorner();
	EXPECT_FALSE(editor->dropFile(Point(20, 20), 1, "data/sloop.qmf"));	// on the tool panel
	EXPECT_EQ(dropped, 0);
	EXPECT_TRUE(editor->dropFile(Point(60, 60), 1, "data/sloop.qmf"));
	EXPECT_EQ(dropped, 1);
}

TEST_F(SceneEditorTest, WithoutASceneThereIsNothingToShowOrPick) {
	step(0, 0, 0, { f12 });
	EXPECT_EQ(editor->getScene(), nullptr);
	EXPECT_EQ(editor->getSceneRoot(), nullptr);
	EXPECT_EQ(editor->getCompositor(), nullptr);
	// A chain offered without a slot is not taken
	editor->setCompositor(nullptr);
	EXPECT_FALSE(editor->findScene());
}

TEST_F(SceneEditorTest, AKeyThatEndsTypingStaysWithTheEditor) {
	step(20, HEIGHT - 20, 0, { f12 });
	ASSERT_TRUE(editor->isActive());
	gui::Textbox* text = editor->getGUI()->createWidget<gui::Textbox>("textbox");
	ASSERT_TRUE(text);
	editor->getGUI()->getRootWidget()->add(text);
	// As the gradient editor's colour box does: Return hands the focus to another widget
	int entered = 0;
	text->eventEnter.bind([&](gui::Textbox*) { ++entered; editor->getGUI()->getRootWidget()->setFocus(); });
	text->setFocus();
	unsigned enter = 0;
	for(unsigned s = 0; s < 256; ++s) if(base::Input::scanToKey(s) == base::KEY_RETURN) enter = s;
	ASSERT_NE(enter, 0u);
	step(60, 2, 0, { enter });
	EXPECT_EQ(entered, 1);
	EXPECT_FALSE(text->hasFocus());
	// The game behind must not see the Return (on the title screen any key starts it)
	EXPECT_EQ(watcher->taken, 32 | 1);
	// The next step the keyboard is the game's again
	step(60, 2, 0);
	EXPECT_EQ(watcher->taken, 32);
}

// A chord pressed and let go within one step reaches the editor's box with the modifiers held as its
// key went down, as in the game's GUI
TEST_F(SceneEditorTest, AKeyKeepsTheModifiersItWasPressedWith) {
	step(20, HEIGHT - 20, 0, { f12 });
	ASSERT_TRUE(editor->isActive());
	gui::Textbox* text = editor->getGUI()->createWidget<gui::Textbox>("textbox");
	ASSERT_TRUE(text);
	editor->getGUI()->getRootWidget()->add(text);
	text->setText("hit.pt");
	text->setFocus();
	base::Input* input = base::Game::getInput();
	input->update();
	const unsigned CONTROL = 0x1D, A = 0x1E;
	for(auto e : { std::make_pair(CONTROL, true), { A, true }, { A, false }, { CONTROL, false } }) input->keyEvent(e.first, e.second);
	captureOutput();
	state->updateComponents();
	capturedOutput();
	EXPECT_STREQ(text->getText(), "hit.pt");
	EXPECT_STREQ(text->getSelectedText(), "hit.pt");
	EXPECT_EQ(editor->getGUI()->getKeyModifiers(), 0u);
}

// The editor's questions keep the keyboard while they are asked, whatever has the focus: Return there
// would start the voyage behind on the title, Escape end the program
TEST_F(SceneEditorTest, AQuestionKeepsTheKeyboardUntilAnswered) {
	step(20, HEIGHT - 20, 0, { f12 });
	ASSERT_TRUE(editor->isActive());
	unsigned enter = 0;
	for(unsigned s = 0; s < 256; ++s) if(base::Input::scanToKey(s) == base::KEY_RETURN) enter = s;
	ASSERT_NE(enter, 0u);
	for(const char* name : { "assetconfirm", "particlequit" }) {
		gui::Widget* question = editor->getGUI()->getRootWidget()->findWidget(name);
		ASSERT_TRUE(question) << name;
		ASSERT_FALSE(question->isVisible()) << name;
		step(60, 2, 0, { enter });
		EXPECT_EQ(watcher->taken, 32) << name;
		question->setVisible(true);
		question->raise();
		editor->getGUI()->getRootWidget()->setFocus();
		step(60, 2, 0, { enter });
		EXPECT_EQ(watcher->taken, 32 | 1) << name;
		step(60, 2, 0);
		EXPECT_EQ(watcher->taken, 32 | 1) << name << ", in a step without a key";
		question->setVisible(false);
		step(60, 2, 0, { enter });
		EXPECT_EQ(watcher->taken, 32) << name << ", answered";
	}
}
