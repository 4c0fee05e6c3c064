#include "printed.h"
#include "gamedatafixture.h"
#include "demo.h"
#include "inventory.h"
#include "inventoryui.h"
#include "island.h"
#include "map.h"
#include "ship.h"
#include "town.h"
#include "world.h"
#include <base/cameracontrol.h>
#include <base/file.h>
#include <base/game.h>
#include <base/gamestate.h>
#include <base/guicomponent.h>
#include <base/input.h>
#include <base/gui/button.h>
#include <base/gui/iconlist.h>
#include <base/gui/label.h>
#include <base/gui/root.h>
#include <base/gui/scalebox.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/window.h>
#include <base/layoutextension.h>
#include <base/model.h>
#include <base/random.h>
#include <base/window.h>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole game on the data set, built as the program builds it, stepped without reading input
// Stands in for the editor: it runs before the game and claims the input as the shown editor does
struct Editor : base::GameStateComponent {
	Editor() : GameStateComponent(-50, 0, 0) {}
	void update() override { consumeInput(base::INPUT_EDITOR); }
	void draw() override {}
};

class DemoTest : public GameDataTest {
protected:
	Demo* demo = nullptr;

	void SetUp() override {
		GameDataTest::SetUp();
		if(HasFatalFailure()) return;
		captureOutput();
		base::seedRandom(1);
		Demo::resetClock();
		demo = new Demo(data, root);
		demo->begin();
		capturedOutput();
	}
	void TearDown() override {
		if(running) stopRunning();
		delete demo;
		GameDataTest::TearDown();
	}
	Inventory* hold() { return demo->getPlayer()->getInventory(); }
	// The demo run by a state manager in the program's window (948 x 533), as the loop runs it, until
	// stopRunning deletes it
	base::GameStateManager manager;
	bool running = false;
	Point sizeBefore;
	const Point windowSize{ 948, 533 };
	void startRunning() {
		running = true;
		manager.setNext(demo);
		captureOutput();
		manager.update();
		capturedOutput();
		sizeBefore = base::Game::getSize();
		base::Game::getWindow()->resized(windowSize);
	}
	void stopRunning() {
		running = false;
		base::Game::getWindow()->resized(sizeBefore);
		manager.setNext(nullptr);
		manager.update();
		demo = nullptr;
	}
	// One step of the loop with the pointer at a window position (y up), moved there or not, and a
	// button going down or up
	void stepAt(Point at, int button = 0, bool down = false, bool moved = false) {
		base::Input* input = base::Game::getInput();
		input->update();
		base::Mouse* m = input->getMouse();
		m->x = at.x;
		m->y = at.y;
		m->dx = moved ? 5 : 0;
		m->dy = 0;
		if(button) input->mouseButtonEvent(button, down, Point(at.x, windowSize.y - at.y));
		captureOutput();
		manager.update();
		capturedOutput();
	}
	const script::Variable& item(const char* name) { return data["items"][name]; }
	gui::Label* label(const char* name) { return root->getWidget<gui::Label>(name); }
	Town* firstTown() {
		for(Object* o : demo->getWorld()->getObjects()) if(Town* t = o->asTown()) return t;
		return nullptr;
	}
	/// Puts the player beside an object and runs the trading check
	void sailTo(Object* o) {
		demo->getPlayer()->setPosition(o->getPosition() + vec3(3, 0, 0));
		demo->updateTrading(demo->getPlayer()->getPosition(), 10);
	}
};

}

TEST_F(DemoTest, BuildsTheGameOnTheTitleScreen) {
	EXPECT_EQ(demo->getState(), Demo::TITLE);
	EXPECT_FLOAT_EQ(demo->getEscapeLine(), 1600);
	EXPECT_LE(demo->getPlayer()->getPosition().x, 75);
	EXPECT_TRUE(root->getWidget<gui::Widget>("title")->isVisible());
	EXPECT_TRUE(root->getWidget<gui::Widget>("instructions")->isVisible());
	EXPECT_FALSE(root->getWidget<gui::Widget>("sunk")->isVisible());
	EXPECT_NE(firstTown(), nullptr);
	// The HUD from the pirate's hold: 1 treasure stack, 4 food, 1 crew, 2 ammo, 2 cannon stacks
	EXPECT_STREQ(label("gold")->getCaption(), "Gold: 250");
	EXPECT_STREQ(label("hull")->getCaption(), "Hull 100%");
	EXPECT_EQ(demo->getInventoryPanel()->getSlot(0)->isVisible(), true);
	EXPECT_EQ(demo->getInventoryPanel()->getSlot(20), nullptr);	// 16 slots in the hold's panel
	// Every item has an icon in the icon list
	gui::IconList* icons = root->getIconList("items");
	ASSERT_NE(icons, nullptr);
	for(const char* name : { "treasure", "food", "crew", "ammo", "cannon", "goods", "rum", "sugar", "tobacco", "cloth", "spices", "timber", "chart", "jewels" })
		EXPECT_GE(icons->getIconIndex(item(name).get("icon").toString()), 0) << name;
}

TEST_F(DemoTest, DayClockEatsFoodAndStarves) {
	demo->setState(Demo::PLAYING);
	int food = hold()->getCount(item("food")), crew = hold()->getCount(item("crew"));
	// 200 steps of 0.005 days make a day
	for(int i = 0; i < 195; ++i) demo->step(1 / 60.f);
	EXPECT_EQ(hold()->getCount(item("food")), food);
	for(int i = 0; i < 10; ++i) demo->step(1 / 60.f);
	EXPECT_EQ(hold()->getCount(item("food")), food - (crew + 1));
	EXPECT_STREQ(label("day")->getCaption(), "Day: 1");
	EXPECT_EQ(demo->getState(), Demo::PLAYING);
	hold()->removeItem(item("food"), 1000);
	for(int i = 0; i < 200; ++i) demo->step(1 / 60.f);
	EXPECT_EQ(demo->getState(), Demo::STARVED);
	EXPECT_TRUE(root->getWidget<gui::Widget>("starved")->isVisible());
}

TEST_F(DemoTest, HudColoursFollowThresholds) {
	struct { int value, red, yellow, colour; } cases[] = {
		{ 9, 10, 50, 0xff0000 }, { 10, 10, 50, 0xffff00 }, { 49, 10, 50, 0xffff00 }, { 50, 10, 50, 0xffffff },
		{ 0, 0, 0, 0xffffff }, { -1, 0, 0, 0xff0000 }, { 5, 6, 11, 0xff0000 }, { 6, 6, 11, 0xffff00 }, { 11, 6, 11, 0xffffff },
	};
	for(auto& c : cases) EXPECT_EQ(Demo::hudColour(c.value, c.red, c.yellow), c.colour) << c.value;
	EXPECT_EQ(Demo::foodDays(30, 4), 6);
	EXPECT_EQ(Demo::foodDays(29, 4), 5);
	// The label takes the colour: no ammunition is red
	hold()->removeItem(item("ammo"), 1000);
	hold()->notifyChanged();
	EXPECT_STREQ(label("ammo")->getCaption(), "Ammunition: 0");
	EXPECT_EQ(label("ammo")->getColour() & 0xffffff, 0xff0000u);
	EXPECT_EQ(label("gold")->getColour() & 0xffffff, 0xffffffu);
}

// One day of food, one doubloon: the figures' words agree with them
TEST_F(DemoTest, OneOfAThingIsNotCountedInThePlural) {
	const int eaters = hold()->getCount(item("crew")) + 1;
	struct Case { int food; const char* says; } cases[] = {
		{ 0, "Food: 0 days" }, { eaters, "Food: 1 day" }, { 2 * eaters - 1, "Food: 1 day" }, { 2 * eaters, "Food: 2 days" },
	};
	for(const Case& c : cases) {
		hold()->removeItem(item("food"), 100000);
		Inventory::Stack food{ item("food"), c.food };
		if(c.food) hold()->add(food);
		hold()->notifyChanged();
		EXPECT_STREQ(label("food")->getCaption(), c.says);
	}
	// Escaping with a single doubloon
	demo->setState(Demo::PLAYING);
	hold()->removeGold(hold()->getGold());
	hold()->addGold(1);
	demo->getPlayer()->setPosition(vec3(1700, 0, 240));
	captureOutput();
	demo->step(1 / 60.f);
	capturedOutput();
	ASSERT_EQ(demo->getState(), Demo::ESCAPED);
	EXPECT_STREQ(label("wintext")->getCaption(), "You escaped the navy with 1 doubloon");
}

