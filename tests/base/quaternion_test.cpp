#include <base/quaternion.h>
#include <gtest/gtest.h>
#include "maths_expect.h"

static const float PI = 3.14159265358979f;

TEST(Quaternion, FromAxisAngle) {
	EXPECT_TRUE(nearFloats(Quaternion(vec3(0, 0, 0), 1.0f), Quaternion(cosf(0.5f), 0, 0, 0), 4));
	// The axis is divided by its length
	EXPECT_TRUE(nearFloats(Quaternion(vec3(0, 2, 0), PI), Quaternion(0, 0, 1, 0), 4));
	Quaternion q(vec3(0, 0, 1), PI / 2);
	EXPECT_TRUE(nearVec(q * vec3(1, 0, 0), vec3(0, 1, 0)));
	EXPECT_TRUE(nearVec(q.xAxis(), vec3(0, 1, 0)));
	EXPECT_TRUE(nearVec(q.yAxis(), vec3(-1, 0, 0)));
	EXPECT_TRUE(nearVec(q.zAxis(), vec3(0, 0, 1)));
}

TEST(Quaternion, FromMatrixTable) {
	struct { Matrix m; Quaternion q; } cases[] = {
		{Matrix(), Quaternion(1, 0, 0, 0)},
		{Matrix(vec3(1, 0, 0), vec3(0, -1, 0), vec3(0, 0, -1), vec3()), Quaternion(0, 1, 0, 0)},
		{Matrix(vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1), vec3()), Quaternion(0, 0, 1, 0)},
		{Matrix(vec3(-1, 0, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3()), Quaternion(0, 0, 0, 1)},
	};
	for(auto& c : cases) EXPECT_TRUE(nearFloats(Quaternion(c.m), c.q, 4));
	// Round trip through a general rotation (the trace branch and the largest-diagonal branches)
	for(float angle : {0.3f, 2.0f, 3.0f}) {
		for(vec3 axis : {vec3(1, 2, 3), vec3(-3, 0.5f, 0.2f), vec3(0.1f, -1, 4)}) {
			Quaternion q(axis, angle);
			Matrix m;
			q.toMatrix(m);
			Quaternion back(m);
			if(back.dot(q) < 0) back = Quaternion(-back.w, -back.x, -back.y, -back.z);
			EXPECT_TRUE(nearFloats(back, q, 4)) << angle;
		}
	}
}

TEST(Quaternion, ToMatrixWritesEveryElement) {
	Matrix m;
	for(int i = 0; i < 16; ++i) m.m[i] = 7;
	Quaternion(2, 0, 0, 0).toMatrix(m); // the scale 2 / lengthSquared removes the length
	EXPECT_TRUE(nearFloats(m, Matrix(), 16, 0));
	Quaternion q(vec3(1, 1, 0), 1.2f);
	q.toMatrix(m);
	EXPECT_TRUE(nearVec(m * vec3(0.3f, -2, 5), q * vec3(0.3f, -2, 5)));
	// The zero quaternion gives the identity, not not-a-number; so does one whose squared length
	// underflows to 0
	for(const Quaternion& tiny : {Quaternion(0, 0, 0, 0), Quaternion(1e-30f, 0, -1e-30f, 0)}) {
		for(int i = 0; i < 16; ++i) m.m[i] = 7;
		tiny.toMatrix(m);
		EXPECT_TRUE(nearFloats(m, Matrix(), 16, 0));
	}
}

TEST(Quaternion, ArrayConversionMatchesEachBitForBit) {
	// Nine: two groups of four and one left over; the zero and underflowing quaternions, a
	// non-unit one and negative zeros sit in the groups, where their lanes share a division
	const Quaternion in[] = {
		Quaternion(vec3(1, 2, 3), 0.7f), Quaternion(0, 0, 0, 0), Quaternion(2, 0, 0, 0), Quaternion(1e-30f, 0, -1e-30f, 0),
		Quaternion(-0.f, 3, -0.f, 4), Quaternion(vec3(-3, 0.5f, 0.2f), 2.9f), Quaternion(0.1f, -7, 2, 0.5f), Quaternion(),
		Quaternion(vec3(0.1f, -1, 4), -1.3f),
	};
	const int count = sizeof(in) / sizeof(in[0]);
	Matrix each[count], all[count];
	for(int i = 0; i < count; ++i) {
		for(int j = 0; j < 16; ++j) each[i].m[j] = all[i].m[j] = 7;
		in[i].toMatrix(each[i]);
	}
	quaternionsToMatrices(in, all, count);
	for(int i = 0; i < count; ++i) EXPECT_EQ(memcmp(each[i].m, all[i].m, sizeof(Matrix)), 0) << "quaternion " << i;
	// A count below four goes one by one and writes nothing past it
	all[1].m[0] = 7;
	quaternionsToMatrices(in, all, 1);
	EXPECT_EQ(all[1].m[0], 7.f);
}

TEST(Quaternion, ProductOrderAndInverse) {
	Quaternion aboutZ(vec3(0, 0, 1), PI / 2), aboutX(vec3(1, 0, 0), PI / 2);
	// (a × b) rotates by b first
	EXPECT_TRUE(nearVec((aboutZ * aboutX) * vec3(1, 0, 0), vec3(0, 1, 0)));
	EXPECT_TRUE(nearVec((aboutX * aboutZ) * vec3(1, 0, 0), vec3(0, 0, 1)));
	Quaternion q = aboutZ;
	q *= aboutX;
	EXPECT_EQ(q, aboutZ * aboutX);
	Quaternion identity;
	EXPECT_EQ(identity.invert(), Quaternion(-1, 0, 0, 0));
	EXPECT_TRUE(nearVec(identity * vec3(1, 2, 3), vec3(1, 2, 3)));
	Quaternion inverse = aboutZ;
	inverse.invert();
	EXPECT_TRUE(nearVec(inverse * (aboutZ * vec3(1, 2, 3)), vec3(1, 2, 3)));
	EXPECT_TRUE(nearVec(aboutZ.conjugate() * (aboutZ * vec3(1, 2, 3)), vec3(1, 2, 3)));
	EXPECT_NE(aboutZ, aboutX);
}

TEST(Quaternion, LookRotation) {
	Quaternion q(vec3(1, 0, 0), vec3(0, 1, 0));
	EXPECT_TRUE(nearVec(q.zAxis(), vec3(1, 0, 0)));
	EXPECT_TRUE(nearVec(q.yAxis(), vec3(0, 1, 0)));
	q.lookRotation(vec3(0, 0, -3), vec3(0, 1, 0));
	EXPECT_TRUE(nearVec(q * vec3(0, 0, 1), vec3(0, 0, -1)));
}
