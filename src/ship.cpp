#include "ship.h"
#include "cannonball.h"
#include "inventory.h"
#include "island.h"
#include "shipai.h"
#include "town.h"
#include "world.h"
#include <base/animationcontroller.h>
#include <base/math.h>
#include <base/animationid.h>
#include <base/debuggeometry.h>
#include <base/drawablemesh.h>
#include <base/layoutextension.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/print.h>
#include <base/random.h>
#include <base/resources.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

DebugLines* Ship::s_debugLines = nullptr;

namespace {

vec2 flat(const vec3& v) { return vec2(v.x, v.z); }

}

Ship::Ship(script::Variable& definition)
    : Object(definition), m_controller(nullptr), m_team(0), m_sailors(0), m_speed(0), m_heading(0), m_bobPhase(0),
      m_reload(0), m_hull(10), m_sail(1), m_sailsAnim(1), m_turnAnim(0), m_windAnim(0), m_hold(nullptr), m_tradeTown(nullptr) {
	const char* modelName = definition.get("model").getString();
	base::Model* model = modelName && modelName[0] ? loadModel(modelName, 1, 0) : nullptr;
	LayoutExtension* layout = model ? model->getExtension<LayoutExtension>() : nullptr;
	float zMin = 1e30f, zMax = -1e30f;
	if(layout) {
		for(const LayoutExtension::Item* item : *layout) {
			if(item->kind != LayoutExtension::INSTANCE || !item->reference) continue;
			if(strcmp(item->reference, "Cannon") == 0) {
				m_mounts.push_back(Mount{ item->position, item->orientation, nullptr });
				zMin = std::min(zMin, item->position.z);
				zMax = std::max(zMax, item->position.z);
			}
			else if(strcmp(item->reference, "Flag") == 0) {
				base::SceneNode* node = createChild("Flag", item->position);
				node->setScale(item->scale);
				attachFirstMesh(node, "flag.qmf", definition.get("flag").getString(), "flag.mat");
			}
			else if(strcmp(item->reference, "Pennant") == 0) {
				base::SceneNode* node = createChild("Pennant", item->position);
				attachFirstMesh(node, "pennant.qmf", definition.get("pennant").getString(), "flag.mat");
			}
		}
	}
	// Cannons fill the ship from the middle outward
	float mid = (zMin + zMax) / 2;
	std::stable_sort(m_mounts.begin(), m_mounts.end(), [mid](const Mount& a, const Mount& b) {
		float da = fabsf(a.position.z - mid), db = fabsf(b.position.z - mid);
		if(da != db) return da < db;
		if(a.position.z != b.position.z) return a.position.z < b.position.z;
		return a.position.x < b.position.x;
	});
	setActive(true);
	m_team = definition.get("team").toInt();
	m_hull = definition.get("health").toFloat();
	// A ship that starts sunk cannot be sailed: only a positive, finite hull is taken
	if(!(m_hull > 0) || std::isinf(m_hull)) m_hull = 10;
	showCannons(definition.get("cannons").toInt());
	m_reach = measureReach();
	m_hullBox = BoundingBox(vec3(-RADIUS / 2, 0, -RADIUS), vec3(RADIUS / 2, 0, RADIUS));
	if(base::Mesh* hull = model ? model->findMesh("Hull") : nullptr) m_hullBox = hull->getBounds();
}

Ship::~Ship() {
	// Cannons, flag and pennant hang on child nodes; the Object part only deletes the node's own
	for(size_t i = 0; i < getChildCount(); ++i) getChild(i)->deleteDrawables(true);
	delete m_hold;
	delete m_controller;
}

void Ship::attachFirstMesh(base::SceneNode* node, const char* modelName, const char* material, const char* fallback) {
	base::Resources* hub = base::Resources::getInstance();
	base::Model* model = hub ? hub->models.get(modelName) : nullptr;
	if(!model || model->getMeshCount() == 0) return;
	base::DrawableMesh* drawable = new base::DrawableMesh(model->getMesh(0), getMaterial(material, 0, fallback));
	drawable->setUserData(&m_custom);
	node->attach(drawable);
}

void Ship::setDebugLines(DebugLines* lines) {
	s_debugLines = lines;
}