TEST_F(DemoTest, TradesWithATownInRange) {
	Town* town = firstTown();
	ASSERT_NE(town, nullptr);
	// Sailed in with the chart open: it gives way to the shop
	demo->getMap()->setVisible(true);
	sailTo(town);
	EXPECT_EQ(demo->getTradePartner(), town);
	EXPECT_FALSE(demo->getMap()->isVisible());
	InventoryUI* shop = demo->getTradePanel();
	InventoryUI* mine = demo->getInventoryPanel();
	EXPECT_TRUE(shop->isVisible());
	EXPECT_EQ(shop->getType(), Inventory::SHOP);
	EXPECT_STREQ(label("tradetitle")->getCaption(), (std::string("Trading with ") + town->getName()).c_str());
	// Out of range: the partner goes
	demo->getPlayer()->setPosition(town->getPosition() + vec3(11, 0, 0));
	demo->updateTrading(demo->getPlayer()->getPosition(), 10);
	EXPECT_EQ(demo->getTradePartner(), nullptr);
	EXPECT_FALSE(shop->isVisible());
	sailTo(town);

	Inventory* store = town->getInventory();
	store->clear();
	Inventory::Stack rum{ item("rum"), item("rum").get("capacity").toInt() };
	store->getSlot(0) = rum;
	int price = shop->getTradePrice(store->getSlot(0));
	EXPECT_EQ(price, store->getPrice(store->getSlot(0), vec2(town->getPosition().x, town->getPosition().z)));
	ASSERT_GT(price, 0);
	// Too little gold: nothing moves
	hold()->removeGold(hold()->getGold());
	hold()->addGold(price - 1);
	EXPECT_FALSE(shop->trade(store->getSlot(0), nullptr));
	EXPECT_EQ(hold()->getCount(item("rum")), 0);
	EXPECT_EQ(hold()->getGold(), price - 1);
	// Enough: bought, paid
	hold()->addGold(1);
	EXPECT_TRUE(shop->trade(store->getSlot(0), nullptr));
	EXPECT_GT(hold()->getCount(item("rum")), 0);
	EXPECT_EQ(hold()->getGold(), 0);
	// Selling it back pays its value from "sell"
	int slot = -1;
	for(int i = 0; i < hold()->getSlotCount(); ++i) if(hold()->getSlot(i).item == item("rum")) slot = i;
	ASSERT_GE(slot, 0);
	int value = mine->getTradePrice(hold()->getSlot(slot));
	EXPECT_TRUE(mine->trade(hold()->getSlot(slot), nullptr));
	EXPECT_EQ(hold()->getGold(), value);
	// Gold is never sold into a shop's hold
	for(int i = 0; i < hold()->getSlotCount(); ++i) if(hold()->getSlot(i).item == Inventory::getGoldItem()) slot = i;
	EXPECT_FALSE(mine->trade(hold()->getSlot(slot), nullptr));
	EXPECT_EQ(store->getCount(Inventory::getGoldItem()), 0);
	EXPECT_EQ(hold()->getGold(), value);
}

TEST_F(DemoTest, PartlyPlacedStackCostsWhatWasPlaced) {
	Town* town = firstTown();
	ASSERT_NE(town, nullptr);
	sailTo(town);
	Inventory* store = town->getInventory();
	store->clear();
	const script::Variable& rum = item("rum");
	int cap = rum.get("capacity").toInt();
	ASSERT_GE(cap, 2);
	store->getSlot(0) = Inventory::Stack{ rum, cap };
	// The hold: every slot full but one holding rum one short of full
	hold()->clear();
	hold()->addGold(400);
	for(int i = 0; i < hold()->getSlotCount(); ++i) {
		if(hold()->getSlot(i).item.isNull()) hold()->getSlot(i) = Inventory::Stack{ item("cannon"), 1 };
	}
	int i = 1;
	while(i < hold()->getSlotCount() - 1 && hold()->getSlot(i).item == Inventory::getGoldItem()) ++i;
	hold()->getSlot(i) = Inventory::Stack{ rum, cap - 1 };
	int one = demo->getTradePanel()->getTradePrice(Inventory::Stack{ rum, 1 });
	int gold = hold()->getGold();
	EXPECT_TRUE(demo->getTradePanel()->trade(store->getSlot(0), nullptr));
	EXPECT_EQ(store->getSlot(0).count, cap - 1);
	EXPECT_EQ(hold()->getGold(), gold - one);
	// A full hold buys nothing and pays nothing
	EXPECT_FALSE(demo->getTradePanel()->trade(store->getSlot(0), nullptr));
	EXPECT_EQ(hold()->getGold(), gold - one);
}

TEST_F(DemoTest, ASaleWhoseGoldFindsNoRoomIsCalledOff) {
	Town* town = firstTown();
	ASSERT_NE(town, nullptr);
	sailTo(town);
	Inventory* store = town->getInventory();
	const script::Variable& rum = item("rum");
	int cap = rum.get("capacity").toInt();
	// The shop takes one unit: every slot full but one rum stack one short of full
	store->clear();
	for(int i = 0; i < store->getSlotCount(); ++i) store->getSlot(i) = Inventory::Stack{ item("cannon"), 1 };
	store->getSlot(5) = Inventory::Stack{ rum, cap - 1 };
	// The hold: a full gold stack, the rum and nothing free
	hold()->clear();
	for(int i = 0; i < hold()->getSlotCount(); ++i) hold()->getSlot(i) = Inventory::Stack{ item("cannon"), 1 };
	hold()->getSlot(0) = Inventory::Stack{ Inventory::getGoldItem(), Inventory::getGoldItem().get("capacity").toInt() };
	hold()->getSlot(3) = Inventory::Stack{ rum, cap };
	int gold = hold()->getGold();
	InventoryUI* mine = demo->getInventoryPanel();
	ASSERT_GT(mine->getTradePrice(Inventory::Stack{ rum, 1 }), 0);
	captureOutput();
	EXPECT_FALSE(mine->trade(hold()->getSlot(3), nullptr));
	std::string out = capturedOutput();
	EXPECT_NE(out.find("the sale is called off"), std::string::npos) << out;
	// Nothing changed hands
	EXPECT_EQ(hold()->getSlot(3).count, cap);
	EXPECT_EQ(store->getSlot(5).count, cap - 1);
	EXPECT_EQ(hold()->getGold(), gold);
	// With a free slot for the gold the same sale goes through and is paid
	hold()->getSlot(7) = Inventory::Stack();
	EXPECT_TRUE(mine->trade(hold()->getSlot(3), nullptr));
	EXPECT_EQ(hold()->getSlot(3).count, cap - 1);
	EXPECT_EQ(store->getSlot(5).count, cap);
	EXPECT_EQ(hold()->getGold(), gold + mine->getTradePrice(Inventory::Stack{ rum, 1 }));
}

TEST_F(DemoTest, LootsASunkShipForFreeAndDropsItWhenItGoes) {
	Ship* wreck = new Ship(data["ships"]["merchant"]);
	wreck->setController(nullptr);
	demo->getWorld()->addObject(wreck);
	demo->getWorld()->processEvents();
	wreck->createHold();
	wreck->setPosition(vec3(1700, 0, 900));
	wreck->damage(1000);
	ASSERT_LE(wreck->getHull(), 0);
	Inventory* loot = wreck->getInventory();
	loot->clear();
	loot->getSlot(0) = Inventory::Stack{ Inventory::getGoldItem(), 50 };
	sailTo(wreck);
	ASSERT_EQ(demo->getTradePartner(), wreck);
	int gold = hold()->getGold();
	// Gold can be taken from a wreck, and it costs nothing
	EXPECT_TRUE(demo->getTradePanel()->trade(loot->getSlot(0), nullptr));
	EXPECT_EQ(hold()->getGold(), gold + 50);
	// The wreck sinks out of the world: the panel lets go of its hold in the same step
	demo->getWorld()->removeObject(wreck, true);
	demo->setState(Demo::PLAYING);
	demo->update();
	EXPECT_EQ(demo->getTradePartner(), nullptr);
	EXPECT_EQ(demo->getTradePanel()->getInventory(), nullptr);
	EXPECT_FALSE(demo->getTradePanel()->isVisible());
}

TEST_F(DemoTest, JettisonOnlyWhatMayGoOverboard) {
	hold()->clear();
	hold()->getSlot(0) = Inventory::Stack{ item("goods"), 3 };
	hold()->getSlot(1) = Inventory::Stack{ Inventory::getGoldItem(), 3 };
	ASSERT_TRUE(item("goods").get("jettison").toBool());
	ASSERT_FALSE(Inventory::getGoldItem().get("jettison").toBool());
	EXPECT_TRUE(demo->getInventoryPanel()->jettison(0));
	EXPECT_TRUE(hold()->getSlot(0).item.isNull());
	EXPECT_FALSE(demo->getInventoryPanel()->jettison(1));
	EXPECT_EQ(hold()->getGold(), 3);
	// A shop throws nothing away
	Town* town = firstTown();
	ASSERT_NE(town, nullptr);
	sailTo(town);
	town->getInventory()->getSlot(0) = Inventory::Stack{ item("goods"), 3 };
	EXPECT_FALSE(demo->getTradePanel()->jettison(0));
}

TEST_F(DemoTest, RepairCostsAGoldPerHullPoint) {
	Ship* player = demo->getPlayer();
	player->damage(player->getHull() - 60);
	float hull = player->getHull();
	int want = (int)(100 - floorf(hull));
	int gold = hold()->getGold();
	ASSERT_GT(gold, want);
	demo->repair();
	EXPECT_EQ(hold()->getGold(), gold - want);
	EXPECT_FLOAT_EQ(player->getHull(), hull + want);
	// Too little gold: all of it goes, the hull rises by as much
	player->damage(50);
	hold()->removeGold(hold()->getGold());
	hold()->addGold(7);
	hull = player->getHull();
	demo->repair();
	EXPECT_EQ(hold()->getGold(), 0);
	EXPECT_FLOAT_EQ(player->getHull(), hull + 7);
}

