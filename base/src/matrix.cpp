#include <base/matrix.h>
#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace {
// One augmented row: the matrix row, then the identity row it turns into the inverse's row
struct Row {
	base::Float4 left, right;
	void subtract(const Row& pivot, base::Float4 f) { left -= pivot.left * f; right -= pivot.right * f; }
};

inline base::Float4 magnitudes(base::Float4 v) {
	return (base::Float4)((base::Int4)v & base::Int4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

inline bool anyZero(base::Float4 v) {
	base::Int4 zero = v == base::Float4{0, 0, 0, 0};
#ifdef __SSE__
	return _mm_movemask_ps((__m128)zero) != 0;
#else
	return (zero[0] | zero[1] | zero[2] | zero[3]) != 0;
#endif
}

// x's lane 0 greater than y's. The pivot searches branch on it: a branch the predictor usually
// gets right costs less than a select, which would put the comparison on the elimination's long
// chain of divisions.
inline bool greater(base::Float4 x, base::Float4 y) {
#ifdef __SSE__
	return _mm_comigt_ss(x, y);
#else
	return x[0] > y[0];
#endif
}

// Exchanges two rows with the broadcast entries (keys) and magnitudes that travel with them
struct Candidate {
	Row row;
	base::Float4 key, magnitude;
};
inline void exchange(Candidate& a, Candidate& b) {
	Candidate t = a;
	a = b;
	b = t;
}
}

bool invertMatrix(const float* m, float* out) {
	using namespace base;
	// Whole rows are updated at once: entries left of the pivot column are never read again,
	// so this gives the same values as updating only the columns still in play. Each factor is
	// divided in every lane, which gives the scalar quotient bit for bit.
	Float4 c0, c1, c2, c3;
	memcpy(&c0, m, 16);
	memcpy(&c1, m + 4, 16);
	memcpy(&c2, m + 8, 16);
	memcpy(&c3, m + 12, 16);
	// Entry 0 of row i is m[i]: column 0's search and factors start from the loaded column,
	// alongside the transpose
	Float4 k0 = broadcast<0>(c0), k1 = broadcast<1>(c0), k2 = broadcast<2>(c0), k3 = broadcast<3>(c0);
	transpose(c0, c1, c2, c3);
	Candidate x0{{c0, Float4{1, 0, 0, 0}}, k0, magnitudes(k0)};
	Candidate x1{{c1, Float4{0, 1, 0, 0}}, k1, magnitudes(k1)};
	Candidate x2{{c2, Float4{0, 0, 1, 0}}, k2, magnitudes(k2)};
	Candidate x3{{c3, Float4{0, 0, 0, 1}}, k3, magnitudes(k3)};
	// Only a strictly larger magnitude exchanges, so ties keep the upper row
	if(greater(x3.magnitude, x2.magnitude)) exchange(x2, x3);
	if(greater(x2.magnitude, x1.magnitude)) exchange(x1, x2);
	if(greater(x1.magnitude, x0.magnitude)) exchange(x0, x1);
	Row r0 = x0.row;
	x1.row.subtract(r0, x1.key / x0.key);
	x2.row.subtract(r0, x2.key / x0.key);
	x3.row.subtract(r0, x3.key / x0.key);
	// The reciprocals for the back substitution are divided as soon as each pivot is known, off
	// its chain; the last pivot's is the only one it waits for
	const Float4 one = {1, 1, 1, 1};
	Float4 inverse0 = one / x0.key;

	x1.key = broadcast<1>(x1.row.left);
	x2.key = broadcast<1>(x2.row.left);
	x3.key = broadcast<1>(x3.row.left);
	x1.magnitude = magnitudes(x1.key);
	x2.magnitude = magnitudes(x2.key);
	x3.magnitude = magnitudes(x3.key);
	if(greater(x3.magnitude, x2.magnitude)) exchange(x2, x3);
	if(greater(x2.magnitude, x1.magnitude)) exchange(x1, x2);
	Row r1 = x1.row;
	x2.row.subtract(r1, x2.key / x1.key);
	x3.row.subtract(r1, x3.key / x1.key);
	Float4 inverse1 = one / x1.key;

	x2.key = broadcast<2>(x2.row.left);
	x3.key = broadcast<2>(x3.row.left);
	if(greater(magnitudes(x3.key), magnitudes(x2.key))) exchange(x2, x3);
	Row r2 = x2.row, r3 = x3.row;
	r3.subtract(r2, x3.key / x2.key);
	Float4 inverse2 = one / x2.key;

	// The pivots are tested for zero once, here: a zero pivot makes the steps after it give
	// infinities and not-a-number but changes none of the pivots before it, and nothing has
	// been written yet. One test in place of four keeps the elimination short.
	Float4 pivots = Float4{r3.left[3], r2.left[2], r1.left[1], r0.left[0]};
	if(anyZero(pivots)) return false;

	// Back substitution on the right halves
	Float4 b3 = r3.right * (one / broadcast<3>(r3.left));
	Float4 b2 = (r2.right - b3 * broadcast<3>(r2.left)) * inverse2;
	Float4 b1 = r1.right - b3 * broadcast<3>(r1.left);
	Float4 b0 = r0.right - b3 * broadcast<3>(r0.left);
	b1 = (b1 - b2 * broadcast<2>(r1.left)) * inverse1;
	b0 = b0 - b2 * broadcast<2>(r0.left);
	b0 = (b0 - b1 * broadcast<1>(r0.left)) * inverse0;

	transpose(b0, b1, b2, b3);
	memcpy(out, &b0, 16);
	memcpy(out + 4, &b1, 16);
	memcpy(out + 8, &b2, 16);
	memcpy(out + 12, &b3, 16);
	return true;
}

bool projectPoint(float x, float y, float z, const float* modelview, const float* projection, const int* viewport, vec3& out) {
	vec4 e;
	transformVector4(e, modelview, vec4(x, y, z, 1));
	if(e.z == 0) return false;
	vec4 c;
	transformVector4(c, projection, e);
	// -e.z stands in for the clip w of perspective projections (their row 3 is 0, 0, -1, 0)
	float f = -1 / e.z;
	out.x = (float)(((double)(c.x * f) * 0.5 + 0.5) * viewport[2] + viewport[0]);
	out.y = (float)(((double)(c.y * f) * 0.5 + 0.5) * viewport[3] + viewport[1]);
	out.z = (float)(((double)(c.z * f) + 1) * 0.5);
	return true;
}

bool unprojectPoint(float winX, float winY, float depth, const float* modelview, const float* projection, const int* viewport, vec3& out) {
	// An empty viewport has no window coordinates to map back
	if(viewport[2] == 0 || viewport[3] == 0) return false;
	float a[16], inverse[16];
	multiplyMatrix(a, projection, modelview);
	if(!invertMatrix(a, inverse)) return false;
	vec4 v((float)((double)((winX - viewport[0]) / viewport[2]) * 2 - 1),
	       (float)((double)((winY - viewport[1]) / viewport[3]) * 2 - 1),
	       (float)((double)depth * 2 - 1), 1);
	vec4 o;
	transformVector4(o, inverse, v);
	if(o.w == 0) return false;
	float s = 1 / o.w;
	out.set(o.x * s, o.y * s, o.z * s);
	return true;
}

Matrix& basisFromYAxis(const vec3& direction, const vec3& reference, Matrix& out) {
	vec3 x = direction.cross(reference).normalise();
	vec3 z = x.cross(direction).normalise();
	return out.set(x, direction, z, vec3());
}
