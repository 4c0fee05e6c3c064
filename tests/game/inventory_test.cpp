#include "printed.h"
#include "inventory.h"
#include <base/random.h>
#include <gtest/gtest.h>


namespace {

class GameInventory : public testing::Test {
protected:
	script::Variable items;
	script::Variable food, rum, chart, gold;

	void SetUp() override {
		items.makeObject();
		food = define("food", 20, true, 40, 20);
		rum = define("rum", 12, true, 150, 110);
		chart = define("chart", 1, false, 500, 300);
		gold = define("treasure", 250, true, 250, 250);
		Inventory::setItemTable(items);
		Inventory::setGoldItem(gold);
	}
	void TearDown() override {
		Inventory::setItemTable(script::Variable());
		Inventory::setGoldItem(script::Variable());
	}
	script::Variable define(const char* name, int capacity, bool stackable, int cost, int sell) {
		script::Variable& item = items[name];
		item.makeObject();
		item["name"] = name;
		item["capacity"] = (float)capacity;
		item["stackable"] = stackable;
		item["cost"] = (float)cost;
		item["sell"] = (float)sell;
		return item;
	}
	static int place(Inventory& inventory, const script::Variable& item, int count) {
		Inventory::Stack stack{ item, count };
		return inventory.add(stack);
	}
	static std::vector<int> counts(const Inventory& inventory) {
		std::vector<int> out;
		for(int i = 0; i < inventory.getSlotCount(); ++i) {
			if(!inventory.getSlot(i).item.isNull()) out.push_back(inventory.getSlot(i).count);
		}
		return out;
	}
};

}

TEST_F(GameInventory, SlotsByType) {
	EXPECT_EQ(Inventory(nullptr, Inventory::PLAYER).getSlotCount(), 16);
	EXPECT_EQ(Inventory(nullptr, Inventory::SHOP).getSlotCount(), 36);
	EXPECT_EQ(Inventory(nullptr, Inventory::LOOT).getSlotCount(), 36);
}

TEST_F(GameInventory, StacksMergeUpToTheirCapacity) {
	Inventory hold(nullptr, Inventory::PLAYER);
	EXPECT_EQ(place(hold, rum, 3), Inventory::ALL);
	EXPECT_EQ(place(hold, food, 10), Inventory::ALL);
	// 15 more: 10 fill the food slot, 5 go to the first empty slot
	Inventory::Stack more{ food, 15 };
	EXPECT_EQ(hold.add(more), Inventory::ALL);
	EXPECT_EQ(more.count, 0);
	EXPECT_EQ(counts(hold), (std::vector<int>{ 3, 20, 5 }));
	EXPECT_EQ(hold.getCount(food), 25);
	// Same item found by identity: a copy of the definition is another item
	script::Variable lookalike = items["food"].clone(1);
	EXPECT_EQ(place(hold, lookalike, 1), Inventory::ALL);
	EXPECT_EQ(hold.getCount(food), 25);
	EXPECT_EQ(hold.getCount(lookalike), 1);
	// Non-stackable items never merge
	EXPECT_EQ(place(hold, chart, 1), Inventory::ALL);
	EXPECT_EQ(place(hold, chart, 1), Inventory::ALL);
	EXPECT_EQ(counts(hold), (std::vector<int>{ 3, 20, 5, 1, 1, 1 }));
	// A null item goes nowhere
	EXPECT_EQ(place(hold, script::Variable(), 5), Inventory::NONE);
}

TEST_F(GameInventory, FullHoldRefusesOrTakesPart) {
	Inventory hold(nullptr, Inventory::PLAYER);
	for(int i = 0; i < 15; ++i) EXPECT_EQ(place(hold, chart, 1), Inventory::ALL);
	EXPECT_EQ(place(hold, food, 18), Inventory::ALL);
	Inventory::Stack stack{ food, 5 };
	EXPECT_EQ(hold.add(stack), Inventory::PART);
	EXPECT_EQ(stack.count, 3);
	EXPECT_EQ(hold.add(stack), Inventory::NONE) << "the food slot is full now";
	EXPECT_EQ(stack.count, 3);
	EXPECT_EQ(hold.addItem(rum), Inventory::NONE);
	EXPECT_EQ(hold.getCount(rum), 0);
	EXPECT_EQ(place(hold, chart, 1), Inventory::NONE);
	hold.clear();
	EXPECT_TRUE(counts(hold).empty());
	EXPECT_EQ(hold.addItem(rum), Inventory::ALL);
	EXPECT_EQ(hold.getCount(rum), 12);
}

TEST_F(GameInventory, CountsAndRemoval) {
	Inventory hold(nullptr, Inventory::PLAYER);
	place(hold, chart, 5);
	place(hold, chart, 3);
	place(hold, rum, 0);
	EXPECT_EQ(hold.getCount(rum), 1) << "an empty stack counts as one";
	// 7 from stacks of 5 and 3: the 3 first, then 4 of the 5
	hold.removeItem(chart, 7);
	EXPECT_EQ(counts(hold), (std::vector<int>{ 1, 0 }));
	// More than there is empties every stack of the item and stops
	hold.removeItem(chart, 100);
	hold.removeItem(rum, 1);
	EXPECT_TRUE(counts(hold).empty());
	hold.removeItem(food, 3);
	EXPECT_TRUE(counts(hold).empty());
}

