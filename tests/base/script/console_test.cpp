#include "printed.h"
#include "scripthelpers.h"
#include <base/console.h>
#include <base/consolecomponent.h>
#include <base/input.h>
#include <base/script/expression.h>
#include <base/script/parser.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Standard output sent to a file while the object lives, so a test can read what reached it. It
// stands for the terminal beneath the console's own capture, and around the tests' one capture
// (printed.h), which a test uses inside it
class RedirectedStdout {
	public:
	RedirectedStdout() {
		fflush(stdout);
		std::string pattern = testing::TempDir() + "stdout_XXXXXX";
		std::vector<char> name(pattern.begin(), pattern.end());
		name.push_back(0);
		m_file = mkstemp(name.data());
		m_path = name.data();
		m_saved = dup(1);
		dup2(m_file, 1);
	}
	~RedirectedStdout() { restore(); }
	/// What reached the file so far
	std::string written() const {
		std::ifstream in(m_path, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}
	/// Puts standard output back and returns what was written meanwhile
	std::string restore() {
		if(m_saved < 0) return std::string();
		fflush(stdout);
		dup2(m_saved, 1);
		close(m_saved);
		close(m_file);
		m_saved = -1;
		std::ifstream in(m_path, std::ios::binary);
		std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		remove(m_path.c_str());
		return text;
	}

	private:
	int m_file = -1, m_saved = -1;
	std::string m_path;
};

template<class F> Delegate<void(const char*)> command(const F& f) {
	Delegate<void(const char*)> d;
	d.bind(f);
	return d;
}

// A console over a data value, whose printed lines are read back from its output ring
class ConsoleTest : public testing::Test {
	protected:
	Console console { nullptr, Point(640, 400), 32 };

	/// Lines added since the console was made, oldest first
	std::vector<std::string> lines() const {
		std::vector<std::string> out;
		for(int k = console.getOutput().getCount() - 1; k >= 0; --k) {
			const char* line = console.getOutput().get(k);
			out.push_back(line ? line : "");
		}
		return out;
	}
	/// Lines printed by what f does, as the console shows them after one step
	template<class F> std::vector<std::string> shown(F f) {
		console.update(0, 0);
		int before = console.getOutput().getCount();
		f();
		console.update(0, 0);
		std::vector<std::string> all = lines();
		return std::vector<std::string>(all.begin() + before, all.end());
	}
	void open() {
		console.update(base::KEY_GRAVE, '`');
		while(console.getSlideSpeed()) console.update(0, 0);
	}
	void type(const char* text) {
		for(const char* c = text; *c; ++c) console.update(base::KEY_NONE, *c);
	}
	void enter(const char* text) {
		type(text);
		console.update(base::KEY_RETURN, '\r');
	}
};

}

TEST(ConsoleLines, RingKeepsTheNewestLines) {
	Console::LineRing ring(3);
	EXPECT_EQ(ring.get(0), nullptr);
	for(const char* text : { "one", "two", "", "four" }) ring.add(text);
	EXPECT_EQ(ring.getCount(), 3);
	EXPECT_STREQ(ring.get(0), "four");
	EXPECT_EQ(ring.get(1), nullptr);	// an empty line
	EXPECT_STREQ(ring.get(2), "two");
	EXPECT_EQ(ring.get(3), nullptr);
	EXPECT_EQ(ring.get(-1), nullptr);
}

TEST_F(ConsoleTest, CapturesPrintedLinesAndDropsColourCodes) {
	console.update(0, 0);
	EXPECT_EQ(lines(), std::vector<std::string>({ "Buffer initialised" }));
	console.addLines("a\n\nb\nlast");
	console.addLines("\x1b[31mred\n\x1b[0");
	EXPECT_EQ(lines(), std::vector<std::string>({ "Buffer initialised", "a", "", "b", "last", "red", "\x1b[0" }));
	EXPECT_EQ(shown([] { printf("hello\nworld\n"); }), std::vector<std::string>({ "hello", "world" }));
}

