#pragma once

#include "object.h"

class Ship;
class Island;

/// Steers one computer ship: keeps or picks an enemy within its aggression range, else wanders
/// between random points; steers around coasts ahead, tacks when its goal lies upwind, turns
/// broadside to a near enemy and fires when it is abeam.
class ShipAI {
	public:
	explicit ShipAI(Ship* ship);

	void update(float dt);

	Ship* getTarget() const;
	void setTarget(Ship* target);
	const vec2& getWanderPoint() const { return m_wanderPoint; }
	void setWanderPoint(const vec2& point) { m_wanderPoint = point; }
	const vec2& getDirection() const { return m_direction; }
	const vec2& getSteer() const { return m_steer; }
	float getTackTimer() const { return m_tackTimer; }
	float getAggroRange() const { return m_aggroRange; }
	/// The island in the way this step, if any
	Island* getObstacle() const { return m_obstacle; }

	private:
	Ship* m_ship;
	ObjectRef<Ship> m_target;	// reads null once the spawner or sinking deletes it
	vec2 m_wanderPoint;
	vec2 m_direction;
	float m_tackTimer;
	float m_aggroRange;
	vec2 m_steer;
	Island* m_obstacle;
};
