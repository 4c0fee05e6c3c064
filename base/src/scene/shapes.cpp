/*
 * Builds plane, grid, box, capsule, sphere, cylinder and icosphere geometry. The generate
 * functions fill a ShapeData with interleaved floats and 16-bit indices, and the create functions
 * turn that into a Mesh. Planes, boxes and icospheres are triangle lists, whereas capsules and
 * cylinders are single strips whose separate runs are linked by zero-area triangles. Triangles are
 * wound counter-clockwise seen from outside, so index order and strip parity must be kept when
 * editing.
 */
#include <base/shapes.h>
#include <base/mesh.h>
#include <base/hardwarebuffer.h>
#include <cmath>
#include <cstring>
#include <unordered_map>

using namespace base;

namespace {
// Eleven floats per vertex: position, normal, tangent, then texture coordinates. The icosphere
// uses a shorter layout of its own and does not come through here.
void addVertex(ShapeData& shape, const vec3& position, const vec3& normal, const vec3& tangent, float u, float v) {
	const float data[11] = { position.x, position.y, position.z, normal.x, normal.y, normal.z, tangent.x, tangent.y, tangent.z, u, v };
	shape.vertices.insert(shape.vertices.end(), data, data + 11);
}

/// Ring of a solid of revolution: n points and a seam copy of the first
std::vector<vec3> ring(int n) {
	std::vector<vec3> points(n + 1);
	float d = (float)(6.28318530717 / n);
	for(int j = 0; j < n; ++j) {
		// The negative angle starts the ring at +z and heads for -x, which is clockwise seen from
		// above. For n = 4 the points are +z, -x, -z, +x and +z again.
		float phi = -j * d;
		points[j] = vec3(sinf(phi), 0, cosf(phi));
	}
	// Copied rather than computed, so rounding cannot open a gap at the seam. The capsule's strip
	// joins also rely on both seam vertices having the same position.
	points[n] = points[0];
	return points;
}

/// Appends a run to a strip through degenerate triangles so that its first triangle
/// lands on the wanted parity (0 even, 1 odd), which fixes its facing.
void joinStrip(std::vector<uint16_t>& strip, const std::vector<uint16_t>& run, int parity) {
	if(!strip.empty()) {
		uint16_t last = strip.back();
		strip.push_back(last);
		// The run will start at index size + 1, after its first vertex has been doubled, and strip
		// triangles alternate facing with their start index. With 8 indices and parity 1, the
		// repeat makes 9, the run would start at 10, so one more repeat moves it to 11.
		if((strip.size() + 1) % 2 != (size_t)parity) strip.push_back(last);
		strip.push_back(run.front());
	}
	strip.insert(strip.end(), run.begin(), run.end());
}

/// Zig-zag over rim vertices first..first+n-1: q1, q0, q2, q(n-1), q3, q(n-2), ...
std::vector<uint16_t> zigzag(int first, int n) {
	std::vector<uint16_t> run = { (uint16_t)(first + 1), (uint16_t)first };
	int low = 2, high = n - 1;
	// Taking from both ends in turn fills the polygon without a centre vertex. With first = 0 and
	// n = 6 the run is 1, 0, 2, 5, 3, 4, giving four triangles.
	for(bool takeLow = true; low <= high; takeLow = !takeLow) {
		run.push_back((uint16_t)(first + (takeLow ? low++ : high--)));
	}
	return run;
}

// Copies both vectors into new arrays, since the callers pass a temporary ShapeData that is gone
// when their statement ends. The arrays are handed to Mesh::create() and not freed here.
Mesh* toMesh(const ShapeData& shape) {
	float* vertices = new float[shape.vertices.size()];
	memcpy(vertices, shape.vertices.data(), shape.vertices.size() * sizeof(float));
	uint16_t* indices = new uint16_t[shape.indices.size()];
	memcpy(indices, shape.indices.data(), shape.indices.size() * sizeof(uint16_t));
	return Mesh::create(shape.getVertexCount(), vertices, shape.getIndexCount(), indices, shape.primitive);
}
}

ShapeData base::generatePlane(const vec2& size) {
	return generateGrid(size, 0);
}

