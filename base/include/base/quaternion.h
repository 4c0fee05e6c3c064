#pragma once

#include <base/matrix.h>
#include <base/vec.h>
#include <cmath>
#include <cstdint>
#include <cstring>

/// Rotation as w, x, y, z (w first); identity (1, 0, 0, 0).
struct Quaternion {
	float w, x, y, z;

	Quaternion() : w(1), x(0), y(0), z(0) {}
	Quaternion(float w, float x, float y, float z) : w(w), x(x), y(y), z(z) {}
	Quaternion(const vec3& axis, float angle) { fromAxisAngle(axis, angle); }
	explicit Quaternion(const Matrix& m) { fromMatrix(m); }
	Quaternion(const vec3& direction, const vec3& up) { lookRotation(direction, up); }

	Quaternion& set(float nw, float nx, float ny, float nz) { w = nw; x = nx; y = ny; z = nz; return *this; }

	/// Rotation by angle radians about axis; the axis need not be unit length, a zero axis gives (cos(angle/2), 0, 0, 0).
	Quaternion& fromAxisAngle(const vec3& axis, float angle) {
		// Single precision: particles build one or two of these for every spawn
		float s = sinf(angle * 0.5f);
		float c = cosf(angle * 0.5f);
		float len = axis.length();
		if(len != 0) s /= len;
		return set(c, axis.x * s, axis.y * s, axis.z * s);
	}
	/// Rotation part of a matrix.
	Quaternion& fromMatrix(const Matrix& matrix) {
		const float* m = matrix.m;
		float trace = m[0] + m[5] + m[10];
		if(trace > 0) {
			float s = sqrtf(1 + trace);
			float t = 0.5f / s;
			return set(0.5f * s, (m[6] - m[9]) * t, (m[8] - m[2]) * t, (m[1] - m[4]) * t);
		}
		static const int next[3] = {1, 2, 0};
		int i = m[5] > m[0] ? 1 : 0;
		if(m[10] > m[i * 5]) i = 2;
		int j = next[i], k = next[j];
		float q[3];
		float s = sqrtf(m[i * 5] - m[j * 5] - m[k * 5] + 1);
		q[i] = 0.5f * s;
		float t = 0.5f / s;
		q[j] = (m[j * 4 + i] + m[i * 4 + j]) * t;
		q[k] = (m[k * 4 + i] + m[i * 4 + k]) * t;
		return set((m[j * 4 + k] - m[k * 4 + j]) * t, q[0], q[1], q[2]);
	}
	/// Rotation whose Z axis is the direction, with up deciding the roll.
	Quaternion& lookRotation(const vec3& direction, const vec3& up) {
		vec3 zAxis = direction.normalised();
		vec3 xAxis = up.cross(zAxis).normalise();
		vec3 yAxis = zAxis.cross(xAxis);
		return fromMatrix(Matrix(xAxis, yAxis, zAxis, vec3()));
	}

	/// Hamilton product: the result rotates by q first, then by this.
	Quaternion operator*(const Quaternion& q) const {
		return Quaternion(w * q.w - x * q.x - y * q.y - z * q.z,
		                  w * q.x + x * q.w + y * q.z - z * q.y,
		                  w * q.y - x * q.z + y * q.w + z * q.x,
		                  w * q.z + x * q.y - y * q.x + z * q.w);
	}
	Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
	/// v rotated; exact for unit quaternions.
	vec3 operator*(const vec3& v) const {
		vec3 u(x, y, z);
		vec3 t = u.cross(v);
		vec3 r = u.cross(t);
		return v + t * (2 * w) + r * 2;
	}

