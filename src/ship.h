#pragma once

#include "object.h"
#include <base/boundingbox.h>
#include <base/quaternion.h>
#include <base/string.h>
#include <vector>

class ShipAI;
class Town;
class DebugLines;

/// A sailing ship of the player or the computer: sails with the wind toward a course, carries
/// cannons on mounts from its model's layout, collides with coasts and ships, fires broadsides,
/// takes damage, sinks, docks at its trade town and bobs on the waves.
class Ship : public Object {
	public:
	struct Mount {
		vec3 position;	// ship-local
		Quaternion orientation;
		base::SceneNode* cannon;	// null while no cannon is shown
	};
	/// Ships closer than this touch: two 2-unit radii
	static constexpr float RADIUS = 2;
	/// A sunk computer ship leaves the world below this depth
	static constexpr float SUNK_DEPTH = -3;
	/// Crew and bonus together; more would make a ship faster than anything can follow
	static constexpr int MAX_SAILORS = 1000;

	/// Built from a ship definition: its model, markers, team, health and cannons
	explicit Ship(script::Variable& definition);
	/// Deletes the hold and the controller
	~Ship() override;

	void update(float dt) override;
	Ship* asShip() override { return this; }
	/// How far her hull, masts and cannons reach from her origin, as built
	float getReach() const { return m_reach; }
	/// Her hull as the model draws it, in her own frame (+z the bow); without a model, a hull the length
	/// of her collision circle
	const BoundingBox& getHullBox() const { return m_hullBox; }
	Inventory* getInventory() override { return m_hold; }

	/// Sailors = crew + the definition's "bonus"
	void setCrew(int crew);
	/// Shows cannons on the first count mounts (middle outward); returns the number shown
	int showCannons(int count);
	int getCannonCount() const;
	void setTradeTown(Town* town) { m_tradeTown = town; }
	Town* getTradeTown() const { return m_tradeTown; }
	void stop() { m_sail = 0; }
	/// Sail down and no way on: the ship lies still where it is
	void halt() { m_sail = 0; m_speed = 0; m_course = vec2(); }
	/// The ship owns its controller from now on; a previous one is deleted
	void setController(ShipAI* controller);
	ShipAI* getController() const { return m_controller; }
	/// Afloat, and not lying still at its trade town
	bool isTargetable() const;
	void repair(int amount) { m_hull += amount; }
	/// A zero course holds the heading; the sail is clamped to 0..1
	void setCourse(const vec2& course, float sail);
	/// Fires the cannons of the side facing the target (chosen when null); returns the balls fired
	int fire(Ship* target, int maxShots);
	void damage(float amount);
	/// What last took off some of her hull: a player whose ship goes down is told why
	enum DamageCause { NO_CAUSE, GUNS, GROUND, SHIPS };
	void damage(float amount, DamageCause cause, const char* by = nullptr);
	DamageCause getDamageCause() const { return m_damageCause; }
	/// Whose guns, when it was guns
	const char* getDamagedBy() const { return m_damagedBy.str() ? m_damagedBy.str() : ""; }
	/// A new hold from the definition's "hold": loot with random counts for computer ships
	void createHold();
	/// Turns the ship to face a heading (radians about +y, 0 facing +z)
	void setHeading(float heading);

	int getTeam() const { return m_team; }
	float getSail() const { return m_sail; }
	float getSpeed() const { return m_speed; }
	float getHull() const { return m_hull; }
	float getHeading() const { return m_heading; }
	float getReload() const { return m_reload; }
	int getSailors() const { return m_sailors; }
	const vec2& getCourse() const { return m_course; }
	const std::vector<Mount>& getMounts() const { return m_mounts; }
	/// (x, z) of the local +z axis
	vec2 getForward() const;
	/// The ship's velocity
	vec3 getVelocity() const;
	/// Smoothed parameters of the "Sails", "Wind" and "Turn" animations
	vec3 getAnimationState() const { return vec3(m_sailsAnim, m_windAnim, m_turnAnim); }

	/// Lines from ships to their chosen targets; null leaves them out
	static void setDebugLines(DebugLines* lines);

	private:
	void collide(float dt);
	void dock(float dt);
	/// The faces of a pier or quay a hull may be put out through, in the town's frame (+x along the
	/// quay, -z out to sea): never inland
	enum Exit { OFF_LEFT = 1, OFF_RIGHT = 2, TO_SEA = 4 };
	/// The shortest move that takes a hull's footprint out of a part of the harbour through one of the
	/// given faces (Exit flags), both boxes in the town's frame; zero when they do not overlap
	static vec3 wayOut(const BoundingBox& footprint, const BoundingBox& part, unsigned exits);
	Ship* chooseTarget(Object*& town) const;
	void attachFirstMesh(base::SceneNode* node, const char* model, const char* material, const char* fallback);

	ShipAI* m_controller;
	int m_team;
	int m_sailors;
	vec2 m_course;
	float m_speed;
	float m_heading;
	float m_bobPhase;
	float m_reload;
	float m_hull;
	float m_reach = 0;
	BoundingBox m_hullBox;
	float m_sail;
	float m_sailsAnim, m_turnAnim, m_windAnim;
	Inventory* m_hold;
	Town* m_tradeTown;
	DamageCause m_damageCause = NO_CAUSE;
	base::String m_damagedBy;
	std::vector<Mount> m_mounts;
	static DebugLines* s_debugLines;
};