// "give" takes an item's key or, in any case, the name the hold shows; anything else adds nothing and
// lists what it takes, a few to a line for the console, which does not wrap
TEST_F(DemoTest, GiveTakesAKeyOrTheShownNameAndListsTheItems) {
	struct Case {
		const char* typed;
		const char* item;	// the key of what is given; null for nothing
		const char* says;
	};
	const Case cases[] = {
		{ "jewels", "jewels", nullptr },
		{ "provisions", "food", nullptr },
		{ "  Round SHOT ", "ammo", nullptr },
		{ "", nullptr, "Usage: give" },
		{ "nothing", nullptr, "no item named 'nothing'" },
		{ "jewels.name", nullptr, "no item named 'jewels.name'" },
		{ "wind", nullptr, "no item named 'wind'" },
	};
	for(const Case& c : cases) {
		int stacks = 0, counts[3];
		const char* keys[3] = { "jewels", "food", "ammo" };
		for(int k = 0; k < 3; ++k) counts[k] = hold()->getCount(item(keys[k]));
		for(int i = 0; i < hold()->getSlotCount(); ++i) stacks += hold()->getSlot(i).item.isNull() ? 0 : 1;
		captureOutput();
		demo->give(c.typed);
		std::string out = capturedOutput();
		int after = 0;
		for(int i = 0; i < hold()->getSlotCount(); ++i) after += hold()->getSlot(i).item.isNull() ? 0 : 1;
		EXPECT_EQ(after, stacks + (c.item ? 1 : 0)) << "give " << c.typed;
		for(int k = 0; k < 3; ++k) {
			int full = item(keys[k]).get("capacity").toInt();
			EXPECT_EQ(hold()->getCount(item(keys[k])), counts[k] + (c.item && !strcmp(c.item, keys[k]) ? full : 0)) << "give " << c.typed << ": " << keys[k];
		}
		if(!c.says) {
			// What went into the hold, by the name the hold shows
			const script::Variable& given = item(c.item);
			EXPECT_EQ(out, "Gave " + std::to_string(given.get("capacity").toInt()) + " " + given.get("name").toString().str() + "\n") << "give " << c.typed;
			continue;
		}
		EXPECT_NE(out.find(c.says), std::string::npos) << "give " << c.typed << " said: " << out;
		// Every item by its key, with the shown name where that is another word
		for(const char* listed : { "treasure (Doubloons)", "food (Provisions)", "ammo (Round shot)", "jewels", "crew," })
			EXPECT_NE(out.find(listed), std::string::npos) << "give " << c.typed << " did not list " << listed << ": " << out;
		EXPECT_EQ(out.find("crew (Crew)"), std::string::npos) << out;
		size_t from = 0, line = 0;
		while((line = out.find('\n', from)) != std::string::npos) {
			if(from > 0) {
				EXPECT_LE(line - from, 80u) << "a listed line too long for the console: " << out.substr(from, line - from);
			}
			from = line + 1;
		}
	}
	// A name two items share gives neither, and says which keys give them
	data["items"]["rum"]["name"] = "Provisions";
	const int food = hold()->getCount(item("food")), rum = hold()->getCount(item("rum"));
	captureOutput();
	demo->give("provisions");
	std::string out = capturedOutput();
	EXPECT_NE(out.find("'provisions' is the name of several items (food, rum)"), std::string::npos) << out;
	EXPECT_EQ(hold()->getCount(item("food")), food);
	EXPECT_EQ(hold()->getCount(item("rum")), rum);
	// The panel shows what was given
	demo->getInventoryPanel()->show(hold());
	int stacks = 0, shown = 0;
	for(int i = 0; i < hold()->getSlotCount(); ++i) stacks += hold()->getSlot(i).item.isNull() ? 0 : 1;
	for(int i = 0; i < 16; ++i) shown += demo->getInventoryPanel()->getSlot(i)->getTemplateWidget(0)->isVisible() ? 1 : 0;
	EXPECT_EQ(shown, stacks);
	EXPECT_EQ(stacks, 13);

	// A full hold takes nothing and says so; one with room left in a stack takes what fits
	while(hold()->addItem(item("jewels")) == Inventory::ALL) {}
	const int jewels = hold()->getCount(item("jewels"));
	captureOutput();
	demo->give("jewels");
	EXPECT_EQ(capturedOutput(), "The hold has no room for jewels\n");
	EXPECT_EQ(hold()->getCount(item("jewels")), jewels);
	hold()->removeItem(item("food"), 100000);
	Inventory::Stack some{ item("food"), 30 };
	hold()->add(some);
	while(hold()->addItem(item("jewels")) == Inventory::ALL) {}
	const int capacity = item("food").get("capacity").toInt();
	ASSERT_GT(capacity, 30);
	ASSERT_TRUE(item("food").get("stackable").toBool());
	captureOutput();
	demo->give("food");
	EXPECT_EQ(capturedOutput(), "Gave " + std::to_string(capacity - 30) + " Provisions; the hold had no room for more\n");
	EXPECT_EQ(hold()->getCount(item("food")), capacity);
}

// Names and values from data/ holding an escape and a bell (which would clear a terminal and set its
// title) are written out in every line give, goto and naming the ship print, and in the help window's
// caption, which its font would otherwise draw without them
TEST_F(DemoTest, TextsFromTheDataFilesAreWrittenOut) {
	const std::string esc = "\x1b[2J", bel = "\x1b]0;taken\a";
	// As ships.def named her: the name the player's ship was made with
	demo->getPlayer()->getData()["data"]["name"] = ("Sea" + bel + "Hawk").c_str();
	data["items"]["food"]["name"] = ("Pro" + esc + "visions").c_str();
	data["items"][("odd" + esc).c_str()]["name"] = "Odd";
	std::vector<Town*> towns;
	for(Object* o : demo->getWorld()->getObjects()) if(Town* t = o->asTown()) towns.push_back(t);
	ASSERT_GE(towns.size(), 3u);
	towns[0]->setName(("Zq" + esc + "one").c_str());
	towns[1]->setName(("Zq" + bel + "two").c_str());
	const std::string ship = "Sea\\u{1b}]0;taken\\u{7}Hawk";
	struct Case { std::function<void()> run; std::string says; } cases[] = {
		{ [&] { demo->nameShip(""); }, "You command the " + ship + "\n" },
		{ [&] { demo->give("food"); }, "Gave " + std::to_string(item("food").get("capacity").toInt()) + " Pro\\u{1b}[2Jvisions\n" },
		{ [&] { demo->give("Pro\x1b[2Jvisions\x07"); }, "Error: no item named 'Pro\\u{1b}[2Jvisions\\u{7}'; give takes these" },
		{ [&] { demo->give("nothing"); }, "food (Pro\\u{1b}[2Jvisions)" },
		{ [&] { demo->give("nothing"); }, "odd\\u{1b}[2J (Odd)" },
		{ [&] { demo->sailTo("zq\x1b[2J"); }, "The " + ship + " lies off Zq\\u{1b}[2Jone\n" },
		{ [&] { demo->sailTo("zq"); }, "Error: 'zq' begins the names of several towns:\n  Zq\\u{1b}[2Jone, Zq\\u{1b}]0;taken\\u{7}two\n" },
		{ [&] { demo->sailTo("zq\a"); }, "Error: no town named 'zq\\u{7}'\n" },
	};
	for(const Case& c : cases) {
		captureOutput();
		c.run();
		const std::string out = capturedOutput();
		EXPECT_NE(out.find(c.says), std::string::npos) << "awaited " << c.says << "\nprinted " << out;
		EXPECT_EQ(out.find_first_of("\x1b\a"), std::string::npos) << "a raw control character: " << out;
	}
	gui::Window* help = root->getWidget<gui::Window>("help");
	ASSERT_NE(help, nullptr);
	EXPECT_EQ(std::string(help->getCaption()), ship);
}

TEST_F(DemoTest, MapZoomClampsAndMarkerFollowsDrag) {
	Map* map = demo->getMap();
	gui::ScaleBox* box = map->getScaleBox();
	ASSERT_NE(box, nullptr);
	root->mouseEvent(Point(300, 200), 0, 0);
	for(int i = 0; i < 100; ++i) map->zoom(5);
	EXPECT_FLOAT_EQ(box->getScale(), 4);
	for(int i = 0; i < 200; ++i) map->zoom(-5);
	EXPECT_FLOAT_EQ(box->getScale(), 0.2f);
	box->setScale(1);
	vec3 p(500, 0, 300);
	map->setPlayerPosition(p);
	Point before = map->getMarker()->getPosition();
	map->dragTo(map->getMousePosition(), false);
	root->mouseEvent(Point(340, 230), 1, 0);
	map->dragTo(map->getMousePosition(), true);
	map->setPlayerPosition(p);
	EXPECT_EQ(map->getMarker()->getPosition().x, before.x + 40);
	EXPECT_EQ(map->getMarker()->getPosition().y, before.y + 30);
	// Centring puts the player in the middle of the panel
	map->centreOn(p);
	map->setPlayerPosition(p);
	gui::Widget* panel = root->getWidget<gui::Widget>("map");
	Point centre = map->getMarker()->getPosition() + Point(map->getMarker()->getSize().x / 2, map->getMarker()->getSize().y / 2);
	EXPECT_NEAR(centre.x, panel->getSize().x / 2, 1);
	EXPECT_NEAR(centre.y, panel->getSize().y / 2, 1);
}

