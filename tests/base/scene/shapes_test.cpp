/*
 * Checks generated shape geometry on the CPU, then the meshes built from it under a live GL
 * context. The tests read vertices straight out of the interleaved float array and expand the
 * indices, list or strip, into plain triangles. The winding check compares the direction of those
 * triangles with their vertex normals and returns the surface area, which several tests hold
 * against a closed formula. Meshes are reference counted: a test adds a reference before using one
 * and releases it at the end.
 */
#include <base/shapes.h>
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"
#include "glfixture.h"
#include <cmath>

using namespace base;

namespace {
vec3 position(const ShapeData& s, int v) { const float* p = &s.vertices[v * s.floatsPerVertex]; return vec3(p[0], p[1], p[2]); }
vec3 normal(const ShapeData& s, int v) { const float* p = &s.vertices[v * s.floatsPerVertex + 3]; return vec3(p[0], p[1], p[2]); }
// The stride of 11 and offset 9 are fixed here, unlike in the two readers above, so this only fits
// the 44-byte vertex layout; the 24-byte icosphere vertices have no room for it.
vec2 uv(const ShapeData& s, int v) { const float* p = &s.vertices[v * 11 + 9]; return vec2(p[0], p[1]); }

struct IndexTriangle { int a, b, c; };

/// Triangles in drawing order, odd strip triangles flipped as GL does.
std::vector<IndexTriangle> triangles(const ShapeData& s) {
	std::vector<IndexTriangle> list;
	if(s.primitive == Mesh::TRIANGLE_STRIP) {
		for(size_t i = 0; i + 2 < s.indices.size(); ++i) {
			// Indices 0, 1, 2, 3 as a strip give (0, 1, 2) and then (2, 1, 3); without the swap
			// the second would face backwards and fail the winding check.
			if(i & 1) list.push_back({ s.indices[i + 1], s.indices[i], s.indices[i + 2] });
			else list.push_back({ s.indices[i], s.indices[i + 1], s.indices[i + 2] });
		}
	} else {
		for(size_t i = 0; i + 2 < s.indices.size(); i += 3) list.push_back({ s.indices[i], s.indices[i + 1], s.indices[i + 2] });
	}
	return list;
}

vec3 faceNormal(const ShapeData& s, const IndexTriangle& t) {
	return (position(s, t.b) - position(s, t.a)).cross(position(s, t.c) - position(s, t.a));
}

/// Every triangle with area faces the way its vertex normals point; returns the total area.
float checkWinding(const ShapeData& s) {
	float area = 0;
	int faced = 0;
	for(const IndexTriangle& t : triangles(s)) {
		EXPECT_LT(t.a, s.getVertexCount());
		EXPECT_LT(t.b, s.getVertexCount());
		EXPECT_LT(t.c, s.getVertexCount());
		vec3 n = faceNormal(s, t);
		float length = n.length();
		// Degenerate triangles, such as those that join strip rows or collapse at a pole, have no
		// direction to test. Their indices have been range-checked above.
		if(length < 1e-6f) continue;
		vec3 vertexNormals = normal(s, t.a) + normal(s, t.b) + normal(s, t.c);
		EXPECT_GT(n.dot(vertexNormals), 0) << "triangle " << t.a << ", " << t.b << ", " << t.c;
		area += length / 2;
		++faced;
	}
	// Without this, a shape made solely of degenerate triangles would pass with nothing compared.
	EXPECT_GT(faced, 0);
	return area;
}
}

TEST(Shapes, PlaneSpansSizeWithUVAlongAxes) {
	ShapeData plane = generatePlane(vec2(2, 4));
	ASSERT_EQ(plane.getVertexCount(), 4);
	ASSERT_EQ(plane.indices, std::vector<uint16_t>({ 0, 2, 1, 1, 2, 3 }));
	EXPECT_TRUE(nearVec(position(plane, 0), vec3(-1, 0, -2)));
	EXPECT_TRUE(nearVec(position(plane, 3), vec3(1, 0, 2)));
	EXPECT_EQ(uv(plane, 1).x, 1);
	EXPECT_EQ(uv(plane, 1).y, 0);
	EXPECT_EQ(uv(plane, 2).x, 0);
	EXPECT_EQ(uv(plane, 2).y, 1);
	EXPECT_NEAR(checkWinding(plane), 8, 1e-5);
}

