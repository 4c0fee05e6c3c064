#include "printed.h"
#include "datafile.h"
#include <base/file.h>
#include "demo.h"
#include "inventory.h"
#include "base/resources/scratchdirectory.h"
#include <base/script/variable.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>


namespace {

class GameDataFile : public ScratchDirectoryTest {
protected:
	script::Variable data;
	void SetUp() override {
		ScratchDirectoryTest::SetUp();
		data.makeObject();
	}
	/// A file of size bytes that takes no room on the disk: "items = {}" and zeros after it
	std::string sparse(const char* name, int64_t size) {
		std::string file = write(name, "items = {}");
		EXPECT_EQ(truncate(file.c_str(), size), 0) << file;
		return file;
	}
	std::string load(const std::string& file) {
		captureOutput();
		loadDataFile(data, file.c_str());
		return capturedOutput();
	}
};

bool isRange(const script::Variable& v) {
	return v.isNumber() || v.getType() == script::Variable::TYPE_VEC2;
}

}

TEST_F(GameDataFile, ShippedDefinitionsHaveTheKeysTheGameReads) {
	EXPECT_EQ(load(SAIL_SOURCE_DIR "/data/items.def"), "");
	EXPECT_EQ(load(SAIL_SOURCE_DIR "/data/ships.def"), "");
	script::Variable& items = data.get("items");
	ASSERT_TRUE(items.isObject());
	for(const char* special : { "treasure", "food", "crew", "ammo", "cannon", "goods" }) {
		EXPECT_TRUE(items.get(special).isObject()) << special;
	}
	EXPECT_GT(items.find("treasure.capacity").toInt(), 0) << "gold is added in whole stacks";
	for(const auto& entry : items) {
		SCOPED_TRACE(entry.name);
		const script::Variable& item = *entry.value;
		EXPECT_TRUE(item.get("name").isString());
		EXPECT_TRUE(item.get("capacity").isNumber());
		EXPECT_GT(item.get("capacity").toInt(), 0);
		EXPECT_TRUE(item.get("stackable").isBool());
		EXPECT_TRUE(item.get("cost").isNumber());
		EXPECT_TRUE(item.get("sell").isNumber());
		EXPECT_TRUE(item.get("icon").isString());
		if(item.has("quantity")) {
			EXPECT_TRUE(isRange(item.get("quantity")));
		}
	}

	script::Variable& ships = data.get("ships");
	ASSERT_TRUE(ships.get("pirate").isObject());
	for(const auto& entry : ships) {
		SCOPED_TRACE(entry.name);
		const script::Variable& ship = *entry.value;
		EXPECT_TRUE(ship.get("name").isString());
		EXPECT_TRUE(ship.get("model").isString());
		EXPECT_GT(ship.get("health").toFloat(), 0);
		for(const auto& stack : ship.get("hold")) {
			EXPECT_TRUE(items.get(stack.name).isObject()) << stack.name;
			EXPECT_TRUE(isRange(*stack.value)) << stack.name;
		}
		for(const char* curve : { "limit", "chance" }) {
			const script::Variable& v = ship.get("spawn").get(curve);
			if(!v.isNull()) {
				EXPECT_TRUE(v.isNumber() || v.getType() == script::Variable::TYPE_VEC4) << curve;
			}
		}
	}
	EXPECT_FALSE(ships.get("pirate").has("spawn")) << "the player's class is not spawned";
}

TEST_F(GameDataFile, ErrorsKeepWhatCameBefore) {
	// A syntax error ends the file there; the next file still runs into the same data
	std::string broken = write("broken.def", "items = { food = { capacity = 20 } }\nwind = (1, 2)\nships = { pirate = { name = \"A\" } ] \nlost = 1\n");
	std::string out = load(broken);
	EXPECT_EQ(out.rfind("Error: ", 0), 0u) << out;
	EXPECT_NE(out.find("Error: Missing '}' on line 3\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Error: " + broken + ": read only up to its first error\n"), std::string::npos) << out;	// which file
	EXPECT_EQ(data.find("items.food.capacity").toInt(), 20);
	EXPECT_FALSE(data.has("lost"));
	EXPECT_EQ(load(write("next.def", "more = 2")), "");
	EXPECT_EQ(data.get("more").toInt(), 2);

	// Missing and empty files change nothing
	EXPECT_EQ(load(path("missing.def")), "Error: Failed to read " + path("missing.def") + "\n");
	EXPECT_EQ(load(write("empty.def", "")), "Warning: " + path("empty.def") + " is empty: it defines nothing\n");
	EXPECT_EQ(load(write("blank.def", " \n\t\r\n")), "Warning: " + path("blank.def") + " is empty: it defines nothing\n");
	EXPECT_EQ(data.find("items.food.capacity").toInt(), 20);
}