// Every coast and town of the chart keeps its true place beside the ship's marker however the chart
// is centred, dragged and zoomed
TEST_F(DemoTest, MapMovesCoastsAndTownsWithTheMarker) {
	Map* map = demo->getMap();
	gui::ScaleBox* box = map->getScaleBox();
	ASSERT_NE(box, nullptr);
	gui::Widget* marker = map->getMarker();
	ASSERT_NE(marker, nullptr);
	// The chart's widgets and the world point each one stands for (a coast's corner, a town's harbour)
	struct Entry { gui::Widget* widget; vec2 world; Point anchor; };
	std::vector<Entry> entries;
	// The chart holds, in world order, an outline per coast of three or more points and a marker per town
	std::vector<gui::Widget*> widgets;
	for(gui::Widget* w : *box) if(w != marker) widgets.push_back(w);
	size_t next = 0;
	int towns = 0, coasts = 0;
	for(Object* o : demo->getWorld()->getObjects()) {
		if(Island* island = o->asIsland()) {
			for(const Island::Polygon& polygon : island->getCoastlines()) {
				int distinct = 0;
				Point last(-1000000, 0);
				for(const vec2& q : polygon) {
					Point r((int)(q.x + 0.5f), (int)(q.y + 0.5f));
					if(!(r == last)) ++distinct;
					last = r;
				}
				if(distinct < 3) continue;
				ASSERT_LT(next, widgets.size());
				ASSERT_NE(widgets[next]->cast<MapIsland>(), nullptr);
				const vec3& at = island->getPosition();
				entries.push_back({ widgets[next++], vec2(at.x, at.z), Point(0, 0) });
				++coasts;
			}
		} else if(Town* town = o->asTown()) {
			ASSERT_LT(next, widgets.size());
			gui::Widget* w = widgets[next++];
			ASSERT_EQ(w->cast<MapIsland>(), nullptr);
			// The dot at the middle of the marker's foot sits on the harbour
			const vec3& t = town->getPosition();
			entries.push_back({ w, vec2(t.x, t.z), Point(w->getSize().x / 2, 32) });
			++towns;
		}
	}
	EXPECT_EQ(next, widgets.size());
	EXPECT_GT(towns, 3);
	EXPECT_GT(coasts, 3);
	// Every widget lies where its world point does, measured from the ship's marker
	auto check = [&](const char* when) {
		const vec3& ship = demo->getPlayer()->getPosition();
		map->setPlayerPosition(ship);
		Point shipAt = marker->getPosition() + Point(marker->getSize().x / 2, marker->getSize().y / 2);
		for(const Entry& e : entries) {
			Point at = e.widget->getPosition() + e.anchor;
			// Relative to the ship's marker, in map units: the world distance, to the unit
			EXPECT_NEAR(at.x - shipAt.x, e.world.x - ship.x, 1.5f) << when;
			EXPECT_NEAR(at.y - shipAt.y, e.world.y - ship.z, 1.5f) << when;
		}
	};
	map->setVisible(true);
	map->centreOn(demo->getPlayer()->getPosition());
	check("after centring");
	Point middle = marker->getPosition() + Point(marker->getSize().x / 2, marker->getSize().y / 2);
	EXPECT_NEAR(middle.x, box->getSize().x / 2, 1);
	EXPECT_NEAR(middle.y, box->getSize().y / 2, 1);

	gui::Widget* panel = root->getWidget<gui::Widget>("map");
	Point origin = panel->getAbsolutePosition();
	root->mouseEvent(origin + Point(200, 150), 0, 0);
	map->dragTo(map->getMousePosition(), false);
	root->mouseEvent(origin + Point(263, 111), 1, 0);
	map->dragTo(map->getMousePosition(), true);
	check("after a drag");
	map->setPlayerPosition(demo->getPlayer()->getPosition());
	EXPECT_EQ(marker->getPosition().x - (middle.x - marker->getSize().x / 2), 63);
	EXPECT_EQ(marker->getPosition().y - (middle.y - marker->getSize().y / 2), -39);

	// A wheel step keeps the world point under the mouse where it is, in and out, at the edges and between
	const Point spots[] = { Point(1, 1), Point(400, 220), Point(panel->getSize().x - 2, panel->getSize().y - 2) };
	for(const Point& spot : spots) {
		root->mouseEvent(origin + spot, 0, 0);
		vec2 under = map->getMousePosition() - vec2((float)map->getOffset().x, (float)map->getOffset().y);
		for(int notches : { 3, 3, 3, 1, -2, -5, -5, -5, -5, 2, 2 }) {
			map->zoom(notches);
			vec2 now = map->getMousePosition() - vec2((float)map->getOffset().x, (float)map->getOffset().y);
			// Within a map unit: the chart's widgets sit on whole units, half a unit from the pan at most
			// before and after
			EXPECT_NEAR(now.x, under.x, 1.0f) << "scale " << box->getScale();
			EXPECT_NEAR(now.y, under.y, 1.0f) << "scale " << box->getScale();
		}
		check("after zooming");
	}
}

TEST_F(DemoTest, SeveralRestartTriggersBuildOneGame) {
	base::GameStateManager manager;
	manager.setNext(demo);
	captureOutput();
	manager.update();
	int before = Demo::restartCount();
	EXPECT_TRUE(demo->restart());
	EXPECT_FALSE(demo->restart());
	EXPECT_FALSE(demo->restart());
	capturedOutput();
	EXPECT_EQ(Demo::restartCount(), before + 1);
	base::GameState* next = manager.getNext();
	ASSERT_NE(next, nullptr);
	EXPECT_NE(next, demo);
	// The manager deletes the old game on the switch; the new one opens on the title
	captureOutput();
	manager.update();
	capturedOutput();
	Demo* fresh = dynamic_cast<Demo*>(manager.getCurrent());
	ASSERT_NE(fresh, nullptr);
	EXPECT_EQ(fresh->getState(), Demo::TITLE);
	// Switching to no state deletes it too
	manager.setNext(nullptr);
	manager.update();
	demo = nullptr;
}

// Holding Space fires one broadside each time the guns are reloaded, which takes 1 / (1 + crew / 10)
// seconds; the hold pays one round shot per ball
TEST_F(DemoTest, HoldingSpaceFiresABroadsidePerReload) {
	base::Input* input = base::Game::getInput();
	input->bindKey(4, base::KEY_SPACE);
	demo->setState(Demo::PLAYING);
	const int crew = hold()->getCount(item("crew"));
	ASSERT_EQ(crew, 8);
	int ammo = hold()->getCount(item("ammo"));
	std::vector<int> volleys;	// the steps at which balls flew
	int balls = 0;
	input->update();
	input->keyEvent(0x39, true);	// Space, held for two seconds
	captureOutput();
	for(int i = 0; i < 120; ++i) {
		input->update();
		demo->update();
		int left = hold()->getCount(item("ammo"));
		if(left < ammo) volleys.push_back(i), balls += ammo - left;
		ammo = left;
	}
	input->keyEvent(0x39, false);
	input->update();
	capturedOutput();
	// At 1.8 reloads a second: volleys at 0, 0.56, 1.11 and 1.67 seconds
	ASSERT_EQ(volleys.size(), 4u);
	for(size_t i = 1; i < volleys.size(); ++i) EXPECT_NEAR(volleys[i] - volleys[i - 1], 60 / 1.8, 1.5) << i;
	// Each a broadside of the guns on one side: two of the four
	EXPECT_EQ(balls, 8);
}

// Keys that an earlier component took (the console, a focused text box, the editor) do not also reach
// the game: held Space fires nothing, Escape neither throws the voyage away nor ends the program. Once
// the keyboard is free again both do their work.
TEST_F(DemoTest, KeysTakenBeforeTheGameStayOutOfIt) {
	struct Typing : base::GameStateComponent {
		Typing() : GameStateComponent(-20, 0, 0) {}
		void update() override { consumeInput(base::INPUT_KEYBOARD); }
		void draw() override {}
	};
	base::Input* input = base::Game::getInput();
	input->bindKey(4, base::KEY_SPACE);
	base::GameStateManager manager;
	manager.setNext(demo);
	captureOutput();
	manager.update();
	Typing* typing = new Typing();
	demo->addComponent(typing);
	// A key held for some steps of the loop, then let go; false when the game asked for another state
	// (checked before the next update carries the switch out). PC scan codes
	const unsigned SPACE = 0x39, ESCAPE = 0x01;
	auto press = [&](unsigned scan, int steps) {
		input->update();
		input->keyEvent(scan, true);
		for(int i = 0; i < steps; ++i) {
			manager.update();
			input->update();
		}
		input->keyEvent(scan, false);
		return manager.getNext() == demo;
	};
	const int ammo = hold()->getCount(item("ammo"));
	for(int state : {Demo::PLAYING, Demo::TITLE}) {
		demo->setState(state);
		EXPECT_TRUE(press(SPACE, 30));
		EXPECT_EQ(hold()->getCount(item("ammo")), ammo) << "state " << state;
		ASSERT_TRUE(press(ESCAPE, 1)) << "Escape taken by a text box left state " << state;
		EXPECT_EQ(demo->getState(), state);
	}
	demo->setState(Demo::PLAYING);
	demo->removeComponent(typing);
	EXPECT_TRUE(press(SPACE, 2));
	EXPECT_LT(hold()->getCount(item("ammo")), ammo);
	EXPECT_FALSE(press(ESCAPE, 1)) << "Escape on a free keyboard did not start again";
	// The old game goes with the switch, the new one with the end
	manager.update();
	demo = nullptr;
	manager.setNext(nullptr);
	manager.update();
	capturedOutput();
}

// Escape closes what lies uppermost, the chart over the panels and then the panels, before it throws
// the voyage away. With the editor open over the game Escape and R do nothing there, nor does Escape on
// the title
TEST_F(DemoTest, EscapeClosesTheUppermostAndTheEditorKeepsEscapeAndR) {
	base::Input* input = base::Game::getInput();
	base::GameStateManager manager;
	manager.setNext(demo);
	// One step of the loop, saying nothing (the new game's building prints)
	auto step = [&] {
		captureOutput();
		manager.update();
		capturedOutput();
	};
	step();
	// A key pressed for one step; false when the game asked for another state. PC scan codes
	const unsigned ESCAPE = 0x01, R = 0x13;
	auto press = [&](unsigned scan) {
		input->update();
		input->keyEvent(scan, true);
		step();
		input->update();
		input->keyEvent(scan, false);
		return manager.getNext() == demo;
	};
	Map* map = demo->getMap();
	InventoryUI* panel = demo->getInventoryPanel();
	demo->setState(Demo::PLAYING);
	panel->show(hold());
	map->setVisible(true);
	ASSERT_TRUE(press(ESCAPE)) << "Escape with the chart open threw the voyage away";
	EXPECT_FALSE(map->isVisible());
	EXPECT_TRUE(panel->isVisible()) << "Escape closed the panel under the chart with it";

	Editor* editor = new Editor();
	demo->addComponent(editor);
	EXPECT_TRUE(press(ESCAPE)) << "Escape over the editor threw the voyage away";
	EXPECT_TRUE(press(R)) << "R over the editor threw the voyage away";
	EXPECT_EQ(demo->getState(), Demo::PLAYING);
	EXPECT_TRUE(panel->isVisible()) << "Escape over the editor closed the panel behind it";
	// On the title Escape would end the program (R, as any key, sets sail there)
	demo->setState(Demo::TITLE);
	EXPECT_TRUE(press(ESCAPE)) << "Escape over the editor ended the program";
	EXPECT_EQ(demo->getState(), Demo::TITLE);
	demo->setState(Demo::PLAYING);
	demo->removeComponent(editor);
	EXPECT_TRUE(press(ESCAPE));
	EXPECT_FALSE(panel->isVisible());
	EXPECT_FALSE(press(ESCAPE)) << "Escape with nothing open did not start again";
	// The old game goes with the switch, the new one with the end
	step();
	demo = nullptr;
	manager.setNext(nullptr);
	step();
}

