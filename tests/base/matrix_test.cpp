#include <base/matrix.h>
#include <gtest/gtest.h>
#include "maths_expect.h"

static Matrix translation(float x, float y, float z) { return Matrix().setTranslation(vec3(x, y, z)); }

TEST(Matrix, LayoutAndPointTransforms) {
	Matrix m(vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, 0, 1), vec3(10, 20, 30));
	EXPECT_EQ(m.m[4], -1.f); // column 1, row 0
	EXPECT_EQ(m.m[12], 10.f);
	EXPECT_EQ(m.m[15], 1.f);
	EXPECT_EQ(m * vec3(1, 0, 0), vec3(10, 21, 30));
	EXPECT_EQ(m.inverseRotate(vec3(0, 1, 0)), vec3(1, 0, 0));
	Matrix s;
	s.setTranslation(vec3(1, 2, 3)).scale(2);
	Matrix expected(vec3(2, 0, 0), vec3(0, 2, 0), vec3(0, 0, 2), vec3(1, 2, 3));
	EXPECT_TRUE(nearFloats(s, expected, 16, 0));
	// The bottom row is ignored by point transforms
	Matrix projection;
	projection.m[3] = 5;
	projection.m[15] = 0;
	EXPECT_EQ(projection * vec3(1, 2, 3), vec3(1, 2, 3));
}

TEST(Matrix, MultiplyOrder) {
	Matrix rotate(vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, 0, 1), vec3());
	Matrix move = translation(5, 0, 0);
	float out[16];
	multiplyMatrix(out, Matrix(), rotate);
	EXPECT_TRUE(nearFloats(out, rotate, 16, 0));
	multiplyMatrix(out, rotate, Matrix());
	EXPECT_TRUE(nearFloats(out, rotate, 16, 0));
	// b applies first: translate then rotate
	EXPECT_EQ((rotate * move) * vec3(), vec3(0, 5, 0));
	EXPECT_EQ((move * rotate) * vec3(1, 0, 0), vec3(5, 1, 0));
	// Writing the result over an operand is safe
	Matrix m = rotate;
	multiplyMatrix(m, m, move);
	EXPECT_TRUE(nearFloats(m, rotate * move, 16, 0));
	vec4 v;
	transformVector4(v, move, vec4(1, 1, 1, 0));
	EXPECT_EQ(v, vec4(1, 1, 1, 0));
	transformVector4(v, move, vec4(1, 1, 1, 1));
	EXPECT_EQ(v, vec4(6, 1, 1, 1));
}

TEST(Matrix, InvertTable) {
	float inverse[16];
	EXPECT_TRUE(invertMatrix(translation(1, -2, 3), inverse));
	EXPECT_TRUE(nearFloats(inverse, translation(-1, 2, -3), 16, 0));

	// General transforms times their inverse give the identity, also those needing row exchanges
	const float general[][16] = {
		{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1},
		{0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1},
		{1, 2, 3, 4, 2, 5, 1, 0, 3, 1, 7, 2, 9, 0, 1, 1},
		{0.1f, 0, 0, 0, 0, 0, 0, -1, 0, 0.2f, 3, 0, 0, 0, -0.5f, 0}, // perspective-like
		{0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0},             // every pivot from the bottom row
		{-1, 2, -3, 4, 4, -3, 2, -1, 2, 2, -2, -2, 1, -1, -1, 1},     // equal magnitudes: ties keep the upper row
	};
	for(auto& m : general) {
		ASSERT_TRUE(invertMatrix(m, inverse));
		float product[16];
		multiplyMatrix(product, m, inverse);
		EXPECT_TRUE(nearFloats(product, Matrix(), 16, 1e-5f));
	}

	// Singular matrices leave out untouched
	const float singular[][16] = {
		{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
		{1, 1, 3, 4, 2, 2, 1, 0, 3, 3, 7, 2, 9, 9, 1, 1}, // rows 0 and 1 equal
		{1, 2, 3, 4, 2, 5, 1, 0, 3, 1, 7, 2, 1, 2, 3, 4}, // columns 0 and 3 equal
		{1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1}, // no pivot left in column 1
		{1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}, // no pivot left in column 2
	};
	for(auto& m : singular) {
		float out[16];
		for(float& f : out) f = 42;
		EXPECT_FALSE(invertMatrix(m, out));
		for(float f : out) EXPECT_EQ(f, 42.f);
	}
}

TEST(Matrix, ProjectAndUnproject) {
	Matrix identity;
	int viewport[4] = {0, 0, 2, 2};
	vec3 out;
	ASSERT_TRUE(unprojectPoint(1, 1, 0.5f, identity, identity, viewport, out));
	EXPECT_TRUE(nearVec(out, vec3(0, 0, 0)));
	ASSERT_TRUE(projectPoint(0, 0, -1, identity, identity, viewport, out));
	EXPECT_TRUE(nearVec(out, vec3(1, 1, 0)));

	// Eye-space z of 0 leaves out untouched
	out.set(7, 7, 7);
	EXPECT_FALSE(projectPoint(3, 4, 0, identity, identity, viewport, out));
	EXPECT_EQ(out, vec3(7, 7, 7));
	int empty[4] = {0, 0, 0, 2};
	EXPECT_FALSE(unprojectPoint(1, 1, 0.5f, identity, identity, empty, out));
	EXPECT_EQ(out, vec3(7, 7, 7));

	// Round trip through a perspective projection and a camera transform
	float n = 0.5f, f = 100, t = 0.4f, r = 0.6f;
	const float perspective[16] = {n / r, 0, 0, 0, 0, n / t, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
	Matrix view(vec3(0, 0, 1), vec3(0, 1, 0), vec3(-1, 0, 0), vec3(3, -1, 2)); // eye z = x + 2
	int window[4] = {10, 20, 800, 600};
	const vec3 points[] = {vec3(-5, 1, 0), vec3(-20, -3, 4), vec3(-4, 0.5f, -0.2f)};
	for(const vec3& p : points) {
		vec3 w, back;
		ASSERT_TRUE(projectPoint(p.x, p.y, p.z, view, perspective, window, w));
		EXPECT_GT(w.z, 0.f);
		EXPECT_LT(w.z, 1.f);
		ASSERT_TRUE(unprojectPoint(w.x, w.y, w.z, view, perspective, window, back));
		EXPECT_TRUE(nearVec(back, p, 1e-2f));
	}
}

TEST(Matrix, BasisFromYAxis) {
	Matrix m;
	basisFromYAxis(vec3(0, 2, 0), vec3(0, 0, 1), m);
	EXPECT_TRUE(nearVec(vec3(m.m[0], m.m[1], m.m[2]), vec3(1, 0, 0)));
	EXPECT_EQ(vec3(m.m[4], m.m[5], m.m[6]), vec3(0, 2, 0)); // not normalised
	EXPECT_TRUE(nearVec(vec3(m.m[8], m.m[9], m.m[10]), vec3(0, 0, 1)));
	// Parallel to the reference: zero X and Z columns, nothing not-a-number
	basisFromYAxis(vec3(0, 1, 0), vec3(0, 3, 0), m);
	EXPECT_EQ(vec3(m.m[0], m.m[1], m.m[2]), vec3());
	EXPECT_EQ(vec3(m.m[8], m.m[9], m.m[10]), vec3());
}
