#include <base/particle/emitter.h>
#include <base/math.h>
#include <base/particle/instance.h>
#include <base/random.h>
#include <cmath>

namespace particle {

namespace {
vec3 randomInBall() {
	vec3 u;
	do u = vec3(base::randomFloat() * 2 - 1, base::randomFloat() * 2 - 1, base::randomFloat() * 2 - 1);
	while(u.dot(u) > 1);
	return u;
}
}

void PointEmitter::emit(Particle& p, const Matrix&, float t) {
	if(velocity.evaluate(t) == 0) return;
	const Quaternion& q = p.orientation;
	float c = cone.evaluate(t) * DEGREES;
	vec3 d;
	if(c == 0) d = q * vec3(0, 1, 0);
	else {
		float phi = base::randomFloat() * 6.28318530717f;
		if(fabsf(q.lengthSquared() - 1) < 1e-4f) {
			// A rotation keeps the local axes square: the local X axis turned about d by phi is
			// q(cos phi, 0, -sin phi), and d turned about that by c is the one rotation below.
			// Every spawn comes here, so this saves two axis rotations and a normalisation each
			float sinC = sinf(c), cosC = cosf(c);
			d = q * vec3(sinC * sinf(phi), cosC, sinC * cosf(phi));
		}
		else {
			d = q * vec3(0, 1, 0);
			vec3 axis = Quaternion(d.normalised(), phi) * (q * vec3(1, 0, 0));
			d = Quaternion(axis.normalise(), c) * d;
		}
	}
	p.velocity += d * velocity.evaluate(t);
}

void SphereEmitter::emit(Particle& p, const Matrix& transform, float t) {
	PointEmitter::emit(p, transform, t);
	float r = radius.evaluate(t);
	if(r != 0) p.position += randomInBall() * r;
}

void SphereSurfaceEmitter::emit(Particle& p, const Matrix&, float t) {
	float r = radius.evaluate(t);
	p.position += randomInBall().normalise() * r;
	float s = velocity.evaluate(t);
	p.velocity += vec3(s, s, s);
}

void BoxEmitter::emit(Particle& p, const Matrix&, float t) {
	vec3 o(base::randomFloat() * size.x - size.x / 2, base::randomFloat() * size.y - size.y / 2,
	       base::randomFloat() * size.z - size.z / 2);
	p.position += p.orientation * o;
	p.velocity += p.orientation * vec3(velocityX.evaluate(t), velocityY.evaluate(t), velocityZ.evaluate(t));
}

void RingEmitter::emit(Particle& p, const Matrix&, float t) {
	const Quaternion& q = p.orientation;
	float r = radius.evaluate(t);
	float theta = sequence.evaluate(t);
	float s = sinf(theta), c = cosf(theta);
	p.position += q * vec3(s, 0, c) * r;
	float w = velocity.evaluate(t);
	if(w == 0) return;
	float b = tangent.evaluate(t);
	// In the ring's own frame; turned by the orientation once, below
	vec3 v(w * c, 0, -w * s);
	if(fabsf(b) < 1) {
		float tilt = angle.evaluate(t) * DEGREES;
		vec3 outward(s * cosf(tilt), -sinf(tilt), c * cosf(tilt));
		v = v * b + outward * ((1 - b) * w);
	}
	p.velocity += q * v;
}

}