// A drag that starts on a town's name moves the chart, as one over open sea does
TEST_F(DemoTest, ADragFromATownsNameMovesTheChart) {
	Map* map = demo->getMap();
	Town* town = firstTown();
	ASSERT_TRUE(town);
	map->setVisible(true);
	map->getScaleBox()->setScale(1);
	map->centreOn(town->getPosition());
	gui::Label* name = nullptr;
	for(gui::Widget* w : *map->getScaleBox()) {
		gui::Label* text = w->getTemplateWidget<gui::Label>("_text");
		if(text && strcmp(text->getCaption(), town->getName()) == 0) name = text;
	}
	ASSERT_TRUE(name);
	Point at = name->getAbsolutePosition() + Point(name->getSize().x / 2, name->getSize().y / 2);
	Point before = map->getOffset();
	root->mouseEvent(at, 0, 0);
	root->mouseEvent(at, 1, 0);
	root->mouseEvent(at + Point(15, 10), 1, 0);
	root->mouseEvent(at + Point(30, 20), 1, 0);
	root->mouseEvent(at + Point(30, 20), 0, 0);
	EXPECT_EQ(map->getOffset().x, before.x + 30);
	EXPECT_EQ(map->getOffset().y, before.y + 20);
}

// The console's "goto" lays the ship still off a town's quay, where trading begins; a name that is
// no town's moves nothing
TEST_F(DemoTest, GotoLaysTheShipOffATown) {
	demo->setState(Demo::PLAYING);
	Ship* player = demo->getPlayer();
	Town* town = firstTown();
	ASSERT_NE(town, nullptr);
	const vec3 start = player->getPosition();
	captureOutput();
	demo->sailTo("Atlantis");
	EXPECT_EQ(capturedOutput(), "Error: no town named 'Atlantis'\n");
	EXPECT_EQ(player->getPosition().x, start.x);
	EXPECT_EQ(player->getPosition().z, start.z);
	// The beginning of one town's name, in any case, names that town; one that begins several names
	// none, and says which they are
	std::vector<Town*> towns;
	for(Object* o : demo->getWorld()->getObjects()) if(Town* t = o->asTown()) towns.push_back(t);
	ASSERT_GE(towns.size(), 3u);
	towns[1]->setName("Quill Harbour");
	towns[2]->setName("Quillon");
	towns[0]->setName("Qoyllur Ellen");
	struct Case { const char* typed; Town* town; const char* says; } cases[] = {
		{ "qoy", towns[0], nullptr },
		{ "QUILL H", towns[1], nullptr },
		{ "quill", nullptr, "Error: 'quill' begins the names of several towns:\n" },
		{ "Qoyllur Ellens", nullptr, "Error: no town named 'Qoyllur Ellens'\n" },
	};
	for(const Case& c : cases) {
		player->setPosition(start);
		captureOutput();
		demo->sailTo(c.typed);
		const std::string said = capturedOutput();
		if(c.town) {
			EXPECT_EQ(said, std::string("The ") + player->getName() + " lies off " + c.town->getName() + "\n") << c.typed;
			const vec3 off = player->getPosition() - c.town->getPosition();
			EXPECT_NEAR(sqrtf(off.x * off.x + off.z * off.z), 6, 0.01f) << c.typed;
			continue;
		}
		EXPECT_EQ(said.rfind(c.says, 0), 0u) << c.typed << ": " << said;
		EXPECT_EQ(player->getPosition().x, start.x) << c.typed;
	}
	captureOutput();
	demo->sailTo("quill");
	const std::string several = capturedOutput();
	EXPECT_NE(several.find("Quill Harbour"), std::string::npos) << several;
	EXPECT_NE(several.find("Quillon"), std::string::npos) << several;
	// Every town beginning alike: the list goes over lines short enough for the console, and names
	// each town once, whole
	std::string all;
	for(size_t i = 0; i < towns.size(); ++i) {
		towns[i]->setName(("Port of the Long Name " + std::to_string(i)).c_str());
		all += std::string(i ? ", " : "") + towns[i]->getName();
	}
	captureOutput();
	demo->sailTo("port");
	const std::string listed = capturedOutput();
	std::string joined;
	size_t lines = 0;
	for(size_t at = listed.find('\n') + 1; at < listed.size(); ++lines) {
		size_t end = listed.find('\n', at);
		const std::string line = listed.substr(at, end - at);
		EXPECT_LE(line.size(), 2 + Demo::GOTO_LIST_WIDTH) << line;
		EXPECT_EQ(line.compare(0, 2, "  "), 0) << line;
		joined += (joined.empty() ? "" : " ") + line.substr(2);
		at = end + 1;
	}
	EXPECT_EQ(joined, all) << listed;
	EXPECT_GT(lines, 1u) << listed;
	// A whole name wins over a longer one it begins
	towns[1]->setName("Quill");
	captureOutput();
	demo->sailTo("quill");
	EXPECT_EQ(capturedOutput(), std::string("The ") + player->getName() + " lies off Quill\n");

	// Any case, with spaces around it
	std::string shouted = std::string(" ") + town->getName() + "  ";
	for(char& c : shouted) c = (char)toupper((unsigned char)c);
	captureOutput();
	demo->sailTo(shouted.c_str());
	std::string out = capturedOutput();
	EXPECT_EQ(out, std::string("The ") + player->getName() + " lies off " + town->getName() + "\n");
	vec3 offset = player->getPosition() - town->getPosition();
	EXPECT_NEAR(sqrtf(offset.x * offset.x + offset.z * offset.z), 6, 0.01f);
	EXPECT_EQ(player->getSpeed(), 0);
	EXPECT_EQ(player->getSail(), 0);
	captureOutput();
	demo->step(1 / 60.f);
	capturedOutput();
	EXPECT_EQ(demo->getTradePartner(), town);
	EXPECT_TRUE(demo->getTradePanel()->isVisible());

	// Without a name: the nearest town
	player->setPosition(town->getPosition() + vec3(30, 0, 0));
	Town* nearest = nullptr;
	float best = 1e30f;
	for(Object* o : demo->getWorld()->getObjects()) {
		if(Town* t = o->asTown()) {
			float d = (t->getPosition() - player->getPosition()).length();
			if(d < best) best = d, nearest = t;
		}
	}
	captureOutput();
	demo->sailTo("");
	capturedOutput();
	offset = player->getPosition() - nearest->getPosition();
	EXPECT_NEAR(sqrtf(offset.x * offset.x + offset.z * offset.z), 6, 0.01f);
}

// The click that restarts after an ending is still held when the new game opens: the new game shows
// its title until the button is let go and pressed again
// The title says any key sets sail: Return and a letter do, keys with work of their own do not
TEST_F(DemoTest, AnyKeyButThoseWithWorkOfTheirOwnLeavesTheTitle) {
	base::Input* input = base::Game::getInput();
	struct Case {
		unsigned scan;
		bool starts;
	};
	// PC scan codes: F1, F12, grave, left shift, Return, Q
	for(Case c: {Case{0x3b, false}, Case{0x58, false}, Case{0x29, false}, Case{0x2a, false}, Case{0x1c, true}, Case{0x10, true}}) {
		demo->setState(Demo::TITLE);
		input->update();
		input->keyEvent(c.scan, true);
		demo->update();
		input->update();
		input->keyEvent(c.scan, false);
		demo->update();
		EXPECT_EQ(demo->getState() == Demo::PLAYING, c.starts) << std::hex << c.scan;
	}
}

TEST_F(DemoTest, TheRestartingClickDoesNotSkipTheTitle) {
	base::Input* input = base::Game::getInput();
	base::GameStateManager manager;
	manager.setNext(demo);
	captureOutput();
	manager.update();
	demo->setState(Demo::STARVED);
	// One step of the game loop: the input is updated, then the events of the step arrive
	auto step = [&](int button, int down) {
		input->update();
		if(button) input->mouseButtonEvent(button, down != 0, Point(480, 300));
		manager.update();
	};
	for(int i = 0; i < 60; ++i) step(0, 0);	// the banner's first second
	step(1, 1);	// pressed: a new game is asked for
	step(0, 0);	// held while the new game opens
	step(0, 0);
	Demo* fresh = dynamic_cast<Demo*>(manager.getCurrent());
	ASSERT_NE(fresh, nullptr);
	EXPECT_NE(fresh, demo);
	demo = nullptr;
	EXPECT_EQ(fresh->getState(), Demo::TITLE) << "the held click went on into the new game";
	step(1, 0);	// let go
	EXPECT_EQ(fresh->getState(), Demo::TITLE);
	step(1, 1);	// a new press sets sail
	EXPECT_EQ(fresh->getState(), Demo::PLAYING);
	step(1, 0);
	capturedOutput();
	manager.setNext(nullptr);
	manager.update();
}

