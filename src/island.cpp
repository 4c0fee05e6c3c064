#include "island.h"
#include "town.h"
#include <base/drawablemesh.h>
#include <base/hardwarebuffer.h>
#include <base/intersection.h>
#include <base/mesh.h>
#include <base/meshcombiner.h>
#include <base/model.h>
#include <base/noise.h>
#include <base/random.h>
#include <base/resources.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {
// What stands in for a definition file: these objects have none
script::Variable islandDefinition;
const float LEVEL = 0;
// Marching-squares step out of each cell case; above 3 a saddle, resolved by the arrival direction
const int directions[16] = { -1, 0, 1, 0, 3, 3, 5, 3, 2, 7, 1, 0, 2, 2, 1, -1 };
const int MAX_POINTS = 10000;
// Trees keep this far from the middle of a town
const float CLEARING = 12;
}

Island::Island(const BoundingBox2D& box, int seed) : Object(islandDefinition, "Island"), m_columns(0), m_rows(0), m_cellSize(1) {
	generate(seed);
	float x = box.min.x + base::randomFloat() * (box.max.x - box.min.x - m_cellSize * m_columns);
	float z = box.min.y + base::randomFloat() * (box.max.y - box.min.y - m_cellSize * m_rows);
	setPosition(vec3(x, 0, z));
	traceCoastline();
}

Island::~Island() {
	// The drawables go before the meshes they draw
	deleteDrawables(false);
	for(base::Mesh* mesh : m_meshes) delete mesh;
}

float Island::at(int column, int row) const {
	if(column < 0 || row < 0 || column >= m_columns || row >= m_rows) return -1;
	return m_heights[column + row * m_columns];
}

void Island::generate(int seed) {
	base::seedRandom(seed);
	int columns = base::random() % 100 + 28;
	int rows = base::random() % 100 + 28;
	float amplitude = 15 + 35 * base::randomFloat();
	FBM<float> noise(0.76f, 0.6f, 5);

	std::vector<float> heights(columns * rows);
	Range range(1, -1);
	for(int r = 0; r < rows; ++r) {
		for(int c = 0; c < columns; ++c) {
			float h = noise.evaluate(c * 0.08f, r * 0.08f);
			heights[c + r * columns] = h;
			range.include(h);
		}
	}
	bool land = false;
	float scale = range.size() > 0 ? 2 / range.size() : 0;
	for(int r = 0; r < rows; ++r) {
		for(int c = 0; c < columns; ++c) {
			float& h = heights[c + r * columns];
			h = (h - range.min) * scale - 1;
			float edge = std::min(std::min(c, r), std::min(columns - c - 1, rows - r - 1)) - 8 * fabsf(noise.evaluate(c * 0.2f, r * 0.2f));
			float falloff = std::min(1.0f, std::max(0.0f, edge) * 0.05f);
			h = std::max(-1.0f, h * falloff * amplitude - 1);
			if(h > 0) land = true;
		}
	}
	if(!land) return;
	m_columns = columns;
	m_rows = rows;
	m_heights.swap(heights);

	std::vector<float> vertices;
	vertices.reserve(columns * rows * 6);
	for(int r = 0; r < rows; ++r) {
		for(int c = 0; c < columns; ++c) {
			float dx = at(c + 1, r) - at(c - 1, r);
			float dz = at(c, r + 1) - at(c, r - 1);
			vec3 normal = vec3(0, dz, 1).cross(vec3(1, dx, 0));
			float v[6] = { c * m_cellSize, at(c, r), r * m_cellSize, normal.x, normal.y, normal.z };
			vertices.insert(vertices.end(), v, v + 6);
		}
	}
	std::vector<uint16_t> indices;
	indices.reserve(2 * (columns * (rows - 1) + rows - 1));
	for(int r = 0; r + 1 < rows; ++r) {
		for(int c = 0; c < columns; ++c) {
			indices.push_back((uint16_t)(c + r * columns));
			indices.push_back((uint16_t)(c + (r + 1) * columns));
		}
		indices.push_back(indices.back());
		indices.push_back((uint16_t)((r + 1) * columns));
	}

	base::VertexBuffer* vertexBuffer = new base::VertexBuffer();
	vertexBuffer->format.add(base::VertexAttribute::VERTEX, base::VertexAttribute::FLOAT3);
	vertexBuffer->format.add(base::VertexAttribute::NORMAL, base::VertexAttribute::FLOAT3);
	vertexBuffer->copyData(vertices.data(), columns * rows, 24);
	base::IndexBuffer* indexBuffer = new base::IndexBuffer(base::IndexBuffer::I16);
	indexBuffer->copyData(indices.data(), indices.size() * sizeof(uint16_t));
	base::Mesh* mesh = new base::Mesh();
	mesh->setVertexBuffer(vertexBuffer);
	mesh->setIndexBuffer(indexBuffer);
	mesh->setPrimitive(base::Mesh::TRIANGLE_STRIP);
	vertexBuffer->create();
	indexBuffer->create();
	mesh->calculateBounds();
	m_meshes.push_back(mesh);
	attach(new base::DrawableMesh(mesh, getMaterial("island.mat")));
}