TEST(ConsoleCapture, KeepsLongPartialAndLargeOutputWholeAndPassesItOnOnce) {
	RedirectedStdout terminal;
	std::string printed = "Buffer initialised\n";
	auto print = [&](const std::string& text) {
		printf("%s", text.c_str());
		printed += text;
	};
	{
		Console console(nullptr, Point(640, 400), 32);
		console.update(0, 0);
		std::string longLine(20000, 'l');
		print(longLine + "\n");
		print("par");
		console.update(0, 0);
		EXPECT_STREQ(console.getPartialLine(), "par");	// shown as it grows, not yet a line
		print("tial\n\n");
		console.update(0, 0);
		EXPECT_STREQ(console.getPartialLine(), "");
		ASSERT_EQ(console.getOutput().getCount(), 4);
		EXPECT_EQ(console.getOutput().get(0), nullptr);
		EXPECT_STREQ(console.getOutput().get(1), "partial");
		EXPECT_EQ(console.getOutput().get(2), longLine);
		EXPECT_STREQ(console.getOutput().get(3), "Buffer initialised");

		// Text that never ends its line is cut rather than kept growing
		std::string dots(Console::PARTIAL_LIMIT + 10, '.');
		print(dots);
		console.update(0, 0);
		EXPECT_EQ(console.getOutput().get(0), dots);
		print("\n");
		console.update(0, 0);

		// Far more than a pipe holds, in one step: the printer is never blocked and the newest lines are there
		std::string pad(90, '.');
		for(int i = 0; i < 30000; ++i) print("row " + std::to_string(i) + pad + "\n");
		console.update(0, 0);
		for(int k = 0; k < 32; ++k) EXPECT_EQ(console.getOutput().get(k), "row " + std::to_string(29999 - k) + pad);
	}
	// The original standard output received everything exactly once, in order
	std::string passed = terminal.restore();
	EXPECT_EQ(passed.size(), printed.size());
	EXPECT_TRUE(passed == printed);
}

// A stream of routine reports stays out of the console unless debug output is on, so a command's
// answer is not pushed out of view; standard output receives every line either way
TEST(ConsoleCapture, DebugLinesReachTheConsoleOnlyWithDebugOutput) {
	RedirectedStdout terminal;
	{
		Console console(nullptr, Point(640, 400), 4);
		console.addDebugPrefix("Spawned ");
		console.addDebugPrefix("");
		console.addDebugPrefix(nullptr);
		EXPECT_FALSE(console.getDebugOutput());
		console.update(0, 0);
		printf("1+2 = 3\n");
		for(int i = 0; i < 10; ++i) printf("Spawned Privateer ( Privateer:100%% )\n");
		printf("Spawn");	// not the prefix, and not ended yet
		console.update(0, 0);
		EXPECT_STREQ(console.getOutput().get(0), "1+2 = 3");
		EXPECT_STREQ(console.getOutput().get(1), "Buffer initialised");
		EXPECT_STREQ(console.getPartialLine(), "Spawn");
		printf("er idle\n\x1b[33mSpawned Brig ( )\n");
		console.update(0, 0);
		EXPECT_STREQ(console.getOutput().get(0), "Spawner idle");
		EXPECT_STREQ(console.getOutput().get(1), "1+2 = 3");
		console.setDebugOutput(true);
		printf("Spawned Brig ( Brig:100%% )\n");
		console.update(0, 0);
		EXPECT_STREQ(console.getOutput().get(0), "Spawned Brig ( Brig:100% )");
		EXPECT_TRUE(console.isDebugLine("Spawned Brig"));
		EXPECT_FALSE(console.isDebugLine("Spawner"));
		EXPECT_FALSE(console.isDebugLine(nullptr));
	}
	std::string passed = terminal.restore();
	size_t reports = 0;
	for(size_t at = passed.find("Spawned "); at != std::string::npos; at = passed.find("Spawned ", at + 1)) ++reports;
	EXPECT_EQ(reports, 12u);
}

TEST(ConsoleCapture, ARedirectionMadeWhileItLivedKeepsWorkingAfterIt) {
	RedirectedStdout terminal;
	Console* console = new Console(nullptr, Point(640, 400), 8);
	// A test's own capture puts a file on descriptor 1 and afterwards the console's pipe back
	captureOutput();
	printf("inside\n");
	delete console;
	EXPECT_EQ(capturedOutput(), "inside\n");
	printf("after\n");
	fflush(stdout);
	std::string text;
	// Passed on by the console's thread: awaited with a deadline of minutes, for a busy machine
	for(int i = 0; i < 12000 && (text = terminal.written()).find("after\n") == std::string::npos; ++i) usleep(10000);
	EXPECT_EQ(text, "Buffer initialised\nafter\n");
}

