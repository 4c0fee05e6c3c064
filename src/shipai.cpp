/*
 * Steers and fights a ship from within Ship::update, which calls in before it moves the hull, so a
 * course set here acts in the same step. Each step settles on a target, takes the bearing to it or
 * else to a wander point, bends that round a coast close ahead, and tacks when it lies too near
 * the wind's eye. Close to the target, a broadside course replaces the one just set.
 */
#include "shipai.h"
#include "island.h"
#include "ship.h"
#include "world.h"
#include <base/random.h>
#include <algorithm>
#include <cmath>

Ship* ShipAI::getTarget() const {
	return m_target;
}

void ShipAI::setTarget(Ship* target) {
	m_target = target;
}

ShipAI::ShipAI(Ship* ship) : m_ship(ship), m_tackTimer(0), m_aggroRange(1000), m_obstacle(nullptr) {
	// Starting on the ship's own position makes the first update draw a new point, as it does
	// within 10 units of the old one.
	m_wanderPoint = vec2(ship->getPosition().x, ship->getPosition().z);
	m_direction = ship->getForward().normalised();
	// Reading the path creates the member in the definition, null when it was missing
	m_aggroRange = ship->getData()["data"]["aggro"].toFloat();
}

void ShipAI::update(float dt) {
	World* world = m_ship->getWorld();
	if(!world) return;
	vec2 pos(m_ship->getPosition().x, m_ship->getPosition().z);
	vec2 forward = m_ship->getForward().normalised();
	vec2 right(forward.y, -forward.x);
	vec2 windDir = world->getWind().normalised();
	const std::vector<Object*>& objects = world->getObjects();

	Ship* target = m_target.get();
	if(target && !target->isTargetable()) target = nullptr;
	if(!target) {
		for(Object* object : objects) {
			Ship* ship = object->asShip();
			if(!ship || ship == m_ship || !ship->isTargetable()) continue;
			// Team 0 is fair game for everyone, itself included; other teams spare their own.
			if(ship->getTeam() != 0 && ship->getTeam() == m_ship->getTeam()) continue;
			target = ship;
		}
	}
	vec2 targetPos;
	if(target) {
		targetPos = vec2(target->getPosition().x, target->getPosition().z);
		if(targetPos.distanceSquared(pos) > m_aggroRange * m_aggroRange) target = nullptr;
	}
	m_target = target;

	if(pos.distanceSquared(m_wanderPoint) < 100) {
		float x = (float)(base::random() % 1000 - 500);
		float z = (float)(base::random() % 1000 - 500);
		m_wanderPoint += vec2(x, z);
	}
	m_direction = ((target ? targetPos : m_wanderPoint) - pos).normalised();

	// Coast points ahead within four units of the keel line, nearer than four seconds of sailing
	float reach = m_ship->getSpeed() * 4;
	m_obstacle = nullptr;
	for(Object* object : objects) {
		Island* island = object->asIsland();
		if(!island) continue;
		const BoundingBox& box = island->getBounds();
		float nx = std::max(box.min.x, std::min(pos.x, box.max.x));
		float nz = std::max(box.min.z, std::min(pos.y, box.max.z));
		if(vec2(nx, nz).distanceSquared(pos) >= 64) continue;
		vec2 corner(island->getPosition().x, island->getPosition().z);
		for(const Island::Polygon& polygon : island->getCoastlines()) {
			for(const vec2& point : polygon) {
				vec2 rel = point + corner - pos;
				if(fabsf(rel.dot(right)) >= 4) continue;
				float ahead = rel.dot(forward);
				if(ahead > 0 && ahead < reach) {
					reach = ahead;
					m_obstacle = island;
				}
			}
		}
	}
	if(m_obstacle) {
		// One unit short of the nearest coast point; the island then pushes the probe out to clear
		// water, and the ship heads there.
		vec3 probe(pos.x + forward.x * (reach - 1), 0, pos.y + forward.y * (reach - 1));
		m_obstacle->collide(probe, 4);
		// m_steer is set too, because the upwind branch below sails by it and not by m_direction.
		m_steer = m_direction = (vec2(probe.x, probe.z) - pos).normalised();
	}

	m_tackTimer -= dt;
	if(m_direction.dot(windDir) < -0.6f) {
		if(m_tackTimer <= 0 && !m_obstacle) {
			vec2 across(windDir.y, -windDir.x);
			// About 48 degrees off the wind's eye: the dot with the wind is -0.67, so Ship::update
			// gives 0.53 efficiency instead of 0.3 head on.
			vec2 a = -windDir + across * 1.1f;
			vec2 b = -windDir - across * 1.1f;
			m_steer = m_direction.dot(a) > m_direction.dot(b) ? a : b;
			m_tackTimer = 4;
		}
		m_ship->setCourse(m_steer, 1);
	}
	else m_ship->setCourse(m_direction, 1);

	if(target && targetPos.distanceSquared(pos) < 100) {
		// Of the two courses square to the target, the one needing less turn.
		vec2 side(m_direction.y, -m_direction.x);
		if(side.dot(forward) < 0) side = -side;
		m_ship->setCourse(side, 1);
		// Null lets Ship::fire choose its own aim, and its reload check spaces the volleys.
		if(fabsf(m_direction.dot(forward)) < 0.4f) m_ship->fire(nullptr, 10);
	}
}
