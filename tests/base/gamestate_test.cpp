/*
 * Checks the order in which a game state updates and draws its components, and how a manager moves
 * from one state to the next. Components append each call to a shared string, so a test compares
 * one line of text to prove both which calls ran and in what order. Switches are only requested
 * through setNext or changeState, and take effect in a manager update, which leaves the old state,
 * enters the new one and then updates it. Reference counts and deletion flags show who still owns
 * a component.
 */
#include <base/gamestate.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// Component that writes what happens to it into a shared log
struct Logged : base::GameStateComponent {
	std::string name;
	// Must outlive the component, since every callback writes through it.
	std::string* log;
	// Set by the destructor, so a test can see the deletion without touching the freed object.
	// Null when nobody asks.
	bool* deleted;
	Logged(const char* n, std::string* l, int updateOrder, int drawOrder = 0, int persistent = 0, bool* d = nullptr)
		: GameStateComponent(updateOrder, drawOrder, persistent), name(n), log(l), deleted(d) {}
	~Logged() override { if(deleted) *deleted = true; }
	void enter() override { *log += "enter " + name + ";"; }
	void leave() override { *log += "leave " + name + ";"; }
	void update() override { *log += "update " + name + ";"; }
	void draw() override { *log += "draw " + name + ";"; }
	// Logs the width alone: 640 by 480 gives "resize keep 640;".
	void resize(const Point& s) override { *log += "resize " + name + " " + std::to_string(s.x) + ";"; }
};

}

TEST(GameState, EqualOrdersKeepInsertionOrder) {
	std::string log;
	base::GameState* state = new base::GameState(true);
	state->addComponent(new Logged("a", &log, 5, 3));
	state->addComponent(new Logged("b", &log, 5, 1));
	state->addComponent(new Logged("c", &log, 0, 3));
	state->updateComponents();
	// Update orders are a 5, b 5, c 0: c goes first, and a stays ahead of b because it was added
	// earlier.
	EXPECT_EQ(log, "update c;update a;update b;");
	log.clear();
	state->drawComponents();
	EXPECT_EQ(log, "draw b;draw a;draw c;");
	delete state;
}

TEST(GameState, InputConsumedIsClearedEachPass) {
	struct Claim : base::GameStateComponent {
		bool seen = false;
		Claim(int order) : GameStateComponent(order, 0, 0) {}
		// Reads the flag before claiming, so a component never sees its own claim. Order -20
		// claims, order 80 only looks.
		void update() override { seen = isInputConsumed(base::INPUT_MOUSE); if(getUpdateOrder() < 0) consumeInput(base::INPUT_MOUSE | base::INPUT_WHEEL); }
		void draw() override {}
	};
	base::GameState state(true);
	Claim* first = new Claim(-20);
	Claim* later = new Claim(80);
	state.addComponent(later);
	state.addComponent(first);
	state.updateComponents();
	EXPECT_FALSE(first->seen);
	EXPECT_TRUE(later->seen);
	EXPECT_FALSE(later->isInputConsumed(base::INPUT_KEYBOARD));
}

TEST(GameState, RemoveReleasesAndIgnoresStrangers) {
	std::string log;
	bool deleted = false;
	base::GameState state(true);
	Logged* c = new Logged("x", &log, 0, 0, 0, &deleted);
	Logged stranger("s", &log, 0);
	state.removeComponent(&stranger);
	// The count is 1 with nothing added because the state is in its own update list, which is also
	// why getComponent can find it below.
	EXPECT_EQ(state.getUpdateList().size(), 1u);
	state.addComponent(c);
	EXPECT_EQ(c->getReferenceCount(), 1);
	state.removeComponent(c);
	EXPECT_TRUE(deleted);
	EXPECT_EQ(state.getUpdateList().size(), 1u);
	EXPECT_EQ(state.getComponent<Logged>(), nullptr);
	EXPECT_EQ(state.getComponent<base::GameState>(), &state);
}

