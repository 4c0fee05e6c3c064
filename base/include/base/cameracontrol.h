#pragma once

#include <base/camera.h>

namespace base {

/// A camera steered by the input object's named actions and the mouse.
class CameraBase : public Camera {
	public:
	/// Update flags: which kinds of input may move the camera this tick.
	enum UpdateFlags { MOVE = 1, ROTATE = 2, ZOOM = 4, ALL = 7 };

	/// An aspect of 0 takes the window's.
	CameraBase(float fov, float aspect, float near, float far);
	virtual void setEnabled(bool enabled) { m_enabled = enabled; }
	virtual void captureMouse(bool capture);
	virtual void update(unsigned flags = ALL) = 0;

	void setSpeed(float move, float turn) { m_moveSpeed = move; m_turnSpeed = turn; }
	void setDamping(float move, float turn) { m_moveDamping = move; m_turnDamping = turn; }
	/// A zero vector turns the up constraint off.
	void setUpVector(const vec3& up);
	void setPitchLimits(float min, float max) { m_pitchMin = min; m_pitchMax = max; }
	/// Action ids; -1 names no action (a look id of -1 means the mouse always turns the camera).
	void setActions(int forward, int back, int left, int right, int up = -1, int down = -1, int look = -1, int pan = -1);
	bool isEnabled() const { return m_enabled; }
	bool isMouseCaptured() const { return m_captured; }
	bool hasUpConstraint() const { return m_constrained; }
	const vec3& getVelocity() const { return m_velocity; }

	protected:
	enum Action { FORWARD, BACK, LEFT, RIGHT, UP, DOWN, LOOK, PAN };
	bool isDown(int action) const;
	bool isPressed(int action) const;
	/// +1 when the first action is held, -1 when the second is (the first wins), else 0.
	float axis(int positive, int negative) const;
	bool canLook() const { return m_actions[LOOK] < 0 || isDown(LOOK); }
	void recentreCursor();
	void dampRates();

	float m_moveSpeed, m_turnSpeed;
	float m_moveDamping, m_turnDamping;
	bool m_enabled, m_captured;
	Point m_savedCursor;
	vec3 m_velocity;
	float m_yawRate, m_pitchRate;
	bool m_constrained;
	vec3 m_upVector;
	float m_pitchMin, m_pitchMax;
	int m_actions[8];
};

/// Flies freely: keys move along the camera's own axes, the mouse turns it.
class FPSCamera : public CameraBase {
	public:
	FPSCamera(float fov = 90, float aspect = 0, float near = 1, float far = 1000);
	void update(unsigned flags = ALL) override;
};

/// Circles a target: the mouse turns around it, the wheel zooms, keys and dragging pan.
class OrbitCamera : public CameraBase {
	public:
	OrbitCamera(float fov = 90, float aspect = 0, float near = 1, float far = 1000);
	void update(unsigned flags = ALL) override;

	void setTarget(const vec3& target);
	void setOrbit(float yaw, float pitch, float distance);
	void setDistanceLimits(float min, float max);
	void setZoom(float step, float smoothing) { m_zoomStep = step; m_zoomSmoothing = smoothing; }
	/// Dragging moves the camera in the plane of points p with normal . p = d.
	void setPanPlane(float d, const vec3& normal) { m_panDistance = d; m_panNormal = normal; }
	void clearPanPlane() { m_panNormal = vec3(); }
	const vec3& getTarget() const { return m_target; }

	protected:
	vec3 m_target;
	float m_minDistance, m_maxDistance;
	float m_zoomStep, m_zoomSmoothing;
	float m_pendingZoom;
	float m_panDistance;
	vec3 m_panNormal;
	vec3 m_anchor;
};

}