float Island::getHeight(const vec2& point) const {
	float column = floorf(0.5f + (point.x - m_position.x) / m_cellSize);
	float row = floorf(0.5f + (point.y - m_position.z) / m_cellSize);
	// Compared as floats first: a far or broken position must not be converted to int
	if(!(column >= 0 && row >= 0 && column < m_columns && row < m_rows)) return -1;
	return m_heights[(int)column + (int)row * m_columns];
}

int Island::getCase(int cell) const {
	const float* h = m_heights.data();
	return (h[cell] > LEVEL ? 1 : 0) | (h[cell + 1] > LEVEL ? 2 : 0) | (h[cell + m_columns] > LEVEL ? 4 : 0)
		| (h[cell + m_columns + 1] > LEVEL ? 8 : 0);
}

vec2 Island::crossing(int cell, int side) const {
	const float* h = m_heights.data();
	float a = h[cell], b = h[cell + m_columns], c = h[cell + 1], d = h[cell + m_columns + 1];
	float column = (float)(cell % m_columns), row = (float)(cell / m_columns);
	vec2 point;
	switch(side) {
	case 0: point = vec2(column, row + (LEVEL - a) / (b - a)); break;
	case 1: point = vec2(column + (LEVEL - a) / (c - a), row); break;
	case 2: point = vec2(column + 1, row + (LEVEL - c) / (d - c)); break;
	default: point = vec2(column + (LEVEL - b) / (d - b), row + 1); break;
	}
	return vec2(point.x * m_cellSize, point.y * m_cellSize);
}

Island::Polygon Island::walk(int start, std::vector<bool>& visited) const {
	Polygon points;
	int value = directions[getCase(start)];
	if(value < 0) return points;
	const int moves[4] = { -1, -m_columns, 1, m_columns };
	// Cells whose corners would leave the grid end the walk
	const int cells = m_columns * (m_rows - 1) - 1;
	int direction = value & 3;
	points.push_back(crossing(start, direction));
	int cell = start + moves[direction];
	while(cell != start && (int)points.size() < MAX_POINTS && cell >= 0 && cell < cells && !visited[cell]) {
		value = directions[getCase(cell)];
		if(value > 3) value = (value + direction) & 3;
		if(value < 0) break;
		direction = value;
		points.push_back(crossing(cell, direction));
		visited[cell] = true;
		cell += moves[direction];
	}
	return points;
}

void Island::traceCoastline() {
	m_coastlines.clear();
	m_bounds.reset();
	std::vector<bool> visited(m_heights.size(), false);
	for(int i = 0; i < m_columns * (m_rows - 2); ++i) {
		if(visited[i]) continue;
		Polygon polygon = walk(i, visited);
		if(polygon.empty()) continue;
		for(const vec2& p : polygon) m_bounds.addPoint(vec3(p.x, 0, p.y));
		m_coastlines.push_back(polygon);
	}
	m_bounds.min.y = -1;
	m_bounds.max.y = 40;
	m_bounds += m_position;
}

bool Island::collide(vec3& position, float radius) const {
	float width = (m_columns - 1) * m_cellSize, depth = (m_rows - 1) * m_cellSize;
	if(position.x < m_position.x - radius || position.x > m_position.x + width + radius) return false;
	if(position.z < m_position.z - radius || position.z > m_position.z + depth + radius) return false;
	vec3 local(position.x - m_position.x, 0, position.z - m_position.z);
	bool pushed = false;
	// Only a segment whose box, grown by the radius, holds the point can push it: the others, nearly
	// all of a long coast, are passed over without the nearest point (a little more than the radius,
	// for its rounding)
	const float reach = radius + 1e-3f;
	for(const Polygon& polygon : m_coastlines) {
		vec2 previous = polygon.back();
		for(const vec2& p : polygon) {
			const vec2 a = previous;
			previous = p;
			if(local.x < std::min(a.x, p.x) - reach || local.x > std::max(a.x, p.x) + reach) continue;
			if(local.z < std::min(a.y, p.y) - reach || local.z > std::max(a.y, p.y) + reach) continue;
			vec3 nearest = closestPointOnSegment(local, vec3(a.x, 0, a.y), vec3(p.x, 0, p.y));
			if(nearest.distanceSquared(local) <= radius * radius) {
				local = nearest + (local - nearest).normalised() * radius;
				pushed = true;
			}
		}
	}
	if(pushed) position = vec3(local.x, 0, local.z) + m_position;
	return pushed;
}