// The left button: a press let go within half a second without moving fires and steers nothing; one
// held still steers toward the pointer once its half second is out and fires nothing; one that moves
// steers. The right button held fires. Over the editor none of them steers or fires
TEST_F(DemoTest, AStillHoldSteersAQuickClickFiresAndTheEditorKeepsTheMouse) {
	startRunning();
	demo->setState(Demo::PLAYING);
	Ship* ship = demo->getPlayer();
	// A point well off the ship in the middle, where a held button sets full sail
	const Point far(windowSize.x / 2 + 200, windowSize.y / 2 + 120);
	auto step = [&](int button = 0, bool down = false, bool moved = false) { stepAt(far, button, down, moved); };
	struct Case {
		const char* what;
		int button, held;
		bool moved, editor, steers, fires;
	};
	const Case cases[] = {
		{ "quick click", 1, 20, false, false, false, true },
		{ "still hold", 1, 60, false, false, true, false },
		{ "moved press", 1, 10, true, false, true, false },
		{ "right button", 3, 10, false, false, false, true },
		{ "quick click over the editor", 1, 20, false, true, false, false },
		{ "still hold over the editor", 1, 60, false, true, false, false },
		{ "moved press over the editor", 1, 10, true, true, false, false },
		{ "right button over the editor", 3, 10, false, true, false, false },
	};
	for(const Case& c : cases) {
		Editor* editor = c.editor ? new Editor() : nullptr;
		if(editor) demo->addComponent(editor);
		ship->stop();
		for(int i = 0; i < 60; ++i) step();	// the guns reload
		const int ammo = hold()->getCount(item("ammo"));
		step(c.button, true);
		int steered = -1;	// the step of the hold in which the sail was first set
		float course = 0;	// and the length of the course set, toward the pointer
		for(int i = 1; i < c.held; ++i) {
			// A moved press leaves where it went down in the step after
			if(i == 1 && c.moved) stepAt(Point(far.x + 5, far.y), 0, false, true);
			else step();
			if(steered < 0 && ship->getSail() > 0) steered = i;
			course = ship->getCourse().length();
		}
		step(c.button, false);
		step();
		EXPECT_EQ(ship->getSail() > 0, c.steers) << c.what;
		EXPECT_EQ(hold()->getCount(item("ammo")) < ammo, c.fires) << c.what;
		// Held still, the press steers once half a second (30 steps) has gone, not before
		if(c.steers && !c.moved) {
			EXPECT_NEAR(steered, 30, 1) << c.what;
			EXPECT_GT(course, 0) << c.what << ": no course toward the pointer";
		}
		if(editor) demo->removeComponent(editor);
	}
	// A quick click straight after a move fires and steers nothing: the step read the pointer before the
	// press came in at its new place, and the next one measures the move to it
	ship->stop();
	for(int i = 0; i < 60; ++i) step();
	const int ammo = hold()->getCount(item("ammo"));
	const Point moved(far.x - 40, far.y + 30);
	base::Input* input = base::Game::getInput();
	input->update();
	input->getMouse()->dx = 5;
	input->mouseButtonEvent(1, true, Point(moved.x, windowSize.y - moved.y));
	captureOutput();
	manager.update();
	capturedOutput();
	stepAt(moved, 0, false, true);
	for(int i = 0; i < 4; ++i) stepAt(moved);
	stepAt(moved, 1, false);
	stepAt(moved);
	EXPECT_LT(hold()->getCount(item("ammo")), ammo) << "a quick click straight after a move did not fire";
	EXPECT_EQ(ship->getSail(), 0) << "a quick click straight after a move steered";

	// Nor does a press over the editor set sail from the title
	Editor* editor = new Editor();
	demo->addComponent(editor);
	demo->setState(Demo::TITLE);
	step(1, true);
	step();
	EXPECT_EQ(demo->getState(), Demo::TITLE) << "a press over the editor left the title";
	step(1, false);
	demo->removeComponent(editor);
	stopRunning();
}

// A mouse turn let go of half-way is finished: the ship comes round to where the pointer was and then
// holds that heading. D, or a press held on the ship herself, ends it where she is
TEST_F(DemoTest, AMouseTurnLetGoOfHalfWayIsFinished) {
	base::Input* input = base::Game::getInput();
	startRunning();
	demo->setState(Demo::PLAYING);
	Ship* ship = demo->getPlayer();
	const Point far(windowSize.x / 2 + 200, windowSize.y / 2 + 120), centre(windowSize.x / 2, windowSize.y / 2);
	const unsigned D = 0x20;	// PC scan code
	input->bindKey(3, base::KEY_D);
	auto step = [&](Point at, int button = 0, bool down = false, bool moved = false) { stepAt(at, button, down, moved); };
	auto off = [](float heading, const vec2& course) { return fabsf(remainderf(heading - atan2f(course.x, course.y), 6.28318530717f)); };
	enum Then { NOTHING, KEY, PRESS_ON_SHIP };
	struct Case {
		const char* what;
		Then then;
	};
	const Case cases[] = { { "let go", NOTHING }, { "let go, then D", KEY }, { "let go, then a press on the ship", PRESS_ON_SHIP } };
	for(const Case& c : cases) {
		// Turned well away from the pointer and lying still, she is pointed at it for a moment
		step(far, 1, true);
		step(Point(far.x + 1, far.y), 0, false, true);
		const vec2 toward = ship->getCourse();
		ship->halt();
		ship->setHeading(atan2f(toward.x, toward.y) + 2.5f);
		step(far, 0, false, true);
		for(int i = 0; i < 4; ++i) step(far);
		step(far, 1, false);
		const vec2 course = ship->getCourse();
		ASSERT_FALSE(course.isZero()) << c.what;
		ASSERT_GT(off(ship->getHeading(), course), 1.0f) << c.what << ": the turn was over before the button was let go";
		if(c.then == KEY) {
			input->update();
			input->keyEvent(D, true);
			captureOutput();
			manager.update();
			capturedOutput();
			input->update();
			input->keyEvent(D, false);
		} else if(c.then == PRESS_ON_SHIP) {
			step(centre, 1, true);
			for(int i = 0; i < 40; ++i) step(centre);
			step(centre, 1, false);
		}
		for(int i = 0; i < 300; ++i) step(c.then == NOTHING ? far : centre);
		if(c.then == NOTHING) {
			EXPECT_LT(off(ship->getHeading(), course), 1e-3f) << c.what << ": she did not come round to the pointer";
			EXPECT_TRUE(ship->getCourse().isZero()) << c.what << ": she did not hold her heading once round";
		} else {
			EXPECT_GT(off(ship->getHeading(), course), 0.5f) << c.what << ": the turn went on";
		}
	}
	stopRunning();
}

// An ending's banner stands for a second whatever is clicked: a press that went down before the end,
// or in its first second, does not start again; the first after it does
TEST_F(DemoTest, AnEndingStandsASecondBeforeAClickStartsAgain) {
	base::Input* input = base::Game::getInput();
	base::GameStateManager manager;
	manager.setNext(demo);
	captureOutput();
	manager.update();
	capturedOutput();
	auto step = [&](int button = 0, bool down = false) {
		input->update();
		if(button) input->mouseButtonEvent(button, down, Point(480, 300));
		captureOutput();
		manager.update();
		capturedOutput();
	};
	for(int ending : { Demo::SUNK, Demo::STARVED, Demo::ESCAPED }) {
		demo->setState(Demo::PLAYING);
		step(1, true);	// held across the end
		demo->setState(ending);
		step();
		step(1, false);
		// Clicks in the first second, as fast as a hand fires
		for(int i = 0; i < 5; ++i) {
			step(1, true);
			for(int j = 0; j < 4; ++j) step();
			step(1, false);
			for(int j = 0; j < 4; ++j) step();
		}
		ASSERT_EQ(manager.getNext(), demo) << "a click in the first second after ending " << ending << " started again";
		EXPECT_EQ(demo->getState(), ending);
	}
	for(int i = 0; i < 60; ++i) step();
	step(1, true);
	EXPECT_NE(manager.getNext(), demo) << "a click a second after the end did not start again";
	step(1, false);
	manager.setNext(nullptr);
	manager.update();
	demo = nullptr;
}

// The banner says "Click to try again": a click on those words, with the GUI taking what lies under the
// mouse as in the program, starts again as one on the sea does, and only once the first second is out
TEST_F(DemoTest, AClickOnAnEndingsBannerStartsAgain) {
	startRunning();
	demo->addComponent(new base::GUIComponent(root, windowSize.y));
	gui::Root* gui = root;
	root = nullptr;	// the GUI component owns it now
	struct Case {
		int ending;
		const char* banner, *hint;
	};
	for(Case c : { Case{ Demo::SUNK, "sunk", "sunkhint" }, Case{ Demo::STARVED, "starved", "starvedhint" },
	               Case{ Demo::ESCAPED, "escaped", "escapedhint" } }) {
		Demo* current = dynamic_cast<Demo*>(manager.getCurrent());
		ASSERT_NE(current, nullptr);
		current->setState(c.ending);
		stepAt(Point(0, 0));
		const Rect words = gui->getWidget<gui::Widget>(c.hint)->getAbsoluteRect();
		ASSERT_TRUE(gui->getWidget<gui::Widget>(c.banner)->isVisible()) << c.banner;
		const Point on(words.x + words.width / 2, windowSize.y - (words.y + words.height / 2));
		for(int i = 0; i < 30; ++i) stepAt(on);
		stepAt(on, 1, true);
		stepAt(on, 1, false);
		ASSERT_EQ(manager.getNext(), current) << "a click on the " << c.banner << " banner in its first second started again";
		for(int i = 0; i < 30; ++i) stepAt(on);
		stepAt(on, 1, true);
		EXPECT_NE(manager.getNext(), current) << "a click on the words of the " << c.banner << " banner did nothing";
		stepAt(on, 1, false);
		stepAt(on);
		if(manager.getCurrent() == current) break;
	}
	stopRunning();
}

