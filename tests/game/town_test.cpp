#include "printed.h"
#include "gamefixture.h"
#include "island.h"
#include "town.h"
#include "townnames.h"
#include <base/mesh.h>
#include <set>

namespace {

class GameTown : public GameTest {
protected:
	/// Islands of the first seeds, with the towns their coasts allow, until count towns stand
	std::vector<std::pair<Island*, Town*>> archipelago(int count) {
		std::vector<std::pair<Island*, Town*>> made;
		int towns = 0;
		for(int seed = 1; towns < count && seed < 200; ++seed) {
			Island* island = new Island(BoundingBox2D(0, 0, 150, 120), seed);
			world->addObject(island);
			Town* town = island->createTown();
			if(town) world->addObject(town);
			towns += town ? 1 : 0;
			made.push_back(std::make_pair(island, town));
		}
		world->processEvents();
		return made;
	}
	int stacks(Town* town) const {
		int n = 0;
		for(int i = 0; i < town->getInventory()->getSlotCount(); ++i) n += town->getInventory()->getSlot(i).item.isNull() ? 0 : 1;
		return n;
	}
};

}

TEST_F(GameTown, TownsStandOnCoastsFacingInland) {
	loadTownNames(SAIL_SOURCE_DIR "/data/towns.def");
	captureOutput();
	std::vector<std::pair<Island*, Town*>> islands = archipelago(5);
	capturedOutput();
	std::set<std::string> names;
	int towns = 0;
	for(auto& entry : islands) {
		Town* town = entry.second;
		if(!town) continue;
		++towns;
		Island* island = entry.first;
		SCOPED_TRACE(town->getName());
		names.insert(town->getName());
		// Water toward the sea (local -z), low land inland
		vec3 sea = town->getOrientation() * vec3(0, 0, -1);
		float out = island->getHeight(town->getPosition() + sea * 1.5f);
		float in = island->getHeight(town->getPosition() - sea * 6);
		EXPECT_LE(out, 0.5f);
		EXPECT_GE(in, 0);
		EXPECT_LE(in, 2.5f);
		EXPECT_FLOAT_EQ(town->getPosition().y, 0);
		EXPECT_EQ(town->getInventory()->getType(), Inventory::SHOP);
		EXPECT_EQ(town->getInventory()->getSlotCount(), 36);
		EXPECT_EQ(town->getLastRestock(), -10);
		for(size_t i = 0; i < town->getChildCount(); ++i) EXPECT_GE(town->getChild(i)->getPosition().y, 0);
	}
	EXPECT_EQ(towns, 5);
	EXPECT_EQ((int)names.size(), towns) << "every town has a name of its own";
	EXPECT_EQ(names.count("Town"), 0u);

	// With the list used up, later towns are called "Town"
	getTownNames().clear();
	for(auto& entry : islands) {
		if(!entry.second) continue;
		Town* again = entry.first->createTown();
		ASSERT_NE(again, nullptr);
		EXPECT_STREQ(again->getName(), "Town");
		delete again;
		break;
	}
}

