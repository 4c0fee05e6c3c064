#include "printed.h"
#include "gamedatafixture.h"
#include "demo.h"
#include "island.h"
#include "ship.h"
#include "town.h"
#include "world.h"
#include <base/mesh.h>
#include <base/model.h>
#include <base/random.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

// Where a player stops at a town: a ship lying still with her bow or her side against the end of the
// pier, an end of the quay or beside them trades there, in every town of the first worlds a run makes,
// and lies against the pier and the quay, never through them

namespace {

/// Each world a test of its own, so that the unit test processes share them
class Harbour : public GameDataTest, public testing::WithParamInterface<int> {
protected:

	/// The generator as the first worlds of a run are made: the fresh start's as the program starts it,
	/// and each restart's as the world before it leaves it. Made once in a process, by the first test
	/// that needs them, as each world is made anew from its own
	unsigned worldSeed(int world) {
		static std::vector<unsigned> seeds{ 1 };
		while((int)seeds.size() <= world) {
			base::seedRandom(seeds.back());
			Demo::resetClock();
			captureOutput();
			delete new Demo(data, root);
			capturedOutput();
			seeds.push_back(base::randomState());
		}
		return seeds[world];
	}

	/// The bounds of a mesh of a model of the data folder
	BoundingBox bounds(const char* model, const char* mesh) {
		base::Model* m = hub->models.get(model);
		base::Mesh* found = m ? m->findMesh(mesh) : nullptr;
		EXPECT_NE(found, nullptr) << model << " has no mesh " << mesh;
		return found ? found->getBounds() : BoundingBox();
	}
};

/// Open water for a ship there: no land under her nor within her reach of a coast
bool clear(const World& world, const vec3& at) {
	for(Object* o : world.getObjects()) {
		const Island* island = o->asIsland();
		vec3 p = at;
		if(island && (island->getHeight(at) > 0 || island->collide(p, Ship::RADIUS))) return false;
	}
	return true;
}

/// A ship's place against the harbour, in the town's frame (+x along the quay, -z out to sea)
struct Berth {
	const char* name;
	vec3 centre;
	vec3 bow;
};

/// How far the box round her hull lies into a part of the harbour, seen from above: the least overlap
/// of the two along the sides of either (0: clear)
float into(const BoundingBox& hull, const Ship& ship, const Town& town, const BoundingBox& part) {
	const Quaternion toTown = town.getOrientation().conjugate();
	vec3 at = toTown * (ship.getPosition() - town.getPosition());
	vec3 ahead = toTown * vec3(sinf(ship.getHeading()), 0, cosf(ship.getHeading()));
	vec2 forward = vec2(ahead.x, ahead.z).normalised(), right(forward.y, -forward.x);
	vec2 corners[4], parts[4];
	for(int i = 0; i < 4; ++i) {
		float x = i & 1 ? hull.max.x : hull.min.x, z = i & 2 ? hull.max.z : hull.min.z;
		corners[i] = vec2(at.x, at.z) + right * x + forward * z;
		parts[i] = vec2(i & 1 ? part.max.x : part.min.x, i & 2 ? part.max.z : part.min.z);
	}
	float least = 1e30f;
	for(const vec2& axis : { vec2(1, 0), vec2(0, 1), forward, right }) {
		float a0 = 1e30f, a1 = -1e30f, b0 = 1e30f, b1 = -1e30f;
		for(int i = 0; i < 4; ++i) {
			a0 = std::min(a0, corners[i].dot(axis)), a1 = std::max(a1, corners[i].dot(axis));
			b0 = std::min(b0, parts[i].dot(axis)), b1 = std::max(b1, parts[i].dot(axis));
		}
		least = std::min(least, std::min(a1, b1) - std::max(a0, b0));
	}
	return std::max(least, 0.0f);
}

}