// An ending closes the chart, which would hide its banner and take the click that starts again: the
// banner shows, M does not bring the chart back over it, and a click where the chart lay, R or Escape a
// second later start again, as they do at an ending reached without the chart
TEST_F(DemoTest, AnEndingClosesTheChart) {
	base::Input* input = base::Game::getInput();
	input->bindKey(5, base::KEY_M);
	startRunning();
	demo->addComponent(new base::GUIComponent(root, windowSize.y));
	gui::Root* gui = root;
	root = nullptr;	// the GUI component owns it now
	// Over the chart's lower part, below every banner (y up)
	const Point onChart(474, windowSize.y - 440);
	const unsigned M = 0x32, R = 0x13, ESCAPE = 0x01;	// PC scan codes
	auto press = [&](unsigned scan) {
		input->update();
		input->keyEvent(scan, true);
		captureOutput();
		manager.update();
		capturedOutput();
		input->update();
		input->keyEvent(scan, false);
		stepAt(onChart);
	};
	struct Ending { int state; const char* banner; };
	struct Way { unsigned key; const char* name; };	// no key: a left click
	for(Ending ending : { Ending{ Demo::SUNK, "sunk" }, Ending{ Demo::STARVED, "starved" }, Ending{ Demo::ESCAPED, "escaped" } }) {
		for(Way way : { Way{ 0, "a click" }, Way{ R, "R" }, Way{ ESCAPE, "Escape" } }) {
			Demo* current = dynamic_cast<Demo*>(manager.getCurrent());
			ASSERT_NE(current, nullptr);
			current->setState(Demo::PLAYING);
			stepAt(onChart);
			press(M);
			ASSERT_TRUE(current->getMap()->isVisible()) << "M did not open the chart";
			current->setState(ending.state);
			stepAt(onChart);
			EXPECT_FALSE(current->getMap()->isVisible()) << "the chart stayed over the " << ending.banner << " banner";
			EXPECT_TRUE(gui->getWidget<gui::Widget>(ending.banner)->isVisible()) << ending.banner;
			// (Before R only: M that opened the chart again would be the chart's own fault, and M that closed a
			// chart left open would hide that fault from the click and Escape)
			if(way.key == R) {
				press(M);
				EXPECT_FALSE(current->getMap()->isVisible()) << "M brought the chart back over the " << ending.banner << " banner";
			}
			for(int i = 0; i < 60; ++i) stepAt(onChart);
			ASSERT_EQ(manager.getNext(), current);
			if(way.key) {
				press(way.key);
			} else {
				stepAt(onChart, 1, true);
				stepAt(onChart, 1, false);
			}
			EXPECT_NE(manager.getCurrent(), current) << way.name << " a second after the " << ending.banner << " ending with the chart open did not start again";
			// (started again by hand when it did not, so that the next way is tried on a fresh game)
			if(manager.getCurrent() == current) {
				current->restart();
				stepAt(onChart);
			}
			EXPECT_EQ(dynamic_cast<Demo*>(manager.getCurrent())->getState(), Demo::TITLE);
		}
	}
	stopRunning();
}

// A click on the title's words, the GUI taking what lies under the mouse as in the program, sets sail as
// one on the sea does; the "Set sail" button there is still the button the mouse is over
TEST_F(DemoTest, AClickOnTheTitlesWordsSetsSail) {
	startRunning();
	demo->addComponent(new base::GUIComponent(root, windowSize.y));
	gui::Root* gui = root;
	root = nullptr;	// the GUI component owns it now
	for(const char* words : { "titletext", "subtitle", "instructiontext", "setsail" }) {
		demo->setState(Demo::TITLE);
		const Rect r = gui->getWidget<gui::Widget>(words)->getAbsoluteRect();
		const Point on(r.x + r.width / 2, windowSize.y - (r.y + r.height / 2));
		stepAt(on, 0, false, true);
		ASSERT_EQ(demo->getState(), Demo::TITLE) << words;
		EXPECT_EQ(gui->getHoverWidget() == gui->getWidget<gui::Widget>("setsail"), strcmp(words, "setsail") == 0) << "over " << words;
		stepAt(on, 1, true);
		stepAt(on, 1, false);
		EXPECT_EQ(demo->getState(), Demo::PLAYING) << "a click on " << words << " did not set sail";
	}
	stopRunning();
}

// The tooltip of a stack in the hold names it with its count and capacity and tells its value
TEST_F(DemoTest, TooltipNamesTheStackUnderTheMouse) {
	demo->setState(Demo::PLAYING);
	demo->getInventoryPanel()->show(hold());
	root->mouseEvent(Point(42, 254), 0, 0);	// over the hold's first slot: the doubloons
	root->update();
	gui::Widget* tooltip = root->getWidget<gui::Widget>("iteminfo");
	ASSERT_NE(tooltip, nullptr);
	EXPECT_TRUE(tooltip->isVisible());
	gui::Label* text = tooltip->getWidget<gui::Label>(0u);
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text->getCaption(), "Doubloons  (250 / 250)\nValue: 250");
	const int laidOut = tooltip->getSize().x;
	root->mouseEvent(Point(300, 470), 0, 0);
	root->update();
	EXPECT_FALSE(tooltip->isVisible());

	// A long name (goods from a far town) widens it to its longest line, inside the window; a short
	// one gives back the width it was laid out with
	const gui::Skin* skin = text->getSkin();
	ASSERT_TRUE(skin && skin->font);
	const int size = text->getFontSize() ? text->getFontSize() : (int)skin->fontSize;
	struct Case { const char* name; bool wider; } cases[] = {
		{ "Produce from Caldera Sound", true },
		{ "Doubloons", false },
		{ "Produce from the far side of every island of the archipelago, carried a very long way indeed", true },
	};
	gui::Label* description = tooltip->getWidget<gui::Label>(1u);
	ASSERT_NE(description, nullptr);
	data["items"]["treasure"]["description"] = "Coins of every mint in the archipelago, worth the same in every town's shop and in every hold";
	for(const Case& c : cases) {
		data["items"]["treasure"]["name"] = c.name;
		root->mouseEvent(Point(42, 254), 0, 0);
		root->update();
		ASSERT_TRUE(tooltip->isVisible()) << c.name;
		const std::string caption = text->getCaption();
		const std::string first = caption.substr(0, caption.find('\n'));
		EXPECT_NE(first.find("(250 / 250)"), std::string::npos) << first;
		const Rect shown = tooltip->getAbsoluteRect();
		EXPECT_GE(shown.x, 0) << c.name;
		EXPECT_LE(shown.right(), root->getRootWidget()->getSize().x) << c.name;
		if(c.wider) {
			EXPECT_GT(tooltip->getSize().x, laidOut) << c.name;
		} else {
			EXPECT_EQ(tooltip->getSize().x, laidOut) << c.name;
		}
		// The text's line fits the label unless the window itself is narrower
		if(shown.width < root->getRootWidget()->getSize().x) {
			EXPECT_LE(skin->font->getTextSize(first.c_str(), size).x, text->getSize().x) << c.name;
		} else {
			EXPECT_EQ(shown.width, root->getRootWidget()->getSize().x);
		}
		// The description's wrapped lines all lie inside it
		const int lines = (int)description->getBreaks().size() + 1;
		if(!c.wider) {
			EXPECT_GE(lines, 2) << c.name;
		}
		EXPECT_LE(description->getPosition().y + lines * skin->font->getLineHeight(size), tooltip->getSize().y) << c.name;
		root->mouseEvent(Point(300, 470), 0, 0);
		root->update();
	}
}

// The help window's text box names the player's ship, in this game and in the next; an empty name
// gives back the definition's
TEST_F(DemoTest, NamingTheShipLastsIntoTheNextGame) {
	const std::string given = demo->getPlayer()->getName();
	EXPECT_FALSE(given.empty());
	// The help window is headed with her name: the sloop's own before she is named, then the new one
	gui::Window* help = root->getWidget<gui::Window>("help");
	ASSERT_NE(help, nullptr);
	EXPECT_EQ(help->getCaption(), given);
	captureOutput();
	demo->nameShip("Sea Sparrow");
	EXPECT_EQ(capturedOutput(), "You command the Sea Sparrow\n");
	EXPECT_STREQ(demo->getPlayer()->getName(), "Sea Sparrow");
	EXPECT_STREQ(help->getCaption(), "Sea Sparrow");
	captureOutput();
	Demo next(data, root);
	capturedOutput();
	EXPECT_STREQ(next.getPlayer()->getName(), "Sea Sparrow");
	captureOutput();
	next.nameShip("");
	demo->nameShip(nullptr);
	capturedOutput();
	EXPECT_EQ(next.getPlayer()->getName(), given);
	EXPECT_EQ(demo->getPlayer()->getName(), given);
	EXPECT_EQ(help->getCaption(), given);
	EXPECT_STREQ(Demo::getShipName(), "");
}

// A GUI without the game's screens would let a voyage run unseen, the crew eating with no figure
// shown: the game stays on its title, names the file, the screen it lacks and why, and begins with
// that line last
TEST_F(DemoTest, WithoutItsScreensTheGameCannotStart) {
	gui::Root bare(948, 533);
	captureOutput();
	Demo* screenless = new Demo(data, &bare);
	std::string built = capturedOutput();
	EXPECT_EQ(built.find("the game cannot start"), std::string::npos) << "said as the game begins: " << built;
	captureOutput();
	screenless->begin();
	EXPECT_EQ(capturedOutput(),
	          "Error: data/gui.xml does not define \"title\", the title screen; the game cannot start\nPress Escape to quit\n");
	EXPECT_TRUE(screenless->lacksScreens());
	EXPECT_FALSE(screenless->isPlayable());
	screenless->setState(Demo::PLAYING);
	EXPECT_EQ(screenless->getState(), Demo::TITLE);
	delete screenless;
	EXPECT_FALSE(demo->lacksScreens());
	EXPECT_TRUE(demo->isPlayable());
}