void Island::plantTrees() {
	base::Resources* hub = base::Resources::getInstance();
	base::Model* model = hub ? hub->models.get("trees.qmf") : nullptr;
	if(!model || model->getMeshCount() == 0 || m_columns < 2 || m_rows < 2) return;
	base::MeshCombiner combiner;
	int attempts = (int)(m_columns * m_rows * 0.3f);
	for(int i = 0; i < attempts; ++i) {
		float z = base::randomFloat() * m_cellSize * (m_rows - 1);
		float x = base::randomFloat() * m_cellSize * (m_columns - 1);
		// The sample cell stays inside the grid, also for x or z on the far edge
		int c = std::min((int)(x / m_cellSize), m_columns - 2);
		int r = std::min((int)(z / m_cellSize), m_rows - 2);
		float u = x / m_cellSize - c, v = z / m_cellSize - r;
		float h00 = at(c, r), h10 = at(c + 1, r), h01 = at(c, r + 1), h11 = at(c + 1, r + 1);
		float height = (h00 * (1 - u) + h10 * u) * (1 - v) + (h01 * (1 - u) + h11 * u) * v;
		vec3 normal = vec3(0, h01 - h00, 1).cross(vec3(1, h10 - h00, 0)).normalised();
		bool cleared = false;
		for(const vec2& c : m_clearings) cleared |= c.distanceSquared(vec2(x, z)) < CLEARING * CLEARING;
		if(height > 1 && normal.y > 0.8f && !cleared) {
			base::Mesh* mesh = model->getMesh(base::random() % model->getMeshCount());
			Quaternion turn(vec3(0, 1, 0), 2 * 3.14159265f * base::randomFloat());
			float s = 1 + 0.4f * base::randomFloat();
			float data[4] = { s, s, s, 1 };
			// On the ground where it grows (at level 0 it would be buried in the hill) and at its size
			Matrix transform;
			turn.toMatrix(transform);
			transform.scale(s);
			transform.setTranslation(vec3(x, height, z));
			combiner.add(mesh, transform, data);
		}
	}
	if(combiner.isEmpty()) return;
	base::Mesh* trees = combiner.build();
	m_meshes.push_back(trees);
	attach(new base::DrawableMesh(trees, getMaterial(model->getMaterialName(0))));
}

bool Island::findTownSite(const std::vector<const Island*>& islands, vec3& position, Quaternion& orientation) const {
	vec2 corner(m_position.x, m_position.z);
	auto heightAt = [this, &corner](const vec2& p) { return getHeight(p + corner); };
	auto between = [](float h, float low, float high) { return h >= low && h <= high; };
	// The sea before the harbour is open: ships come up to the pier and to the ends of the quay from
	// the open sea, not up a creek, across a narrow sound or round a headland. Counted in land samples,
	// so a coast without an open site still takes its most open one
	auto blocked = [&islands, &corner](const vec2& mid, const vec2& n, const vec2& t) {
		int land = 0;
		for(float out = 3; out <= 12; out += 3) {
			for(float along = -9; along <= 9; along += 3) {
				vec2 p = mid + n * out + t * along + corner;
				for(const Island* island : islands) {
					if(island->getHeight(p) > 0) {
						++land;
						break;
					}
				}
			}
		}
		return land;
	};
	int best = -1;
	for(const Polygon& polygon : m_coastlines) {
		vec2 p0 = polygon.back();
		for(const vec2& p1 : polygon) {
			vec2 mid((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
			// The edge normal toward the water: the tracer leaves the sea on this side of its edges
			vec2 n = vec2(p1.y - p0.y, p0.x - p1.x).normalised();
			vec2 t(n.y, -n.x);
			p0 = p1;
			// Two points of one edge give no normal and no side to face
			if(n.x == 0 && n.y == 0) continue;
			if(!between(heightAt(mid + n), -2, 0) || !between(heightAt(mid + n + t), -2, 0) || !between(heightAt(mid + n - t), -2, 0)) continue;
			if(!between(heightAt(mid - n * 6), 0, 2) || !between(heightAt(mid - n * 4 + t * 3), 0, 2) || !between(heightAt(mid - n * 4 - t * 3), 0, 2)) continue;
			int land = blocked(mid, n, t);
			if(best >= 0 && land >= best) continue;
			best = land;
			position = vec3(mid.x, 0, mid.y) + m_position;
			orientation = Quaternion(vec3(0, 1, 0), atan2f(n.x, n.y) + 3.14159265f);
			if(land == 0) return true;
		}
	}
	return best >= 0;
}

Town* Island::createTown() {
	vec3 position;
	Quaternion orientation;
	if(!findTownSite({ this }, position, orientation)) return nullptr;
	m_clearings.push_back(clearing(position, orientation));
	return new Town(this, position, orientation);
}

bool Island::openTownSite(Town* town, const std::vector<const Island*>& islands) {
	vec3 position;
	Quaternion orientation;
	if(!findTownSite(islands, position, orientation) || position == town->getPosition()) return false;
	town->moveTo(this, position, orientation);
	m_clearings.assign(1, clearing(position, orientation));
	return true;
}

vec2 Island::clearing(const vec3& position, const Quaternion& orientation) const {
	// Six units inland of the town's middle
	vec3 inland = orientation * vec3(0, 0, 6) + position - m_position;
	return vec2(inland.x, inland.z);
}