TEST_F(GameInventory, RandomStacks) {
	struct Case { script::Variable range; int minimum, maximum; } cases[] = {
		{ script::Variable(3.0f), 3, 3 },
		{ script::Variable(vec2(2, 5)), 2, 4 },
		{ script::Variable(vec2(1, 1.5f)), 1, 1 },
		{ script::Variable(vec2(2, 0)), 0, 0 },
		{ script::Variable(), 0, 0 },
		{ script::Variable("lots"), 0, 0 },
	};
	base::seedRandom(11);
	for(const Case& c : cases) {
		for(int run = 0; run < 20; ++run) {
			Inventory shop(nullptr, Inventory::SHOP);
			EXPECT_TRUE(shop.addRandom(chart, c.range, false));
			int stacks = (int)counts(shop).size();
			EXPECT_GE(stacks, c.minimum);
			EXPECT_LE(stacks, c.maximum);
		}
	}
	// Random counts stay below a stack; full counts fill it
	script::Variable barrel = define("barrel", 12, false, 10, 10);
	Inventory loot(nullptr, Inventory::LOOT);
	EXPECT_TRUE(loot.addRandom(barrel, script::Variable(vec2(30, 31)), true));
	EXPECT_EQ(counts(loot).size(), 30u);
	for(int count : counts(loot)) EXPECT_LT(count, 12);
	Inventory shop(nullptr, Inventory::SHOP);
	EXPECT_TRUE(shop.addRandom(rum, script::Variable(2.0f), false));
	EXPECT_EQ(counts(shop), (std::vector<int>{ 12, 12 }));
	// Out of room: false
	Inventory hold(nullptr, Inventory::PLAYER);
	EXPECT_FALSE(hold.addRandom(chart, script::Variable(17.0f), false));
	EXPECT_EQ(hold.getCount(chart), 16);
	// Absurd ranges neither overflow nor run away
	Inventory huge(nullptr, Inventory::SHOP);
	EXPECT_FALSE(huge.addRandom(chart, script::Variable(vec2(1e30f, 2e30f)), false));
	EXPECT_EQ(huge.getCount(chart), 36);
}

TEST_F(GameInventory, PricesByFillAndDistance) {
	Inventory shop(nullptr, Inventory::SHOP);
	Inventory hold(nullptr, Inventory::PLAYER);
	Inventory::Stack stack{ food, 10 };
	EXPECT_EQ(shop.getPrice(stack, vec2()), 20) << "half a stack at the shop's cost of 40";
	EXPECT_EQ(hold.getPrice(stack, vec2()), 10) << "elsewhere at the sell value of 20";
	Inventory::Stack odd{ food, 3 };
	EXPECT_EQ(shop.getPrice(odd, vec2()), 6) << "40 x 3 / 20";

	script::Variable goods = define("goods", 20, true, 100, 80);
	goods["origin"] = vec2(100, 100);
	Inventory::Stack cargo{ goods, 10 };
	struct Case { vec2 at; int price; } cases[] = {
		{ vec2(0, 610), 50 },		// x 0 means no place: no markup
		{ vec2(105, 100), 50 },		// within 10 units
		{ vec2(610, 100), 75 },		// 510 away: half as much again
		{ vec2(1110, 100), 100 },	// 1010 away: twice
		{ vec2(5110, 100), 300 },	// 5010 away: six times, the most
		{ vec2(20000, 100), 300 },
	};
	for(const Case& c : cases) EXPECT_EQ(shop.getPrice(cargo, c.at), c.price) << c.at.x;

	// Without a capacity the price is the full-stack value; huge values stay within int
	script::Variable sample = define("sample", 0, true, 70, 70);
	EXPECT_EQ(shop.getPrice(Inventory::Stack{ sample, 5 }, vec2()), 70);
	script::Variable dear = define("dear", 1, true, 2000000000, 2000000000);
	EXPECT_EQ(shop.getPrice(Inventory::Stack{ dear, 100 }, vec2()), 2147483647);
}

TEST_F(GameInventory, GoldInWholeStacks) {
	Inventory hold(nullptr, Inventory::PLAYER);
	hold.addGold(600);
	EXPECT_EQ(counts(hold), (std::vector<int>{ 250, 250, 100 }));
	EXPECT_EQ(hold.getGold(), 600);
	hold.addGold(0);
	hold.addGold(-5);
	hold.addGold(150);
	EXPECT_EQ(counts(hold), (std::vector<int>{ 250, 250, 250 }));
	hold.removeGold(260);
	EXPECT_EQ(hold.getGold(), 490);

	// Only the player's hold keeps gold this way
	Inventory shop(nullptr, Inventory::SHOP);
	captureOutput();
	shop.addGold(100);
	shop.removeGold(100);
	std::string out = capturedOutput();
	EXPECT_EQ(shop.getGold(), 0);
	EXPECT_NE(out.find("addGold on an inventory of type 1"), std::string::npos) << out;

	// A gold item without a stack size takes the amount as one stack instead of never finishing
	script::Variable bare;
	bare.makeObject();
	Inventory::setGoldItem(bare);
	Inventory purse(nullptr, Inventory::PLAYER);
	purse.addGold(1000);
	EXPECT_EQ(counts(purse), (std::vector<int>{ 1000 }));
}

