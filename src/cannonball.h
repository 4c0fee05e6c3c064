#pragma once

#include "object.h"

class Ship;
namespace base { class Mesh; }

/// A ball in flight under gravity; it ends in the water, in an island or in a ship's hull,
/// never in the ship that fired it.
class CannonBall : public Object {
	public:
	CannonBall(Ship* shooter, const vec3& position, const vec3& velocity);

	/// The ball draws a smoke trail while it flies
	void onAdded() override;
	void update(float dt) override;
	const vec3& getVelocity() const { return m_velocity; }
	Ship* getShooter() const;

	/// The shared ball mesh, a small sphere kept in the resource hub so it goes with it
	static base::Mesh* getMesh();

	private:
	ObjectRef<Ship> m_shooter;	// may sink and leave the world while its balls fly
	vec3 m_velocity;
};
