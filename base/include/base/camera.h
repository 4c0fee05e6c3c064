#pragma once

#include <base/vec.h>
#include <base/matrix.h>
#include <base/quaternion.h>
#include <base/boundingbox.h>
#include <base/ray.h>
#include <base/point.h>

namespace base {

/// A viewpoint with a projection: view and projection matrices, frustum planes, projection of points and picking rays.
class Camera {
	public:
	enum ProjectionType { ORTHOGRAPHIC = 0, PERSPECTIVE = 1, FRUSTUM = 2 };

	Camera();
	Camera(int width, int height);
	Camera(float fov, float aspect, float near, float far);
	Camera(float left, float right, float bottom, float top, float near, float far);
	virtual ~Camera() {}

	void setProjection(int type, float left, float right, float top, float bottom, float near, float far, float fov, float aspect);
	void setOrthographic(int width, int height);
	void setOrthographic(float width, float height, float near, float far);
	void setPerspective(float fov, float aspect, float near, float far);
	void setFrustum(float left, float right, float bottom, float top, float near, float far);
	void setNearFar(float near, float far);
	void setFieldOfView(float degrees);
	/// Width / height; a zero or invalid aspect (a minimised window) keeps the last valid one.
	void setAspect(float aspect);

	void lookAt(const vec3& eye, const vec3& target, const vec3& up = vec3(0, 1, 0));
	void setPosition(const vec3& position) { m_position = position; }
	void setTransform(const Matrix& m);
	void setTransform(const vec3& position, const Quaternion& q);
	void rotateLocal(int axis, float angle);
	void setAngles(float pitch, float yaw, float roll = 0);
	virtual Matrix getViewMatrix() const;

	const vec3& getPosition() const { return m_position; }
	const Matrix& getTransform() const { return m_transform; }
	vec3 getRight() const { return vec3(m_transform[0], m_transform[1], m_transform[2]); }
	vec3 getUp() const { return vec3(m_transform[4], m_transform[5], m_transform[6]); }
	/// The backward axis: from what the camera looks at towards the eye.
	vec3 getDirection() const { return vec3(m_transform[8], m_transform[9], m_transform[10]); }
	float getNear() const { return m_near; }
	float getFar() const { return m_far; }
	float getFieldOfView() const { return m_fov; }
	float getAspect() const { return m_aspect; }
	int getProjectionType() const { return m_type; }
	const Matrix& getProjectionMatrix() const { return m_projection; }
	const Matrix& getCombinedMatrix() const { return m_combined; }
	const float* getFrustumPlane(int index) const { return m_planes[index]; }
	const float (*getFrustumPlanes() const)[4] { return m_planes; }

	void updateProjection();
	/// Combined matrix and frustum planes; call after moving the camera and before culling.
	void updateFrustum();

	vec3 project(const vec3& world, const Point& viewportSize) const;
	vec3 unproject(const vec3& window, const Point& viewportSize) const;
	/// Picking ray through a cursor position (y up from the bottom edge).
	Ray getRay(const Point& cursor, const Point& viewportSize) const;

	/// Hierarchical frustum tests: mask bit (2 << i) per plane still to test, 126 for all.
	/// Result 0 outside, 1 inside, otherwise the planes straddled.
	int testPoint(const vec3& p, int mask = 126) const;
	int testSphere(const vec3& centre, float radius, int mask = 126) const;
	int testBox(const BoundingBox& box, int mask = 126) const;

	protected:
	float planeDistance(int plane, const vec3& p) const {
		return m_planes[plane][0] * p.x + m_planes[plane][1] * p.y + m_planes[plane][2] * p.z + m_planes[plane][3];
	}

	int m_type;
	float m_fov, m_aspect;
	float m_left, m_right, m_bottom, m_top;
	float m_near, m_far;
	vec3 m_position;
	Matrix m_transform;
	Matrix m_projection;
	Matrix m_combined;
	float m_planes[6][4];
};

}
