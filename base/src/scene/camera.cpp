/*
 * Builds projection and view matrices for a camera, converts between world and window coordinates,
 * and tests shapes against the view volume. Position and rotation are kept apart: m_transform
 * holds the axes and m_position the location. The projection setters recompute the projection at
 * once, but the six planes used by the tests change only in updateFrustum, which must run after
 * the camera has moved or its projection has changed.
 */
#include <base/camera.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace base {

Camera::Camera() : m_type(ORTHOGRAPHIC), m_fov(0), m_aspect(0), m_left(-1), m_right(1), m_bottom(-1), m_top(1), m_near(-1), m_far(1) {
	memset(m_planes, 0, sizeof(m_planes));
}

Camera::Camera(int width, int height) : Camera() {
	m_right = (float)width;
	m_bottom = 0;
	m_top = (float)height;
	m_left = 0;
	updateProjection();
}

Camera::Camera(float fov, float aspect, float near, float far) : Camera() {
	setPerspective(fov, aspect, near, far);
}

Camera::Camera(float left, float right, float bottom, float top, float near, float far) : Camera() {
	setFrustum(left, right, bottom, top, near, far);
}

// Takes top before bottom, whereas setFrustum takes bottom before top and swaps them in its call.
void Camera::setProjection(int type, float left, float right, float top, float bottom, float near, float far, float fov, float aspect) {
	m_type = type;
	m_left = left;
	m_right = right;
	m_top = top;
	m_bottom = bottom;
	m_near = near;
	m_far = far;
	m_fov = fov;
	m_aspect = aspect;
	updateProjection();
}

void Camera::setOrthographic(int width, int height) {
	setProjection(ORTHOGRAPHIC, 0, (float)width, 0, (float)height, -1, 1, 0, 0);
}

void Camera::setOrthographic(float width, float height, float near, float far) {
	setProjection(ORTHOGRAPHIC, -width / 2, width / 2, -height / 2, height / 2, near, far, 0, 0);
}

void Camera::setPerspective(float fov, float aspect, float near, float far) {
	setProjection(PERSPECTIVE, 0, 0, 0, 0, near, far, fov, aspect);
}

// The four sides are angles in radians, since updateProjection takes their tangents.
void Camera::setFrustum(float left, float right, float bottom, float top, float near, float far) {
	setProjection(FRUSTUM, left, right, top, bottom, near, far, m_fov, 0);
}

void Camera::setNearFar(float near, float far) {
	m_near = near;
	m_far = far;
	updateProjection();
}

void Camera::setFieldOfView(float degrees) {
	m_fov = degrees;
	updateProjection();
}

// The negated comparison also turns away not-a-number, for which aspect > 0 is false.
void Camera::setAspect(float aspect) {
	// A minimised window reports no size: keep the picture's proportions until it comes back
	if(!(aspect > 0) || !std::isfinite(aspect)) return;
	m_aspect = aspect;
	updateProjection();
}

