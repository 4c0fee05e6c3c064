#include "printed.h"
#include "gamefixture.h"
#include <base/math.h>
#include "cannonball.h"
#include "island.h"
#include "shipai.h"
#include "town.h"


namespace {

// Effects are counted by their slot, told apart by the storage the fake factory hands out
char effectStorage[4];
int bursts[4];
Particles* fakeEffect(const char* system, base::SceneNode*) {
	for(int i = 0; i < 4; ++i) {
		if(strcmp(system, World::getEffectFile(i)) == 0) return reinterpret_cast<Particles*>(&effectStorage[i]);
	}
	return nullptr;
}
void countBurst(Particles* effect, const vec3&, const Quaternion&, const vec3&) {
	++bursts[reinterpret_cast<char*>(effect) - effectStorage];
}

class GameShip : public GameTest {
protected:
	script::Variable bare;
	void SetUp() override {
		GameTest::SetUp();
		bare.makeObject();
		bare["name"] = "Test";
		for(int& b : bursts) b = 0;
		World::setEffectFactory(fakeEffect);
		World::setEffectBurst(countBurst);
	}
	void TearDown() override {
		World::setEffectFactory(nullptr);
		World::setEffectBurst(nullptr);
		GameTest::TearDown();
	}
	Ship* bareShip(const vec3& position, float heading) {
		Ship* s = new Ship(bare);
		s->setPosition(position);
		s->setHeading(heading);
		world->addObject(s);
		world->processEvents();
		return s;
	}
	/// An island added to the world, and a point of its first coastline; false when it has none
	bool islandWithCoastAt(vec3& onCoast) {
		captureOutput();
		Island* island = new Island(BoundingBox2D(0, 0, 150, 120), 7);
		world->addObject(island);
		world->processEvents();
		capturedOutput();
		if(island->getCoastlines().empty()) return false;
		const Island::Polygon& coast = island->getCoastlines().front();
		vec2 p = coast[coast.size() / 2];
		onCoast = island->getPosition() + vec3(p.x, 0, p.y);
		return true;
	}
	std::vector<CannonBall*> balls() const {
		std::vector<CannonBall*> list;
		for(Object* o : world->getObjects()) {
			if(isBall(o)) list.push_back(static_cast<CannonBall*>(o));
		}
		return list;
	}
	static bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};


}

TEST_F(GameShip, BuiltFromItsDefinition) {
	captureOutput();
	struct Case { const char* health; float hull; };
	// A ship never starts sunk: a negative or endless health gives the default hull
	const Case cases[] = { { nullptr, 10 }, { "0", 10 }, { "35", 35 }, { "-20", 10 }, { "nan", 10 }, { "inf", 10 } };
	for(const Case& c : cases) {
		script::Variable definition;
		definition.makeObject();
		definition["name"] = "Probe";
		if(c.health) definition["health"] = (float)atof(c.health);
		Ship ship(definition);
		EXPECT_FLOAT_EQ(ship.getHull(), c.hull) << (c.health ? c.health : "absent");
		EXPECT_TRUE(ship.isActive());
		EXPECT_STREQ(ship.getName(), "Probe");
		EXPECT_EQ(ship.showCannons(4), 0) << "no markers, no cannons";
	}

	Ship* pirate = launch("pirate", vec3());
	Ship* navy = launch("navy", vec3(50, 0, 0));
	capturedOutput();
	EXPECT_EQ(pirate->getTeam(), 1);
	EXPECT_FLOAT_EQ(pirate->getHull(), 100);
	EXPECT_EQ(pirate->getCannonCount(), 4);
	EXPECT_EQ(navy->getCannonCount(), 12);
	EXPECT_NE(pirate->findChild("Flag"), nullptr);
	EXPECT_NE(pirate->findChild("Pennant"), nullptr);
	EXPECT_NE(pirate->getAnimation(), nullptr) << "the skinned model animates";
	// Mounts fill from the middle outward
	const std::vector<Ship::Mount>& mounts = navy->getMounts();
	ASSERT_EQ(mounts.size(), 14u);
	float mid = (mounts.front().position.z + mounts.back().position.z) / 2;
	for(size_t i = 1; i < mounts.size(); ++i) {
		EXPECT_LE(fabsf(mounts[i - 1].position.z - 0.05f), fabsf(mounts[i].position.z - 0.05f) + 1e-4f) << i << " " << mid;
	}
	// Showing fewer takes cannons away from the outer mounts; more is capped by the mounts
	EXPECT_EQ(navy->showCannons(3), 3);
	EXPECT_EQ(navy->getCannonCount(), 3);
	EXPECT_EQ(navy->showCannons(100), 14);
	EXPECT_EQ(navy->showCannons(-2), 0);
	EXPECT_EQ(navy->getCannonCount(), 0);
}