TEST(GameStateManager, SwitchCarriesPersistentComponents) {
	std::string log;
	bool persistentDeleted = false, plainDeleted = false, oldDeleted = false;
	struct Tracked : base::GameState {
		bool* deleted;
		Tracked(bool* d) : GameState(false), deleted(d) {}
		~Tracked() override { *deleted = true; }
	};
	base::GameStateManager manager;
	base::GameState* first = new Tracked(&oldDeleted);
	Logged* keep = new Logged("keep", &log, -90, 90, 1, &persistentDeleted);
	first->addComponent(keep);
	first->addComponent(new Logged("plain", &log, 0, 0, 0, &plainDeleted));
	manager.setNext(first);
	manager.update();
	EXPECT_EQ(log, "enter keep;enter plain;update keep;update plain;");

	base::GameState* second = new base::GameState(true);
	second->addComponent(new Logged("new", &log, 10));
	log.clear();
	first->changeState(second);
	// Still one reference: asking for the change hands nothing over until the manager's update.
	EXPECT_EQ(keep->getReferenceCount(), 1);
	manager.update();
	EXPECT_EQ(log, "leave keep;leave plain;enter keep;enter new;update keep;update new;");
	EXPECT_TRUE(oldDeleted);
	EXPECT_TRUE(plainDeleted);
	EXPECT_FALSE(persistentDeleted);
	// The new state's reference is the one left, as the old state's went with its deletion.
	EXPECT_EQ(keep->getReferenceCount(), 1);
	EXPECT_EQ(keep->getState(), second);
	EXPECT_EQ(manager.getCurrent(), second);
	EXPECT_EQ(manager.getPrevious(), nullptr); // the deleted state cleared itself

	log.clear();
	manager.setNext(second); // the current state again: nothing happens
	manager.update();
	EXPECT_EQ(log, "update keep;update new;");

	manager.resize(Point(640, 480));
	EXPECT_NE(log.find("resize keep 640;resize new 640;"), std::string::npos);

	// A null successor leaves every component and ends
	log.clear();
	second->changeState(nullptr);
	manager.update();
	EXPECT_EQ(log, "leave keep;leave new;");
	EXPECT_EQ(manager.getCurrent(), nullptr);
	// Made with true, the state outlives its leaving, so the test deletes it, and that drops the
	// last reference to the persistent component.
	delete second;
	EXPECT_TRUE(persistentDeleted);
}

TEST(GameStateManager, ReturningToKeptStateDoesNotListComponentTwice) {
	std::string log;
	base::GameStateManager manager;
	base::GameState* a = new base::GameState(true);
	base::GameState* b = new base::GameState(true);
	Logged* console = new Logged("console", &log, -90, 90, 1);
	a->addComponent(console);
	manager.setNext(a);
	manager.update();
	manager.setNext(b);
	manager.update();
	manager.setNext(a);
	manager.update();
	log.clear();
	manager.update();
	EXPECT_EQ(log, "update console;");
	// Both kept states hold the console, one reference each, while getState names the one entered
	// last.
	EXPECT_EQ(console->getReferenceCount(), 2);
	EXPECT_EQ(console->getState(), a);
	delete b;
	EXPECT_EQ(console->getReferenceCount(), 1);
	delete a;
}

TEST(GameStateManager, ChangeStateToNullMidPassFinishesThePass) {
	std::string log;
	struct Quitter : base::GameStateComponent {
		Quitter() : GameStateComponent(0, 0, 0) {}
		void update() override { getState()->changeState(nullptr); }
		void draw() override {}
	};
	base::GameStateManager manager;
	base::GameState* state = new base::GameState(false);
	state->addComponent(new Quitter());
	state->addComponent(new Logged("after", &log, 5));
	manager.setNext(state);
	manager.update();
	// The component at order 5 still updates after the one at order 0 asked to end; the leave
	// comes with the next manager update.
	EXPECT_EQ(log, "enter after;update after;");
	log.clear();
	manager.update();
	EXPECT_EQ(log, "leave after;");
	EXPECT_EQ(manager.getCurrent(), nullptr);
	EXPECT_EQ(manager.getNext(), nullptr);
}