TEST_F(GameTown, GoodsAndRestockingEveryFiveDays) {
	getTownNames().clear();
	getTownNames().push_back(base::String("Saltmere"));
	captureOutput();
	Town* town = archipelago(1).back().second;
	capturedOutput();
	ASSERT_NE(town, nullptr);
	EXPECT_STREQ(town->getName(), "Saltmere");
	const script::Variable& goodsTemplate = data.find("items.goods");
	ASSERT_TRUE(town->setGoods(goodsTemplate));
	const script::Variable& goods = town->getGoods();
	EXPECT_STREQ(goods.get("name").getString(), base::String::format("Produce from %s", town->getName()).str());
	EXPECT_EQ(goods.get("origin").toVec2(), vec2(town->getPosition().x, town->getPosition().z));
	EXPECT_TRUE(goods.get("template") == goodsTemplate);
	EXPECT_EQ(goods.get("capacity").toInt(), goodsTemplate.get("capacity").toInt());

	// Refilled on day 0, kept until day 5, refilled on days 6 and 12
	struct Case { int day; bool refilled; int last; };
	const Case cases[] = { { 0, true, 0 }, { 3, false, 0 }, { 5, false, 0 }, { 6, true, 6 }, { 11, false, 6 }, { 12, true, 12 } };
	Inventory* shop = town->getInventory();
	for(const Case& c : cases) {
		if(c.day == 3) shop->clear();	// as if the player bought everything
		EXPECT_EQ(town->restock(c.day), c.refilled) << c.day;
		EXPECT_EQ(town->getLastRestock(), c.last) << c.day;
		if(c.day == 3) {
			EXPECT_EQ(stacks(town), 0) << "an emptied shop waits for its next refill";
		}
		if(c.refilled) {
			EXPECT_GT(stacks(town), 0) << c.day;
			// The town's own goods, never the template
			EXPECT_GE(shop->getCount(goods), goods.get("capacity").toInt()) << c.day;
			EXPECT_EQ(shop->getCount(goodsTemplate), 0) << c.day;
		}
	}

	// A missing template is refused with a line, not a crash
	captureOutput();
	EXPECT_FALSE(town->setGoods(script::Variable()));
	EXPECT_NE(capturedOutput().find("no goods template"), std::string::npos);
}

TEST_F(GameTown, StartPositionClearOfEveryIsland) {
	captureOutput();
	// Two islands side by side: stepping west off the eastern one lands on the western one
	Island* west = new Island(BoundingBox2D(0, 0, 150, 120), 7);
	Island* east = new Island(BoundingBox2D(0, 0, 150, 120), 7);
	capturedOutput();
	const BoundingBox& bounds = west->getBounds();
	float width = bounds.max.x - bounds.min.x;
	east->setPosition(west->getPosition() + vec3(width * 0.6f, 0, 0));
	// The east island is listed first, so checking each island once in order would stop on the west one
	world->addObject(east);
	world->addObject(west);
	world->processEvents();
	// A point on land of both grids' middle row, where the east island has land
	vec3 start;
	bool found = false;
	for(float x = east->getPosition().x; x < east->getPosition().x + east->getColumns() && !found; x += 1) {
		vec3 p(x, 0, (bounds.min.z + bounds.max.z) / 2);
		if(east->getHeight(p) > 0 && west->getHeight(p - vec3(10, 0, 0)) > 0) {
			start = p;
			found = true;
		}
	}
	if(!found) GTEST_SKIP() << "no overlapping land for this seed";
	vec3 clear = world->findOpenWater(start, vec3(-10, 0, 0));
	EXPECT_LE(east->getHeight(clear), 0);
	EXPECT_LE(west->getHeight(clear), 0);
	EXPECT_EQ(clear.z, start.z);
	EXPECT_EQ(world->findOpenWater(vec3(-5000, 0, 0), vec3(-10, 0, 0)), vec3(-5000, 0, 0)) << "open water stays";
}

TEST_F(GameTown, TreesLeaveTheTownClear) {
	captureOutput();
	std::vector<std::pair<Island*, Town*>> islands = archipelago(1);
	capturedOutput();
	Island* island = islands.back().first;
	Town* town = islands.back().second;
	ASSERT_NE(town, nullptr);
	island->plantTrees();
	ASSERT_EQ(island->getMeshes().size(), 2u);
	const base::Mesh* trees = island->getMeshes()[1];
	vec3 inland = town->getPosition() - town->getOrientation() * vec3(0, 0, -1) * 6;
	float nearest = 1e30f;
	for(int i = 0; i < trees->getVertexCount(); ++i) {
		const float* v = trees->getVertexPosition(i);
		vec2 p(v[0] + island->getPosition().x, v[2] + island->getPosition().z);
		nearest = std::min(nearest, p.distance(vec2(inland.x, inland.z)));
	}
	EXPECT_GT(nearest, 12 - 2.5f) << "no tree within the clearing, allowing for a crown's width";
}
