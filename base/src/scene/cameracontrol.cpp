/*
 * Turns held actions, mouse movement and the wheel into camera motion, one step per update call.
 * Both cameras share the action slots and the turn rates, which build up from input and then decay
 * by a damping factor. The first-person camera moves along its own axes and turns in place, while
 * the orbit camera places itself at a distance from a target point. In both, getDirection() points
 * backwards out of the view, so for the orbit camera it runs from target to eye.
 */
#include <base/cameracontrol.h>
#include <base/game.h>
#include <base/input.h>
#include <base/math.h>
#include <cmath>

namespace base {

static float windowAspect() {
	int h = Game::getWindow() ? Game::getHeight() : 0;
	return h > 0 ? (float)Game::getWidth() / (float)h : 0.f;
}

CameraBase::CameraBase(float fov, float aspect, float near, float far)
	: Camera(fov, aspect == 0 ? windowAspect() : aspect, near, far), m_moveSpeed(10), m_turnSpeed(0.004f),
	  m_moveDamping(1), m_turnDamping(1), m_enabled(true), m_captured(false), m_yawRate(0), m_pitchRate(0),
	  m_constrained(false), m_pitchMin(-8), m_pitchMax(8) {
	setActions(0, 1, 2, 3, -1, -1, -1, -1);
}

// A zero vector switches the constraint off and leaves the camera free to roll; otherwise update()
// levels the view against this vector.
void CameraBase::setUpVector(const vec3& up) {
	m_upVector = up.normalised();
	m_constrained = up.length() > 0;
}

// A negative id leaves a slot unbound, so it never reads as down or pressed.
void CameraBase::setActions(int forward, int back, int left, int right, int up, int down, int look, int pan) {
	const int ids[8] = { forward, back, left, right, up, down, look, pan };
	for(int i = 0; i < 8; ++i) m_actions[i] = ids[i];
}

bool CameraBase::isDown(int action) const {
	Input* input = Game::getInput();
	return input && m_actions[action] >= 0 && input->isActionDown(m_actions[action]);
}

bool CameraBase::isPressed(int action) const {
	Input* input = Game::getInput();
	return input && m_actions[action] >= 0 && input->isActionPressed(m_actions[action]);
}

float CameraBase::axis(int positive, int negative) const {
	return isDown(positive) ? 1.f : isDown(negative) ? -1.f : 0.f;
}

// Saves the cursor position on capture and restores it on release. A repeated call returns first,
// since a second capture would replace the saved position with a recentred one.
void CameraBase::captureMouse(bool capture) {
	if(capture == m_captured) return;
	Input* input = Game::getInput();
	if(input) {
		if(capture) m_savedCursor = input->getMouse()->getPosition();
		else input->setMousePosition(m_savedCursor.x, m_savedCursor.y);
	}
	m_captured = capture;
}

void CameraBase::recentreCursor() {
	Input* input = Game::getInput();
	if(!m_captured || !input) return;
	const Mouse* mouse = input->getMouse();
	if(mouse->dx || mouse->dy) input->setMousePosition(Game::getWidth() / 2, Game::getHeight() / 2);
}

// Input is scaled by the damping before it joins a rate, and each call keeps 1 - damping of that
// rate. With 0.25, a movement worth 1 turns the camera by 0.25, then 0.1875, and so on towards a
// total of 1, so damping smooths a turn without changing its size.
void CameraBase::dampRates() {
	if(m_turnDamping < 1) {
		m_yawRate -= m_yawRate * m_turnDamping;
		m_pitchRate -= m_pitchRate * m_turnDamping;
	}
	else m_yawRate = m_pitchRate = 0;
}

// ------------------------------------------------------------------------------------------------

FPSCamera::FPSCamera(float fov, float aspect, float near, float far) : CameraBase(fov, aspect, near, far) {
	setUpVector(vec3(0, 1, 0));
}

void FPSCamera::update(unsigned flags) {
	if(flags & MOVE) {
		float s = m_moveSpeed * m_moveDamping;
		m_velocity.x += s * axis(RIGHT, LEFT);
		m_velocity.y += s * (isDown(DOWN) ? -1.f : isDown(UP) ? 1.f : 0.f);
		m_velocity.z += s * axis(BACK, FORWARD);
		m_position += getRight() * m_velocity.x + getUp() * m_velocity.y + getDirection() * m_velocity.z;
		if(m_moveDamping < 1) m_velocity -= m_velocity * m_moveDamping;
		else m_velocity = vec3();
	}
	Input* input = Game::getInput();
	if(!m_enabled || !(flags & ROTATE) || !canLook() || !input) return;

	const Mouse* mouse = input->getMouse();
	float t = m_turnSpeed * m_turnDamping;
	m_yawRate -= t * mouse->dx;
	m_pitchRate -= t * mouse->dy;
	if(fabsf(m_yawRate) > 1e-5f) rotateLocal(1, m_yawRate);
	if(fabsf(m_pitchRate) > 1e-5f) rotateLocal(0, m_pitchRate);
	dampRates();

	if(m_constrained) {
		// Level the camera and keep its pitch within the limits
		const vec3& up = m_upVector;
		// h is the level backward direction, so b is the cosine of the pitch. Looking down tips z
		// towards up, hence the negative sign for that case.
		vec3 h = getRight().cross(up);
		vec3 z = getDirection();
		float b = z.dot(h);
		float c = b > 1 ? 0 : b < -1 ? (float)M_PI : acosf(b);
		float pitch = z.dot(up) > 0 ? -c : c;
		vec3 target = z;
		if(pitch < m_pitchMin || pitch > m_pitchMax) {
			float d = pitch < m_pitchMin ? m_pitchMin : m_pitchMax;
			target = h * cosf(d) - up * sinf(d);
			b = h.dot(target);
		}
		// A negative b means the view has passed the vertical, so up is reversed to keep the
		// camera upside down instead of spinning it round.
		lookAt(m_position, m_position - target, b > 0 ? up : -up);
	}
	recentreCursor();
}

// ------------------------------------------------------------------------------------------------

OrbitCamera::OrbitCamera(float fov, float aspect, float near, float far)
	: CameraBase(fov, aspect, near, far), m_minDistance(near), m_maxDistance(far), m_zoomStep(0.2f), m_zoomSmoothing(1),
	  m_pendingZoom(0), m_panDistance(0) {
	setUpVector(vec3(0, 1, 0));
	setDistanceLimits(near, far);
	m_moveSpeed = 0.04f;
}

void OrbitCamera::setTarget(const vec3& target) {
	m_position += target - m_target;
	m_target = target;
}

void OrbitCamera::setOrbit(float yaw, float pitch, float distance) {
	float p = clamp(pitch, m_pitchMin, m_pitchMax);
	// Maps the pitch to a fraction of a full turn, with level at 0.5. A pitch of 2 gives about
	// 0.82, past the 0.75 of an eye straight above the target, so up is reversed.
	float e = (p + (float)M_PI) / (2 * (float)M_PI);
	float f = e - floorf(e);
	float sign = (f < 0.25f || f > 0.75f) ? -1.f : 1.f; // upside down
	vec3 eye = m_target + vec3(sinf(yaw) * cosf(p), sinf(p), cosf(yaw) * cosf(p)) * distance;
	lookAt(eye, m_target, m_upVector * sign);
}

void OrbitCamera::setDistanceLimits(float min, float max) {
	m_minDistance = min;
	m_maxDistance = max;
	float d2 = (m_target - m_position).lengthSquared();
	if(min * min > d2) m_position = m_target + getDirection() * min;
	else if(d2 > max * max) m_position = m_target + getDirection() * max;
}

void OrbitCamera::update(unsigned flags) {
	Input* input = Game::getInput();
	float dist = (m_target - m_position).length();

	int notches = input ? (int)input->getMouse()->wheel : 0;
	if(notches && (flags & ZOOM)) {
		// Scales the goal rather than the current distance, so notches arriving during a smooth
		// zoom add up. With a step of 0.2, one negative notch takes 10 to 12 and one positive
		// notch takes it to 8.
		float g = m_pendingZoom + dist;
		if(notches < 0) for(int i = 0; i < -notches; ++i) g *= 1 + m_zoomStep;
		else for(int i = 0; i < notches; ++i) g *= 1 - m_zoomStep;
		g = fminf(g, m_maxDistance);
		g = fmaxf(g, m_minDistance);
		m_pendingZoom = g - dist;
	}
	if(m_pendingZoom != 0) {
		float goal = m_pendingZoom + dist;
		// With smoothing 0.25, a distance of 10 and a goal of 8 give 9.5 now and leave -1.5
		// pending. A remainder below 0.001 is dropped, which ends the approach.
		float next = dist * (1 - m_zoomSmoothing) + m_zoomSmoothing * goal;
		m_position = m_target + getDirection() * next;
		m_pendingZoom = fabsf(goal - next) < 0.001f ? 0 : goal - next;
		dist = next;
	}

	if(flags & MOVE) {
		float h = isDown(BACK) ? 1.f : isDown(FORWARD) ? -1.f : 0.f;
		float l = axis(RIGHT, LEFT);
		float m = isDown(DOWN) ? -1.f : isDown(UP) ? 1.f : 0.f;
		vec3 r = m_upVector.cross(getDirection()).normalised();
		vec3 f = r.cross(m_upVector);
		m_velocity += (f * h + r * l + m_upVector * m) * (m_moveSpeed * m_moveDamping * dist);
	}
	m_target += m_velocity;
	m_position += m_velocity;
	if(m_moveDamping < 1) m_velocity -= m_velocity * m_moveDamping;
	else m_velocity = vec3();

	if(m_enabled && input) {
		bool dragged = false;
		if(!m_panNormal.isZero()) {
			if((flags & ROTATE) && isPressed(PAN)) {
				// Finds the point under the cursor on the plane whose points have a dot product of
				// m_panDistance with m_panNormal. Rays nearly parallel to the plane are refused.
				Ray ray = getRay(input->getMouse()->getPosition(), Game::getSize());
				float denom = ray.direction.dot(m_panNormal);
				if(fabsf(denom) > 0.1f) {
					float t = (m_panDistance - m_position.dot(m_panNormal)) / denom;
					if(t > 0) {
						m_anchor = ray.getPoint(t);
						flags &= ~ROTATE; // the press does not also turn the camera
					}
				}
			}
			else if(isDown(PAN) && !m_anchor.isZero()) {
				Ray ray = getRay(input->getMouse()->getPosition(), Game::getSize());
				float t = (m_panDistance - m_position.dot(m_panNormal)) / m_panNormal.dot(ray.direction);
				if(t > 0) {
					// Shifts the view until the anchored point lies under the cursor again: an
					// anchor at x = 5 with the cursor now over x = 3 moves eye and target by 2.
					vec3 delta = m_anchor - ray.getPoint(t);
					m_position += delta;
					m_target += delta;
					m_velocity = delta * m_moveDamping + m_velocity * (1 - m_moveDamping);
				}
				dragged = true;
			}
			else m_anchor = vec3();
		}
		if(!dragged && (flags & ROTATE) && canLook()) {
			const Mouse* mouse = input->getMouse();
			float t = m_turnSpeed * m_turnDamping;
			m_yawRate += mouse->dx * t;
			m_pitchRate += mouse->dy * t;
			recentreCursor();
		}
	}

	if(m_yawRate == 0 && m_pitchRate == 0) return;
	if(m_constrained) {
		vec3 z = getDirection();
		float yaw = atan2f(z.x, z.z);
		float pitch = asinf(clamp(z.y, -1, 1)); // rounding can push it past 1
		bool flipped = getUp().y < 0;
		// asinf only covers a quarter turn either way, so an upside-down camera needs the mirrored
		// angle. An eye at pitch 2 reads as 1.14 and becomes pi - 1.14 = 2 again; its yaw reads
		// half a turn off and is corrected below.
		pitch = clamp((flipped ? (float)M_PI - pitch : pitch) + m_pitchRate, m_pitchMin, m_pitchMax);
		if(pitch > (float)M_PI) pitch -= 2 * (float)M_PI;
		float sign = (pitch > -(float)M_PI / 2 && pitch < (float)M_PI / 2) ? 1.f : -1.f;
		yaw += m_yawRate + (flipped ? (float)M_PI : 0.f);
		vec3 eye = m_target + vec3(sinf(yaw) * cosf(pitch), sinf(pitch), cosf(yaw) * cosf(pitch)) * dist;
		lookAt(eye, m_target, m_upVector * sign);
	}
	else {
		if(fabsf(m_yawRate) > 1e-5f) rotateLocal(1, m_yawRate);
		if(fabsf(m_pitchRate) > 1e-5f) rotateLocal(0, m_pitchRate);
		m_position = m_target + getDirection() * dist;
	}
	dampRates();
}

}