TEST_P(Harbour, ShipLyingAgainstThePierOrTheQuayTrades) {
	BoundingBox pier = bounds("town.qmf", "Pier"), quay = bounds("town.qmf", "Quay");
	// The player's ship as drawn: the bowsprit reaches beyond the stem, and a player stops when it
	// comes over the pier
	BoundingBox hull = bounds("sloop.qmf", "Hull"), rigging = bounds("sloop.qmf", "Rigging");
	float bow = std::max(hull.max.z, rigging.max.z), beam = hull.max.x, stem = hull.max.z;
	ASSERT_GT(bow, 2);
	ASSERT_GT(beam, 0.5f);

	const Berth berths[] = {
		{ "bow to the pier's end", vec3(0, 0, pier.min.z - bow), vec3(0, 0, 1) },
		{ "side to the pier's end", vec3(0, 0, pier.min.z - beam), vec3(1, 0, 0) },
		{ "bow to the quay's end along the shore (+x)", vec3(quay.max.x + bow, 0, quay.min.z - beam), vec3(-1, 0, 0) },
		{ "bow to the quay's end along the shore (-x)", vec3(quay.min.x - bow, 0, quay.min.z - beam), vec3(1, 0, 0) },
		{ "side to the quay's end, bow to the land (+x)", vec3(quay.max.x + beam, 0, quay.min.z - stem), vec3(0, 0, 1) },
		{ "side to the quay's end, bow to the land (-x)", vec3(quay.min.x - beam, 0, quay.min.z - stem), vec3(0, 0, 1) },
		// At the quay beside the pier, where she is drawn to lie against them
		{ "side to the quay, bow to the pier (+x)", vec3(pier.max.x + bow, 0, quay.min.z - beam), vec3(-1, 0, 0) },
		{ "side to the quay, stern to the pier (-x)", vec3(pier.min.x + hull.min.z, 0, quay.min.z - beam), vec3(-1, 0, 0) },
		{ "side to the pier, bow to the sea (+x)", vec3(pier.max.x + beam, 0, quay.min.z + hull.min.z), vec3(0, 0, -1) },
		{ "side to the pier, bow to the land (-x)", vec3(pier.min.x - beam, 0, quay.min.z - stem), vec3(0, 0, 1) },
		{ "bow to the pier's side from off the quay (+x)", vec3(pier.max.x + bow * 0.85f, 0, quay.min.z - beam - bow * 0.5f), vec3(-0.87f, 0, 0.5f) },
		// Stopped a little late: her stem a hand's breadth into the pier's end, or into the quay's end
		// beside the shore, her middle a little inland of the quay's front
		{ "stem just into the pier's end", vec3(0, 0, pier.min.z - stem + 0.1f), vec3(0, 0, 1) },
		{ "stem just into the quay's end (+x)", vec3(quay.max.x + stem - 0.1f, 0, quay.min.z + 0.3f), vec3(-1, 0, 0) },
		{ "stem just into the quay's end (-x)", vec3(quay.min.x - stem + 0.1f, 0, quay.min.z + 0.3f), vec3(1, 0, 0) },
	};
	float farthest[sizeof(berths) / sizeof(berths[0])] = {};
	int towns = 0;

	const int world = GetParam();
	base::seedRandom(worldSeed(world));
	Demo::resetClock();
	captureOutput();
	std::unique_ptr<Demo> demo(new Demo(data, root));
	capturedOutput();
	Ship* player = demo->getPlayer();
	ASSERT_NE(player, nullptr);
	const float fullHull = player->getHull();
	std::vector<Town*> found;
	for(Object* o : demo->getWorld()->getObjects())
		if(Town* t = o->asTown()) found.push_back(t);
	for(Town* town : found) {
		++towns;
		const Quaternion& q = town->getOrientation();
		for(size_t b = 0; b < sizeof(berths) / sizeof(berths[0]); ++b) {
			const Berth& berth = berths[b];
			// No trade yet: the ship is not drawn to the town's berth while she settles. Her hull, ground on
			// the coasts of the berths before, is made good: she must not sink on her way in
			demo->updateTrading(vec3(-1e4f, 0, -1e4f), 10);
			player->repair((int)ceilf(fullHull - player->getHull()));
			vec3 at = q * berth.centre + town->getPosition();
			vec3 heading = q * berth.bow, sea = q * vec3(0, 0, -1);
			at.y = player->getPosition().y;
			// Brought in from the open sea to her place as far as the coast lets her, then stopped: from
			// 6 units out, or nearer where the sound before the town is narrower
			vec3 start = at;
			for(float out = 6; out > 0; out -= 0.5f) {
				start = at + sea * out;
				if(clear(*demo->getWorld(), start)) break;
			}
			player->setPosition(start);
			player->setHeading(atan2f(heading.x, heading.z));
			player->halt();
			for(int i = 0; i < 300; ++i) {
				vec3 way = at - player->getPosition();
				float length = way.length();
				if(length > 0.1f) way *= 0.1f / length;
				player->setPosition(player->getPosition() + way);
				demo->getWorld()->update(World::STEP);
			}
			for(int i = 0; i < 60; ++i) demo->getWorld()->update(World::STEP);
			vec3 still = player->getPosition();
			demo->updateTrading(still, 10);
			vec3 d = still - town->getPosition();
			float distance = d.length();
			farthest[b] = std::max(farthest[b], distance);
			EXPECT_EQ(demo->getTradePartner(), town) << "world " << world << ", " << town->getName() << ": " << berth.name << ", laid at (" << at.x << ", "
			                                        << at.z << "), still at (" << still.x << ", " << still.z << "), " << distance << " units from the town";
			// Moored there she is drawn to lie against the pier or the quay, her hull never through them; in
			// the fresh start's world, she trades on without the coast grinding her hull
			// Off the pier's end, out at sea, or beside a quay's end by the shore, she is put out of the
			// harbour by no more than she lies in it, and moves no faster than she comes to her berth (the
			// coast's own nudges aside): a hull a little into an end is not thrown round it
			if(demo->getTradePartner() == town) {
				float hullLeft = player->getHull(), deepest = 0, jump = 0;
				const float lying = std::max(into(hull, *player, *town, pier), into(hull, *player, *town, quay));
				const bool offAnEnd = berth.centre.z < pier.min.z || (berth.centre.z > quay.min.z && (berth.centre.x > quay.max.x || berth.centre.x < quay.min.x));
				for(int i = 0; i < (world == 0 ? 1200 : 300); ++i) {
					vec3 before = player->getPosition();
					demo->getWorld()->update(World::STEP);
					deepest = std::max({ deepest, into(hull, *player, *town, pier), into(hull, *player, *town, quay) });
					jump = std::max(jump, (player->getPosition() - before).length());
				}
				EXPECT_LT(deepest, 1e-3f) << "world " << world << ", " << town->getName() << ": " << berth.name << ", moored, the hull lay "
				                          << deepest << " units into the pier or the quay";
				if(offAnEnd) {
					EXPECT_LT(jump, lying + 0.2f * World::STEP + 0.01f) << "world " << world << ", " << town->getName() << ": " << berth.name << ", moored "
					                                                    << lying << " units into the harbour, she moved " << jump << " units in a step";
				}
				if(world == 0) {
					EXPECT_EQ(player->getHull(), hullLeft) << town->getName() << ": twenty seconds moored, " << berth.name;
				}
			}
		}
	}
	printf("World %d, %d towns; the ship lies from the town at most:\n", world, towns);
	for(size_t b = 0; b < sizeof(berths) / sizeof(berths[0]); ++b) printf("  %5.2f units, %s\n", farthest[b], berths[b].name);
	EXPECT_GT(towns, 0);
}

INSTANTIATE_TEST_SUITE_P(FreshStartAndRestarts, Harbour, testing::Range(0, 12));
