/*
 * Changes one particle per call, with curves read at its age (time minus birth).
 * Emitter::stepParticle runs the affectors whose bit the particle carries, in list order, then
 * moves it by its velocity. Some add up over dt and others overwrite a field, so list order
 * matters.
 */
#include <base/particle/affector.h>
#include <base/particle/instance.h>
#include <base/quaternion.h>
#include <cmath>

namespace particle {

void Affector::trigger(Instance* instance, Particle& particle) {
	// A trigger acts once with a step of 1: a force of 10 on mass 2 adds 5 to the velocity.
	affect(particle, instance->getTime(), 1);
}

namespace {
/// The rotation whose columns are the three axes
Quaternion fromAxes(const vec3& x, const vec3& y, const vec3& z) {
	return Quaternion(Matrix(x, y, z, vec3()));
}
}

void LinearForce::affect(Particle& p, float time, float dt) {
	float a = time - p.birth;
	p.velocity += vec3(forceX.evaluate(a), forceY.evaluate(a), forceZ.evaluate(a)) * dt / p.mass;
}

void SetVelocity::affect(Particle& p, float time, float) {
	float a = time - p.birth;
	p.velocity = vec3(velocityX.evaluate(a), velocityY.evaluate(a), velocityZ.evaluate(a));
}

void SetDirection::affect(Particle& p, float time, float) {
	float a = time - p.birth;
	vec3 d(directionX.evaluate(a), directionY.evaluate(a), directionZ.evaluate(a));
	if(d.isZero()) return;
	vec3 z = d.normalised();
	vec3 y = z.cross(p.orientation * vec3(1, 0, 0)).normalise();
	// This is the old X axis less its part along z, which keeps the particle's roll; y and z are
	// square unit vectors, so x needs no normalising.
	vec3 x = y.cross(z);
	p.orientation = fromAxes(x, y, z);
}

void DragForce::affect(Particle& p, float time, float dt) {
	float k = amount.evaluate(time - p.birth);
	p.velocity -= p.velocity * (k * dt);
}

void UniformScale::affect(Particle& p, float time, float) {
	float s = scale.evaluate(time - p.birth);
	p.scale = vec3(s, s, s);
}

void Rotator2D::affect(Particle& p, float time, float dt) {
	p.orientation.x += amount.evaluate(time - p.birth) * dt;
}

void Vortex::affect(Particle& p, float time, float dt) {
	float angle = rotation.evaluate(time - p.birth) * dt;
	if(axis.isZero()) return;
	Quaternion q(axis.normalised(), angle);
	p.position = centre + q * (p.position - centre);
	p.velocity = q * p.velocity;
}

void Attractor::affect(Particle& p, float time, float dt) {
	vec3 offset = centre - p.position;
	float distance = offset.length();
	// Dividing by distance makes the pull equally strong at any range beyond 0.01. Closer in it
	// fades: at 0.005 it is half.
	float k = strength.evaluate(time - p.birth) * dt / (distance > 0.01f ? distance : 0.01f);
	p.velocity += offset * (k / p.mass);
}

void Colourise::affect(Particle& p, float time, float) {
	p.colour = colour.getColour(time - p.birth);
}

void OrientToVelocity::affect(Particle& p, float, float) {
	if(p.velocity.isZero()) return;
	vec3 z = p.velocity.normalised();
	vec3 x = vec3(0, 1, 0).cross(z).normalise();
	vec3 y = z.cross(x);
	p.orientation = fromAxes(x, y, z);
}

}