TEST_F(GameInventory, GoldThatDoesNotFitIsReturned) {
	// 15 slots of rum and one slot with 200 gold: 50 more fit, the rest is handed back
	Inventory hold(nullptr, Inventory::PLAYER);
	for(int i = 0; i < 15; ++i) place(hold, rum, 12);
	EXPECT_EQ(hold.addGold(200), 0);
	struct Case { int amount, returned, held; };
	const Case cases[] = {
		{ 30, 0, 230 },		// fits in the partly filled stack
		{ 100, 80, 250 },	// 20 fit, one stack's worth in the loop
		{ 600, 600, 250 },	// full: nothing placed, all of it returned
		{ 1, 1, 250 },
	};
	for(const Case& c : cases) {
		EXPECT_EQ(hold.addGold(c.amount), c.returned) << c.amount;
		EXPECT_EQ(hold.getGold(), c.held) << c.amount;
	}
	// A large amount into an empty hold with one free slot keeps all but one stack
	Inventory small(nullptr, Inventory::PLAYER);
	for(int i = 0; i < 15; ++i) place(small, rum, 12);
	EXPECT_EQ(small.addGold(1000), 750);
	EXPECT_EQ(small.getGold(), 250);
	EXPECT_EQ(hold.addGold(0), 0);
}

TEST_F(GameInventory, ChangeNotification) {
	Inventory hold(nullptr, Inventory::PLAYER);
	hold.notifyChanged();
	int calls = 0;
	hold.changed.bind([&calls]() { ++calls; });
	hold.notifyChanged();
	EXPECT_EQ(calls, 1);
}

TEST_F(GameInventory, NegativeCapacitiesAreRefused) {
	// A negative capacity made removal overflow
	for(int capacity : { -5, -1000000 }) {
		script::Variable bad = define("bad", capacity, true, 10, 5);
		Inventory shop(nullptr, Inventory::SHOP);
		captureOutput();
		EXPECT_EQ(shop.addItem(bad), Inventory::NONE);
		EXPECT_FALSE(shop.addRandom(bad, script::Variable(2000000000), false));
		std::string message = "Error: Item 'bad' has capacity " + std::to_string(capacity) + "; a stack cannot hold fewer than 0\n";
		EXPECT_EQ(capturedOutput(), message + message);
		EXPECT_EQ(shop.getCount(bad), 0);
		shop.removeItem(bad, 2147483647);
	}
}

TEST_F(GameInventory, ItemsWithoutCapacityGiveZeroSizedStacks) {
	script::Variable letter = define("letter", 0, true, 70, 40);
	script::Variable idol = define("idol", 0, false, 500, 300);
	script::Variable bare;
	bare.makeObject();	// no "capacity" at all
	Inventory hold(nullptr, Inventory::PLAYER);
	captureOutput();
	EXPECT_EQ(hold.addItem(letter), Inventory::ALL);
	EXPECT_EQ(hold.addItem(letter), Inventory::ALL);	// merges into the first: still one slot
	EXPECT_EQ(hold.addItem(idol), Inventory::ALL);
	EXPECT_EQ(hold.addItem(idol), Inventory::ALL);	// not stackable: a slot of its own
	EXPECT_EQ(hold.addItem(bare), Inventory::ALL);
	EXPECT_EQ(capturedOutput(), "");
	EXPECT_EQ(counts(hold), (std::vector<int>{ 0, 0, 0, 0 }));
	// A zero-sized stack counts as one
	EXPECT_EQ(hold.getCount(letter), 1);
	EXPECT_EQ(hold.getCount(idol), 2);
	// No count scaling: the price is the full stack's
	EXPECT_EQ(hold.getPrice(hold.getSlot(0), vec2()), 40);

	// Restocking with billions of stacks ends: stackable ones merge into one slot, others stop when
	// the shop is full
	Inventory shop(nullptr, Inventory::SHOP);
	EXPECT_TRUE(shop.addRandom(letter, script::Variable(2000000000), true));
	EXPECT_EQ(counts(shop), (std::vector<int>{ 0 }));
	captureOutput();
	EXPECT_FALSE(shop.addRandom(idol, script::Variable(2000000000), true));
	// Counts from the files are checked as they are read; one set later is named by the item's key
	EXPECT_EQ(capturedOutput(), "Warning: 2000000000 stacks of items.idol asked for; 1000 added\n");
	EXPECT_EQ(shop.getCount(idol), 35);
	shop.removeItem(idol, 2147483647);
	EXPECT_EQ(shop.getCount(idol), 0);
}