// Lies in the xz plane around the origin, with size.y running along z. One subdivision gives 2
// cells per side, so 3 x 3 = 9 vertices and 24 indices; zero gives the single quad used by
// generatePlane().
ShapeData base::generateGrid(const vec2& size, int subdivisions) {
	if(subdivisions < 0) subdivisions = 0;
	ShapeData shape;
	shape.primitive = Mesh::TRIANGLES;
	int cells = subdivisions + 1;
	int n = subdivisions + 2;
	float step = 1.f / cells;
	for(int i = 0; i < n; ++i) {
		for(int j = 0; j < n; ++j) {
			vec3 position(size.x / cells * j - size.x / 2, 0, size.y / cells * i - size.y / 2);
			addVertex(shape, position, vec3(0, 1, 0), vec3(1, 0, 0), j * step, i * step);
		}
	}
	shape.indices.reserve(6 * cells * cells);
	for(int i = 0; i < cells; ++i) {
		for(int j = 0; j < cells; ++j) {
			int k = i * n + j;
			// Going from k to the next row (+z) and then to the next column (+x) makes the face
			// point up, matching the normal.
			const uint16_t quad[6] = { (uint16_t)k, (uint16_t)(k + n), (uint16_t)(k + 1), (uint16_t)(k + 1), (uint16_t)(k + n), (uint16_t)(k + n + 1) };
			shape.indices.insert(shape.indices.end(), quad, quad + 6);
		}
	}
	return shape;
}

ShapeData base::generateBox(const vec3& size) {
	struct Face { signed char corners[4][3]; vec3 normal; vec3 tangent; };
	// Corners are signs to multiply by the half size, listed as right bottom, right top, left
	// bottom, left top seen from outside. The uv table and the index pattern below depend on that
	// order, and the tangent points towards growing u.
	static const Face faces[6] = {
		{ {{1, -1, 1}, {1, 1, 1}, {-1, -1, 1}, {-1, 1, 1}}, vec3(0, 0, 1), vec3(1, 0, 0) },
		{ {{-1, -1, -1}, {-1, 1, -1}, {1, -1, -1}, {1, 1, -1}}, vec3(0, 0, -1), vec3(-1, 0, 0) },
		{ {{1, 1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, 1, -1}}, vec3(0, 1, 0), vec3(1, 0, 0) },
		{ {{1, -1, -1}, {1, -1, 1}, {-1, -1, -1}, {-1, -1, 1}}, vec3(0, -1, 0), vec3(1, 0, 0) },
		{ {{1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {1, 1, 1}}, vec3(1, 0, 0), vec3(0, 0, -1) },
		{ {{-1, -1, 1}, {-1, 1, 1}, {-1, -1, -1}, {-1, 1, -1}}, vec3(-1, 0, 0), vec3(0, 0, 1) },
	};
	static const float uv[4][2] = { {1, 1}, {1, 0}, {0, 1}, {0, 0} };
	vec3 half = size * 0.5f;
	ShapeData shape;
	shape.primitive = Mesh::TRIANGLES;
	for(int f = 0; f < 6; ++f) {
		for(int v = 0; v < 4; ++v) {
			const signed char* c = faces[f].corners[v];
			// Corners are not shared between faces because normal, tangent and uv differ, hence 24
			// vertices and 36 indices.
			addVertex(shape, vec3(c[0] * half.x, c[1] * half.y, c[2] * half.z), faces[f].normal, faces[f].tangent, uv[v][0], uv[v][1]);
		}
		uint16_t b = (uint16_t)(4 * f);
		const uint16_t quad[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3) };
		shape.indices.insert(shape.indices.end(), quad, quad + 6);
	}
	return shape;
}