TEST_F(GameDataFile, NumbersTheRulesCannotUseAreBroughtIntoRange) {
	std::string file = write("ships.def",
		"ships = { a = { health = -5 bonus = 2147483647 } b = { health = 1e30 bonus = -3 } c = { health = \"strong\" bonus = 4 } }\n"
		"items = { rum = { cost = -100 sell = 50 } }\n");
	std::string out = load(file);
	struct Case { const char* path; float value; const char* line; };
	const Case cases[] = {
		{ "ships.a.health", 10, "ships.a.health = -5 is outside 0 to 10000; 10 used" },
		{ "ships.a.bonus", 100, "ships.a.bonus = 2147483648 is outside 0 to 100; 100 used" },
		{ "ships.b.health", 10000, "ships.b.health = 1e+30 is outside 0 to 10000; 10000 used" },
		{ "ships.b.bonus", 0, "ships.b.bonus = -3 is outside 0 to 100; 0 used" },
		{ "ships.c.health", 10, "ships.c.health = \"strong\" is not a number; 10 used" },
		{ "items.rum.cost", 0, "items.rum.cost = -100 is outside 0 to 1e+09; 0 used" },
	};
	for(const Case& c : cases) {
		EXPECT_FLOAT_EQ(data.find(c.path).toFloat(), c.value) << c.path;
		EXPECT_NE(out.find("Warning: " + file + ": " + c.line + "\n"), std::string::npos) << out;
	}
	// Values in range are left as they are, and said nothing of
	EXPECT_EQ(data.find("ships.c.bonus").toInt(), 4);
	EXPECT_EQ(data.find("items.rum.sell").toInt(), 50);
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << out;
}