TEST(Shapes, GridCountsAndLayout) {
	EXPECT_EQ(generateGrid(vec2(10, 10), 0).vertices, generatePlane(vec2(10, 10)).vertices);
	EXPECT_EQ(generateGrid(vec2(10, 10), 0).indices, generatePlane(vec2(10, 10)).indices);
	ShapeData grid = generateGrid(vec2(10, 10), 1);
	EXPECT_EQ(grid.getVertexCount(), 9);
	EXPECT_EQ(grid.getIndexCount(), 24);
	EXPECT_TRUE(nearVec(position(grid, 4), vec3(0, 0, 0)));
	EXPECT_EQ(uv(grid, 4).x, 0.5f);
	EXPECT_EQ(uv(grid, 4).y, 0.5f);
	EXPECT_NEAR(checkWinding(grid), 100, 1e-3);
	ShapeData sea = generateGrid(vec2(400, 400), 128);
	// 128 inner divisions make 129 cells and 130 points a side: 16900 vertices, which 16-bit
	// indices can still address.
	EXPECT_EQ(sea.getVertexCount(), 130 * 130);
	EXPECT_EQ(sea.getIndexCount(), 6 * 129 * 129);
	// A negative count would divide by zero; it builds the single cell instead
	EXPECT_EQ(generateGrid(vec2(1, 1), -3).getVertexCount(), 4);
}

TEST(Shapes, BoxFacesPointOutward) {
	ShapeData box = generateBox(vec3(2, 2, 2));
	ASSERT_EQ(box.getVertexCount(), 24);
	ASSERT_EQ(box.getIndexCount(), 36);
	for(int v = 0; v < 24; ++v) {
		vec3 p = position(box, v);
		EXPECT_EQ(fabsf(p.x), 1);
		EXPECT_EQ(fabsf(p.y), 1);
		EXPECT_EQ(fabsf(p.z), 1);
		// The face normal is the axis on which the corner sits at +-1 in the normal's direction
		EXPECT_FLOAT_EQ(p.dot(normal(box, v)), 1) << v;
	}
	EXPECT_NEAR(checkWinding(box), 24, 1e-4);
}

TEST(Shapes, SphereRowsSeamAndStrip) {
	ShapeData sphere = generateCapsule(1, 0, 12, 8);
	ASSERT_EQ(sphere.primitive, Mesh::TRIANGLE_STRIP);
	// 12 segments need 13 columns because the seam is stored twice, and 8 rings need 9 rows: 13 *
	// 9 = 117. The strip has 8 bands of 26 indices plus 2 joining indices in each of the 7 gaps:
	// 208 + 14 = 222.
	EXPECT_EQ(sphere.getVertexCount(), 117);
	EXPECT_EQ(sphere.getIndexCount(), 222);
	for(int j = 0; j < 13; ++j) EXPECT_TRUE(nearVec(position(sphere, j), vec3(0, 1, 0)));
	for(int row = 1; row < 8; ++row) {
		int first = row * 13;
		// Compared exactly, since a rounding difference between the two seam columns would leave a
		// crack; their u values differ, 1 against 0.
		EXPECT_EQ(position(sphere, first + 12).x, position(sphere, first).x);
		EXPECT_EQ(position(sphere, first + 12).z, position(sphere, first).z);
		EXPECT_EQ(uv(sphere, first).x, 1);
		EXPECT_EQ(uv(sphere, first + 12).x, 0);
	}
	for(int v = 0; v < sphere.getVertexCount(); ++v) EXPECT_NEAR(position(sphere, v).length(), 1, 1e-5);
	// Area of the faceted sphere approaches 4 pi from below
	float area = checkWinding(sphere);
	EXPECT_GT(area, 4 * M_PI * 0.9);
	EXPECT_LT(area, 4 * M_PI);
}

TEST(Shapes, CapsuleInsertsTheBand) {
	ShapeData capsule = generateCapsule(1, 2, 12, 8);
	EXPECT_EQ(capsule.getVertexCount(), 130);
	EXPECT_EQ(capsule.getIndexCount(), 250);
	for(int row = 0; row < 10; ++row) {
		// Row centres: rows 0-4 at +1, the second copy of 4 and later at -1
		float centre = row <= 4 ? 1.f : -1.f;
		// Row 5 repeats ring 4, the equator, on the lower centre: row 4 has y = 1 + cos(pi / 2) =
		// 1 and row 5 has y = -1. The last row, 9, has k = 8 and y = -2.
		int k = row <= 4 ? row : row - 1;
		float expected = centre + cosf(k * (float)(3.14159265359 / 8));
		for(int j = 0; j <= 12; ++j) EXPECT_NEAR(position(capsule, row * 13 + j).y, expected, 1e-5) << row;
	}
	checkWinding(capsule);
	// Odd ring counts double the row below the equator
	EXPECT_EQ(generateCapsule(1, 2, 6, 5).getVertexCount(), 7 * 7);
	checkWinding(generateCapsule(1, 2, 6, 5));
}