TEST_F(ConsoleTest, SlidesOpenAndClosedAndTheToggleReverses) {
	EXPECT_FALSE(console.isOpen());
	console.update(base::KEY_NONE, 'a');	// a closed console takes no keys
	EXPECT_STREQ(console.getInput(), "");
	console.update(base::KEY_GRAVE, '`');
	EXPECT_EQ(console.getSlideSpeed(), 1);
	int steps = 0;
	while(console.getSlideSpeed() && steps < 100) {
		console.update(0, 0);
		++steps;
	}
	EXPECT_EQ(steps, 17);	// 24 pixels a step up to 400
	EXPECT_EQ(console.getSlideHeight(), 400);

	console.update(base::KEY_GRAVE, '`');
	console.update(0, 0);
	console.update(0, 0);
	EXPECT_EQ(console.getSlideHeight(), 352);
	// Pressed while closing: opens again from where it is, and the key types nothing
	console.update(base::KEY_GRAVE, '`');
	EXPECT_EQ(console.getSlideSpeed(), 1);
	EXPECT_EQ(console.getSlideHeight(), 328);
	console.update(0, 0);
	EXPECT_EQ(console.getSlideHeight(), 352);
	EXPECT_STREQ(console.getInput(), "");
}

TEST_F(ConsoleTest, EditingKeys) {
	open();
	type("abd");
	console.update(base::KEY_LEFT, 0);
	type("c");
	EXPECT_STREQ(console.getInput(), "abcd");
	EXPECT_EQ(console.getCursor(), 3);
	console.update(base::KEY_DEL, 0);
	EXPECT_STREQ(console.getInput(), "abc");
	console.update(base::KEY_DEL, 0);	// at the end: nothing
	EXPECT_STREQ(console.getInput(), "abc");
	console.update(base::KEY_HOME, 0);
	console.update(base::KEY_BACKSPACE, 0);	// at the start: nothing
	EXPECT_STREQ(console.getInput(), "abc");
	console.update(base::KEY_RIGHT, 0);
	console.update(base::KEY_BACKSPACE, 0);
	EXPECT_STREQ(console.getInput(), "bc");
	console.update(base::KEY_END, 0);
	EXPECT_EQ(console.getCursor(), 2);
	type("\x1f");	// not a printable character
	EXPECT_STREQ(console.getInput(), "bc");

	// The line holds 255 characters at most
	for(int i = 0; i < 300; ++i) console.update(base::KEY_NONE, 'z');
	EXPECT_EQ(strlen(console.getInput()), 255u);
}

// A typed line is the expression's only line: its error is on line 1, as in a file
TEST_F(ConsoleTest, AnExpressionsErrorIsOnLine1) {
	open();
	auto printed = shown([&] { enter("y = * 2"); });
	EXPECT_EQ(printed, std::vector<std::string>({ "Error: Unexpected operator on line 1", "Invalid expression" }));
}

TEST_F(ConsoleTest, ExpressionsAssignmentsAndHistory) {
	open();
	console.getData()["x"] = 5;
	auto printed = shown([&] {
		enter("x");
		enter("  y = x + 2");
		enter("y = x + 2");
		enter("");
		enter(")");
	});
	ASSERT_GE(printed.size(), 4u);
	EXPECT_EQ(printed[0], "x = 5");
	EXPECT_EQ(printed[1], "Set y  to 7");
	EXPECT_EQ(printed[2], "Set y  to 7");
	EXPECT_EQ(printed.back(), "Invalid expression");
	EXPECT_EQ(console.getData().get("y").toInt(), 7);

	// Entered lines once each, newest first; the same line twice is kept once
	EXPECT_EQ(console.getHistory().getCount(), 4);
	EXPECT_STREQ(console.getHistory().get(0), ")");
	EXPECT_STREQ(console.getHistory().get(1), "y = x + 2");
	EXPECT_STREQ(console.getHistory().get(2), "  y = x + 2");
	console.update(base::KEY_UP, 0);
	console.update(base::KEY_UP, 0);
	EXPECT_STREQ(console.getInput(), "y = x + 2");
	EXPECT_EQ(console.getCursor(), 9);
	console.update(base::KEY_DOWN, 0);
	EXPECT_STREQ(console.getInput(), ")");
	console.update(base::KEY_DOWN, 0);
	EXPECT_STREQ(console.getInput(), "");
	console.update(base::KEY_DOWN, 0);
	EXPECT_STREQ(console.getInput(), "");
}

