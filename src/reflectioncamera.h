#pragma once

#include <base/camera.h>

/// The sea's mirror: the view camera reflected in the water, looking at the same target with its up
/// vector turned down, so its picture is the view's reflection flipped left to right. Its near plane
/// is tilted into the water surface, so what lies under it (keels, the island shelves) cannot hide
/// what the sea mirrors.
class ReflectionCamera : public base::Camera {
	public:
	ReflectionCamera(float fov, float aspect, float near, float far);

	/// Mirrors the view camera in the plane y = level, looking at target; takes its projection
	void follow(const base::Camera& view, const vec3& target, float level = 0);
	/// Moves the near plane into the plane y = level; false (and the plain projection kept) when the
	/// camera is not below it, as when a free view dives under the sea
	bool clipAt(float level);
};