TEST(Shapes, CylinderCapsCoverTheirDiscs) {
	for(int n : { 3, 4, 5, 12 }) {
		SCOPED_TRACE(n);
		ShapeData cylinder = generateCylinder(1, 2, n);
		ASSERT_EQ(cylinder.getVertexCount(), 4 * n + 2);
		// Area of a regular n-gon in the unit circle, and below it n side rectangles of chord 2
		// sin(pi / n) by height 2. For n = 4 that is 2 for each cap and about 11.31 for the side.
		float polygon = 0.5f * n * sinf(2 * (float)M_PI / n);
		float side = n * 2 * sinf((float)M_PI / n) * 2;
		float up = 0, down = 0;
		for(const IndexTriangle& t : triangles(cylinder)) {
			vec3 f = faceNormal(cylinder, t);
			if(f.y > 1e-6f) up += f.length() / 2;
			if(f.y < -1e-6f) down += f.length() / 2;
		}
		EXPECT_NEAR(up, polygon, 1e-4);
		EXPECT_NEAR(down, polygon, 1e-4);
		EXPECT_NEAR(checkWinding(cylinder), side + 2 * polygon, 1e-3);
		// Top cap starts at the seam point
		EXPECT_TRUE(nearVec(position(cylinder, 2 * n + 2), vec3(0, 1, 1)));
	}
}

TEST(Shapes, IcosphereCountsAndClamping) {
	for(int s : { -3, 0, 1, 2, 6, 10 }) {
		SCOPED_TRACE(s);
		ShapeData ico = generateIcosphere(2, s);
		// Mirrors the expected clamp to 0..6. The shift works out as 4 to the power of levels,
		// because * binds tighter than <<: level 1 gives 42 vertices and 240 indices, and level 6
		// gives 40962 vertices, still within 16-bit indices.
		int levels = s < 0 ? 0 : s > 6 ? 6 : s;
		EXPECT_EQ(ico.getVertexCount(), 10 * (1 << 2 * levels) + 2);
		EXPECT_EQ(ico.getIndexCount(), 60 * (1 << 2 * levels));
		if(levels <= 2) {
			for(int v = 0; v < ico.getVertexCount(); ++v) EXPECT_NEAR(position(ico, v).length(), 2, 1e-5);
			checkWinding(ico);
		}
	}
}

TEST(Shapes, IcosphereLeavesBuffersToTheCaller) {
	Mesh* mesh = createIcosphere(1, 1);
	mesh->addReference();
	EXPECT_EQ(mesh->getVertexCount(), 42);
	EXPECT_EQ(mesh->getIndexCount(), 240);
	EXPECT_EQ(mesh->getVertexBuffer()->format.getStride(), 24u);
	EXPECT_FALSE(mesh->getVertexBuffer()->isCreated());
	EXPECT_NE(mesh->getBounds().max.x, 1.f) << "bounds are the caller's to compute";
	EXPECT_TRUE(nearVec(vec3(mesh->getVertexNormal(5)[0], mesh->getVertexNormal(5)[1], mesh->getVertexNormal(5)[2]), vec3(0, 0.5257311f, 0.8506508f)));
	mesh->release();
}

using ShapesGL = GLTest;

TEST_F(ShapesGL, CreatedMeshesAreUploadedWithBounds) {
	Mesh* meshes[] = { createPlane(vec2(2, 4)), createGrid(vec2(400, 400), 128), createBox(vec3(1, 2, 3)), createSphere(0.3f, 12, 8), createCapsule(1, 2, 8, 4), createCylinder(1, 2, 6) };
	for(Mesh* mesh : meshes) {
		mesh->addReference();
		EXPECT_TRUE(mesh->getVertexBuffer()->isCreated());
		EXPECT_TRUE(mesh->getIndexBuffer()->isCreated());
		EXPECT_EQ(mesh->getVertexBuffer()->format.getStride(), 44u);
	}
	EXPECT_TRUE(nearVec(meshes[2]->getBounds().max, vec3(0.5f, 1, 1.5f)));
	EXPECT_EQ(meshes[3]->getPrimitive(), Mesh::TRIANGLE_STRIP);
	EXPECT_EQ(meshes[3]->getVertexCount(), 117);
	for(Mesh* mesh : meshes) mesh->release();
}
