#include "printed.h"
#include "gamefixture.h"
#include <base/math.h>
#include "island.h"
#include "shipai.h"
#include "spawner.h"

namespace {

class GameShipAI : public GameTest {
protected:
	std::vector<script::Variable> definitions;

	/// A computer ship of a team with an aggression range, steered by its own controller
	Ship* computer(int team, float aggro, const vec3& position, float heading = 0) {
		script::Variable definition;
		definition.makeObject();
		definition["name"] = base::String::format("Team %d", team).str();
		definition["team"] = (float)team;
		if(aggro >= 0) definition["aggro"] = aggro;
		definitions.push_back(definition);
		Ship* ship = new Ship(definitions.back());
		ship->setPosition(position);
		ship->setHeading(heading);
		ship->setController(new ShipAI(ship));
		world->addObject(ship);
		world->processEvents();
		return ship;
	}
	static ShipAI* ai(Ship* ship) { return ship->getController(); }
};


}

TEST_F(GameShipAI, EnemiesByTeamWithinTheAggressionRange) {
	Ship* a = computer(2, 100, vec3(0, 0, 0));
	Ship* b = computer(2, 100, vec3(20, 0, 0));
	world->update(STEP);
	EXPECT_EQ(ai(a)->getTarget(), nullptr) << "one team never fights itself";
	EXPECT_EQ(ai(b)->getTarget(), nullptr);

	// Team 0 is everyone's enemy and fights everyone
	Ship* loner = computer(0, 100, vec3(0, 0, 30));
	world->update(STEP);
	EXPECT_EQ(ai(a)->getTarget(), loner);
	EXPECT_EQ(ai(b)->getTarget(), loner);
	EXPECT_EQ(ai(loner)->getTarget(), b) << "the last ship in the list";

	// A range of 0 (or none given) only wanders
	Ship* calm = computer(3, -1, vec3(0, 0, -20));
	Ship* zero = computer(4, 0, vec3(0, 0, -25));
	world->update(STEP);
	EXPECT_FLOAT_EQ(ai(calm)->getAggroRange(), 0);
	EXPECT_TRUE(definitions[3].has("aggro")) << "reading the range creates the member";
	EXPECT_EQ(ai(calm)->getTarget(), nullptr);
	EXPECT_EQ(ai(zero)->getTarget(), nullptr);

	// A sunk enemy is dropped; one beyond the range is dropped even when a nearer one exists
	captureOutput();
	loner->damage(1000);
	capturedOutput();
	Ship* far = computer(0, 0, vec3(500, 0, 0));
	world->update(STEP);
	EXPECT_EQ(ai(a)->getTarget(), nullptr) << "the last candidate is out of range";
	(void)far;
}

TEST_F(GameShipAI, TargetDeletedByTheSpawnerIsForgotten) {
	Ship* hunter = computer(2, 200, vec3(0, 0, 0));
	Ship* prey = computer(0, 0, vec3(60, 0, 0));
	world->update(STEP);
	ASSERT_EQ(ai(hunter)->getTarget(), prey);
	// The spawner removes ships outside the area around the player, here the prey
	Ship* player = launch("pirate", vec3(-60, 0, 0));
	captureOutput();
	Spawner spawner;
	script::Variable noShips;
	spawner.update(*world, player, noShips, 0, 1600, STEP);
	EXPECT_TRUE(inWorld(prey));
	world->processEvents();
	capturedOutput();
	EXPECT_FALSE(inWorld(prey));
	EXPECT_EQ(ai(hunter)->getTarget(), nullptr);
	run(10);	// reaches nothing freed; the hunter now goes for the player
	EXPECT_EQ(ai(hunter)->getTarget(), player);
}

TEST_F(GameShipAI, WandersBetweenRandomPoints) {
	Ship* ship = computer(3, 0, vec3(10, 0, 10));
	world->update(STEP);
	vec2 point = ai(ship)->getWanderPoint();
	EXPECT_NE(point, vec2(10, 10)) << "at its first point already, a new one is drawn";
	EXPECT_LE(fabsf(point.x - 10), 500);
	EXPECT_LE(fabsf(point.y - 10), 500);
	// Same seed, same point
	base::seedRandom(99);
	Ship* a = computer(3, 0, vec3(0, 0, 0));
	world->update(STEP);
	vec2 first = ai(a)->getWanderPoint();
	world->removeObject(a, true);
	world->processEvents();
	base::seedRandom(99);
	Ship* b = computer(3, 0, vec3(0, 0, 0));
	world->update(STEP);
	EXPECT_EQ(ai(b)->getWanderPoint(), first);
}