TEST_F(GameDataFile, EveryNumberKeyTheRulesReadIsChecked) {
	std::string file = write("defs.def",
		"items = {\n"
		"  treasure = { capacity = 99999999999 }\n"
		"  food = { capacity = 0 quantity = (99999999999, -2147483648) }\n"
		"  rum = { capacity = 1e999 quantity = 5000 }\n"
		"  chart = { capacity = 0 quantity = (0, 2) }\n"
		"}\n"
		"ships = {\n"
		"  a = { cannons = -2147483648 team = 99999999999 aggro = -1\n"
		"        hold = { crew = -2147483648 food = (1, 3) ammo = \"many\" }\n"
		"        spawn = { limit = 99999999999 chance = 1e30 } }\n"
		"  b = { team = 2 cannons = 8 spawn = { limit = (0, 1e30, 0, 400) chance = (0, 20, -1e30, 300) } }\n"
		"}\n");
	std::string out = load(file);
	struct Case { const char* path; const char* line; };
	const Case cases[] = {
		{ "items.treasure.capacity", "items.treasure.capacity = 99999997952 is outside 1 to 1e+06; 1e+06 used" },
		// A stack of 0 units counts as one whatever it holds: the crew would eat nothing
		{ "items.food.capacity", "items.food.capacity = 0 is outside 1 to 1e+06; 1 used" },
		{ "items.food.quantity", "items.food.quantity = (99999997952, -2147483648) is outside 0 to 1000; (1000, 0) used" },
		{ "items.rum.capacity", "items.rum.capacity = inf is outside 0 to 1e+06; 0 used" },
		{ "items.rum.quantity", "items.rum.quantity = 5000 is outside 0 to 1000; 1000 used" },
		{ "ships.a.cannons", "ships.a.cannons = -2147483648 is outside 0 to 100; 0 used" },
		{ "ships.a.team", "ships.a.team = 99999997952 is outside 0 to 1000; 1000 used" },
		{ "ships.a.aggro", "ships.a.aggro = -1 is outside 0 to 1000; 0 used" },
		{ "ships.a.hold.crew", "ships.a.hold.crew = -2147483648 is outside 0 to 1000; 0 used" },
		{ "ships.a.hold.ammo", "ships.a.hold.ammo = \"many\" is not a number; 1 used" },
		{ "ships.a.spawn.limit", "ships.a.spawn.limit = 99999997952 is outside 0 to 100; 100 used" },
		{ "ships.a.spawn.chance", "ships.a.spawn.chance = 1e+30 is outside 0 to 1e+06; 1e+06 used" },
		{ "ships.b.spawn.limit", "ships.b.spawn.limit = (0, 1e+30, 0, 400) is outside 0 to 100; (0, 100, 0, 400) used" },
		{ "ships.b.spawn.chance", "ships.b.spawn.chance = (0, 20, -1e+30, 300) is outside -1e+06 to 1e+06; (0, 20, -1000000, 300) used" },
	};
	for(const Case& c : cases) {
		EXPECT_NE(out.find("Warning: " + file + ": " + c.line + "\n"), std::string::npos) << c.path << "\n" << out;
	}
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), (long)(sizeof(cases) / sizeof(*cases))) << out;
	// The values used are those the warnings name, in the shape they were written in
	EXPECT_EQ(data.find("items.treasure.capacity").toInt(), 1000000);
	EXPECT_EQ(data.find("items.food.capacity").toInt(), 1);
	EXPECT_EQ(data.find("items.food.quantity").toVec2(), vec2(1000, 0));
	EXPECT_EQ(data.find("ships.a.hold.crew").toInt(), 0);
	EXPECT_EQ(data.find("ships.b.spawn.limit").toVec4(), vec4(0, 100, 0, 400));
	// Values in range are left as they are: a capacity of 0 for an item that is not counted in units
	EXPECT_EQ(data.find("items.chart.capacity").toInt(), 0);
	EXPECT_EQ(data.find("ships.a.hold.food").toVec2(), vec2(1, 3));
	EXPECT_EQ(data.find("ships.b.team").toInt(), 2);
}

