/*
 * Runs a timed pass over the world's objects that thins out and refills the ships near the player.
 * update() first refreshes the debug outlines where they exist, then stops unless m_timer has run
 * out. A pass queues ships outside the active area for removal, counts the others by definition,
 * picks a spot towards the edge and draws a definition by weight. Limits and weights both come
 * from evaluateSpawnCurve(), measured from the navy line. Removals and additions go through the
 * world's event queue, so the object list does not change under the loops here.
 */
#include "spawner.h"
#include "island.h"
#include "ship.h"
#include "shipai.h"
#include "world.h"
#include <base/debuggeometry.h>
#include <base/print.h>
#include <base/random.h>
#include <base/string.h>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

Spawner::Spawner() : m_timer(0), m_area(nullptr), m_marker(nullptr) {
	// Lines only where a scene shows them
	if(DebugGeometryManager::getInstance()) {
		m_area = new DebugLines(2, false, 1);
		m_marker = new DebugLines(2, false, 1);
	}
}

Spawner::~Spawner() {
	delete m_area;
	delete m_marker;
}

void Spawner::setViewCorners(const vec2* corners) {
	for(int i = 0; i < 4; ++i) m_viewCorners[i] = corners[i];
}

BoundingBox Spawner::getActiveArea(const vec3& player) {
	BoundingBox area(player - vec3(AREA_X, AREA_Y, AREA_Z), player + vec3(AREA_X, AREA_Y, AREA_Z));
	area.max.z -= AREA_CUT;
	return area;
}

float Spawner::getNavyLine(float dayTime, float escapeLine) {
	// With an escape line at 0, day 4 gives 4 * 15 - 200 = -140; from day 14 on (10 against 0) the
	// escape line is the smaller and holds.
	return std::min(dayTime * 15 - 200, escapeLine);
}

float Spawner::evaluateSpawnCurve(float navyX, const script::Variable& value, const vec3& point) {
	if(value.isNumber()) return value.toFloat();
	if(!value.isVector()) return 0;
	vec4 curve = value.toVec4();
	float from = curve.x, to = curve.y, start = curve.z, end = curve.w != 0 ? curve.w : 100;
	// Distance west of the curve's start, cut off at 0. With navyX 0 and the curve (0, 4, 50,
	// 100), a point at x -75 gives 0 - 50 + 75 = 25, so t is 25 / 50 = 0.5 and the result 2.
	float d = std::max(0.0f, navyX - start - point.x);
	// A curve whose end is not beyond its start becomes a step at start, which also keeps the
	// division from a zero or negative span.
	float t = end > start ? std::min(1.0f, d / (end - start)) : d > 0 ? 1.0f : 0.0f;
	return from + (to - from) * t;
}

void Spawner::draw(const vec3& player, float navyX) {
	if(!m_area) return;
	auto outline = [this](BoundingBox box, unsigned colour) {
		vec3 corners[4] = { vec3(box.min.x, 0.1f, box.min.z), vec3(box.max.x, 0.1f, box.min.z), vec3(box.max.x, 0.1f, box.max.z),
			vec3(box.min.x, 0.1f, box.max.z) };
		for(int i = 0; i < 4; ++i) m_area->addLine(corners[i], corners[(i + 1) & 3], colour);
	};
	BoundingBox area = getActiveArea(player);
	outline(area, 0xff5030);
	outline(area.grow(-20), 0x808080);
	for(int i = 0; i < 4; ++i) {
		const vec2& a = m_viewCorners[i];
		const vec2& b = m_viewCorners[(i + 1) & 3];
		m_area->addLine(vec3(player.x + a.x, 0.1f, player.z + a.y), vec3(player.x + b.x, 0.1f, player.z + b.y), 0xffffff);
	}
	m_area->addLine(vec3(navyX, 0.1f, player.z - 100), vec3(navyX, 0.1f, player.z + 100), 0xff4000);
}