// The reason names the first screen missing and what is wrong with the file; a file read only in part
// is damaged though its screens are all there
TEST_F(DemoTest, AMissingScreenIsNamedWithWhatIsWrongWithTheFile) {
	std::string folder = testing::TempDir() + "screens." + std::to_string(getpid());
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	auto write = [&](const char* name, const std::string& text) {
		std::string path = folder + "/" + name;
		FILE* f = fopen(path.c_str(), "wb");
		fwrite(text.data(), 1, text.size(), f);
		fclose(f);
		return path;
	};
	std::string screens = "<gui>\n";
	for(const char* name : { "title", "hud", "hull", "food", "sunk", "starved", "escaped" })
		screens += std::string("<widget class=\"Label\" name=\"") + name + "\"/>\n";
	screens += "</gui>\n";	// line 9
	struct Case { std::string path; const char* missing; const char* problem; };
	const char* title = "does not define \"title\", the title screen";
	const Case cases[] = {
		{ folder + "/missing.xml", title, "cannot be read (No such file or directory)" },
		{ folder, title, "cannot be read (not a regular file)" },
		{ write("empty.xml", ""), title, "is empty" },
		{ write("zero.xml", std::string("<gui>\n<widget class=\"Label\" name=\"title\"/>\n") + '\0' + "<widget name=\"hud\"/></gui>"),
		  "does not define \"hud\", the ship's figures", "is damaged: it is not text (a 0 byte on line 3)" },
		{ write("some.xml", "<gui><widget class=\"Label\" name=\"title\"/><widget class=\"Label\" name=\"hud\"/></gui>"),
		  "does not define \"hull\", the hull's figure", "" },
		{ write("half.xml", screens.substr(0, screens.find("<widget class=\"Label\" name=\"hull\""))),
		  "does not define \"hull\", the hull's figure", "is damaged: it stops at an error on line 3" },
		{ write("cut.xml", screens.substr(0, screens.size() - 3)), "is damaged: it stops at an error on line 9", "" },
		{ write("whole.xml", screens), nullptr, "" },
		// Sparse past the bound: read whole again here, it would be a file of 0 bytes
		{ [&] { std::string f = write("huge.xml", screens); EXPECT_EQ(truncate(f.c_str(), base::File::XML_BYTES + 1), 0); return f; }(),
		  title, "is larger than 16 MiB: it was not read" },
	};
	for(const Case& c : cases) {
		gui::Root partial(948, 533);
		captureOutput();
		partial.load(c.path.c_str());
		base::String problem = "unset";
		base::String reason = Demo::findMissingScreen(&partial, c.path.c_str(), &problem);
		std::string out = capturedOutput();
		EXPECT_EQ(reason.str(), c.missing ? c.path + " " + c.missing : "");
		EXPECT_STREQ(problem.str(), c.problem) << c.path;
		// The bound is said once, by the reader that met it
		const std::string bound = "Error: " + c.path + " is larger than 16 MiB: it was not read\n";
		const size_t said = out.find(bound);
		EXPECT_EQ(said != std::string::npos && out.find(bound, said + 1) == std::string::npos, strstr(c.problem, "larger") != nullptr) << c.path << ":\n" << out;
	}
	EXPECT_STREQ(Demo::findMissingScreen(root, "data/gui.xml").str(), "") << "the shipped GUI has every screen";
	for(const char* name : { "empty.xml", "zero.xml", "some.xml", "cut.xml", "half.xml", "whole.xml", "huge.xml" }) unlink((folder + "/" + name).c_str());
	rmdir(folder.c_str());
}

// What the README promises about stopping: held S lowers the sail in a second, and she lies still
// within the width of a town's ring (20 units) from full sail, within a few units from half sail
TEST_F(DemoTest, HeldSStopsHerWithinATownsRing) {
	base::Input* input = base::Game::getInput();
	input->bindKey(1, base::KEY_S);
	const unsigned S = 0x1F;	// PC scan code
	startRunning();
	demo->setState(Demo::PLAYING);
	Ship* ship = demo->getPlayer();
	const Point centre(windowSize.x / 2, windowSize.y / 2);
	struct Case { float sail, most; } cases[] = { { 1, 20 }, { 0.5f, 6 } };
	for(const Case& c : cases) {
		ship->halt();
		ship->setCourse(vec2(), c.sail);
		for(int i = 0; i < 240; ++i) stepAt(centre);
		const vec3 start = ship->getPosition();
		input->update();
		input->keyEvent(S, true);
		int steps = 0;
		for(; ship->getSpeed() > 0 && steps < 600; ++steps) {
			captureOutput();
			manager.update();
			capturedOutput();
			input->update();
		}
		input->keyEvent(S, false);
		const float run = (ship->getPosition() - start).length();
		EXPECT_LT(steps, 120) << "from sail " << c.sail << " she was still moving after " << steps << " steps";
		EXPECT_LT(run, c.most) << "from sail " << c.sail;
		EXPECT_GT(run, 0.5f * c.most * c.sail) << "from sail " << c.sail << ": she was not under way";
	}
	stopRunning();
}

// The sunk banner says what took the last of her hull: guns (whose), the ground or another ship
TEST_F(DemoTest, TheSunkBannerSaysWhatSankHer) {
	startRunning();
	struct Case { Ship::DamageCause cause; const char* by; const char* said; } cases[] = {
		{ Ship::GUNS, "Navy frigate", "The guns of the Navy frigate sank her. Click to try again." },
		{ Ship::GUNS, nullptr, "Cannon fire sank her. Click to try again." },
		{ Ship::GROUND, nullptr, "She broke up aground. Click to try again." },
		{ Ship::SHIPS, nullptr, "She broke up against another ship. Click to try again." },
	};
	for(const Case& c : cases) {
		demo->setState(Demo::PLAYING);
		Ship* ship = demo->getPlayer();
		ship->repair(100);
		stepAt(Point(0, 0));	// the HUD takes in the hull
		ship->damage(ship->getHull() - 1);
		ship->damage(5, c.cause, c.by);
		for(int i = 0; i < 3 && demo->getState() == Demo::PLAYING; ++i) stepAt(Point(0, 0));
		ASSERT_EQ(demo->getState(), Demo::SUNK) << c.said;
		EXPECT_STREQ(label("sunkhint")->getCaption(), c.said);
		// Afloat again for the next case: the same voyage, so that the banner is set anew
		ship->repair(100);
	}
	stopRunning();
}

// "Press any key to set sail": Space or the right button that leaves the title fires nothing while
// it stays held; pressed again once at sea, it fires
TEST_F(DemoTest, ThePressThatSetsSailFiresNothing) {
	base::Input* input = base::Game::getInput();
	input->bindKey(4, base::KEY_SPACE);
	const unsigned SPACE = 0x39;	// PC scan code
	startRunning();
	const Point aside(windowSize.x / 2 + 200, windowSize.y / 2);
	for(bool key : { true, false }) {
		const char* what = key ? "Space" : "the right button";
		demo->setState(Demo::TITLE);
		for(int i = 0; i < 120; ++i) stepAt(aside);	// the guns reload
		const int ammo = hold()->getCount(item("ammo"));
		auto down = [&](bool held) {
			if(key) {
				input->update();
				input->keyEvent(SPACE, held);
				captureOutput();
				manager.update();
				capturedOutput();
			} else {
				stepAt(aside, 3, held);
			}
		};
		down(true);
		for(int i = 0; i < 60; ++i) {
			if(key) {
				input->update();
				captureOutput();
				manager.update();
				capturedOutput();
			} else {
				stepAt(aside);
			}
		}
		EXPECT_EQ(demo->getState(), Demo::PLAYING) << what << " did not set sail";
		EXPECT_EQ(hold()->getCount(item("ammo")), ammo) << what << " that set sail also fired";
		down(false);
		stepAt(aside);
		down(true);
		for(int i = 0; i < 3; ++i) stepAt(aside);
		down(false);
		EXPECT_LT(hold()->getCount(item("ammo")), ammo) << what << " pressed again at sea did not fire";
	}
	stopRunning();
}

// Towns and ships the view cannot see, nor their reflections, are not drawn; one the view comes to is.
// A node hidden by hand (the layout viewer), a town or an island, stays hidden while it stays in view.
TEST_F(DemoTest, WhatTheViewCannotSeeIsNotDrawn) {
	startRunning();
	demo->setState(Demo::PLAYING);
	const Point centre(windowSize.x / 2, windowSize.y / 2);
	stepAt(centre);
	const base::Camera* camera = demo->getCamera();
	int towns = 0, hidden = 0;
	Town* far = nullptr;
	for(Object* o : demo->getWorld()->getObjects()) {
		Town* town = o->asTown();
		if(!town) continue;
		++towns;
		const BoundingBox& box = town->getBounds();
		// The box holds the buildings, and as much below the sea: their reflection
		EXPECT_GT(box.max.y - town->getPosition().y, 2) << town->getName();
		EXPECT_LE(box.min.y, -(box.max.y - town->getPosition().y) + town->getPosition().y + 0.01f) << town->getName();
		EXPECT_EQ(town->isVisible(), camera->testBox(box, 126) != 0) << town->getName();
		if(!town->isVisible()) ++hidden, far = town;
	}
	ASSERT_GT(towns, 1);
	ASSERT_NE(far, nullptr) << "every town is in view at the start";
	EXPECT_TRUE(demo->getPlayer()->isVisible());

	// Laid off the far town, the view follows her there and the town is drawn again
	captureOutput();
	demo->sailTo(far->getName());
	capturedOutput();
	for(int i = 0; i < 120 && !far->isVisible(); ++i) stepAt(centre);
	EXPECT_TRUE(far->isVisible()) << far->getName() << " in view once the ship lies off it";
	Island* island = nullptr;
	for(Object* o : demo->getWorld()->getObjects())
		if(Island* i = o->asIsland()) if(i->isVisible()) island = i;
	ASSERT_NE(island, nullptr) << "no island in view off " << far->getName();
	far->setVisible(false);
	island->setVisible(false);
	for(int i = 0; i < 10; ++i) stepAt(centre);
	EXPECT_FALSE(far->isVisible()) << "a town hidden by hand came back while in view";
	EXPECT_FALSE(island->isVisible()) << "an island hidden by hand came back while in view";
	stopRunning();
}
