#pragma once

#include <base/vec.h>
#include <cstring>
#ifdef __SSE2__
#include <xmmintrin.h>
#endif

/// 4 x 4 float matrix, column-major as GL expects: element = column * 4 + row, translation
/// in 12..14. Defaults to the identity.
struct Matrix {
	float m[16];

	Matrix() { setIdentity(); }
	Matrix(const vec3& x, const vec3& y, const vec3& z, const vec3& position) { set(x, y, z, position); }

	Matrix& setIdentity() {
		static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		memcpy(m, identity, sizeof(m));
		return *this;
	}
	/// Axis columns x, y, z and the translation column (position, 1).
	Matrix& set(const vec3& x, const vec3& y, const vec3& z, const vec3& position) {
		m[0] = x.x; m[1] = x.y; m[2] = x.z; m[3] = 0;
		m[4] = y.x; m[5] = y.y; m[6] = y.z; m[7] = 0;
		m[8] = z.x; m[9] = z.y; m[10] = z.z; m[11] = 0;
		m[12] = position.x; m[13] = position.y; m[14] = position.z; m[15] = 1;
		return *this;
	}
	Matrix& setTranslation(const vec3& t) { m[12] = t.x; m[13] = t.y; m[14] = t.z; return *this; }
	vec3 getTranslation() const { return vec3(m[12], m[13], m[14]); }
	/// Scales the three axis columns only.
	Matrix& scale(float s) {
		for(int c = 0; c < 12; c += 4) { m[c] *= s; m[c + 1] *= s; m[c + 2] *= s; }
		return *this;
	}

	/// Transforms a point; the bottom row is ignored (no perspective divide).
	vec3 operator*(const vec3& p) const {
		return vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
		            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
		            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
	}
	/// The transposed rotation part times v; the translation is ignored.
	vec3 inverseRotate(const vec3& v) const {
		return vec3(m[0] * v.x + m[1] * v.y + m[2] * v.z,
		            m[4] * v.x + m[5] * v.y + m[6] * v.z,
		            m[8] * v.x + m[9] * v.y + m[10] * v.z);
	}
	inline Matrix operator*(const Matrix& b) const;

	operator float*() { return m; }
	operator const float*() const { return m; }
};

namespace base {
// Four floats handled as one SIMD register by GCC and Clang, so the column sums vectorise
typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));
typedef unsigned UInt4 __attribute__((vector_size(16)));
/// Lanes picked from a (0..3) and b (4..7).
template<int i, int j, int k, int l> inline Float4 shuffle(Float4 a, Float4 b) {
#ifdef __clang__
	return __builtin_shufflevector(a, b, i, j, k, l);
#else
	return __builtin_shuffle(a, b, Int4{i, j, k, l});
#endif
}
template<int i> inline Float4 broadcast(Float4 v) { return shuffle<i, i, i, i>(v, v); }
/// Lanes of v picked by i, j, k, l, shuffled as integers: one instruction that keeps v (pshufd)
/// where a float shuffle copies v first. For work that is not one long chain of dependent steps.
template<int i, int j, int k, int l> inline Float4 permute(Float4 v) {
#ifdef __clang__
	return (Float4)__builtin_shufflevector((Int4)v, (Int4)v, i, j, k, l);
#else
	return (Float4)__builtin_shuffle((Int4)v, Int4{i, j, k, l});
#endif
}
/// True when every lane of a comparison's mask is set.
inline bool allLanes(Int4 mask) {
#ifdef __SSE2__
	return _mm_movemask_ps((__m128)mask) == 15;
#else
	return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}
/// Rows of the four columns (or columns of the four rows).
inline void transpose(Float4& a, Float4& b, Float4& c, Float4& d) {
	Float4 t0 = shuffle<0, 4, 1, 5>(a, b), t1 = shuffle<2, 6, 3, 7>(a, b);
	Float4 t2 = shuffle<0, 4, 1, 5>(c, d), t3 = shuffle<2, 6, 3, 7>(c, d);
	a = shuffle<0, 1, 4, 5>(t0, t2);
	b = shuffle<2, 3, 6, 7>(t0, t2);
	c = shuffle<0, 1, 4, 5>(t1, t3);
	d = shuffle<2, 3, 6, 7>(t1, t3);
}
}

/// out = a × b (b applied first). out may be a or b: both are read in full before anything is written.
inline void multiplyMatrix(float* out, const float* a, const float* b) {
	using namespace base;
	Float4 a0, a1, a2, a3, b0, b1, b2, b3;
	memcpy(&a0, a, 16);
	memcpy(&a1, a + 4, 16);
	memcpy(&a2, a + 8, 16);
	memcpy(&a3, a + 12, 16);
	memcpy(&b0, b, 16);
	memcpy(&b1, b + 4, 16);
	memcpy(&b2, b + 8, 16);
	memcpy(&b3, b + 12, 16);
	Float4 r0 = a0 * broadcast<0>(b0) + a1 * broadcast<1>(b0) + a2 * broadcast<2>(b0) + a3 * broadcast<3>(b0);
	Float4 r1 = a0 * broadcast<0>(b1) + a1 * broadcast<1>(b1) + a2 * broadcast<2>(b1) + a3 * broadcast<3>(b1);
	Float4 r2 = a0 * broadcast<0>(b2) + a1 * broadcast<1>(b2) + a2 * broadcast<2>(b2) + a3 * broadcast<3>(b2);
	Float4 r3 = a0 * broadcast<0>(b3) + a1 * broadcast<1>(b3) + a2 * broadcast<2>(b3) + a3 * broadcast<3>(b3);
	memcpy(out, &r0, 16);
	memcpy(out + 4, &r1, 16);
	memcpy(out + 8, &r2, 16);
	memcpy(out + 12, &r3, 16);
}

inline Matrix Matrix::operator*(const Matrix& b) const {
	Matrix r;
	multiplyMatrix(r.m, m, b.m);
	return r;
}

/// out = m × v.
inline void transformVector4(vec4& out, const float* m, const vec4& v) {
	vec4 r;
	for(int i = 0; i < 4; ++i) r[i] = m[i] * v.x + m[4 + i] * v.y + m[8 + i] * v.z + m[12 + i] * v.w;
	out = r;
}

/// out = m⁻¹ by Gauss-Jordan elimination with partial pivoting; false with out untouched
/// when a pivot is exactly zero.
bool invertMatrix(const float* m, float* out);

/// World point to window coordinates (y up) and depth 0..1; false when the eye-space z is 0.
bool projectPoint(float x, float y, float z, const float* modelview, const float* projection, const int* viewport, vec3& out);
/// Window coordinates and depth back to a world point; false when the transform cannot be inverted.
bool unprojectPoint(float winX, float winY, float depth, const float* modelview, const float* projection, const int* viewport, vec3& out);

/// Rotation whose Y column is direction (as given) and whose X column is direction × reference,
/// normalised; a direction parallel to the reference gives zero X and Z columns.
Matrix& basisFromYAxis(const vec3& direction, const vec3& reference, Matrix& out);
