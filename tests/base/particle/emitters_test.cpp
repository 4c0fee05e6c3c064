/*
 * Runs emitters and affectors directly on single particles, without a system or an instance around
 * them. An emitter's emit() takes a particle that already has a position and orientation, offsets
 * it and gives it a velocity; an affector's affect() then changes a particle for one time step.
 * Expected values are worked out by hand or rebuilt from the same random draws. Tests that use
 * random placement seed the shared generator first, so the order and number of draws matter.
 */
#include <base/particle/emitter.h>
#include <base/particle/affector.h>
#include <base/particle/instance.h>
#include <base/random.h>
#include "base/maths_expect.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace particle;

namespace {
// Fresh particle at p with the given orientation
Particle at(const vec3& p, const Quaternion& q = Quaternion()) {
	Particle particle;
	particle.position = p;
	particle.orientation = q;
	return particle;
}
// Passed to every emit() call, so turns come from the particle's own orientation alone.
const Matrix identity;
}

TEST(ParticleEmitterTypes, PointEmitterConeAndSpeed) {
	PointEmitter e;
	Particle still = at(vec3(1, 2, 3));
	base::seedRandom(3);
	e.cone = 30.f;
	e.emit(still, identity, 0);	// no speed: no velocity and no random draw
	EXPECT_EQ(still.velocity, vec3());
	// Seeding with 3 again and drawing once must give this same number, which holds only if emit()
	// took nothing from the generator.
	int next = base::random();
	base::seedRandom(3);
	EXPECT_EQ(next, base::random());

	e.velocity = 5.f;
	e.cone = 0.f;
	Particle straight = at(vec3(), Quaternion(vec3(0, 0, 1), 3.14159265f / 2));
	e.emit(straight, identity, 0);
	EXPECT_TRUE(nearVec(straight.velocity, vec3(-5, 0, 0), 1e-4f));	// local Y turned onto -X

	e.cone = 30.f;
	// The azimuth differs from draw to draw, but the angle to the Y axis must not: with speed 5
	// and a cone of 30 degrees, velocity.y is 5 * cos(30) = 4.33 each time.
	for(int i = 0; i < 20; ++i) {
		Particle p = at(vec3(1, 2, 3));
		e.emit(p, identity, 0);
		EXPECT_EQ(p.position, vec3(1, 2, 3));
		EXPECT_NEAR(p.velocity.length(), 5, 1e-4f);
		EXPECT_NEAR(acosf(p.velocity.y / 5), 30 * 3.14159265f / 180, 1e-3f);
	}
}

// The cone direction for turned emitters, with a unit and a non-unit orientation, against the
// construction itself: the local X axis turned about the direction by the random azimuth, then
// the direction turned about that axis by the cone angle
TEST(ParticleEmitterTypes, PointEmitterConeFollowsTheOrientation) {
	PointEmitter e;
	e.velocity = 2.f;
	e.cone = 25.f;
	const float c = 25 * 3.14159265359f / 180;
	for(int i = 0; i < 200; ++i) {
		base::seedRandom(100 + i);
		vec3 axis(base::randomFloat() - 0.5f, base::randomFloat() - 0.5f, base::randomFloat() - 0.5f);
		Quaternion q(axis, base::randomFloat() * 6.28f);
		if(i % 4 == 3) q.x += 0.3f;	// a sprite angle kept in the orientation
		// The same seed is set again before emit(), so phi here equals the azimuth drawn there.
		// This works only while the azimuth is the emitter's first draw.
		base::seedRandom(7 * i);
		float phi = base::randomFloat() * 6.28318530717f;
		vec3 d = q * vec3(0, 1, 0);
		// A non-unit q also stretches d, so d is normalised for use as an axis. The expected
		// velocity below keeps d unnormalised, so its length scales the speed.
		vec3 turned = Quaternion(d.normalised(), phi) * (q * vec3(1, 0, 0));
		vec3 expected = Quaternion(turned.normalise(), c) * d * 2.f;
		Particle p = at(vec3(), q);
		base::seedRandom(7 * i);
		e.emit(p, identity, 0);
		EXPECT_TRUE(nearVec(p.velocity, expected, 2e-4f)) << i;
	}
}