TEST_F(ConsoleTest, CommandsRunWithTheRestOfTheLineAndReplaceEachOther) {
	std::vector<std::string> given;
	int firstCalls = 0;
	console.addFunction("give", script::VariableName("items"), "Spawn an item", command([&](const char*) { ++firstCalls; }));
	console.addFunction("give", script::VariableName("items"), "Spawn an item",
	                    command([&](const char* x) { given.push_back(x ? x : "(null)"); }));
	open();
	auto printed = shown([&] {
		enter("give   rum 3");
		enter("give");
		console.callFunction("give", "silk");
		console.callFunction("missing", "x");
		enter("help");
	});
	EXPECT_EQ(firstCalls, 0);
	EXPECT_EQ(given, std::vector<std::string>({ "rum 3", "", "silk" }));
	ASSERT_EQ(printed.size(), 4u);
	EXPECT_EQ(printed[0], "Commands:");
	std::vector<std::string> listed(printed.begin() + 1, printed.end());
	std::sort(listed.begin(), listed.end());
	EXPECT_EQ(listed, std::vector<std::string>({ "  give - Spawn an item", "  help - Show this help", "  ls - List data" }));

	console.getData()["gold"] = 12;
	printed = shown([&] { enter("ls"); });
	EXPECT_NE(std::find(printed.begin(), printed.end(), "  gold = 12"), printed.end());
}

TEST_F(ConsoleTest, CompletesCommandsMembersAndIndexedPaths) {
	console.addFunction("give", script::VariableName("items"), "Spawn an item", command([](const char*) {}));
	console.addFunction("given", "", command([](const char*) {}));
	script::Variable& data = console.getData();
	for(const char* item : { "apple", "apricot", "banana" }) data["items"][item] = 1;
	// A name no one could type is not offered: completed, it would put an escape in the line printed
	data["items"]["ba\x1b[2J"] = 1;
	console.execute("ships = [{ speed = 3 spare = 1 }]");
	data["hull"] = 1;

	struct Case { const char* line; const char* result; int added; } cases[] = {
		{ "he", "help", 2 },
		{ "giv", "give", 1 },	// "give" and "given" share "give"
		{ "give b", "give banana", 5 },
		{ "give ap", "give ap", 0 },	// two matches sharing only what is typed
		{ "give apr", "give apricot", 4 },
		{ "items.ba", "items.banana", 4 },
		{ "h", "h", 0 },	// "help" and "hull"
		{ "hu", "hull", 2 },
		{ "ships[0].spe", "ships[0].speed", 2 },
		{ "x = hu", "x = hull", 2 },
		{ "print(hu", "print(hu", 0 },
		{ "ships[0]", "ships[0]", 0 },
		{ "ships].sp", "ships].sp", 0 },
		{ "", "", 0 },
	};
	for(const Case& c : cases) {
		char line[Console::INPUT_LENGTH];
		snprintf(line, sizeof(line), "%s", c.line);
		EXPECT_EQ(console.complete(line), c.added) << c.line;
		EXPECT_STREQ(line, c.result) << c.line;
	}

	// A word longer than completion handles is left alone; a full line is not overrun
	char line[Console::INPUT_LENGTH];
	memset(line, 'a', 200);
	line[200] = 0;
	EXPECT_EQ(console.complete(line), 0);
	memset(line, ' ', 253);
	strcpy(line + 253, "he");
	EXPECT_EQ(console.complete(line), 0);
	EXPECT_EQ(strlen(line), 255u);

	// Tab in the line moves the cursor by what was added
	open();
	type("giv");
	console.update(base::KEY_TAB, '\t');
	EXPECT_STREQ(console.getInput(), "give");
	EXPECT_EQ(console.getCursor(), 4);
}

// An answer's texts, from data/ as a definition file gives them, are written out as printed names are:
// a control character as "\u{hex}" and a backslash doubled, in a string, a quoted string inside a
// value, and a member's name; a byte that is no UTF-8 as "\xNN". No raw control character is printed
// (the console's lines are what was printed, less a colour sequence at a line's start)
TEST_F(ConsoleTest, AnswersWriteOutTheControlCharactersOfTheirTexts) {
	script::Variable& data = console.getData();
	data["items"]["food"]["name"] = "Pro\x1b[2Jvisions";
	data["items"]["food"]["description"] = "Salt pork\x1b]0;taken\a and \"biscuit\"\\\n\t\xff\xc2\x9b";
	data["flags"]["odd\x1b[2J"] = 1;
	open();
	struct Case { const char* line; std::vector<std::string> says; } cases[] = {
		{ "items.food.name", { "items.food.name = Pro\\u{1b}[2Jvisions" } },
		{ "items.food.description", { "items.food.description = Salt pork\\u{1b}]0;taken\\u{7} and \"biscuit\"\\\\\\u{a}\\u{9}\\xff\\u{9b}" } },
		{ "x = items.food.name", { "Set x  to Pro\\u{1b}[2Jvisions" } },
		{ "a = [items.food.description]", { "Set a  to [\"Salt pork\\u{1b}]0;taken\\u{7} and \\\"biscuit\\\"\\\\\\n\\t\\xff\\u{9b}\"]" } },
		{ "items.food", { "items.food = {", "  description = \"Salt pork\\u{1b}]0;taken\\u{7} and \\\"biscuit\\\"\\\\\\n\\t\\xff\\u{9b}\"",
		                  "  name = \"Pro\\u{1b}[2Jvisions\"", "}" } },
		{ "flags", { "flags = {", "  odd\\u{1b}[2J = 1", "}" } },
	};
	for(const Case& c : cases) {
		EXPECT_EQ(shown([&] { enter(c.line); }), c.says) << c.line;
	}
	data["odd\x1b[2J"] = 1;
	auto listed = shown([&] { enter("ls"); });
	EXPECT_NE(std::find(listed.begin(), listed.end(), "  odd\\u{1b}[2J = 1"), listed.end());
	EXPECT_NE(std::find(listed.begin(), listed.end(), "  x = \"Pro\\u{1b}[2Jvisions\""), listed.end());
	// A line given by other code, not typed, that holds a control character is written out too
	console.execute("x = \"a\\\\\"");
	EXPECT_EQ(shown([&] { console.execute("x + \"\x1b[2J\""); }), std::vector<std::string>({ "x + \"\\u{1b}[2J\" = a\\\\\\u{1b}[2J" }));
	for(const std::string& line : lines()) EXPECT_EQ(line.find_first_of("\x1b\a"), std::string::npos) << line;
}

