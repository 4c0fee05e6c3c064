#include "reflectioncamera.h"
#include <cmath>

ReflectionCamera::ReflectionCamera(float fov, float aspect, float near, float far) : Camera(fov, aspect, near, far) {}

void ReflectionCamera::follow(const base::Camera& view, const vec3& target, float level) {
	// The sea samples this picture where the view sees the water: both need one projection
	setPerspective(view.getFieldOfView(), view.getAspect() > 0 ? view.getAspect() : m_aspect, view.getNear(), view.getFar());
	vec3 eye = view.getPosition();
	lookAt(vec3(eye.x, 2 * level - eye.y, eye.z), target, vec3(0, -1, 0));
	clipAt(level);
	updateFrustum();
}

bool ReflectionCamera::clipAt(float level) {
	// The water plane in view space: its normal turned into the view, and its distance from the eye
	Matrix v = getViewMatrix();
	vec3 normal(v[4], v[5], v[6]);
	vec3 onPlane = v * vec3(0, level, 0);
	float plane[4] = { normal.x, normal.y, normal.z, -normal.dot(onPlane) };
	// Only an eye under the water keeps the side above it
	if(!(plane[3] < 0)) return false;
	// The far corner of the frustum opposite the plane fixes the new depth row (oblique near plane)
	float* p = m_projection;
	float q[4] = { ((plane[0] > 0) - (plane[0] < 0) + p[8]) / p[0], ((plane[1] > 0) - (plane[1] < 0) + p[9]) / p[5], -1, (1 + p[10]) / p[14] };
	float dot = plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2] + plane[3] * q[3];
	if(dot == 0 || !std::isfinite(dot)) return false;
	float scale = 2 / dot;
	p[2] = plane[0] * scale;
	p[6] = plane[1] * scale;
	p[10] = plane[2] * scale + 1;
	p[14] = plane[3] * scale;
	return true;
}