TEST_F(GameShipAI, TacksUpwindNoMoreOftenThanEveryFourSeconds) {
	// The wind blows toward +x; the goal lies straight upwind
	Ship* ship = computer(3, 0, vec3(0, 0, 0), -PI / 2);
	ai(ship)->setWanderPoint(vec2(-400, 0));
	world->update(STEP);
	vec2 steer = ai(ship)->getSteer();
	float offWind = acosf(steer.normalised().dot(vec2(-1, 0)));
	EXPECT_NEAR(offWind, atanf(1.1f), 0.01f) << "47.7 degrees off the wind line";
	EXPECT_EQ(ship->getCourse(), steer);
	EXPECT_NEAR(ai(ship)->getTackTimer(), 4, 0.01f);
	// The tack holds for four seconds whatever the goal does
	int changes = 0;
	vec2 last = steer;
	for(int i = 0; i < 60 * 12; ++i) {
		ai(ship)->setWanderPoint(vec2(ship->getPosition().x - 400, ship->getPosition().z));
		world->update(STEP);
		if(ai(ship)->getSteer() != last) {
			++changes;
			last = ai(ship)->getSteer();
			EXPECT_NEAR(ai(ship)->getTackTimer(), 4, 0.01f);
		}
	}
	EXPECT_LE(changes, 3);
	EXPECT_LT(ship->getPosition().x, -20) << "it makes way against the wind";
	// With the goal downwind it sails straight for it
	ai(ship)->setWanderPoint(vec2(ship->getPosition().x + 400, ship->getPosition().z));
	world->update(STEP);
	EXPECT_NEAR(ship->getCourse().x, 1, 0.01f);
}

TEST_F(GameShipAI, LooksAheadForCoasts) {
	captureOutput();
	Island* island = new Island(BoundingBox2D(0, 0, 150, 120), 7);
	world->addObject(island);
	world->processEvents();
	capturedOutput();
	// A coast point, and a spot 10 units off it toward the open sea (away from the island's middle)
	const Island::Polygon& coast = island->getCoastlines().front();
	vec2 p = coast[coast.size() / 3] + vec2(island->getPosition().x, island->getPosition().z);
	vec2 middle((island->getBounds().min.x + island->getBounds().max.x) / 2, (island->getBounds().min.z + island->getBounds().max.z) / 2);
	vec2 out = (p - middle).normalised();
	vec2 start = p + out * 10;
	float heading = atan2f(-out.x, -out.y);	// straight at the coast
	Ship* ship = computer(3, 0, vec3(start.x, 0, start.y), heading);
	ai(ship)->setWanderPoint(p - out * 50);	// a goal beyond the coast, inland
	world->update(STEP);
	EXPECT_EQ(ai(ship)->getObstacle(), nullptr) << "at speed 0 the look-ahead reaches nothing";
	run(60);
	ASSERT_GT(ship->getSpeed(), 2);
	bool saw = false;
	for(int i = 0; i < 60 && !saw; ++i) {
		world->update(STEP);
		saw = ai(ship)->getObstacle() == island;
	}
	EXPECT_TRUE(saw);
	EXPECT_NE(ai(ship)->getSteer(), vec2()) << "it steers around the coast";
}

TEST_F(GameShipAI, TurnsBroadsideAndFiresAtANearEnemy) {
	captureOutput();
	script::Variable& def = ship("navy");
	Ship* navy = new Ship(def);
	capturedOutput();
	navy->setPosition(vec3(0, 0, 0));
	navy->setController(new ShipAI(navy));
	world->addObject(navy);
	Ship* prey = computer(0, 0, vec3(9, 0, 0));
	prey->stop();
	world->processEvents();
	// The enemy lies abeam (the navy faces +z): broadside course and fire
	world->update(STEP);
	EXPECT_EQ(ai(navy)->getTarget(), prey);
	vec2 course = navy->getCourse();
	EXPECT_NEAR(fabsf(course.y), 1, 0.01f) << "side on to the enemy";
	int balls = count(isBall);
	EXPECT_GT(balls, 0);
	EXPECT_LE(balls, 6) << "the six guns of one side";
	EXPECT_GT(navy->getReload(), 0.9f) << "fired this step; the reload started";
	// Farther than 10 units it chases instead
	prey->setPosition(vec3(0, 0, 12));
	world->update(STEP);
	EXPECT_GT(navy->getCourse().y, 0.9f);
}