TEST(ConsoleComponentData, SharesTheGameData) {
	script::Variable data;
	data.makeObject();
	data["wind"] = 10;
	base::ConsoleComponent component(data, nullptr);
	EXPECT_EQ(component.getUpdateOrder(), -90);
	EXPECT_EQ(component.getDrawOrder(), 90);
	EXPECT_TRUE(component.isPersistent());
	component.getConsole()->execute("wind = 4");
	EXPECT_EQ(data.get("wind").toInt(), 4);
	component.update();
}

TEST(ExpressionPurity, AssignmentsAnywhereAlongTheOperands) {
	struct Case { const char* text; bool pure; } cases[] = {
		{ "a", true }, { "a + b * 2", true }, { "a = 1", false }, { "1 + (a = 2)", false }, { "a.b[2] = c + 1", false },
	};
	for(const Case& c : cases) {
		script::Expression* e = script::compileExpression(c.text, true);
		ASSERT_NE(e, nullptr) << c.text;
		EXPECT_EQ(e->isPure(), c.pure) << c.text;
		delete e;
	}
}

#include "glfixture.h"
#include <base/gui/font.h>

using ConsoleGL = GLTest;

TEST_F(ConsoleGL, DrawsAShadedPanelWithTextOverTheFrame) {
	gui::Font font("DejaVu Sans", 16);
	Console console(&font, Point(WIDTH, 40), 8);
	console.addLines("########");
	console.update(base::KEY_GRAVE, '`');
	while(console.getSlideSpeed()) console.update(0, 0);
	ASSERT_EQ(console.getSlideHeight(), 40);
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	console.draw();
	glFinish();
	// Below the panel the frame is untouched; the panel darkens it to a tenth, so that text behind it
	// cannot be read between the console's lines
	EXPECT_EQ(readPixel(WIDTH - 2, 2), 0xffffffffu);
	unsigned shaded = readPixel(WIDTH - 2, HEIGHT - 2);
	EXPECT_NEAR((int)(shaded >> 24), 25, 2) << std::hex << shaded;
	// The newest line sits one line above the prompt: some of its pixels are brighter than the panel
	int h = font.getLineHeight(16), bright = 0;
	for(int y = HEIGHT - 40 + h; y < HEIGHT - 40 + 2 * h && y < HEIGHT; ++y)
		for(int x = 0; x < 40; ++x) bright += (readPixel(x, y) >> 24) > 200;
	EXPECT_GT(bright, 10);
}

TEST_F(ConsoleGL, SeesWhatWasPrintedWhileAFrameWasDrawn) {
	gui::Font font("DejaVu Sans", 16);
	Console console(&font, Point(WIDTH, 40), 8);
	console.update(base::KEY_GRAVE, '`');
	while(console.getSlideSpeed()) console.update(0, 0);
	// The frame's end flushes standard output, as does the GL error check; the text must survive both
	printf("1+2*3 = 7\n");
	printf("Set x  to ");
	console.draw();
	base::drainGLErrors(__FILE__, __LINE__);
	printf("4\n");
	console.draw();
	console.update(0, 0);
	EXPECT_STREQ(console.getOutput().get(0), "Set x  to 4");
	EXPECT_STREQ(console.getOutput().get(1), "1+2*3 = 7");
}