TEST(ParticleEmitterTypes, SpheresBoxesAndRings) {
	base::seedRandom(11);
	SphereEmitter ball;
	ball.radius = 2.f;
	SphereSurfaceEmitter surface;
	surface.radius = 3.f;
	surface.velocity = 2.f;
	BoxEmitter box;
	// Offsets reach half the size to each side: X runs from -1 to 1, while the zero sizes leave Y
	// and Z exactly where they were.
	box.size = vec3(2, 0, 0);
	box.velocityZ = 4.f;
	float lowest = 1, highest = -1;
	for(int i = 0; i < 50; ++i) {
		Particle b = at(vec3(10, 0, 0));
		ball.emit(b, identity, 0);
		EXPECT_LE(b.position.distance(vec3(10, 0, 0)), 2.0001f);
		EXPECT_EQ(b.velocity, vec3());

		Particle s = at(vec3(0, 5, 0));
		surface.emit(s, identity, 0);
		EXPECT_NEAR(s.position.distance(vec3(0, 5, 0)), 3, 1e-4f);
		// The speed goes into all three components alike, whatever point of the sphere was drawn,
		// and not along the outward direction.
		EXPECT_EQ(s.velocity, vec3(2, 2, 2));

		Particle x = at(vec3(0, 1, 0));
		box.emit(x, identity, 0);
		EXPECT_GE(x.position.x, -1);
		EXPECT_LE(x.position.x, 1);
		EXPECT_EQ(x.position.y, 1);
		EXPECT_EQ(x.position.z, 0);
		EXPECT_EQ(x.velocity, vec3(0, 0, 4));
		lowest = std::min(lowest, x.position.x);
		highest = std::max(highest, x.position.x);
	}
	// Staying in range would also hold if no offset were drawn, so the extremes must show that the
	// draws spread to both sides.
	EXPECT_LT(lowest, -0.5f);
	EXPECT_GT(highest, 0.5f);

	// A turned box turns its offsets and velocities
	Particle turned = at(vec3(), Quaternion(vec3(0, 1, 0), 3.14159265f / 2));
	// A quarter turn about Y takes +Z to +X, so the velocity (0, 0, 4) becomes (4, 0, 0). The
	// box's only extent, along X, is turned onto Z, which leaves position.x near 0.
	box.emit(turned, identity, 0);
	EXPECT_TRUE(nearVec(turned.velocity, vec3(4, 0, 0), 1e-4f));
	EXPECT_NEAR(turned.position.x, 0, 1e-5f);
}