Ship* Spawner::update(World& world, Ship* player, const script::Variable& ships, float dayTime, float escapeLine, float dt) {
	if(!player) return nullptr;
	float navyX = getNavyLine(dayTime, escapeLine);
	const vec3 centre = player->getPosition();
	BoundingBox area = getActiveArea(centre);
	draw(centre, navyX);

	// Only a spawn winds the timer up again below, so a pass that ends without one is tried anew,
	// with another random point, on the next call.
	m_timer -= dt;
	if(m_timer > 0) return nullptr;

	// Ships that left the area go; the rest count toward their definition's limit
	std::vector<std::pair<script::Variable, int>> counts;
	for(Object* object : world.getObjects()) {
		Ship* ship = object->asShip();
		if(!ship) continue;
		if(ship != player && !area.contains(ship->getPosition())) {
			world.removeObject(ship, true);
			continue;
		}
		// The player's ship reaches this line too and takes up a place in its own definition's
		// limit.
		const script::Variable& definition = ship->getData().get("data");
		auto entry = std::find_if(counts.begin(), counts.end(), [&definition](const std::pair<script::Variable, int>& e) { return e.first == definition; });
		if(entry == counts.end()) counts.push_back(std::make_pair(definition, 1));
		else ++entry->second;
	}

	vec3 point = centre;
	if(base::random() & 1) {
		point.x += base::random() & 1 ? AREA_X - 20 : -(AREA_X - 20);
		point.z += (base::randomFloat() * 2 - 1) * AREA_Z;
	}
	else {
		point.x += (base::randomFloat() * 2 - 1) * AREA_X;
		point.z += base::random() & 1 ? AREA_Z - 20 : -(AREA_Z - 20);
	}
	for(Object* object : world.getObjects()) {
		if(Island* island = object->asIsland()) {
			// Needs more than 0.2 of water over every island's ground; one island too shallow at
			// the point ends the whole attempt.
			if(island->getHeight(point) > -0.2f) return nullptr;
		}
	}

	std::vector<std::pair<float, script::Variable>> choices;
	float total = 0;
	for(script::Variable::iterator i = ships.begin(); i != ships.end(); ++i) {
		const script::Variable& definition = *i->value;
		int count = 0;
		for(const std::pair<script::Variable, int>& e : counts) {
			if(e.first == definition) count = e.second;
		}
		const script::Variable& spawn = definition.get("spawn");
		float limit = evaluateSpawnCurve(navyX, spawn.get("limit"), point);
		// Limits may be fractions: with 2.5 a third ship still comes (2 < 2.5), a fourth does not.
		if(!(count < limit)) continue;
		float chance = evaluateSpawnCurve(navyX, spawn.get("chance"), point);
		// Stores running sums, not single weights: chances 1 and 3 are kept as 1 and 4, so a draw
		// r below 1 takes the first and the rest, up to 4, the second.
		if(chance > 0) choices.push_back(std::make_pair(total + chance, definition));
		total += chance;
	}
	if(choices.empty()) return nullptr;

	float r = base::randomFloat() * total;
	size_t chosen = choices.size() - 1;	// r can equal the total
	for(size_t i = 0; i < choices.size(); ++i) {
		if(choices[i].first > r) {
			chosen = i;
			break;
		}
	}
	script::Variable definition = choices[chosen].second;
	Ship* ship = new Ship(definition);
	ship->setPosition(point);
	ship->setController(new ShipAI(ship));
	// Only queued: the ship is missing from getObjects() until the world processes its events,
	// though the caller already gets the pointer.
	world.addObject(ship);

	base::String report = base::composeLine("%s%s ( ", base::Plain(REPORT), base::Name(ship->getName()));
	float previous = 0;
	for(const std::pair<float, script::Variable>& choice : choices) {
		// Undoes the running sums for the report: sums 1 and 4 print as 25% and 75%.
		report += base::composeLine("%s:%.0f%% ", base::Name(choice.second.get("name").toString()), (choice.first - previous) / total * 100);
		previous = choice.first;
	}
	base::print("%s)\n", base::Plain(report));

	m_timer = 1;
	if(m_marker) m_marker->addLine(point, point + vec3(0, 100, 0), 0xffff00);
	return ship;
}