#include "base/fakes.h"
#include <base/game.h>
#include <base/gamestate.h>

namespace {

// A component updated after the console that records whether the keyboard was left to it
struct KeyReader : base::GameStateComponent {
	bool keyboardFree = true;
	KeyReader() : GameStateComponent(0, 0, 0) {}
	void update() override { keyboardFree = !isInputConsumed(base::INPUT_KEYBOARD); }
	void draw() override {}
};

// A game state with the console component and a key reader after it, stepped by hand
class ConsoleComponentSteps : public testing::Test {
protected:
	FakeClock clock;
	FakeWindow* window = new FakeWindow(1200, 300);
	base::Game* game = new base::Game(window, &clock);
	base::GameState* state = new base::GameState(true);
	script::Variable data;
	base::ConsoleComponent* component = new base::ConsoleComponent(data, nullptr);
	KeyReader* reader = new KeyReader();
	Console* console = component->getConsole();
	base::Input* input = base::Game::getInput();
	ConsoleComponentSteps() {
		state->addComponent(reader);
		state->addComponent(component);
	}
	~ConsoleComponentSteps() override {
		delete state;
		delete game;
		base::Game::cleanup();
	}
	/// One step in which each key is pressed and let go
	void step(std::initializer_list<unsigned> scans) {
		input->update();
		for(unsigned scan : scans) {
			input->keyEvent(scan, true);
			input->keyEvent(scan, false);
		}
		state->updateComponents();
	}
};

}

TEST_F(ConsoleComponentSteps, TakesEveryKeyOfAStepKeepsTheKeyboardAndFollowsTheWindow) {

	step({});
	EXPECT_TRUE(reader->keyboardFree);
	EXPECT_EQ(console->getSize(), Point(1200, 225));	// a low window: three quarters of its height
	step({ 0x29 });	// grave
	EXPECT_FALSE(reader->keyboardFree);
	for(int i = 0; i < 20; ++i) step({});
	EXPECT_EQ(console->getSlideHeight(), 225);
	EXPECT_FALSE(reader->keyboardFree);

	// "ls", space, "1", shift-down, "=", "2" and return all in one step
	input->update();
	for(unsigned scan : { 0x26u, 0x1Fu, 0x39u, 0x02u }) input->keyEvent(scan, true);
	input->keyEvent(0x2A, true);
	input->keyEvent(0x0D, true);
	input->keyEvent(0x2A, false);
	input->keyEvent(0x03, true);
	state->updateComponents();
	EXPECT_STREQ(console->getInput(), "ls 1+2");
	EXPECT_FALSE(reader->keyboardFree);
	step({ 0x0E, 0x0E, 0x0E, 0x0E, 0x1C });	// four backspaces and return run "ls"
	EXPECT_STREQ(console->getHistory().get(0), "ls");

	// A taller, narrower window: full width again, and at most 400 pixels high
	window->setSize(800, 900);
	step({});
	EXPECT_EQ(console->getSize(), Point(800, 400));
	window->setSize(800, 100);
	step({});
	EXPECT_EQ(console->getSlideHeight(), 75);

	step({ 0x29 });
	for(int i = 0; i < 20; ++i) step({});
	EXPECT_FALSE(console->isOpen());
	step({ 0x1F });	// "s" goes to the game again
	EXPECT_TRUE(reader->keyboardFree);
	EXPECT_STREQ(console->getInput(), "");
}

// Sliding open the console takes every key, even one in the toggle's own step; once the toggle has closed
// it the next key is the game's, though it is still sliding away; toggled back it takes them again
TEST_F(ConsoleComponentSteps, KeysAreItsWhileItSlidesOpenAndTheGamesWhileItSlidesAway) {
	const unsigned GRAVE = 0x29, I = 0x17;

	step({ GRAVE, I });
	EXPECT_FALSE(reader->keyboardFree);
	step({ I });
	EXPECT_GT(console->getSlideSpeed(), 0);
	EXPECT_FALSE(reader->keyboardFree);
	EXPECT_STREQ(console->getInput(), "ii");
	while(console->getSlideSpeed()) step({});
	ASSERT_TRUE(console->isOpen());

	step({ GRAVE });	// the toggle's step is the console's
	EXPECT_FALSE(reader->keyboardFree);
	for(int i = 0; i < 2; ++i) {
		step({ I });
		EXPECT_TRUE(console->isOpen());
		EXPECT_LT(console->getSlideSpeed(), 0);
		EXPECT_TRUE(reader->keyboardFree) << "key " << i << " after closing";
		EXPECT_TRUE(input->isKeyPressed(base::KEY_I));
	}
	EXPECT_STREQ(console->getInput(), "ii");

	step({ GRAVE });	// back before it has gone: its keys again
	step({ I });
	EXPECT_FALSE(reader->keyboardFree);
	EXPECT_STREQ(console->getInput(), "iii");
}