TEST_F(GameShip, SailorsStayWithinTheirRange) {
	// Crew and bonus beyond int sailed the ship off at speed and stopped its guns; below 0 it sailed backwards
	struct Case { int crew; float bonus; int sailors; };
	const Case cases[] = {
		{ 3, 2, 5 }, { 2147483647, 2147483647.0f, Ship::MAX_SAILORS }, { 1, 2147483647.0f, Ship::MAX_SAILORS },
		{ 0, -50, 0 }, { -2147483647 - 1, -2147483647.0f, 0 },
	};
	for(const Case& c : cases) {
		script::Variable definition;
		definition.makeObject();
		definition["bonus"] = c.bonus;
		Ship ship(definition);
		ship.setCrew(c.crew);
		EXPECT_EQ(ship.getSailors(), c.sailors) << c.crew << " + " << c.bonus;
	}
}

TEST_F(GameShip, SpeedFollowsTheWindAngle) {
	// Heading 0 faces +z; the wind blows toward +x at 10
	struct Case { const char* name; float heading; int crew; float speed; };
	const Case cases[] = {
		{ "running before the wind", PI / 2, 0, 10 },
		{ "across the wind", 0, 0, 10 },
		{ "broad reach", PI / 4, 0, 10 },
		{ "into the wind", -PI / 2, 0, 3 },
		{ "close hauled", -PI / 4, 0, 10 * (1.2f - 0.70710678f) },
		{ "with ten sailors", 0, 10, 20 },
	};
	for(const Case& c : cases) {
		Ship* ship = bareShip(vec3(), c.heading);
		ship->setCrew(c.crew);
		ship->setCourse(vec2(sinf(c.heading), cosf(c.heading)), 1);
		world->update(STEP);
		EXPECT_NEAR(ship->getSpeed(), 10 * STEP, 1e-5f) << c.name << ": at most 10 units per second faster each second";
		run(240);
		EXPECT_NEAR(ship->getSpeed(), c.speed, 0.15f) << c.name;
		world->removeObject(ship, true);
		world->processEvents();
	}
	// Half sail, half the speed; a furled sail slows down at the same limit
	Ship* ship = bareShip(vec3(), 0);
	ship->setCourse(vec2(), 0.5f);
	run(120);
	EXPECT_NEAR(ship->getSpeed(), 5, 0.1f);
	ship->stop();
	world->update(STEP);
	EXPECT_NEAR(ship->getSpeed(), 5 - 10 * STEP, 0.1f);
	vec3 before = ship->getPosition();
	run(120);
	EXPECT_FLOAT_EQ(ship->getSpeed(), 0);
	ship->setCourse(vec2(1, 0), 2);
	EXPECT_FLOAT_EQ(ship->getSail(), 1) << "clamped";
	EXPECT_NE(before, ship->getPosition());
}

TEST_F(GameShip, TurnsAtItsRateAndHoldsItsHeading) {
	Ship* ship = bareShip(vec3(), 0);
	ship->setCourse(vec2(1, 0), 0);	// a quarter turn toward +x
	run(60);
	// 0.8 radians a second without sailors
	EXPECT_NEAR(ship->getHeading(), 0.8f, 0.01f);
	EXPECT_LT(ship->getAnimationState().z, 0) << "the turn animation leans into the turn";
	run(60);
	EXPECT_NEAR(ship->getHeading(), PI / 2, 0.01f);
	// No course: the heading holds and the turn animation settles
	ship->setCourse(vec2(), 0);
	run(60);
	EXPECT_NEAR(ship->getHeading(), PI / 2, 0.01f);
	EXPECT_FLOAT_EQ(ship->getAnimationState().z, 0);
	// The short way round, across the half turn
	ship->setHeading(3);
	ship->setCourse(vec2(sinf(-3), cosf(-3)), 0);
	run(60);
	float heading = ship->getHeading();
	EXPECT_NEAR(cosf(heading), cosf(-3.0f), 0.01f);
	EXPECT_NEAR(sinf(heading), sinf(-3.0f), 0.01f);
}

