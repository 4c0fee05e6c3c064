/*
 * Moves a ball through the world as a single point, one straight move a step. update() applies
 * gravity, moves the ball, then tests the sea, and after it islands and ships in the world's own
 * order. The first hit removes the ball, places an effect and returns, so a ball strikes once.
 * Members are still used after removeObject(), so that call must leave the ball and m_world intact
 * until update() returns.
 */
#include "cannonball.h"
#include "island.h"
#include "ship.h"
#include "world.h"
#include <base/drawablemesh.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/resources.h>
#include <base/shapes.h>
#include <algorithm>

namespace {
// What stands in for a definition file: these objects have none
script::Variable cannonBallDefinition;
const char* const MESH_NAME = "Cannon Ball";
}

base::Mesh* CannonBall::getMesh() {
	base::Resources* hub = base::Resources::getInstance();
	if(!hub) return nullptr;
	// Kept as a model of the hub, so it lives exactly as long as the GPU objects around it
	base::Model* model = hub->models.getExisting(MESH_NAME);
	if(!model) {
		model = new base::Model();
		model->addMesh("Ball", base::createSphere(0.15f, 12, 8));
		hub->models.add(MESH_NAME, model, nullptr, 1);
	}
	return model->getMeshCount() ? model->getMesh(0) : nullptr;
}

Ship* CannonBall::getShooter() const {
	return m_shooter;
}

CannonBall::CannonBall(Ship* shooter, const vec3& position, const vec3& velocity)
    : Object(cannonBallDefinition, "Cannon Ball"), m_shooter(shooter), m_velocity(velocity) {
	setPosition(position);
	setActive(true);
	// Without a resource hub there is no mesh: the ball still flies and strikes, but has nothing
	// to draw.
	if(base::Mesh* mesh = getMesh()) {
		base::DrawableMesh* drawable = new base::DrawableMesh(mesh, getMaterial("#504040"));
		drawable->setUserData(&m_custom);
		attach(drawable);
	}
}

void CannonBall::onAdded() {
	if(m_world) m_world->addTrail(this);
}

void CannonBall::update(float dt) {
	if(!m_world) return;
	// Velocity changes before position: from rest with dt 0.1, its y becomes -0.98 and the ball
	// drops 0.098.
	m_velocity.y -= 9.8f * dt;
	vec3 position = m_position + m_velocity * dt;
	if(position.y < 0) {
		m_world->removeObject(this, true);
		position.y = 0;
		m_velocity.y = 0;
		setPosition(position);
		m_world->placeEffect(World::SPLASH, position + vec3(0, 0.05f, 0), Quaternion(), m_velocity);
		return;
	}
	setPosition(position);
	// Null once she has gone; damage() then gets no name.
	Ship* shooter = m_shooter.get();
	for(Object* object : m_world->getObjects()) {
		if(object == this || object == shooter) continue;
		if(Island* island = object->asIsland()) {
			float height = island->getHeight(position);
			if(position.y < height) {
				m_world->removeObject(this, true);
				position.y = height;
				setPosition(position);
				m_world->placeEffect(World::EARTH, position, Quaternion(), m_velocity);
				return;
			}
		}
		else if(Ship* ship = object->asShip()) {
			const vec3& centre = ship->getPosition();
			// A cheap test before the keel's. Level with the centre, a ball 3 units dead ahead
			// gives 9 and passes; t is then held at 2, the keel is 1 away and it hits. One 2.5
			// units abeam gives 6.25, passes here and fails the limit of 4 below.
			if(position.distanceSquared(centre) >= 10) continue;
			vec2 f = ship->getForward().normalised();
			vec3 forward(f.x, 0, f.y);
			// Nearest point of the keel, a segment two units either way of the centre
			float t = std::max(-2.0f, std::min(2.0f, (position - centre).dot(forward)));
			if(position.distanceSquared(centre + forward * t) >= 4) continue;
			ship->damage(10, Ship::GUNS, shooter ? shooter->getName() : nullptr);
			m_world->removeObject(this, true);
			// The level direction of flight, one unit long, puts the effect that far beyond the
			// ball.
			m_velocity.y = 0;
			m_velocity.normalise();
			m_world->placeEffect(World::HIT, position + m_velocity, Quaternion(), ship->getVelocity());
			return;
		}
	}
}