void Camera::updateProjection() {
	float* m = m_projection;
	switch(m_type) {
	case ORTHOGRAPHIC:
		memset(m, 0, sizeof(float) * 16);
		// Maps left to -1 and right to 1. With 0 and 800 the factor is 0.0025 and the offset in
		// m[12] is -1.
		m[0] = 2 / (m_right - m_left);
		m[5] = 2 / (m_top - m_bottom);
		m[10] = -2 / (m_far - m_near);
		m[12] = -(m_right + m_left) / (m_right - m_left);
		m[13] = -(m_top + m_bottom) / (m_top - m_bottom);
		m[14] = -(m_far + m_near) / (m_far - m_near);
		m[15] = 1;
		break;
	case PERSPECTIVE: {
		if(m_aspect == 0) printf("Error: Invalid camera aspect ratio\n");
		// The field of view is vertical and in degrees. 90 gives f = 1, and an aspect of 2 then
		// halves the x factor to 0.5.
		float f = 1.0f / tanf(m_fov * 0.017453292f * 0.5f);
		memset(m, 0, sizeof(float) * 16);
		m[0] = f / m_aspect;
		m[5] = f;
		m[10] = (m_far + m_near) / (m_near - m_far);
		m[11] = -1;
		m[14] = 2 * m_far * m_near / (m_near - m_far);
		break;
	}
	case FRUSTUM: {
		float l = tanf(m_left), r = tanf(m_right), b = tanf(m_bottom), t = tanf(m_top);
		memset(m, 0, sizeof(float) * 16);
		m[0] = 2 / (r - l);
		m[5] = 2 / (t - b);
		m[8] = (l + r) / (r - l);
		m[9] = (t + b) / (t - b);
		m[11] = -1;
		// A far distance not beyond the near one uses other depth terms, which avoid dividing by
		// far - near.
		if(m_far - m_near > 0) {
			m[10] = -(m_far + m_near) / (m_far - m_near);
			m[14] = -2 * m_far * m_near / (m_far - m_near);
		}
		else {
			m[10] = -1;
			m[14] = -(m_far + m_near);
		}
		break;
	}
	default:
		break;
	}
}

void Camera::lookAt(const vec3& eye, const vec3& target, const vec3& up) {
	m_position = eye;
	// The z axis points from the target back to the eye, because the camera looks along its
	// negative z. up must not be parallel to it, or the cross product has no direction.
	vec3 z = (eye - target).normalised();
	vec3 y = up.normalised();
	vec3 x = y.cross(z).normalised();
	y = z.cross(x).normalised();
	m_transform.set(x, y, z, vec3());
}

void Camera::setTransform(const Matrix& m) {
	m_position = vec3(m[12], m[13], m[14]);
	m_transform = m;
	// The translation lives in m_position alone; the axes are kept without it.
	m_transform[12] = m_transform[13] = m_transform[14] = 0;
}

void Camera::setTransform(const vec3& position, const Quaternion& q) {
	q.toMatrix(m_transform);
	m_transform[3] = m_transform[7] = m_transform[11] = 0;
	m_transform[12] = m_transform[13] = m_transform[14] = 0;
	m_transform[15] = 1;
	m_position = position;
}

// Turns one axis and rebuilds another as a cross product, so the three stay at right angles after
// many small turns. Any axis other than 0, 1 or 2 changes nothing.
void Camera::rotateLocal(int axis, float a) {
	vec3 x = getRight(), y = getUp(), z = getDirection();
	float c = cosf(a), s = sinf(a);
	switch(axis) {
	case 0:
		y = (y * c - z * s).normalised();
		z = x.cross(y).normalised();
		break;
	case 1:
		z = (x * s + z * c).normalised();
		x = y.cross(z).normalised();
		break;
	case 2:
		x = (x * c + y * s).normalised();
		y = z.cross(x).normalised();
		break;
	default:
		return;
	}
	m_transform.set(x, y, z, vec3());
}

// Angles are in radians, and zero pitch and yaw look along positive z. Pitch must stay short of a
// quarter turn, where the direction would meet the fixed up vector.
void Camera::setAngles(float pitch, float yaw, float roll) {
	vec3 direction(sinf(yaw) * cosf(pitch), sinf(pitch), cosf(yaw) * cosf(pitch));
	lookAt(m_position, m_position + direction, vec3(0, 1, 0));
	if(roll != 0) rotateLocal(2, roll);
}

// Inverts the camera's placement by writing its axes as rows. An unturned camera at (0, 0, 5)
// gives v[14] = -5, so the origin lies 5 in front of it.
Matrix Camera::getViewMatrix() const {
	vec3 x = getRight(), y = getUp(), z = getDirection();
	Matrix v;
	v[0] = x.x; v[4] = x.y; v[8] = x.z;
	v[1] = y.x; v[5] = y.y; v[9] = y.z;
	v[2] = z.x; v[6] = z.y; v[10] = z.z;
	v[3] = v[7] = v[11] = 0;
	v[12] = -x.dot(m_position);
	v[13] = -y.dot(m_position);
	v[14] = -z.dot(m_position);
	v[15] = 1;
	return v;
}