TEST_F(GameShip, ZeroWindAndOneSpotStayFinite) {
	data["wind"] = vec2(0, 0);
	Ship* a = bareShip(vec3(5, 0, 5), 0);
	Ship* b = bareShip(vec3(5, 0, 5), 0);
	a->setCourse(vec2(0, 1), 1);
	b->setCourse(vec2(), 1);
	run(30);
	for(Ship* s : { a, b }) {
		EXPECT_TRUE(finite(s->getPosition()));
		EXPECT_TRUE(std::isfinite(s->getSpeed()));
		EXPECT_TRUE(std::isfinite(s->getHeading()));
	}
	EXPECT_FLOAT_EQ(a->getSpeed(), 0) << "no wind, no speed";
	EXPECT_GT(a->getPosition().distance(b->getPosition()), 1) << "ships on one spot part";
	// A broken course from outside input is refused
	a->setCourse(vec2(NAN, 1), NAN);
	run(2);
	EXPECT_TRUE(finite(a->getPosition()));
}

TEST_F(GameShip, ShipsPushApartAndScrapeTheirHulls) {
	Ship* a = bareShip(vec3(0, 0, 0), 0);
	Ship* b = bareShip(vec3(3, 0, 0), 0);
	a->stop();
	b->stop();
	world->update(STEP);
	// The first moves half the overlap away; the second then sees the rest
	EXPECT_NEAR(a->getPosition().x, -0.5f, 0.01f);
	EXPECT_NEAR(b->getPosition().x, 3.25f, 0.01f);
	EXPECT_NEAR(a->getHull(), 10 - STEP, 1e-5f);
	EXPECT_NEAR(b->getHull(), 10 - STEP, 1e-5f);
	EXPECT_EQ(a->getDamageCause(), Ship::SHIPS);
	run(60);
	EXPECT_GE(b->getPosition().x - a->getPosition().x, 4 - 0.01f);
	float hull = a->getHull();
	run(10);
	EXPECT_FLOAT_EQ(a->getHull(), hull) << "apart, no more damage";
}

TEST_F(GameShip, CoastsPushShipsOut) {
	vec3 onCoast;
	ASSERT_TRUE(islandWithCoastAt(onCoast));
	Ship* ship = bareShip(onCoast, 0);
	ship->stop();
	world->update(STEP);
	EXPECT_TRUE(finite(ship->getPosition()));
	// Pushed to at least its radius from every coast edge near it
	vec3 pushed = ship->getPosition();
	EXPECT_GT(pushed.distance(onCoast), 1.0f);
	EXPECT_LT(ship->getHull(), 10) << "touching the coast costs hull";
	EXPECT_EQ(ship->getDamageCause(), Ship::GROUND);
}

// Against the coast: lying still at her trade town (moored at its quay or beach) costs nothing; under
// way there, or still anywhere else, the coast grinds the hull
TEST_F(GameShip, MooredAtHerTradeTownTheCoastCostsNothing) {
	vec3 onCoast;
	ASSERT_TRUE(islandWithCoastAt(onCoast));
	Town town(nullptr, onCoast, Quaternion());
	struct Case { const char* what; bool trading; float sail; bool harmed; };
	for(const Case& c : { Case{ "still at her trade town", true, 0, false }, Case{ "under sail at her trade town", true, 1, true },
	                      Case{ "still, no town", false, 0, true } }) {
		Ship* ship = bareShip(onCoast, 0);
		ship->stop();
		if(c.trading) ship->setTradeTown(&town);
		ship->setCourse(vec2(), c.sail);
		float hull = ship->getHull();
		run(120);
		EXPECT_EQ(ship->getHull() < hull, c.harmed) << c.what << ": hull " << hull << " -> " << ship->getHull();
		if(c.harmed) {
			EXPECT_EQ(ship->getDamageCause(), Ship::GROUND) << c.what;
		}
		ship->setTradeTown(nullptr);
		world->removeObject(ship, true);
		world->processEvents();
	}
}