TEST_F(ConsoleGL, ALongInputLineScrollsToKeepTheCursorInView) {
	gui::Font font("DejaVu Sans Mono", 16);
	Console console(&font, Point(WIDTH, 40), 8);
	console.update(base::KEY_GRAVE, '`');
	while(console.getSlideSpeed()) console.update(0, 0);
	// Far wider than the window, ending in spaces: in view only the cursor bar stands after the text
	for(int i = 0; i < 30; ++i) console.update(base::KEY_NONE, 'W');
	for(int i = 0; i < 4; ++i) console.update(base::KEY_NONE, ' ');
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	console.draw();
	glFinish();
	int h = font.getLineHeight(16), prompt = font.getTextSize("] ", 16).x;
	int nearEnd = 0, column = -1;
	for(int x = WIDTH - 24; x < WIDTH; ++x)
		for(int y = HEIGHT - 40; y < HEIGHT - 40 + h; ++y)
			if((readPixel(x, y) >> 24) > 200) {
				++nearEnd;
				column = x;
			}
	EXPECT_GT(nearEnd, h / 2);	// the cursor bar
	EXPECT_LE(nearEnd, h);	// and no letters
	EXPECT_LT(column, WIDTH);
	// The scrolled text stays right of the prompt, which is still drawn
	int promptPixels = 0;
	for(int x = 0; x < prompt; ++x)
		for(int y = HEIGHT - 40; y < HEIGHT - 40 + h; ++y) promptPixels += (readPixel(x, y) >> 24) > 200;
	EXPECT_GT(promptPixels, 5);
	EXPECT_LT(promptPixels, 60);
}

TEST_F(ConsoleTest, ALineLeavingAValueHoldingItselfFreesIt) {
	script::Variable outside;
	outside.makeObject();
	console.getData()["outside"] = outside;
	shown([&] {
		console.execute("x = [] * 200");
		console.execute("x.s = x");
		console.execute("x.o = outside");
	});
	EXPECT_EQ(outside.useCount(), 3);
	shown([&] { console.execute("x = 0"); });
	// The array held itself and the outside value; freed, it lets go of both
	EXPECT_EQ(outside.useCount(), 2);
}

namespace {
// A clock a tenth of a second on at each reading, so a line runs out of time in a few thousand steps
struct HurriedClock : FakeClock {
	int readings = 0;
	int64_t counter() override {
		++readings;
		ticks += freq / 10;
		return ticks;
	}
};
}

// A line, a command or a completion that runs past LINE_SECONDS is stopped with one line saying so;
// its target keeps its value, and the next line runs as ever
TEST_F(ConsoleTest, ALineRunningTooLongIsStoppedAndSaysSo) {
	HurriedClock clock;
	console.setClock(&clock);
	open();
	script::Variable& data = console.getData();
	data["r"] = 1;
	// Eight calls a step, five deep: some 37000 calls, had the line not been stopped
	enter("f = function(n) { return n > 0 ? f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1) : 0 }");
	clock.readings = 0;
	auto printed = shown([&] { enter("r = f(5)"); });
	EXPECT_EQ(printed, std::vector<std::string>({ "Error: Line stopped after 3 seconds" }));
	EXPECT_EQ(data.get("r").toInt(), 1);
	// Stopped at the first reading past the deadline
	EXPECT_EQ(clock.readings, 1 + 3 * 10);

	// A command runs over its argument alone
	script::Function* slow = script::compileFunction("function(x) { g = function(n) { return n > 0 ? g(n-1)+g(n-1)+g(n-1)+g(n-1)+g(n-1)+g(n-1)+g(n-1)+g(n-1) : 0 } g(5) }");
	ASSERT_TRUE(slow);
	console.addFunction("slow", "Runs long", slow);
	printed = shown([&] { enter("slow now"); });
	EXPECT_EQ(printed, std::vector<std::string>({ "Error: Line stopped after 3 seconds" }));
	printed = shown([&] { enter("x = 2 + 3"); });
	EXPECT_EQ(printed, std::vector<std::string>({ "Set x  to 5" }));
	// Completion runs the index before the dot
	data["o"]["deep"] = 1;
	char line[Console::INPUT_LENGTH] = "o[f(5)].";
	printed = shown([&] { EXPECT_EQ(console.complete(line), 0); });
	EXPECT_EQ(printed, std::vector<std::string>({ "Error: Line stopped after 3 seconds" }));
}