TEST(ParticleEmitterTypes, RingPlacesBySequence) {
	RingEmitter ring;
	ring.radius = 2.f;
	// Maps t from 0 to 1 onto one full turn in radians: t = 0.25 gives pi / 2, which is the point
	// (2, 0, 0) at radius 2.
	ring.sequence = Value(Value::MAPPED, 0, 6.28318531f);
	Particle quarter = at(vec3());
	ring.emit(quarter, identity, 0.25f);
	EXPECT_TRUE(nearVec(quarter.position, vec3(2, 0, 0), 1e-4f));
	EXPECT_EQ(quarter.velocity, vec3());	// no speed
	Particle later = at(vec3());
	ring.emit(later, identity, 1.25f);	// no wrap of t, the same place a turn later
	EXPECT_TRUE(nearVec(later.position, vec3(2, 0, 0), 1e-4f));

	ring.velocity = 3.f;
	// A tangent of 1 puts the whole speed along the ring, which at (2, 0, 0) means -Z. A tangent
	// of 0, set below, leaves the direction to the angle.
	ring.tangent = 1.f;
	Particle tangent = at(vec3());
	ring.emit(tangent, identity, 0.25f);
	EXPECT_TRUE(nearVec(tangent.velocity, vec3(0, 0, -3), 1e-4f));
	ring.tangent = 0.f;
	ring.angle = 90.f;	// straight down instead of outward
	Particle down = at(vec3());
	ring.emit(down, identity, 0.25f);
	EXPECT_TRUE(nearVec(down.velocity, vec3(0, -3, 0), 1e-4f));

	// A turned ring turns its places and velocities once
	Quaternion quarterTurn(vec3(0, 1, 0), 3.14159265f / 2);
	// The angle is still 90 here, yet the result has no downward part: with a tangent of 1 the
	// angle has no effect.
	ring.tangent = 1.f;
	Particle turned = at(vec3(), quarterTurn);
	ring.emit(turned, identity, 0.25f);
	EXPECT_TRUE(nearVec(turned.position, quarterTurn * vec3(2, 0, 0), 1e-4f));
	EXPECT_TRUE(nearVec(turned.velocity, quarterTurn * vec3(0, 0, -3), 1e-4f));
	// Halfway between outward (3, 0, 0) and tangent (0, 0, -3) the two are averaged to (1.5, 0,
	// -1.5). The sum is not scaled back, so the speed is about 2.12 instead of 3.
	ring.tangent = 0.5f;
	ring.angle = 0.f;
	Particle mixed = at(vec3(), quarterTurn);
	ring.emit(mixed, identity, 0.25f);
	EXPECT_TRUE(nearVec(mixed.velocity, quarterTurn * vec3(3, 0, -3) * 0.5f, 1e-4f));

	RingEmitter random;	// the default sequence: anywhere on the ring
	base::seedRandom(5);
	for(int i = 0; i < 20; ++i) {
		Particle p = at(vec3());
		random.emit(p, identity, 0);
		EXPECT_NEAR(p.position.length(), 1, 1e-4f);
	}
}

TEST(ParticleAffectorTypes, OneSecondOfSteps) {
	const float dt = 1 / 60.f;
	// Sixty steps of 1/60 add up to one second, so the expected results below can be read as rates
	// per second.
	auto run = [dt](Affector& a, Particle& p) {
		for(int i = 0; i < 60; ++i) a.affect(p, i * dt, dt);
	};

	LinearForce gravity;
	gravity.forceZ = -9.8f;
	Particle heavy = at(vec3());
	heavy.mass = 2;
	heavy.velocity = vec3(1, 0, 0);
	run(gravity, heavy);
	// The force is divided by the mass: -9.8 / 2 over one second gives -4.9.
	EXPECT_NEAR(heavy.velocity.z, -4.9f, 1e-4f);
	EXPECT_EQ(heavy.velocity.x, 1);

	Vortex vortex;
	// The axis has length 2 on purpose: pi radians a second must still give a half turn, taking
	// (1, 0, 0) to (-1, 0, 0). If the length scaled the angle, the particle would come full
	// circle. The velocity is turned too, but does not move the particle here.
	vortex.axis = vec3(0, 2, 0);
	vortex.rotation = 3.14159265f;
	Particle spun = at(vec3(1, 0, 0));
	spun.velocity = vec3(0, 0, 1);
	run(vortex, spun);
	EXPECT_TRUE(nearVec(spun.position, vec3(-1, 0, 0), 1e-4f));
	EXPECT_TRUE(nearVec(spun.velocity, vec3(0, 0, -1), 1e-4f));
	// A zero axis gives no direction to turn about, so the particle must stay exactly where it is.
	vortex.axis = vec3();
	Particle unmoved = at(vec3(1, 0, 0));
	vortex.affect(unmoved, 0, dt);
	EXPECT_EQ(unmoved.position, vec3(1, 0, 0));

	Attractor attractor;
	attractor.centre = vec3(0, 10, 0);
	attractor.strength = 5.f;
	Particle pulled = at(vec3());
	// The centre is 10 away, but one second at strength 5 adds a velocity of 5: the distance sets
	// the direction, not the size of the pull.
	attractor.affect(pulled, 0, 1);
	EXPECT_TRUE(nearVec(pulled.velocity, vec3(0, 5, 0), 1e-4f));
	Particle centred = at(vec3(0, 10, 0));	// at the centre: no direction, no blow-up
	attractor.affect(centred, 0, 1);
	EXPECT_EQ(centred.velocity, vec3());

	DragForce drag;
	Particle slowed = at(vec3());
	slowed.velocity = vec3(6, -3, 0);
	drag.affect(slowed, 0, dt);
	EXPECT_TRUE(nearVec(slowed.velocity, vec3(6, -3, 0) * (1 - 0.1f / 60)));
}