TEST_F(GameShip, BroadsidesAimAtTheNearestShipAbeam) {
	captureOutput();
	Ship* pirate = launch("pirate", vec3(0, 0, 0), 0);	// facing +z; its cannons point to +x and -x
	Ship* abeam = launch("merchant", vec3(8, 0, 0), 0);
	Ship* ahead = launch("merchant", vec3(0, 0, 6), 0);
	capturedOutput();
	for(Ship* s : { pirate, abeam, ahead }) s->stop();
	// 8 abeam scores 22; 6 ahead scores 24 + 50
	EXPECT_EQ(pirate->fire(nullptr, 10), 2) << "the two cannons of one side";
	EXPECT_FLOAT_EQ(pirate->getReload(), 1);
	world->processEvents();
	std::vector<CannonBall*> fired = balls();
	ASSERT_EQ(fired.size(), 2u);
	for(CannonBall* ball : fired) {
		EXPECT_GT(ball->getVelocity().x, 15) << "toward the ship abeam";
		EXPECT_EQ(ball->getShooter(), pirate);
		EXPECT_GT(ball->getPosition().x, 0) << "from the starboard muzzles";
	}
	EXPECT_EQ(pirate->fire(abeam, 10), 0) << "reloading";
	EXPECT_EQ(pirate->fire(abeam, 0), 0);
	// Flight: the balls cross the gap and one of them holes the merchant
	float hull = abeam->getHull();
	captureOutput();
	run(60);
	capturedOutput();
	EXPECT_TRUE(balls().empty()) << "every ball ended in the water or a hull";
	EXPECT_EQ(bursts[World::SMOKE], 2) << "smoke at each muzzle";
	EXPECT_EQ(bursts[World::SPLASH] + bursts[World::HIT], 2);
	EXPECT_GE(bursts[World::HIT], 1);
	EXPECT_LE(abeam->getHull(), hull - 10);
	EXPECT_EQ(abeam->getDamageCause(), Ship::GUNS);
	EXPECT_STREQ(abeam->getDamagedBy(), pirate->getName()) << "whose guns, for the banner of a player sunk by them";
	EXPECT_FLOAT_EQ(ahead->getHull(), 60);
	EXPECT_FLOAT_EQ(pirate->getHull(), 100) << "never hit by its own balls";

	// With the reload done, at most maxShots leave; reloading is quicker with more sailors
	world->update(STEP);
	EXPECT_LE(pirate->getReload(), 0);
	EXPECT_EQ(pirate->fire(abeam, 1), 1);
	pirate->setCrew(10);
	world->update(STEP);
	EXPECT_NEAR(pirate->getReload(), 1 - 2 * STEP, 1e-5f);
}

TEST_F(GameShip, FiringWithoutCannonsStillReloads) {
	Ship* ship = bareShip(vec3(), 0);
	EXPECT_EQ(ship->fire(nullptr, 5), 0);
	EXPECT_FLOAT_EQ(ship->getReload(), 1);
	world->processEvents();
	EXPECT_TRUE(balls().empty());
}

TEST_F(GameShip, CannonBallsFallAndEndInWaterLandOrHull) {
	Ship* shooter = bareShip(vec3(-50, 0, -50), 0);
	// Under gravity, at the fixed step
	CannonBall* ball = new CannonBall(shooter, vec3(0, 5, 0), vec3(10, 0, 0));
	world->addObject(ball);
	world->processEvents();
	EXPECT_TRUE(ball->isActive());
	world->update(STEP);
	EXPECT_NEAR(ball->getPosition().x, 10 * STEP, 1e-5f);
	EXPECT_NEAR(ball->getVelocity().y, -9.8f * STEP, 1e-5f);
	EXPECT_NEAR(ball->getPosition().y, 5 - 9.8f * STEP * STEP, 1e-5f);
	run(70);
	EXPECT_FALSE(inWorld(ball)) << "into the water within a second and a bit";

	// A ball that runs into a ship holes it for 10; the ship's own balls pass
	Ship* target = bareShip(vec3(10, 0, 0), 0);
	float hull = target->getHull();
	CannonBall* own = new CannonBall(target, vec3(8, 0.5f, 0), vec3(20, 2, 0));
	CannonBall* enemy = new CannonBall(shooter, vec3(8, 0.5f, 0), vec3(20, 2, 0));
	world->addObject(own);
	world->addObject(enemy);
	world->processEvents();
	captureOutput();
	run(8);
	capturedOutput();
	EXPECT_FALSE(inWorld(enemy));
	EXPECT_FLOAT_EQ(target->getHull(), hull - 10);

	// The shooter sinking away while its ball flies leaves the ball harmless to follow
	CannonBall* orphan = new CannonBall(shooter, vec3(-40, 3, 0), vec3(5, 5, 0));
	world->addObject(orphan);
	world->removeObject(shooter, true);
	world->processEvents();
	EXPECT_EQ(orphan->getShooter(), nullptr);
	run(90);
	EXPECT_FALSE(inWorld(orphan));
}

