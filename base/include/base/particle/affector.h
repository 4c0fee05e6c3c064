#pragma once

#include <base/particle/object.h>
#include <base/particle/value.h>
#include <base/vec.h>

namespace particle {

/// Changes particles every simulation step; shared objects that no system or emitter deletes.
class Affector : public Object {
public:
	/// Applies the affector once, as if for one second
	void trigger(Instance* instance, Particle& particle) override;
	/// Values are evaluated at the particle's age, time minus its birth
	virtual void affect(Particle& p, float time, float dt) = 0;

	bool enabled = true;
};

class LinearForce : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	Value forceX, forceY, forceZ;
};

class SetVelocity : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	Value velocityX, velocityY, velocityZ;
};

class SetDirection : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	Value directionX, directionY, directionZ;
};

class DragForce : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	Value amount = 0.1f;
};

class UniformScale : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	Value scale = 1.f;
};

/// Turns the sprite angle (the orientation's x) in radians per second
class Rotator2D : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	Value amount = 0.1f;
};

class Vortex : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	vec3 centre;
	vec3 axis = vec3(0, 1, 0);
	Value rotation = 1.f;	// radians per second
};

/// A pull of constant size toward the centre
class Attractor : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	vec3 centre;
	Value strength = 1.f;
};

class Colourise : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
	Gradient colour;
};

class OrientToVelocity : public Affector {
public:
	void affect(Particle& p, float time, float dt) override;
};

}