// The height is that of the straight part alone, so a capsule measures height + 2 * radius from
// pole to pole. A height of zero gives a sphere.
ShapeData base::generateCapsule(float radius, float height, int segments, int rings) {
	// Fewer would divide by zero or leave no surface
	if(segments < 3) segments = 3;
	if(rings < 1) rings = 1;
	int n = segments, m = rings;
	float half = height / 2;
	std::vector<vec3> points = ring(n);
	float dTheta = (float)(3.14159265359 / m);
	bool band = height > 0;
	// Row where the surface is split: it is emitted twice, once at each end of the straight part.
	// With 4 rings g is 2, the equator, and rows 0, 1, 2, 2, 3, 4 are written.
	int g = (m + 1) / 2;

	ShapeData shape;
	shape.primitive = Mesh::TRIANGLE_STRIP;
	auto addRow = [&](int k, float offset) {
		float theta = k * dTheta;
		float s = sinf(theta), c = cosf(theta);
		for(int j = 0; j <= n; ++j) {
			vec3 normal(s * points[j].x, c, s * points[j].z);
			vec3 tangent(points[j].z, 0, -points[j].x);
			// The normal comes from the unit sphere, so moving a row up or down leaves it
			// unchanged. Both copies of the split row get the same v, which therefore stays
			// constant along the straight part.
			addVertex(shape, vec3(normal.x * radius, offset + radius * c, normal.z * radius), normal, tangent, 1.f - (float)j / n, (float)k / m);
		}
	};
	for(int k = 0; k <= m; ++k) {
		if(!band) addRow(k, -half);
		else if(k < g) addRow(k, half);
		else if(k > g) addRow(k, -half);
		else { addRow(k, half); addRow(k, -half); }
	}

	int rows = band ? m + 2 : m + 1;
	int pairs = rows - 1;
	// Each pair of rows takes 2 * (n + 1) indices plus 2 for the join, and the last pair has no
	// join.
	shape.indices.reserve(pairs * (2 * n + 4) - 2);
	for(int i = 0; i < pairs; ++i) {
		int b = i * (n + 1);
		for(int j = 0; j <= n; ++j) {
			shape.indices.push_back((uint16_t)(b + n + 1 + j));
			shape.indices.push_back((uint16_t)(b + j));
		}
		if(i + 1 < pairs) {
			// The first linking triangle has no area because this vertex coincides with the seam
			// copy at the end of the same row; the others repeat an index. Two extra indices keep
			// the total per pair even, so each pair starts with the same facing.
			shape.indices.push_back((uint16_t)(b + n + 1));
			shape.indices.push_back((uint16_t)(b + n + 1));
		}
	}
	return shape;
}

ShapeData base::generateCylinder(float radius, float height, int segments) {
	if(segments < 3) segments = 3;
	int n = segments;
	float half = height / 2;
	std::vector<vec3> points = ring(n);
	ShapeData shape;
	shape.primitive = Mesh::TRIANGLE_STRIP;
	for(int j = 0; j <= n; ++j) {
		const vec3& p = points[j];
		vec3 tangent(p.z, 0, -p.x);
		float u = 1.f - (float)j / n;
		// Bottom and top alternate, which lets the side strip simply count upwards through the
		// vertices.
		addVertex(shape, vec3(radius * p.x, -half, radius * p.z), p, tangent, u, 1);
		addVertex(shape, vec3(radius * p.x, half, radius * p.z), p, tangent, u, 0);
	}
	auto capUV = [&](int k, float& u, float& v) {
		u = (float)(0.5 + 0.5 * (double)points[k].x);
		v = (float)(0.5 + 0.5 * (double)points[k].z);
	};
	float u, v;
	int top = 2 * (n + 1);
	for(int k = 0; k < n; ++k) {
		capUV(k, u, v);
		// Reading the ring backwards makes the top rim turn counter-clockwise from above; k = 0
		// uses the seam copy, which equals the first point. Caps need their own vertices because
		// their normals differ from the side's.
		addVertex(shape, points[n - k] * radius + vec3(0, half, 0), vec3(0, 1, 0), vec3(1, 0, 0), u, v);
	}
	int bottom = top + n;
	for(int k = 0; k < n; ++k) {
		capUV(k, u, v);
		addVertex(shape, points[k] * radius - vec3(0, half, 0), vec3(0, -1, 0), vec3(1, 0, 0), u, v);
	}

	// Each rim turns counter-clockwise seen from outside its cap, and the zig-zag's first
	// triangle runs against its rim, so both caps start on an odd (flipped) triangle
	for(int i = 0; i < top; ++i) shape.indices.push_back((uint16_t)i);
	joinStrip(shape.indices, zigzag(top, n), 1);
	joinStrip(shape.indices, zigzag(bottom, n), 1);
	return shape;
}

