#include <base/quaternion.h>
#include <base/math.h>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "maths_expect.h"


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

TEST(Quaternion, ToMatrixTakesANearUnitLengthAsOne) {
	// The window: four floats below 1 and two above (2^-22 either side)
	float below = 1, above = 1;
	for(int i = 0; i < 4; ++i) below = nextafterf(below, 0);
	for(int i = 0; i < 2; ++i) above = nextafterf(above, 2);
	EXPECT_TRUE(Quaternion::isNearUnit(1) && Quaternion::isNearUnit(below) && Quaternion::isNearUnit(above));
	EXPECT_FALSE(Quaternion::isNearUnit(nextafterf(below, 0)) || Quaternion::isNearUnit(nextafterf(above, 2)));
	EXPECT_FALSE(Quaternion::isNearUnit(0) || Quaternion::isNearUnit(-1) || Quaternion::isNearUnit(NAN));

	// Every element, bit for bit: s = 2 inside the window, 2 / lengthSquared (summed w first) outside
	auto expected = [](const Quaternion& q, float s) {
		const float w = q.w, x = q.x, y = q.y, z = q.z;
		return std::vector<float>{1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y), 0,
		                          s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x), 0,
		                          s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y), 0, 0, 0, 0, 1};
	};
	Quaternion unit(vec3(1, -2, 3), 0.7f), scaled(unit.w * 1.001f, unit.x * 1.001f, unit.y * 1.001f, unit.z * 1.001f);
	Quaternion negative(-0.5f, 0.5f, -0.5f, -0.5f);
	struct { Quaternion q; float s; } cases[] = {
		{unit, 2}, {negative, 2}, {scaled, 2 / (scaled.w * scaled.w + scaled.x * scaled.x + scaled.y * scaled.y + scaled.z * scaled.z)},
		{Quaternion(0.1f, -7, 2, 0.5f), 2 / (0.1f * 0.1f + 49 + 4 + 0.25f)},
	};
	for(auto& c : cases) {
		Matrix m;
		c.q.toMatrix(m);
		EXPECT_EQ(memcmp(m.m, expected(c.q, c.s).data(), sizeof(m.m)), 0) << c.q.w << " " << c.q.x << " " << c.q.y << " " << c.q.z;
	}

	// Quaternions too large to square, or not a number, still leave the fixed elements as they are
	for(const Quaternion& q : {Quaternion(1e20f, 0, 3e19f, 0), Quaternion(0, NAN, 1, 0)}) {
		Matrix m;
		q.toMatrix(m);
		for(int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m.m[i], 0.f) << i;
		EXPECT_EQ(m.m[15], 1.f);
	}
}

TEST(Quaternion, ArrayConversionMatchesEachBitForBit) {
	// Thirteen: three groups of four and one left over; the zero and underflowing quaternions, a
	// non-unit one and negative zeros sit in the groups, where their lanes share a division; the
	// third group is all of unit length, where no lane divides
	const Quaternion in[] = {
		Quaternion(vec3(1, 2, 3), 0.7f), Quaternion(0, 0, 0, 0), Quaternion(2, 0, 0, 0), Quaternion(1e-30f, 0, -1e-30f, 0),
		Quaternion(-0.f, 3, -0.f, 4), Quaternion(vec3(-3, 0.5f, 0.2f), 2.9f), Quaternion(0.1f, -7, 2, 0.5f), Quaternion(),
		Quaternion(vec3(0.3f, 1, -2), 1.1f), Quaternion(0, -1, 0, -0.f), Quaternion(vec3(5, 0, 1), -2.5f), Quaternion(-0.5f, 0.5f, -0.5f, -0.5f),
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
