#include "printed.h"
#include "gamefixture.h"
#include "island.h"
#include "shipai.h"
#include "spawner.h"
#include "datafile.h"


namespace {

class GameSpawner : public GameTest {
protected:
	script::Variable ships;
	void SetUp() override {
		GameTest::SetUp();
		ships.makeObject();
	}
	/// A ship class without a model, so many can be made quickly
	script::Variable& kind(const char* key, const script::Variable& limit, const script::Variable& chance) {
		script::Variable& k = ships[key];
		k.makeObject();
		k["name"] = key;
		k["spawn"].makeObject();
		k["spawn"]["limit"] = limit;
		k["spawn"]["chance"] = chance;
		return k;
	}
	int shipsOf(const script::Variable& definition) const {
		int n = 0;
		for(Object* o : world->getObjects()) n += o->asShip() && o->getData().get("data") == definition ? 1 : 0;
		return n;
	}
};

}

TEST_F(GameSpawner, CurvesByDistanceBehindTheNavyLine) {
	script::Variable defs;
	defs.makeObject();
	captureOutput();
	ASSERT_TRUE(loadDataFile(defs, SAIL_SOURCE_DIR "/tests/fixtures/game/curves.def"));
	capturedOutput();
	struct Case { const char* name; float navyX, pointX, value; };
	const Case cases[] = {
		{ "number", 0, 0, 3 },
		{ "ramp", 0, 0, 0 },			// on the line: not behind it
		{ "ramp", 0, -100, 5 },			// halfway along (0, 10, 0, 200)
		{ "ramp", 0, -250, 10 },		// beyond the end: the full value
		{ "ramp", 300, 200, 5 },		// the line moved east
		{ "ramp", 0, 50, 0 },			// ahead of the line
		{ "shortEnd", 0, -50, 5 },		// an end of 0 reads 100
		{ "step", 0, -60, 4 },			// (1, 4, 50, 20): end not above start, all or nothing
		{ "step", 0, -40, 1 },
		{ "text", 0, -100, 0 },
		{ "object", 0, -100, 0 },
		{ "missing", 0, -100, 0 },
	};
	for(const Case& c : cases) {
		EXPECT_NEAR(Spawner::evaluateSpawnCurve(c.navyX, defs.get(c.name), vec3(c.pointX, 0, 7)), c.value, 1e-4f) << c.name << " " << c.pointX;
	}
	EXPECT_FLOAT_EQ(Spawner::getNavyLine(0, 1600), -200);
	EXPECT_FLOAT_EQ(Spawner::getNavyLine(10, 1600), -50);
	EXPECT_FLOAT_EQ(Spawner::getNavyLine(200, 1600), 1600) << "never past the escape line";
}

TEST_F(GameSpawner, LimitsCountEveryShipOfAKindIncludingThePlayer) {
	Ship* player = launch("pirate", vec3(0, 0, 0));
	player->stop();
	script::Variable& merchant = kind("merchant", 3, 1.0f);
	// The player's own class counts toward its limit of 1: never spawned
	script::Variable& own = ships["pirate"];
	own = ship("pirate");
	Spawner spawner;
	captureOutput();
	for(int i = 0; i < 60 * 12; ++i) {
		spawner.update(*world, player, ships, 0, 1600, STEP);
		world->update(STEP);
		// Hold every ship where it is so none leaves the area
		for(Object* o : world->getObjects()) {
			if(Ship* s = o->asShip()) s->stop();
		}
	}
	std::string printed = capturedOutput();
	EXPECT_EQ(shipsOf(merchant), 3);
	EXPECT_EQ(shipsOf(ship("pirate")), 1) << "only the player";
	EXPECT_NE(printed.find("Spawned merchant ( merchant:100% )"), std::string::npos) << printed;
	for(Object* o : world->getObjects()) {
		Ship* s = o->asShip();
		if(!s || s == player) continue;
		EXPECT_NE(s->getController(), nullptr);
		EXPECT_TRUE(Spawner::getActiveArea(player->getPosition()).contains(s->getPosition()));
	}
}

TEST_F(GameSpawner, ShipsLeavingTheAreaAreRemoved) {
	Ship* player = launch("pirate", vec3(0, 0, 0));
	script::Variable& merchant = kind("merchant", 1, 1.0f);
	Spawner spawner;
	// A ship left 60 north sits beyond the area's edge at 55 and goes at the next check
	Ship* north = new Ship(merchant);
	north->setPosition(vec3(0, 0, 60));
	north->setController(new ShipAI(north));
	Ship* inside = new Ship(merchant);
	inside->setPosition(vec3(0, 0, -79));
	world->addObject(north);
	world->addObject(inside);
	world->processEvents();
	ObjectRef<Ship> ref(north);
	captureOutput();
	EXPECT_EQ(spawner.update(*world, player, ships, 0, 1600, STEP), nullptr) << "the limit of one is taken by the ship inside";
	world->processEvents();
	capturedOutput();
	EXPECT_EQ(ref.get(), nullptr);
	EXPECT_TRUE(inWorld(inside));
	EXPECT_TRUE(inWorld(player)) << "the player is never removed";
	BoundingBox area = Spawner::getActiveArea(vec3(10, 0, 20));
	EXPECT_EQ(area.min, vec3(-110, -50, -60));
	EXPECT_EQ(area.max, vec3(130, 50, 75));
}