ShapeData base::generateIcosphere(float radius, int subdivisions) {
	// Six rounds give 10 * 4^6 + 2 = 40962 vertices, which 16-bit indices can address; a seventh
	// would give 163842.
	if(subdivisions > 6) subdivisions = 6;
	const float a = 0.5257311f, b = 0.8506508f;
	static const uint16_t triangles[20][3] = {
		{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
		{3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1},
	};
	const vec3 directions[12] = {
		vec3(-a, b, 0), vec3(a, b, 0), vec3(-a, -b, 0), vec3(a, -b, 0), vec3(0, -a, b), vec3(0, a, b),
		vec3(0, -a, -b), vec3(0, a, -b), vec3(b, 0, -a), vec3(b, 0, a), vec3(-b, 0, -a), vec3(-b, 0, a),
	};
	ShapeData shape;
	shape.primitive = Mesh::TRIANGLES;
	shape.floatsPerVertex = 6;
	int finalVertices = subdivisions > 0 ? 10 * (1 << (2 * subdivisions)) + 2 : 12;
	shape.vertices.reserve(finalVertices * 6);
	auto add = [&](const vec3& direction) {
		const vec3 p = direction * radius;
		const float data[6] = { p.x, p.y, p.z, direction.x, direction.y, direction.z };
		shape.vertices.insert(shape.vertices.end(), data, data + 6);
	};
	for(const vec3& d : directions) add(d);
	shape.indices.assign(&triangles[0][0], &triangles[0][0] + 60);

	std::unordered_map<uint32_t, uint16_t> midpoints;
	auto midpoint = [&](uint16_t i, uint16_t j) -> uint16_t {
		// The larger index goes into the high half, so an edge gives the same key from either
		// side: (3, 7) and (7, 3) both become 458755. Neighbouring triangles thus share one
		// midpoint vertex.
		uint32_t key = i > j ? (uint32_t)i << 16 | j : (uint32_t)j << 16 | i;
		auto found = midpoints.find(key);
		if(found != midpoints.end()) return found->second;
		const float* p = &shape.vertices[i * 6];
		const float* q = &shape.vertices[j * 6];
		vec3 direction((p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2);
		float length = direction.length();
		// Normalising pushes the midpoint out onto the sphere. With radius 0 the length is 0, and
		// the test avoids dividing by it.
		if(length > 0) direction *= 1 / length;
		uint16_t index = (uint16_t)shape.getVertexCount();
		add(direction);
		midpoints[key] = index;
		return index;
	};
	for(int s = 0; s < subdivisions; ++s) {
		std::vector<uint16_t> next;
		next.reserve(shape.indices.size() * 4);
		for(size_t t = 0; t < shape.indices.size(); t += 3) {
			uint16_t v0 = shape.indices[t], v1 = shape.indices[t + 1], v2 = shape.indices[t + 2];
			uint16_t ab = midpoint(v0, v1), bc = midpoint(v1, v2), ca = midpoint(v2, v0);
			// Three corner triangles and the middle one, all with the parent's winding.
			const uint16_t split[12] = { v0, ab, ca, v1, bc, ab, v2, ca, bc, ab, bc, ca };
			next.insert(next.end(), split, split + 12);
		}
		shape.indices.swap(next);
	}
	return shape;
}

Mesh* base::createPlane(const vec2& size) { return toMesh(generatePlane(size)); }
Mesh* base::createGrid(const vec2& size, int subdivisions) { return toMesh(generateGrid(size, subdivisions)); }
Mesh* base::createBox(const vec3& size) { return toMesh(generateBox(size)); }
Mesh* base::createCapsule(float radius, float height, int segments, int rings) { return toMesh(generateCapsule(radius, height, segments, rings)); }
Mesh* base::createSphere(float radius, int segments, int rings) { return createCapsule(radius, 0, segments, rings); }
Mesh* base::createCylinder(float radius, float height, int segments) { return toMesh(generateCylinder(radius, height, segments)); }

// Sets up its buffers by hand because toMesh() passes on no vertex size and these vertices have 6
// floats. The stride of 24 bytes must match the two FLOAT3 attributes.
Mesh* base::createIcosphere(float radius, int subdivisions) {
	ShapeData shape = generateIcosphere(radius, subdivisions);
	VertexBuffer* vertices = new VertexBuffer(HardwareBuffer::STATIC_DRAW);
	vertices->format.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
	vertices->format.add(VertexAttribute::NORMAL, VertexAttribute::FLOAT3);
	vertices->copyData(shape.vertices.data(), shape.getVertexCount(), 24);
	IndexBuffer* indices = new IndexBuffer(IndexBuffer::I16);
	indices->copyData(shape.indices.data(), shape.indices.size() * sizeof(uint16_t));
	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(vertices);
	mesh->setIndexBuffer(indices);
	mesh->setPrimitive(Mesh::TRIANGLES);
	return mesh;
}
