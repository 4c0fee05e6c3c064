#include <base/matrix.h>
#include <cmath>
#include <utility>

namespace {
// One augmented row: the matrix row, then the identity row it turns into the inverse's row
struct Row {
	base::Float4 left, right;
	void subtract(const Row& pivot, float f) { left -= pivot.left * f; right -= pivot.right * f; }
};

// Exchanges rows when b's entry has the strictly larger magnitude; a select, not a branch
inline void pivot(Row*& a, Row*& b, int column) {
	bool exchange = fabsf(b->left[column]) > fabsf(a->left[column]);
	Row* t = exchange ? b : a;
	b = exchange ? a : b;
	a = t;
}
}

bool invertMatrix(const float* m, float* out) {
	using namespace base;
	// Whole rows are updated at once: entries left of the pivot column are never read again,
	// so this gives the same values as updating only the columns still in play.
	Row rows[4];
	memcpy(&rows[0].left, m, 16);
	memcpy(&rows[1].left, m + 4, 16);
	memcpy(&rows[2].left, m + 8, 16);
	memcpy(&rows[3].left, m + 12, 16);
	transpose(rows[0].left, rows[1].left, rows[2].left, rows[3].left);
	rows[0].right = Float4{1, 0, 0, 0};
	rows[1].right = Float4{0, 1, 0, 0};
	rows[2].right = Float4{0, 0, 1, 0};
	rows[3].right = Float4{0, 0, 0, 1};
	// Rows are exchanged by swapping pointers
	Row* r0 = &rows[0];
	Row* r1 = &rows[1];
	Row* r2 = &rows[2];
	Row* r3 = &rows[3];

	// Column 0; the three factors are divided in one vector operation (same result as one by one)
	pivot(r2, r3, 0);
	pivot(r1, r2, 0);
	pivot(r0, r1, 0);
	if(r0->left[0] == 0) return false;
	Float4 f = Float4{r1->left[0], r2->left[0], r3->left[0], 0} / r0->left[0];
	r1->subtract(*r0, f[0]);
	r2->subtract(*r0, f[1]);
	r3->subtract(*r0, f[2]);

	// Column 1
	pivot(r2, r3, 1);
	pivot(r1, r2, 1);
	if(r1->left[1] == 0) return false;
	f = Float4{r2->left[1], r3->left[1], 0, 0} / r1->left[1];
	r2->subtract(*r1, f[0]);
	r3->subtract(*r1, f[1]);

	// Column 2
	pivot(r2, r3, 2);
	if(r2->left[2] == 0) return false;
	r3->subtract(*r2, r3->left[2] / r2->left[2]);
	if(r3->left[3] == 0) return false;

	// Back substitution on the right halves, with the four reciprocals in one division
	Float4 inverse = Float4{1, 1, 1, 1} / Float4{r3->left[3], r2->left[2], r1->left[1], r0->left[0]};
	Float4 b3 = r3->right * inverse[0];
	Float4 b2 = (r2->right - b3 * r2->left[3]) * inverse[1];
	Float4 b1 = r1->right - b3 * r1->left[3];
	Float4 b0 = r0->right - b3 * r0->left[3];
	b1 = (b1 - b2 * r1->left[2]) * inverse[2];
	b0 = b0 - b2 * r0->left[2];
	b0 = (b0 - b1 * r0->left[1]) * inverse[3];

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
