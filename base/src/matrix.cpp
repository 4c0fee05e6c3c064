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

// Exchanges rows when b's entry has the strictly larger magnitude. The rows stay in registers and
// the entries are compared there: a branch the predictor usually gets right costs less than a
// select, which would put the comparison on the elimination's long chain of divisions.
template<int column> inline void pivot(Row& a, Row& b) {
	using namespace base;
	Float4 x = magnitudes(broadcast<column>(b.left)), y = magnitudes(broadcast<column>(a.left));
#ifdef __SSE__
	bool exchange = _mm_comigt_ss(x, y);
#else
	bool exchange = x[0] > y[0];
#endif
	if(exchange) {
		Row t = a;
		a = b;
		b = t;
	}
}
}

bool invertMatrix(const float* m, float* out) {
	using namespace base;
	// Whole rows are updated at once: entries left of the pivot column are never read again,
	// so this gives the same values as updating only the columns still in play.
	Row r0, r1, r2, r3;
	memcpy(&r0.left, m, 16);
	memcpy(&r1.left, m + 4, 16);
	memcpy(&r2.left, m + 8, 16);
	memcpy(&r3.left, m + 12, 16);
	transpose(r0.left, r1.left, r2.left, r3.left);
	r0.right = Float4{1, 0, 0, 0};
	r1.right = Float4{0, 1, 0, 0};
	r2.right = Float4{0, 0, 1, 0};
	r3.right = Float4{0, 0, 0, 1};

	// Each factor is divided in every lane, which gives the scalar quotient bit for bit
	pivot<0>(r2, r3);
	pivot<0>(r1, r2);
	pivot<0>(r0, r1);
	Float4 p = broadcast<0>(r0.left);
	r1.subtract(r0, broadcast<0>(r1.left) / p);
	r2.subtract(r0, broadcast<0>(r2.left) / p);
	r3.subtract(r0, broadcast<0>(r3.left) / p);

	pivot<1>(r2, r3);
	pivot<1>(r1, r2);
	p = broadcast<1>(r1.left);
	r2.subtract(r1, broadcast<1>(r2.left) / p);
	r3.subtract(r1, broadcast<1>(r3.left) / p);

	pivot<2>(r2, r3);
	r3.subtract(r2, broadcast<2>(r3.left) / broadcast<2>(r2.left));

	// The pivots are tested for zero once, here: a zero pivot makes the steps after it give
	// infinities and not-a-number but changes none of the pivots before it, and nothing has
	// been written yet. One test in place of four keeps the elimination short.
	Float4 pivots = Float4{r3.left[3], r2.left[2], r1.left[1], r0.left[0]};
	if(anyZero(pivots)) return false;

	// Back substitution on the right halves, with the four reciprocals in one division
	Float4 inverse = Float4{1, 1, 1, 1} / pivots;
	Float4 b3 = r3.right * broadcast<0>(inverse);
	Float4 b2 = (r2.right - b3 * broadcast<3>(r2.left)) * broadcast<1>(inverse);
	Float4 b1 = r1.right - b3 * broadcast<3>(r1.left);
	Float4 b0 = r0.right - b3 * broadcast<3>(r0.left);
	b1 = (b1 - b2 * broadcast<2>(r1.left)) * broadcast<2>(inverse);
	b0 = b0 - b2 * broadcast<2>(r0.left);
	b0 = (b0 - b1 * broadcast<1>(r0.left)) * broadcast<3>(inverse);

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