namespace {
// A clock whose time is the work done: a tenth of a second for each MiB of script text allocated
struct WorkClock : FakeClock {
	int64_t start = ticks;
	int64_t counter() override { return start + (int64_t)(TextAllocations::given * (uint64_t)freq / (10u << 20)); }
	double seconds() { return (double)(counter() - start) / (double)freq; }
};
}

// A line stops near its time however much each step copies: here each call copies 16 MiB in one step
// (as the repetition of a long text does), and the clock is read as the bytes go, not only once per
// CLOCK_STEPS steps, which would come 20 seconds of such work later
TEST_F(ConsoleTest, ALineCopyingMuchInEachStepStopsNearItsTime) {
	WorkClock clock;
	console.setClock(&clock);
	open();
	script::Variable& data = console.getData();
	data["s"] = std::string(1 << 20, 's').c_str();
	data["r"] = 1;
	enter("f = function(n) { t = [s] * 16  return n > 0 ? f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1) : 0 }");
	TextAllocations texts;
	clock.start = clock.counter();
	auto printed = shown([&] { enter("r = f(3)"); });
	EXPECT_EQ(printed, std::vector<std::string>({ "Error: Line stopped after 3 seconds" }));
	EXPECT_EQ(data.get("r").toInt(), 1);
	double seconds = clock.seconds();
	EXPECT_GE(seconds, (double)Console::LINE_SECONDS);
	EXPECT_LT(seconds, Console::LINE_SECONDS + 0.2) << "the line was stopped after this much work";
}

// A line past a bound, its budget or the memory left says so in one line and shows no answer: what it
// was assigning keeps its value
TEST_F(ConsoleTest, ALineStoppedPastABoundSaysSoAndNothingMore) {
	script::Variable& data = console.getData();
	data["s"] = std::string(600, 's').c_str();
	data["x"] = 7;
	data["a"].makeArray();
	// Printed as an index it is longer than a text may be
	script::Variable& big = data["big"];
	big.makeArray(7000);
	for(unsigned i = 0; i < 7000; ++i) big[i] = data.get("s");
	struct Case { const char* line; size_t budget, memory; const char* said; } cases[] = {
		{ "a[-1] = 0", 0, SIZE_MAX, "Error: Array index 4294967295 is out of range" },
		{ "x = a[big]", 0, SIZE_MAX, "Error: String too large" },
		{ "x = [s] * 2", 1000, SIZE_MAX, "Error: Script stopped: it made more than 1000 bytes" },
		{ "x = s + s", 0, 1300, "Error: Out of memory for 1201 bytes: the script stopped" },
	};
	for(const Case& c: cases) {
		RunBudget budget(c.budget);
		TextAllocations memory(c.memory);
		auto printed = shown([&] { console.execute(c.line); });
		EXPECT_EQ(printed, std::vector<std::string>({ c.said })) << c.line;
		EXPECT_EQ(data.get("x").toInt(), 7) << c.line;
		EXPECT_EQ(data.get("a").size(), 0u) << c.line;
	}
}

// An end asked for while a line runs is seen at its next statement, and as the next function, native
// or not, is entered: nothing after it runs. Asked for before a native command, that command does not
// run at all
TEST_F(ConsoleTest, AnEndAskedForIsSeenAtEachStatementAndEachCall) {
	StopFlag flag;
	script::Variable& data = console.getData();
	int marks = 0;
	data["raise"] = script::makeFunction<0>([&]() {
		flag.raised = 1;
		return script::Variable();
	});
	data["mark"] = script::makeFunction<1>([&](const script::Variable&) {
		++marks;
		return script::Variable();
	});
	data["done"] = 0;
	for(const char* line: { "{ raise() done = 1 }", "mark(raise())" }) {
		flag.raised = 0;
		auto printed = shown([&] { console.execute(line); });
		EXPECT_EQ(printed, std::vector<std::string>({ "Warning: Line stopped: the program is ending" })) << line;
		EXPECT_EQ(marks, 0) << line;
		EXPECT_EQ(data.get("done").toInt(), 0) << line;
	}
	int runs = 0;
	console.addFunction("native", "Counts", command([&](const char*) { ++runs; }));
	flag.raised = 1;
	auto printed = shown([&] { console.execute("native"); });
	EXPECT_EQ(printed, std::vector<std::string>({ "Warning: Line stopped: the program is ending" }));
	EXPECT_EQ(runs, 0);
	flag.raised = 0;
	shown([&] { console.execute("native"); });
	EXPECT_EQ(runs, 1);
}