TEST_F(GameSpawner, SpawnPointsOnLandAreTriedAgainNextStep) {
	captureOutput();
	Island* island = new Island(BoundingBox2D(0, 0, 150, 120), 7);
	world->addObject(island);
	world->processEvents();
	// The player 100 west of the island's middle: spawn points on the east edge fall on land
	const BoundingBox& bounds = island->getBounds();
	Ship* player = launch("pirate", vec3((bounds.min.x + bounds.max.x) / 2 - 100, 0, (bounds.min.z + bounds.max.z) / 2));
	player->stop();
	kind("merchant", 100, 1.0f);
	Spawner spawner;
	int retries = 0, spawned = 0;
	for(int i = 0; i < 3000; ++i) {
		Ship* made = spawner.update(*world, player, ships, 0, 1600, STEP);
		if(made) {
			++spawned;
			EXPECT_LE(island->getHeight(made->getPosition()), -0.2f);
			EXPECT_FLOAT_EQ(spawner.getTimer(), 1);
		}
		else if(spawner.getTimer() <= 0) ++retries;
		world->processEvents();
		for(Object* o : world->getObjects()) {
			if(Ship* s = o->asShip()) {
				s->stop();
				s->setCourse(vec2(), 0);
			}
		}
	}
	capturedOutput();
	EXPECT_GT(retries, 0) << "land spawn points spawn nothing and the timer stays run down";
	EXPECT_GE(spawned, 35);
	EXPECT_LE(spawned, 50) << "at most one a second";
}

TEST_F(GameSpawner, ChoicesFollowTheWeightsAndTheSeed) {
	Ship* player = launch("pirate", vec3(0, 0, 0));
	script::Variable& common = kind("common", 1000, 9.0f);
	script::Variable& rare = kind("rare", 1000, 1.0f);
	kind("never", 0.0f, 50.0f);
	kind("unweighted", 1000, 0.0f);
	auto runSpawns = [&](unsigned seed) {
		base::seedRandom(seed);
		Spawner spawner;
		std::vector<std::string> names;
		captureOutput();
		for(int i = 0; i < 200; ++i) {
			spawner.setTimer(0);
			if(Ship* s = spawner.update(*world, player, ships, 0, 1600, STEP)) names.push_back(s->getName());
			world->processEvents();
		}
		capturedOutput();
		return names;
	};
	std::vector<std::string> first = runSpawns(5);
	int commons = 0, rares = 0;
	for(const std::string& n : first) {
		commons += n == "common";
		rares += n == "rare";
		EXPECT_TRUE(n == "common" || n == "rare") << n;
	}
	EXPECT_EQ(commons + rares, 200);
	EXPECT_GT(commons, rares * 4);
	EXPECT_GT(rares, 5);
	(void)common;
	(void)rare;
	// Clear the sea and do it again with the same seed: the same ships in the same order
	for(Object* o : world->getObjects()) {
		if(o != player && o->asShip()) world->removeObject(o, true);
	}
	world->processEvents();
	EXPECT_EQ(runSpawns(5), first);
}

// The shipped classes: ahead of the navy's line only merchants and one privateer may be spawned, so a
// new captain, who starts over 200 units ahead of it and has about 50 s before it comes up, meets no
// hunter or frigate on the way to the first town; behind it they come, and the privateers grow to two
TEST(ShippedShips, HuntersAndFrigatesComeOnlyWithTheNavysLine) {
	script::Variable data;
	data.makeObject();
	ASSERT_TRUE(loadDataFile(data, SAIL_SOURCE_DIR "/data/ships.def"));
	const script::Variable& ships = data.get("ships");
	auto limit = [&](const char* kind, float navyX, float x) {
		return Spawner::evaluateSpawnCurve(navyX, ships.get(kind).get("spawn").get("limit"), vec3(x, 0, 0));
	};
	for(float navyX : { -200.0f, 0.0f, 800.0f }) {
		for(float ahead = 0; ahead <= 400; ahead += 5) {
			SCOPED_TRACE(testing::Message() << "line at " << navyX << ", " << ahead << " units ahead of it");
			EXPECT_EQ(limit("hunter", navyX, navyX + ahead), 0);
			EXPECT_EQ(limit("navy", navyX, navyX + ahead), 0);
			EXPECT_LE(limit("privateer", navyX, navyX + ahead), 1);
			EXPECT_GT(limit("merchant", navyX, navyX + ahead), 0);
		}
		EXPECT_GT(limit("hunter", navyX, navyX - 100), 0);
		EXPECT_GT(limit("navy", navyX, navyX - 100), 0);
		EXPECT_GT(limit("privateer", navyX, navyX - 100), 1);
	}
}
