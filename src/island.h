#pragma once

#include "object.h"
#include <base/boundingbox.h>
#include <base/quaternion.h>
#include <vector>

namespace base { class Mesh; }

/// Land made from a seed: a height grid of fractal noise falling off toward its edges, drawn as
/// one triangle strip, with its coastlines traced for collisions, the map and town sites.
class Island : public Object {
	public:
	typedef std::vector<vec2> Polygon;

	/// Reseeds the shared generator with seed, then places itself at random inside box
	Island(const BoundingBox2D& box, int seed);
	~Island() override;

	Island* asIsland() override { return this; }

	/// Height of the nearest grid point; -1 outside the grid
	float getHeight(const vec2& point) const;
	float getHeight(const vec3& point) const { return getHeight(vec2(point.x, point.z)); }
	/// Closed polygons in island-local (x, z)
	const std::vector<Polygon>& getCoastlines() const { return m_coastlines; }
	const BoundingBox& getBounds() const { return m_bounds; }
	int getColumns() const { return m_columns; }
	int getRows() const { return m_rows; }
	float getCellSize() const { return m_cellSize; }
	const std::vector<float>& getHeights() const { return m_heights; }
	const std::vector<base::Mesh*>& getMeshes() const { return m_meshes; }

	/// Pushes a circle out of every coast edge it overlaps; the position's y becomes the island's
	bool collide(vec3& position, float radius) const;
	/// A town on a coast edge with water on one side and low, flat land on the other: the first with
	/// open sea before its harbour, else the most open; null when no edge qualifies. The caller adds
	/// it to the world.
	Town* createTown();
	/// The town's site as createTown chooses it, with land looked up on the given islands; false when
	/// no edge qualifies
	bool findTownSite(const std::vector<const Island*>& islands, vec3& position, Quaternion& orientation) const;
	/// Moves this island's town to the site chosen among all the islands, once they are all made
	/// (another island may lie before its harbour); true when it moved
	bool openTownSite(Town* town, const std::vector<const Island*>& islands);
	/// Scatters the tree model's meshes over high, flat ground as one combined mesh
	void plantTrees();

	private:
	void generate(int seed);
	void traceCoastline();
	Polygon walk(int start, std::vector<bool>& visited) const;
	int getCase(int cell) const;
	vec2 crossing(int cell, int side) const;
	float at(int column, int row) const;
	vec2 clearing(const vec3& position, const Quaternion& orientation) const;

	int m_columns, m_rows;
	std::vector<float> m_heights;
	float m_cellSize;
	BoundingBox m_bounds;
	std::vector<Polygon> m_coastlines;
	std::vector<base::Mesh*> m_meshes;
	std::vector<vec2> m_clearings;	// island-local spots kept free of trees (the town)
};