// Words the script does not know (nan, inf) hold no value, which the rules would read as 0: a hold
// without provisions, a stack of none. Each is named as a number out of range is, and a usable value
// taken in its place; so are strings and values of other shapes.
TEST_F(GameDataFile, EveryNumberKeyThatIsNoNumberIsNamedAndReplaced) {
	// A counted item's capacity takes the one it ships with in data/items.def
	script::Variable shipped;
	shipped.makeObject();
	ASSERT_TRUE(loadDataFile(shipped, SAIL_SOURCE_DIR "/data/items.def"));
	const float food = shipped.find("items.food.capacity").toFloat(), crew = shipped.find("items.crew.capacity").toFloat();
	ASSERT_GT(food, 1);
	ASSERT_GT(crew, 1);
	struct Key { const char* path; float used; };
	const Key keys[] = {
		{ "items.food.capacity", food }, { "items.crew.capacity", crew }, { "items.rum.capacity", 0 }, { "items.food.cost", 0 },
		{ "items.food.sell", 0 }, { "items.food.quantity", 0 }, { "ships.a.health", 10 }, { "ships.a.bonus", 0 },
		{ "ships.a.team", 0 }, { "ships.a.cannons", 0 }, { "ships.a.aggro", 0 }, { "ships.a.spawn.limit", 0 },
		{ "ships.a.spawn.chance", 0 }, { "ships.a.hold.food", 1 }, { "ships.a.hold.crew", 1 },
	};
	const char* const values[] = { "nan", "inf", "-inf", "NaN", "plenty", "\"12\"", "true", "{ x = 1 }", "[1, 2]", "0/0", "1e999 - 1e999" };
	for(const char* value : values) {
		SCOPED_TRACE(value);
		std::string v = value;
		std::string file = write("defs.def",
			"items = { food = { capacity = " + v + " cost = " + v + " sell = " + v + " quantity = " + v + " }\n"
			"  crew = { capacity = " + v + " } rum = { capacity = " + v + " } }\n"
			"ships = { a = { health = " + v + " bonus = " + v + " team = " + v + " cannons = " + v + " aggro = " + v + "\n"
			"  hold = { food = " + v + " crew = " + v + " } spawn = { limit = " + v + " chance = " + v + " } } }\n");
		data = script::Variable();
		data.makeObject();
		std::string out = load(file);
		for(const Key& k : keys) {
			std::string start = "Warning: " + file + ": " + k.path + " = ";
			size_t at = out.find(start);
			ASSERT_NE(at, std::string::npos) << k.path << " was not named\n" << out;
			std::string line = out.substr(at, out.find('\n', at) - at);
			std::string end = base::String::format("; %g used", k.used).str();
			EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
			const script::Variable& used = data.find(k.path);
			EXPECT_TRUE(used.isNumber()) << k.path;
			EXPECT_EQ(used.toFloat(), k.used) << k.path;
		}
		EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), (long)(sizeof(keys) / sizeof(*keys))) << out;
	}
	// The word is named as the script holds it
	std::string file = write("defs.def", "items = { food = { capacity = nan } }");
	const std::string foodUsed = base::String::format("; %g used\n", food).str();
	EXPECT_EQ(load(file), "Warning: " + file + ": items.food.capacity = null (a name without a value) is not a number" + foodUsed);
	file = write("defs.def", "items = { food = { capacity = 0/0 } }");
	EXPECT_EQ(load(file), "Warning: " + file + ": items.food.capacity = nan is not a number" + foodUsed);
	// Keys that are absent are left alone
	EXPECT_EQ(load(write("defs.def", "items = { food = { name = \"Provisions\" } } ships = { a = { hold = {} spawn = {} } }")), "");
	EXPECT_FALSE(data.find("items.food").has("capacity"));
}

// The day's rule ends the voyage when the hold has no provisions. Words where the shipped files have
// numbers for the player's hold and the counted stacks leave the crew food for days, as the shipped
// numbers do: a stack of none, or of one ration, would starve them on the first day or the second
TEST_F(GameDataFile, WordsForNumbersLeaveTheCrewFoodForDays) {
	const char* const overrides[] = {
		"ships.pirate.hold.food = nan", "ships.pirate.hold.food = inf", "items.food.capacity = inf", "items.food.capacity = nan",
		"items.crew.capacity = inf", "ships.pirate.hold.crew = nan", "items.food.capacity = -inf ships.pirate.hold.food = \"4\"",
	};
	for(const char* text : overrides) {
		SCOPED_TRACE(text);
		data = script::Variable();
		data.makeObject();
		load(SAIL_SOURCE_DIR "/data/items.def");
		load(SAIL_SOURCE_DIR "/data/ships.def");
		std::string out = load(write("override.def", text));
		EXPECT_EQ(out.rfind("Warning: ", 0), 0u) << out;
		const script::Variable& items = data.get("items");
		Inventory::setItemTable(items);
		Inventory hold(nullptr, Inventory::PLAYER);
		for(const auto& stack : data.find("ships.pirate.hold")) hold.addRandom(items.get(stack.name), *stack.value, false);
		int food = hold.getCount(items.get("food")), crew = hold.getCount(items.get("crew"));
		EXPECT_GE(crew, 1);
		EXPECT_GE(Demo::foodDays(food, crew), 7) << food << " rations for " << crew;
		Inventory::setItemTable(script::Variable());
	}
}

