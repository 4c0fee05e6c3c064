#pragma once

#include <base/vec.h>
#include <cstdint>
#include <vector>

namespace base {

class Mesh;

/// Vertices and indices of a generated shape, before anything reaches the GPU.
/// Standard shapes hold 11 floats per vertex (position, normal, tangent, u, v);
/// the icosphere holds 6 (position, normal).
struct ShapeData {
	std::vector<float> vertices;
	std::vector<uint16_t> indices;
	int primitive = 0;
	int floatsPerVertex = 11;

	int getVertexCount() const { return (int)(vertices.size() / floatsPerVertex); }
	int getIndexCount() const { return (int)indices.size(); }
};

// Shapes are centred on the origin, sizes are full extents and front faces are
// counter-clockwise seen from outside. Indices are 16-bit: keep vertex counts within 65536.
ShapeData generatePlane(const vec2& size);
ShapeData generateGrid(const vec2& size, int subdivisions);
ShapeData generateBox(const vec3& size);
ShapeData generateCapsule(float radius, float height, int segments, int rings);
ShapeData generateCylinder(float radius, float height, int segments);
ShapeData generateIcosphere(float radius, int subdivisions);

// These create the GPU buffers at once, so a GL context must be current.
Mesh* createPlane(const vec2& size);
Mesh* createGrid(const vec2& size, int subdivisions);
Mesh* createBox(const vec3& size);
/// A sphere when height <= 0
Mesh* createCapsule(float radius, float height, int segments, int rings);
Mesh* createSphere(float radius, int segments, int rings);
Mesh* createCylinder(float radius, float height, int segments);
/// Position and normal vertices; the GPU buffers are not created and the bounds stay zero: the caller
/// creates the buffers and calculates the bounds. At most 6 subdivisions.
Mesh* createIcosphere(float radius, int subdivisions);

}
