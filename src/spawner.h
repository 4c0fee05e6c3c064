#pragma once

#include <base/boundingbox.h>
#include <base/script/variable.h>
#include <base/vec.h>

class World;
class Ship;
class DebugLines;

/// Keeps the sea around the player populated: removes computer ships that leave the active area,
/// and at most once a second puts a new one on its edge, chosen by weights and limits that grow
/// the farther the spot lies behind the navy line.
class Spawner {
	public:
	/// Half-extents of the area around the player; its far side in +z is 25 nearer
	static constexpr float AREA_X = 120, AREA_Y = 50, AREA_Z = 80, AREA_CUT = 25;
	/// How each spawn's report line begins
	static constexpr const char* REPORT = "Spawned ";

	Spawner();
	~Spawner();
	Spawner(const Spawner&) = delete;
	Spawner& operator=(const Spawner&) = delete;

	/// One playing step: removal, counting and perhaps one spawn from the definitions in ships.
	/// Returns the ship spawned (queued for the world), null when none was.
	Ship* update(World& world, Ship* player, const script::Variable& ships, float dayTime, float escapeLine, float dt);

	/// Ground points seen at the window corners, relative to the camera target, for the drawing
	void setViewCorners(const vec2* corners);
	float getTimer() const { return m_timer; }
	void setTimer(float seconds) { m_timer = seconds; }

	static BoundingBox getActiveArea(const vec3& player);
	/// West of the escape line by 200 at day 0, moving 15 a day, never past the escape line
	static float getNavyLine(float dayTime, float escapeLine);
	/// A number is its value; a vector (from, to, start, end) goes from "from" to "to" as the point
	/// lies start..end units behind the navy line (end 0 reads 100); anything else is 0.
	static float evaluateSpawnCurve(float navyX, const script::Variable& value, const vec3& point);

	private:
	void draw(const vec3& player, float navyX);

	float m_timer;
	vec2 m_viewCorners[4];
	DebugLines* m_area;
	DebugLines* m_marker;
};