TEST(ParticleAffectorTypes, ValuesFollowTheParticlesAge) {
	Particle p = at(vec3());
	p.birth = 10;
	UniformScale grow;
	grow.scale = Value(Value::MAPPED, 1, 3);
	// The particle is 0.5 old at time 10.5, so the range 1 to 3 gives 1 + 0.5 * 2 = 2. Using the
	// time itself would give a far larger scale.
	grow.affect(p, 10.5f, 0.1f);
	EXPECT_EQ(p.scale, vec3(2, 2, 2));

	Colourise fade;
	fade.colour.add(0, 0xff000000);
	fade.colour.add(1, 0xffffffff);
	fade.affect(p, 10.5f, 0.1f);
	// Halfway from 00 to ff is 127.5, cut down to 7f; the top byte is ff at both ends and stays.
	EXPECT_EQ(p.colour, 0xff7f7f7fu);

	Rotator2D spin;
	spin.amount = 2.f;
	spin.affect(p, 11, 0.5f);
	// Adds amount * dt = 2 * 0.5 = 1 straight to the x field of the orientation, which holds a
	// plain angle here.
	EXPECT_FLOAT_EQ(p.orientation.x, 1);

	SetVelocity set;
	set.velocityY = Value(Value::MAPPED, 0, 4);
	set.affect(p, 11, 0.5f);
	// The velocity is replaced, not added to: the age of 1 gives Y its upper end 4, and the unset
	// X and Z become 0.
	EXPECT_EQ(p.velocity, vec3(0, 4, 0));
}

TEST(ParticleAffectorTypes, Orientation) {
	OrientToVelocity orient;
	Particle moving = at(vec3());
	moving.velocity = vec3(1, 0, 0);
	orient.affect(moving, 0, 0.1f);
	EXPECT_TRUE(nearVec(moving.orientation * vec3(0, 0, 1), vec3(1, 0, 0), 1e-4f));
	// Without a velocity there is no direction to face, so the orientation must come back exactly
	// equal, not just close.
	Particle still = at(vec3(), Quaternion(vec3(1, 0, 0), 0.5f));
	orient.affect(still, 0, 0.1f);
	EXPECT_EQ(still.orientation, Quaternion(vec3(1, 0, 0), 0.5f));

	SetDirection direction;
	Particle unchanged = at(vec3(), Quaternion(vec3(0, 1, 0), 0.3f));
	direction.affect(unchanged, 0, 0.1f);	// all zero: nothing
	EXPECT_EQ(unchanged.orientation, Quaternion(vec3(0, 1, 0), 0.3f));
	// The direction need not have unit length: (0, 2, 0) still turns the local Z axis onto plain
	// +Y.
	direction.directionY = 2.f;
	Particle up = at(vec3());
	direction.affect(up, 0, 0.1f);
	EXPECT_TRUE(nearVec(up.orientation * vec3(0, 0, 1), vec3(0, 1, 0), 1e-4f));
	EXPECT_TRUE(nearVec(up.orientation * vec3(1, 0, 0), vec3(1, 0, 0), 1e-4f));	// keeps its X axis
}