	Quaternion conjugate() const { return Quaternion(w, -x, -y, -z); }
	/// Negates w only: the inverse rotation of a unit quaternion.
	Quaternion& invert() { w = -w; return *this; }
	float dot(const Quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
	float lengthSquared() const { return dot(*this); }

	vec3 xAxis() const { return vec3(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y); }
	vec3 yAxis() const { return vec3(2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x); }
	vec3 zAxis() const { return vec3(2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y); }

	/// Writes every element of out; scaled by 2 / lengthSquared so a non-unit quaternion still gives
	/// a pure rotation. The zero quaternion gives the identity rather than not-a-number. A squared
	/// length within a few ulps of 1 (see isNearUnit) counts as 1: s is 2 without a division, and the
	/// elements differ from the divided ones by at most a few ulps.
	void toMatrix(Matrix& out) const {
		using namespace base;
		// One quaternion in one register: the nine products and three sums as vectors, each column
		// stored whole. Lane 3 of every sum below is 0 times a finite value: +0 for a near-unit
		// quaternion, whose every product is finite.
		static_assert(sizeof(Quaternion) == 16, "four packed floats");
		Float4 q;
		memcpy(&q, this, 16);
		Float4 squares = q * q;                                                     // ww xx yy zz
		Float4 d = permute<2, 1, 1, 0>(squares) + permute<3, 3, 2, 1>(squares);     // yy+zz xx+zz xx+yy ww+xx
		Float4 a = permute<1, 2, 1, 3>(q) * permute<2, 3, 3, 3>(q);                 // xy yz xz zz
		Float4 b = permute<0, 0, 0, 3>(q) * (Float4)((Int4)permute<3, 1, 2, 3>(q) ^ Int4{0, 0, INT32_MIN, 0}); // wz wx -wy zz
		Float4 s = {2, 2, 2, 0};
		if(!isNearUnit((d + permute<3, 3, 3, 3>(d))[0])) {
			// Summed in toMatrix's written order, w first; lane 3 cleared so that huge or
			// not-a-number quaternions leave 0 there too
			Float4 lengthSq = (permute<3, 3, 3, 3>(d) + permute<2, 2, 2, 2>(squares)) + permute<3, 3, 3, 3>(squares);
			// The zero test masks the quotient: 2 / 0 gives infinity, masked to 0
			s = (Float4)((Int4)(s / lengthSq) & (lengthSq > Float4{0, 0, 0, 0}));
			const Int4 keep = {-1, -1, -1, 0};
			d = (Float4)((Int4)d & keep);
			a = (Float4)((Int4)a & keep);
			b = (Float4)((Int4)b & keep);
		}
		Float4 u = s * (a + b), v = s * (a - b);                                    // xy+wz yz+wx xz-wy, xy-wz yz-wx xz+wy
		Float4 e = Float4{1, 1, 1, 0} - s * d;                                      // the diagonal
		Float4 c0 = shuffle<0, 1, 6, 7>(shuffle<0, 4, 1, 5>(e, u), u);               // e0 u0 u2 0
		Float4 c1 = shuffle<0, 3, 5, 7>(shuffle<0, 4, 1, 5>(v, e), u);               // v0 e1 u1 0
		Float4 c2 = shuffle<2, 1, 6, 7>(v, e);                                       // v2 v1 e2 0
		const Float4 last = {0, 0, 0, 1};
		memcpy(out.m, &c0, 16);
		memcpy(out.m + 4, &c1, 16);
		memcpy(out.m + 8, &c2, 16);
		memcpy(out.m + 12, &last, 16);
	}
	/// True when a squared length, summed as (yy + zz) + (ww + xx), lies within 2^-22 of 1 (four
	/// floats below 1, two above): the rounding left in the squared length of a normalised quaternion.
	static bool isNearUnit(float lengthSq) {
		uint32_t bits;
		memcpy(&bits, &lengthSq, sizeof(bits));
		return bits - 0x3f7ffffcu <= 6u;
	}

	bool operator==(const Quaternion& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
	bool operator!=(const Quaternion& q) const { return !(*this == q); }
	operator float*() { return &w; }
	operator const float*() const { return &w; }
};

/// out[i] = the rotation matrix of q[i] for i < count, bit for bit as Quaternion::toMatrix gives it.
/// Four quaternions go through one set of vector operations, so one division serves four and each
/// matrix column is stored whole. out must not overlap q.
inline void quaternionsToMatrices(const Quaternion* q, Matrix* out, int count) {
	using namespace base;
	static_assert(sizeof(Quaternion) == 16, "four packed floats");
	const Float4 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1}, two = {2, 2, 2, 2}, last = {0, 0, 0, 1};
	int i = 0;
	for(; i + 4 <= count; i += 4) {
		// Lane k holds quaternion i + k; each lane repeats toMatrix's operations in its order
		Float4 w, x, y, z;
		memcpy(&w, &q[i], 16);
		memcpy(&x, &q[i + 1], 16);
		memcpy(&y, &q[i + 2], 16);
		memcpy(&z, &q[i + 3], 16);
		transpose(w, x, y, z);
		// Quaternion::isNearUnit on each lane's pairwise sum; the others divide, unless none do
		Float4 pairwise = (y * y + z * z) + (w * w + x * x);
		Int4 nearUnit = (UInt4)((Int4)pairwise - 0x3f7ffffc) <= 6u;
		Float4 s = two;
		if(!allLanes(nearUnit)) {
			Float4 lengthSq = w * w + x * x + y * y + z * z;
			Float4 divided = (Float4)((Int4)(two / lengthSq) & (lengthSq > zero));
			s = (Float4)(((Int4)two & nearUnit) | ((Int4)divided & ~nearUnit));
		}
		Float4 a0 = one - s * (y * y + z * z), a1 = s * (x * y + w * z), a2 = s * (x * z - w * y), a3 = zero;
		Float4 b0 = s * (x * y - w * z), b1 = one - s * (x * x + z * z), b2 = s * (y * z + w * x), b3 = zero;
		Float4 c0 = s * (x * z + w * y), c1 = s * (y * z - w * x), c2 = one - s * (x * x + y * y), c3 = zero;
		// Rows of elements to the columns of each matrix, the fourth element 0
		transpose(a0, a1, a2, a3);
		transpose(b0, b1, b2, b3);
		transpose(c0, c1, c2, c3);
		const Float4 columns[4][3] = {{a0, b0, c0}, {a1, b1, c1}, {a2, b2, c2}, {a3, b3, c3}};
		for(int k = 0; k < 4; ++k) {
			float* m = out[i + k].m;
			memcpy(m, &columns[k][0], 16);
			memcpy(m + 4, &columns[k][1], 16);
			memcpy(m + 8, &columns[k][2], 16);
			memcpy(m + 12, &last, 16);
		}
	}
	for(; i < count; ++i) q[i].toMatrix(out[i]);
}