TEST_F(GameShip, SunkShipsGoDownAndComputerShipsLeave) {
	captureOutput();
	Ship* player = launch("pirate", vec3(0, 0, 0));
	Ship* merchant = launch("merchant", vec3(30, 0, 0));
	merchant->setController(new ShipAI(merchant));
	merchant->damage(59);
	EXPECT_EQ(merchant->getInventory(), nullptr);
	merchant->damage(5);
	merchant->damage(5);
	std::string printed = capturedOutput();
	EXPECT_NE(printed.find("Merchantman Sunk\n"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("Sunk"), printed.rfind("Sunk")) << "reported once";
	ASSERT_NE(merchant->getInventory(), nullptr) << "a sunk ship has loot";
	EXPECT_EQ(merchant->getInventory()->getType(), Inventory::LOOT);
	EXPECT_FALSE(merchant->isTargetable());

	world->update(STEP);
	EXPECT_LT(merchant->getPosition().y, 0);
	EXPECT_NEAR(merchant->getPosition().y, -0.1f * STEP, 1e-6f);
	// Close to the bottom of its fall, then below -3: removed and deleted
	ObjectRef<Ship> ref(merchant);
	merchant->setPosition(vec3(30, -2.999f, 0));
	run(2);
	EXPECT_EQ(ref.get(), nullptr);

	// The player's ship keeps sinking
	captureOutput();
	player->damage(200);
	capturedOutput();
	player->setPosition(vec3(0, -2.999f, 0));
	float speed = player->getSpeed();
	run(60);
	EXPECT_TRUE(inWorld(player));
	EXPECT_LT(player->getPosition().y, -3);
	EXPECT_NEAR(player->getSpeed(), speed * powf(0.95f, 60), 1e-3f) << "a sunk ship loses way";
}

// Lying still near her trade town she is drawn to lie along the pier or along the quay, whichever she
// lies nearer to, her side against the pier and her end off the quay, or the other way round
TEST_F(GameShip, LyingStillAtItsTradeTownItDocks) {
	// A town at (0, 0, 4) facing +z: the quay's sea side is -z
	Town town(nullptr, vec3(0, 0, 4), Quaternion());
	const BoundingBox& pier = town.getPier();
	const BoundingBox& quay = town.getQuay();
	ASSERT_TRUE(pier.isValid() && quay.isValid()) << "the town model has no pier or no quay";
	struct Case {
		const char* what;
		vec3 at;	// from the town
		float heading;
		bool alongPier;
	};
	const Case cases[] = {
		{ "off the pier, bow to the land", vec3(2, 0, -4), 0.3f, true },
		{ "off the pier, bow to the sea (-x)", vec3(-2.5f, 0, -3), PI - 0.4f, true },
		{ "off the quay beside the pier, bow to it", vec3(4, 0, -2), -PI / 2 + 0.5f, false },
		{ "off the quay beside the pier, stern to it (-x)", vec3(-3.5f, 0, -2.5f), -PI / 2, false },
	};
	for(const Case& c : cases) {
		Ship* ship = bareShip(town.getPosition() + c.at, c.heading);
		const BoundingBox& hull = ship->getHullBox();
		ship->setTradeTown(&town);
		ship->stop();
		ship->setCourse(vec2(), 0);
		EXPECT_FALSE(ship->isTargetable()) << c.what << ": still at its trade town";
		run(1200);
		vec3 at = ship->getPosition() - town.getPosition();
		float along = c.alongPier ? cosf(ship->getHeading()) : sinf(ship->getHeading());
		EXPECT_NEAR(along * along, 1, 1e-3f) << c.what << ": heading " << ship->getHeading();
		// The gap between her side and the pier, and between her end and the quay
		float side = c.alongPier ? hull.max.x : (c.at.x > 0) == (sinf(ship->getHeading()) < 0) ? hull.max.z : -hull.min.z;
		float end = c.alongPier ? (cosf(ship->getHeading()) > 0 ? hull.max.z : -hull.min.z) : hull.max.x;
		float toPier = c.at.x > 0 ? at.x - side - pier.max.x : pier.min.x - at.x - side;
		float toQuay = quay.min.z - at.z - end;
		EXPECT_TRUE(toPier >= 0 && toPier < 0.2f) << c.what << ": " << toPier << " from the pier, at (" << at.x << ", " << at.z << ")";
		EXPECT_TRUE(toQuay >= 0 && toQuay < 0.2f) << c.what << ": " << toQuay << " off the quay, at (" << at.x << ", " << at.z << ")";
		ship->setTradeTown(nullptr);
		world->removeObject(ship, true);
		world->processEvents();
	}
}