void Ship::setCrew(int crew) {
	// Sailors scale speed, reload and turning by 1 + 0.1 x sailors: below 0 the ship would sail
	// backwards and never reload, and a sum past int is undefined
	long long sailors = (long long)crew + m_data.find("data.bonus").toInt();
	m_sailors = (int)std::max(0LL, std::min(sailors, (long long)MAX_SAILORS));
}

int Ship::getCannonCount() const {
	int shown = 0;
	while(shown < (int)m_mounts.size() && m_mounts[shown].cannon) ++shown;
	return shown;
}

int Ship::showCannons(int count) {
	count = std::max(0, std::min(count, (int)m_mounts.size()));
	int shown = getCannonCount();
	for(int i = count; i < shown; ++i) {
		m_mounts[i].cannon->deleteDrawables(true);
		removeChild(m_mounts[i].cannon);
		delete m_mounts[i].cannon;
		m_mounts[i].cannon = nullptr;
	}
	if(shown >= count) return count;
	base::Resources* hub = base::Resources::getInstance();
	base::Model* cannon = hub ? hub->models.get("cannon.qmf") : nullptr;
	for(int i = shown; i < count; ++i) {
		base::SceneNode* node = createChild("cannon", m_mounts[i].position);
		node->setOrientation(m_mounts[i].orientation);
		m_mounts[i].cannon = node;
		if(!cannon) continue;
		base::Material* material = getMaterial(cannon->getMaterialName(0));
		for(int m = 0; m < cannon->getMeshCount(); ++m) {
			base::DrawableMesh* drawable = new base::DrawableMesh(cannon->getMesh(m), material);
			drawable->setUserData(&m_custom);
			node->attach(drawable);
		}
	}
	return count;
}

void Ship::setController(ShipAI* controller) {
	if(m_controller != controller) delete m_controller;
	m_controller = controller;
}

bool Ship::isTargetable() const {
	return m_hull > 0 && (!m_tradeTown || m_speed > 0);
}

void Ship::setCourse(const vec2& course, float sail) {
	// A course from broken input must not turn the ship into NaN
	m_course = course.x == course.x && course.y == course.y ? course : vec2();
	m_sail = sail == sail ? std::max(0.0f, std::min(1.0f, sail)) : 0;
}

void Ship::setHeading(float heading) {
	m_heading = heading;
	setOrientation(Quaternion(vec3(0, 1, 0), heading));
}

vec2 Ship::getForward() const {
	return flat(m_orientation * vec3(0, 0, 1));
}

vec3 Ship::getVelocity() const {
	vec2 forward = getForward();
	return vec3(forward.x, 0, forward.y) * m_speed;
}

void Ship::damage(float amount, DamageCause cause, const char* by) {
	if(m_hull <= 0) return;
	m_damageCause = cause;
	m_damagedBy = by ? by : "";
	damage(amount);
}

void Ship::damage(float amount) {
	if(m_hull <= 0) return;
	m_hull -= amount;
	if(m_hull <= 0) {
		if(!m_hold) createHold();
		base::print("%s Sunk\n", base::Name(getName()));
	}
}

void Ship::createHold() {
	delete m_hold;
	m_hold = new Inventory(this, m_controller ? Inventory::LOOT : Inventory::PLAYER);
	const script::Variable& contents = m_data.find("data.hold");
	const script::Variable& items = Inventory::getItemTable();
	for(script::Variable::iterator i = contents.begin(); i != contents.end(); ++i) {
		if(!i->name) continue;
		const script::Variable& item = items.get(i->name);
		if(item.isNull()) {
			base::print("Error: Ship %s holds an unknown item '%s'\n", base::Name(getName()), base::Name(i->name));
			continue;
		}
		m_hold->addRandom(item, *i->value, m_controller != nullptr);
	}
}