TEST_F(GameDataFile, AFileThatCannotBeUsedSaysWhy) {
	mkdir(path("folder.def").c_str(), 0755);
	ASSERT_EQ(symlink("loop.def", path("loop.def").c_str()), 0);
	struct Case { std::string file; const char* reason; std::string line; };
	const Case cases[] = {
		{ path("missing.def"), "cannot be read (No such file or directory)", "Error: Failed to read " + path("missing.def") },
		{ path("folder.def"), "cannot be read (not a regular file)", "Error: Failed to read " + path("folder.def") },
		{ path("loop.def"), "cannot be read (Too many levels of symbolic links)", "Error: Failed to read " + path("loop.def") },
		{ write("empty.def", ""), "is empty", "Warning: " + path("empty.def") + " is empty: it defines nothing" },
		{ write("cut.def", "items = { food = { capacity = 40\n"), "is damaged: it stops at an error on line 1",
		  "Error: " + path("cut.def") + ": read only up to its first error" },
		// Text ends at a 0 byte: what follows would be lost without a word
		{ write("zero.def", std::string("a = 1\nb = 2\0items = { food = {} }", 32)), "is damaged: it is not text (a 0 byte on line 2)",
		  "Error: '" + path("zero.def") + "': a 0 byte on line 2: the file is not text, and is read only up to it" },
		{ write("startzero.def", std::string("\0\x93items", 7)), "is damaged: it is not text (a 0 byte on line 1)",
		  "Error: '" + path("startzero.def") + "': a 0 byte on line 1: the file is not text, and is read only up to it" },
		// A run stopped past a bound names its file too: 16 bytes doubled 19 times is past 4 MiB
		{ write("large.def", "a = 1\ns = \"0123456789abcdef\"\n" + [] { std::string d; for(int i = 0; i < 19; ++i) d += "s = s + s\n"; return d; }() + "items = {}"),
		  "was not read whole: its run stopped", "Error: " + path("large.def") + " was not read whole: its run stopped" },
		// So does one that recurses past the scope limit, or gives an object more members than it holds
		{ write("deep.def", "f = function(n) { return f(n + 1) }\nr = f(0)\nitems = {}"),
		  "was not read whole: its run stopped", "Error: " + path("deep.def") + " was not read whole: its run stopped" },
		{ write("wide.def", "c = 0 f = function(n) { c = c + 1 items[\"m\" + c] = c return n > 0 ? f(n-1) + f(n-1) : 0 }\nr = f(9)"),
		  "was not read whole: its run stopped", "Error: " + path("wide.def") + " was not read whole: its run stopped" },
		// Past the bound of data files nothing is read: a sparse file costs no disk, and its zeros are not seen
		{ sparse("huge.def", base::File::DATA_BYTES + 1), "is larger than 4 MiB: it was not read",
		  "Error: " + path("huge.def") + " is larger than 4 MiB: it was not read" },
	};
	for(const Case& c : cases) {
		base::String reason = "unset";
		captureOutput();
		bool loaded = loadDataFile(data, c.file.c_str(), &reason);
		std::string out = capturedOutput();
		EXPECT_FALSE(loaded) << c.file;
		EXPECT_STREQ(reason.str(), c.reason) << c.file;
		EXPECT_NE(out.find(c.line + "\n"), std::string::npos) << out;
	}
	EXPECT_EQ(data.find("b").toInt(), 2) << "what came before the 0 byte is kept";
	EXPECT_FALSE(data.has("items"));
	base::String reason = "unset";
	EXPECT_TRUE(loadDataFile(data, write("good.def", "a = 1").c_str(), &reason));
	EXPECT_STREQ(reason.str(), "");
	// A file of the bound itself is read
	std::string text = "items = { rum = { capacity = 5 } }\n";
	text.resize((size_t)base::File::DATA_BYTES, ' ');
	EXPECT_TRUE(loadDataFile(data, write("bound.def", text).c_str(), &reason));
	EXPECT_EQ(data.find("items.rum.capacity").toInt(), 5);
}

TEST_F(GameDataFile, ReadingAgainReplacesTheMembers) {
	std::string file = write("items.def", "items = { food = { capacity = 20 } }");
	load(file);
	script::Variable first = data.get("items");
	load(write("items.def", "items = { rum = { capacity = 5 } }"));
	EXPECT_FALSE(data.get("items").has("food"));
	EXPECT_EQ(data.find("items.rum.capacity").toInt(), 5);
	EXPECT_TRUE(first.has("food")) << "holders of the old table keep it";
}