// A point is inside when each clip coordinate lies between -w and w, so w + v and w - v are two
// planes per axis. This gives left, right, bottom, top, near and far.
void Camera::updateFrustum() {
	m_combined = m_projection * getViewMatrix();
	const float* M = m_combined;
	for(int i = 0; i < 3; ++i) {
		for(int k = 0; k < 4; ++k) {
			float w = M[k * 4 + 3], v = M[k * 4 + i];
			m_planes[i * 2][k] = w + v;
			m_planes[i * 2 + 1][k] = w - v;
		}
	}
	for(float* p : m_planes) {
		// Unit normals make the plane values true distances, which testSphere compares with the
		// radius.
		float length = sqrtf(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
		if(length == 0) continue; // a degenerate projection has no plane to normalise
		for(int k = 0; k < 4; ++k) p[k] /= length;
	}
}

vec3 Camera::project(const vec3& world, const Point& size) const {
	int viewport[4] = { 0, 0, size.x, size.y };
	vec3 out;
	Matrix view = getViewMatrix();
	// A failed projection returns the zero vector, which callers cannot tell from a real zero.
	if(!projectPoint(world.x, world.y, world.z, view, m_projection, viewport, out)) return vec3();
	return out;
}

vec3 Camera::unproject(const vec3& window, const Point& size) const {
	int viewport[4] = { 0, 0, size.x, size.y };
	vec3 out;
	Matrix view = getViewMatrix();
	if(!unprojectPoint(window.x, window.y, window.z, view, m_projection, viewport, out)) return vec3();
	return out;
}

Ray Camera::getRay(const Point& cursor, const Point& size) const {
	// Depth 1 is the far end of the view volume. The direction is the whole way there, not a unit
	// vector.
	vec3 p = unproject(vec3((float)cursor.x, (float)cursor.y, 1), size);
	return Ray(m_position, p - m_position);
}

// Bit 2 << i of the mask selects plane i, so 126 tests all six. A mask below 2 is a settled
// answer, 0 for outside or 1 for inside, and is returned as it is.
int Camera::testPoint(const vec3& p, int mask) const {
	if(mask < 2) return mask;
	for(int i = 0; i < 6; ++i) {
		if((mask & (2 << i)) && planeDistance(i, p) < 0) return 0;
	}
	return 1;
}

// Returns 0 if outside, otherwise the planes still crossed, or 1 if none are left. The result can
// serve as the mask for objects inside the sphere: a return of 2 leaves just the left plane to
// test.
int Camera::testSphere(const vec3& centre, float radius, int mask) const {
	if(mask < 2) return mask;
	for(int i = 0; i < 6; ++i) {
		int bit = 2 << i;
		if(!(mask & bit)) continue;
		float d = planeDistance(i, centre);
		if(d <= -radius) return 0;
		if(d >= radius) mask &= ~bit;
	}
	return mask ? mask : 1;
}

int Camera::testBox(const BoundingBox& box, int mask) const {
	if(mask < 2) return mask;
	for(int i = 0; i < 6; ++i) {
		int bit = 2 << i;
		if(!(mask & bit)) continue;
		const float* n = m_planes[i];
		// far is the corner furthest along the plane's normal and near the opposite one. If far is
		// behind the plane the whole box is outside; if near is in front, the plane needs no more
		// testing.
		vec3 far(n[0] > 0 ? box.max.x : box.min.x, n[1] > 0 ? box.max.y : box.min.y, n[2] > 0 ? box.max.z : box.min.z);
		vec3 near(n[0] > 0 ? box.min.x : box.max.x, n[1] > 0 ? box.min.y : box.max.y, n[2] > 0 ? box.min.z : box.max.z);
		if(planeDistance(i, far) <= 0) return 0;
		if(planeDistance(i, near) > 0) mask &= ~bit;
	}
	return mask ? mask : 1;
}

}