void Ship::update(float dt) {
	if(m_controller && m_hull > 0) m_controller->update(dt);
	m_reload -= (1 + 0.1f * m_sailors) * dt;

	vec2 wind = m_world ? m_world->getWind() : vec2();
	vec2 windDir = wind.normalised();
	float windSpeed = wind.length();
	vec2 forward = getForward().normalised();
	vec2 right(forward.y, -forward.x);

	// Full from across the wind to running before it, a third when heading into it
	float efficiency = std::min(1.0f, std::max(0.3f, 1.2f + forward.dot(windDir)));
	if(m_hull > 0) {
		float target = m_sail * windSpeed * efficiency * (1 + 0.1f * m_sailors);
		m_speed = approach(m_speed, target, 10 * dt);
	}
	else m_speed *= 0.95f;

	vec3 move = vec3(forward.x, 0, forward.y) * (m_speed * dt);
	if(m_sail > 0 && m_position.y > -1) move += vec3(wind.x, 0, wind.y) * (dt * 0.1f);
	setPosition(m_position + move);

	m_windAnim = approach(m_windAnim, sign(windDir.dot(right)) * (windDir.dot(forward) * 0.5f + 0.5f), 6 * dt);
	m_sailsAnim = approach(m_sailsAnim, 1 - m_sail, 2 * dt);
	if(m_animation) {
		static const int sails = base::AnimationID("Sails"), windId = base::AnimationID("Wind");
		static const int billow = base::AnimationID("Billow"), turn = base::AnimationID("Turn");
		m_animation->setLayer(sails, 0, m_sailsAnim, 1, false);
		m_animation->setLayer(windId, 1, 0, m_windAnim, true);
		m_animation->setLayer(billow, 2, 0, std::max(0.0f, windDir.dot(forward)), true);
		m_animation->setLayer(turn, 3, 0, m_turnAnim, true);
		m_animation->update(dt);
	}

	collide(dt);

	if(!(m_course.x == 0 && m_course.y == 0) && m_hull > 0) {
		float target = atan2f(m_course.x, m_course.y);
		while(m_heading > target + PI) m_heading -= 2 * PI;
		while(m_heading < target - PI) m_heading += 2 * PI;
		float rate = dt * (m_sailors + 10) * 4 * 0.02f;
		if(rate > 0) m_turnAnim = approach(m_turnAnim, std::max(-1.0f, std::min(1.0f, (m_heading - target) / rate)), 6 * dt);
		m_heading = approach(m_heading, target, std::max(0.0f, rate));
		setOrientation(Quaternion(vec3(0, 1, 0), m_heading));
	}
	else m_turnAnim = approach(m_turnAnim, 0, 6 * dt);

	if(m_hull <= 0) {
		setPosition(m_position - vec3(0, 0.1f * dt, 0));
		rotate(Quaternion(vec3(1, 0, 0), -0.2f * dt));
		if(m_position.y < SUNK_DEPTH && m_controller && m_world) m_world->removeObject(this, true);
		return;
	}

	if(m_tradeTown && m_speed == 0 && m_course.x == 0 && m_course.y == 0) dock(dt);

	float w = std::max(0.03f, 0.01f * windSpeed);
	m_bobPhase += (2 + m_speed * w) * dt;
	forward = getForward().normalised();
	Quaternion orientation(vec3(0, 1, 0), m_heading);
	orientation = orientation * Quaternion(vec3(0, 0, 1), sinf(m_bobPhase) * w) * Quaternion(vec3(1, 0, 0), cosf(m_bobPhase) * w);
	setOrientation(orientation);
}

void Ship::collide(float dt) {
	if(!m_world) return;
	bool shipHit = false;
	DamageCause cause = NO_CAUSE;
	const std::vector<Object*>& objects = m_world->getObjects();
	int self = -1;
	for(size_t i = 0; i < objects.size(); ++i) {
		Object* object = objects[i];
		if(object == this) {
			self = (int)i;
			continue;
		}
		if(Island* island = object->asIsland()) {
			vec3 position = m_position;
			if(island->collide(position, RADIUS)) {
				position.y = m_position.y;
				setPosition(position);
				cause = GROUND;
			}
		}
		else if(Ship* other = object->asShip()) {
			if(m_hull <= 0) continue;
			vec3 d = other->m_position - m_position;
			d.y = 0;
			float distanceSquared = d.lengthSquared();
			if(distanceSquared >= 4 * RADIUS * RADIUS) continue;
			float distance = sqrtf(distanceSquared);
			if(distance > 0) d /= distance;
			else {
				// One spot: part sideways, the ship earlier in the list to its right
				vec2 forward = getForward().normalised();
				d = vec3(forward.y, 0, -forward.x) * (self < 0 ? -1.0f : 1.0f);
			}
			move(d * ((2 * RADIUS - distance) * -0.5f));
			shipHit = true;
			if(cause != GROUND) cause = SHIPS;
		}
	}
	// A ship lying still at her trade town rests against its quay or beach: the coast costs her
	// nothing then, or a slow trade would sink her at the pier. Ships alongside still scrape.
	if(cause == GROUND && m_tradeTown && m_speed == 0) cause = shipHit ? SHIPS : NO_CAUSE;
	if(cause != NO_CAUSE) damage(dt, cause);
}

void Ship::dock(float dt) {
	// In the town's frame: +x along the quay, -z out to sea
	const Quaternion toTown = m_tradeTown->getOrientation().conjugate();
	const vec3 town = m_tradeTown->getPosition();
	vec3 at = toTown * (m_position - town);
	vec3 ahead = toTown * vec3(sinf(m_heading), 0, cosf(m_heading));
	const float townHeading = m_heading - atan2f(ahead.x, ahead.z);
	const BoundingBox& pier = m_tradeTown->getPier();
	const BoundingBox& quay = m_tradeTown->getQuay();
	// Without a harbour drawn she lies against the town's middle
	const float pierLeft = pier.isValid() ? pier.min.x : 0, pierRight = pier.isValid() ? pier.max.x : 0;
	const float quayFront = quay.isValid() ? quay.min.z : 0;
	const float stern = -m_hullBox.min.z, stem = m_hullBox.max.z, beam = std::max(-m_hullBox.min.x, m_hullBox.max.x);
	// Her berth lies beside the pier on her side of it: along the pier when she lies more along it than
	// along the quay, her end off the quay, else along the quay, her end off the pier; bow whichever way
	// is nearer, so that she turns at most an eighth of a turn
	const float side = at.x < 0 ? -1.0f : 1.0f, pierSide = side < 0 ? -pierLeft : pierRight, gap = 0.1f;
	vec3 berth;
	float target;
	if(fabsf(ahead.z) >= fabsf(ahead.x)) {
		bool toLand = ahead.z > 0;
		target = toLand ? 0 : PI;
		berth = vec3(side * (pierSide + beam + gap), 0, quayFront - gap - (toLand ? stem : stern));
	} else {
		bool toPier = ahead.x * side < 0;
		target = ahead.x > 0 ? PI / 2 : -PI / 2;
		berth = vec3(side * (pierSide + (toPier ? stem : stern) + gap), 0, quayFront - gap - beam);
	}
	bool moved = false;
	if(berth.distanceSquared(vec3(at.x, 0, at.z)) < 9) {
		float local = m_heading - townHeading;
		while(target > local + PI) target -= 2 * PI;
		while(target < local - PI) target += 2 * PI;
		m_heading = townHeading + approach(local, target, 0.1f * dt);
		vec3 offset = berth - vec3(at.x, 0, at.z);
		float distance = offset.length();
		float step = 0.2f * dt;
		if(distance > step) offset *= step / distance;
		at += offset;
		moved = true;
		ahead = toTown * vec3(sinf(m_heading), 0, cosf(m_heading));
	}
	// However she came to lie here, her hull lies against the quay and beside the pier, never through
	// them: out of the quay the shorter way, out to sea or off one of its ends, then out of the pier the
	// shorter way, to her side or off its end (a stem just over an end must not throw her round it). Her
	// footprint is the box round her hull as she lies, exact when she lies along or across the harbour
	auto footprint = [this, &ahead](const vec3& centre) {
		const vec3 right(ahead.z, 0, -ahead.x);
		BoundingBox box;
		box.reset();
		for(float x : { m_hullBox.min.x, m_hullBox.max.x })
			for(float z : { m_hullBox.min.z, m_hullBox.max.z }) box.addPoint(centre + right * x + ahead * z);
		return box;
	};
	vec3 out = wayOut(footprint(at), quay, OFF_LEFT | OFF_RIGHT | TO_SEA);
	at += out;
	if(out.x != 0 || out.z != 0) moved = true;
	out = wayOut(footprint(at), pier, (side > 0 ? OFF_RIGHT : OFF_LEFT) | TO_SEA);
	at += out;
	if(out.x != 0 || out.z != 0) moved = true;
	if(!moved) return;
	vec3 position = m_tradeTown->getOrientation() * at + town;
	position.y = m_position.y;
	setPosition(position);
}

vec3 Ship::wayOut(const BoundingBox& footprint, const BoundingBox& part, unsigned exits) {
	if(!part.isValid() || footprint.max.x <= part.min.x || footprint.min.x >= part.max.x || footprint.max.z <= part.min.z ||
	   footprint.min.z >= part.max.z)
		return vec3();
	vec3 best;
	float shortest = 1e30f;
	auto consider = [&](unsigned exit, const vec3& move, float length) {
		if((exits & exit) && length < shortest) shortest = length, best = move;
	};
	consider(OFF_LEFT, vec3(part.min.x - footprint.max.x, 0, 0), footprint.max.x - part.min.x);
	consider(OFF_RIGHT, vec3(part.max.x - footprint.min.x, 0, 0), part.max.x - footprint.min.x);
	consider(TO_SEA, vec3(0, 0, part.min.z - footprint.max.z), footprint.max.z - part.min.z);
	return best;
}

Ship* Ship::chooseTarget(Object*& town) const {
	town = nullptr;
	Object* best = nullptr;
	float bestScore = 1e8f;
	vec2 forward = getForward().normalised();
	for(Object* object : m_world->getObjects()) {
		if(object == this) continue;
		Ship* ship = object->asShip();
		bool isTown = object->asTown() != nullptr;
		if(!(ship && ship->m_hull > 0) && !isTown) continue;
		vec3 offset = object->getPosition() - m_position;
		float distanceSquared = offset.lengthSquared();
		if(distanceSquared >= 900) continue;
		float distance = sqrtf(distanceSquared);
		float score = 30 - distance;
		if(fabsf(flat(offset).normalised().dot(forward)) > 0.5f) score += 50;
		if(isTown) score += 20;
		if(score < bestScore) {
			bestScore = score;
			best = object;
		}
	}
	if(best && s_debugLines) s_debugLines->addLine(m_position, best->getPosition(), 0xff0000);
	if(best && !best->asShip()) town = best;
	return best ? best->asShip() : nullptr;
}

int Ship::fire(Ship* target, int maxShots) {
	if(m_reload > 0 || maxShots <= 0) return 0;
	m_reload = 1;
	Object* aimAt = target;
	if(!target && m_world) {
		Object* town = nullptr;
		target = chooseTarget(town);
		aimAt = target ? (Object*)target : town;
	}
	vec2 forward = getForward().normalised();
	vec3 forward3(forward.x, 0, forward.y);
	vec3 base = forward3 * m_speed;
	vec3 side(forward.y, 0, -forward.x);
	if(aimAt) {
		vec3 aim = aimAt->getPosition();
		float distance = aim.distance(m_position);
		if(target) aim += (target->getVelocity() - base) * (distance / 20);
		vec3 dir = (aim - m_position).normalised();
		if(side.dot(dir) < 0) side = -side;
		if(side.dot(dir) > 0.8f) side = dir;
		else side = (side + forward3 * (flat(dir).dot(forward) > 0 ? 0.5f : -0.5f)).normalised();
	}
	else if(base::random() & 1) side = -side;

	vec3 velocity = vec3(side.x, side.y + 0.1f, side.z) * 20 + base;
	float firingSide = velocity.dot(vec3(forward.y, 0, -forward.x));
	int fired = 0;
	for(const Mount& mount : m_mounts) {
		if(fired >= maxShots) break;
		if(!mount.cannon || !(mount.position.x * firingSide > 0)) continue;
		vec3 v = velocity;
		v.y += (base::randomFloat() - 0.5f) * 3;
		v += forward3 * ((base::randomFloat() - 0.5f) * 3);
		// The muzzle in world space, from the ship's own transform: the scene may not have derived it yet
		vec3 muzzle = m_position + m_orientation * (mount.position + mount.orientation * vec3(0, 0.1f, 0.3f));
		if(m_world) m_world->addObject(new CannonBall(this, muzzle, v));
		if(m_world) m_world->placeEffect(World::SMOKE, muzzle, Quaternion(v, vec3(0, 1, 0)) * Quaternion(0.707107f, 0.707107f, 0, 0), base);
		++fired;
	}
	return fired;
}
