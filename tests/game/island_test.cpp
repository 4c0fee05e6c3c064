/*
 * Checks the generated island and the sea plane: what a seed produces, how heights are looked up,
 * how a ship is pushed off the coast, and where trees are planted. Coastlines, heights and mesh
 * vertices are in the island's local space, where a column is local x and a row is local z (the y
 * of a coast point). Height and collision calls take world positions, so tests add or subtract
 * getPosition() when crossing over. Most cases use the plain fixture, while the tree cases run on
 * HubTest because the tree model is found through the hub.
 */
#include "printed.h"
#include "glfixture.h"
#include "island.h"
#include "ocean.h"
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/random.h>
#include <cmath>

namespace {

class GameIsland : public GLTest {
protected:
	static BoundingBox2D cell() { return BoundingBox2D(0, 0, 150, 120); }

	/// Smallest distance from a local point to the island's coast edges
	static float coastDistance(const Island& island, const vec2& p) {
		// Stays at 1e30 if there are no edges, so an island without a coast counts as far from
		// everything.
		float best = 1e30f;
		for(const Island::Polygon& polygon : island.getCoastlines()) {
			// Starting from the last point makes the first pass measure the closing edge, from
			// back to front.
			vec2 a = polygon.back();
			for(const vec2& b : polygon) {
				vec2 ab = b - a;
				// The clamp keeps the nearest point on the edge. For a = (0, 0), b = (4, 0), p =
				// (6, 0), t is 24 / 16 = 1.5, cut to 1, so the distance is 2, measured from b. Two
				// equal points would give 0 / 0, hence t = 0 for them.
				float t = ab.dot(ab) > 0 ? std::max(0.0f, std::min(1.0f, (p - a).dot(ab) / ab.dot(ab))) : 0;
				vec2 q(a.x + ab.x * t, a.y + ab.y * t);
				best = std::min(best, sqrtf(q.distanceSquared(p)));
				a = b;
			}
		}
		return best;
	}
};

}

TEST_F(GameIsland, SameSeedSameIsland) {
	Island a(cell(), 1234);
	// The next number drawn after each construction matches only if both islands left the
	// generator in the same state.
	int afterA = base::random();
	Island b(cell(), 1234);
	int afterB = base::random();
	EXPECT_EQ(afterA, afterB) << "the generator continues from the island's sequence";
	EXPECT_EQ(a.getColumns(), b.getColumns());
	EXPECT_EQ(a.getRows(), b.getRows());
	EXPECT_EQ(a.getHeights(), b.getHeights());
	EXPECT_EQ(a.getPosition(), b.getPosition());
	ASSERT_EQ(a.getCoastlines().size(), b.getCoastlines().size());
	for(size_t i = 0; i < a.getCoastlines().size(); ++i) EXPECT_EQ(a.getCoastlines()[i], b.getCoastlines()[i]);

	// Without a second seed the test would also pass if the seed were ignored.
	Island other(cell(), 99);
	EXPECT_NE(other.getHeights(), a.getHeights());
}

TEST_F(GameIsland, GridMeshAndBounds) {
	Island island(cell(), 7);
	int columns = island.getColumns(), rows = island.getRows();
	ASSERT_GE(columns, 28);
	ASSERT_GE(rows, 28);
	EXPECT_LE(columns, 127);
	EXPECT_LE(rows, 127);
	EXPECT_STREQ(island.getName(), "Island");
	// The border is sea floor
	const std::vector<float>& h = island.getHeights();
	// Heights are stored row by row, so column c of row r is at c + r * columns. This loop covers
	// the first and last rows.
	for(int c = 0; c < columns; ++c) {
		EXPECT_EQ(h[c], -1);
		EXPECT_EQ(h[c + (rows - 1) * columns], -1);
	}
	ASSERT_EQ(island.getMeshes().size(), 1u);
	const base::Mesh* mesh = island.getMeshes()[0];
	EXPECT_EQ(mesh->getPrimitive(), base::Mesh::TRIANGLE_STRIP);
	EXPECT_EQ(mesh->getVertexCount(), columns * rows);
	// One strip joins each pair of rows with 2 * columns indices, plus two more per strip. A 28 by
	// 28 grid has 2 * (28 * 27 + 27) = 1566.
	EXPECT_EQ(mesh->getIndexCount(), 2 * (columns * (rows - 1) + rows - 1));
	EXPECT_EQ(island.getDrawableCount(), 1u);

	// Every coast point lies inside the grid, and the bounds hold them all
	ASSERT_FALSE(island.getCoastlines().empty());
	const BoundingBox& bounds = island.getBounds();
	EXPECT_EQ(bounds.min.y, -1 + island.getPosition().y);
	EXPECT_EQ(bounds.max.y, 40 + island.getPosition().y);
	for(const Island::Polygon& polygon : island.getCoastlines()) {
		EXPECT_GE(polygon.size(), 3u);
		// Neighbouring crossings of one closed walk, the last back beside the first
		vec2 previous = polygon.back();
		for(const vec2& p : polygon) {
			// Grid points are one unit apart, so two crossings of the same cell are at most its
			// diagonal, about 1.42, apart.
			EXPECT_LE(sqrtf(p.distanceSquared(previous)), 1.5f);
			previous = p;
		}
		for(const vec2& p : polygon) {
			EXPECT_GT(p.x, 0);
			EXPECT_LT(p.x, columns - 1);
			vec3 world = vec3(p.x, 0, p.y) + island.getPosition();
			EXPECT_TRUE(bounds.contains(world));
		}
	}
}

TEST_F(GameIsland, HeightOfTheNearestGridPoint) {
	Island island(cell(), 7);
	vec3 origin = island.getPosition();
	int columns = island.getColumns();
	const std::vector<float>& h = island.getHeights();
	// Find a land point and ask around it
	int index = (int)(std::max_element(h.begin(), h.end()) - h.begin());
	// Undoes the row by row order: with 40 columns, index 125 is column 5 of row 3.
	int c = index % columns, r = index / columns;
	EXPECT_EQ(island.getHeight(vec2(origin.x + c, origin.z + r)), h[index]);
	// Offsets under half a cell round back to the same point, and the y of 5 plays no part.
	EXPECT_EQ(island.getHeight(vec3(origin.x + c + 0.49f, 5, origin.z + r - 0.49f)), h[index]);
	EXPECT_EQ(island.getHeight(vec2(origin.x + c - 0.5f, origin.z + r)), h[index]) << "halfway rounds to the higher index";
	EXPECT_EQ(island.getHeight(vec2(origin.x + c + 0.5f, origin.z + r)), h[index + 1]);
	EXPECT_EQ(island.getHeight(vec2(origin.x - 1, origin.z + r)), -1);
	EXPECT_EQ(island.getHeight(vec2(origin.x + 1000, origin.z)), -1);
	// Converting NaN or 1e30 to int is undefined in C++, so neither may reach an index. Both are
	// answered like any place off the grid, with the sea floor's -1.
	EXPECT_EQ(island.getHeight(vec2(NAN, origin.z)), -1);
	EXPECT_EQ(island.getHeight(vec2(1e30f, -1e30f)), -1);
}

TEST_F(GameIsland, ShipsArePushedOffTheCoast) {
	Island island(cell(), 7);
	// Beside the middle of the longest edge of the first coast, on its water side
	const Island::Polygon& coast = island.getCoastlines()[0];
	// The middle of the longest edge is farthest from that edge's corners, which makes it likely
	// that this edge decides the push.
	size_t longest = 0;
	float length = 0;
	for(size_t i = 0; i < coast.size(); ++i) {
		// Adding the size before subtracting one keeps the unsigned index from wrapping: for 12
		// points, i = 0 gives 11, the last point.
		vec2 d = coast[i] - coast[(i + coast.size() - 1) % coast.size()];
		if(d.dot(d) > length) length = d.dot(d), longest = i;
	}
	vec2 a = coast[(longest + coast.size() - 1) % coast.size()], b = coast[longest];
	vec2 mid((a.x + b.x) / 2, (a.y + b.y) / 2);
	vec2 normal = vec2(a.y - b.y, b.x - a.x).normalised();
	vec2 probe(mid.x + normal.x * 0.2f, mid.y + normal.y * 0.2f);
	// The perpendicular may point to either side. A probe 0.2 along it that finds ground above 0
	// is on land, so the direction is turned round.
	if(island.getHeight(vec2(probe.x + island.getPosition().x, probe.y + island.getPosition().z)) > 0) normal = vec2(-normal.x, -normal.y);
	vec3 origin = island.getPosition();
	// At 1.5 from the edge the ship is inside the radius of 2 and must move. The height of 3 shows
	// that a push also sets y to the island's own level.
	vec3 ship(origin.x + mid.x + normal.x * 1.5f, 3, origin.z + mid.y + normal.y * 1.5f);
	EXPECT_TRUE(island.collide(ship, 2));
	EXPECT_EQ(ship.y, origin.y);
	EXPECT_NEAR(coastDistance(island, vec2(ship.x - origin.x, ship.z - origin.z)), 2, 0.05f);

	vec3 far(origin.x - 50, 1, origin.z);
	EXPECT_FALSE(island.collide(far, 2));
	EXPECT_EQ(far, vec3(origin.x - 50, 1, origin.z));
}

// The push looks only at the segments whose box, grown by the radius, holds the ship: over the whole
// island and the water round it, she is pushed exactly where some segment lies within her radius
TEST_F(GameIsland, ShipsArePushedWhereverACoastIsWithinTheirRadius) {
	Island island(cell(), 7);
	const vec3 origin = island.getPosition();
	const float radius = 2;
	int pushed = 0, points = 0;
	// The samples run past the 150 by 120 cell by more than the radius, and the step of 1.3 puts
	// them at varying places within the grid cells.
	for(float z = -4; z < 124; z += 1.3f) {
		for(float x = -4; x < 154; x += 1.3f) {
			const float distance = coastDistance(island, vec2(x, z));
			// This close to the radius, rounding could decide either way, so such points are not
			// judged.
			if(fabsf(distance - radius) < 1e-3f) continue;
			vec3 ship(origin.x + x, 0, origin.z + z);
			const bool moved = island.collide(ship, radius);
			ASSERT_EQ(moved, distance <= radius) << "at " << x << ", " << z << ", " << distance << " from the coast";
			pushed += moved;
			++points;
		}
	}
	EXPECT_GT(pushed, points / 100) << "the coast pushed too few of the points to tell";
}

TEST_F(GameIsland, TreesNeedTheirModel) {
	Island island(cell(), 7);
	island.plantTrees();
	EXPECT_EQ(island.getMeshes().size(), 1u) << "no hub, no tree model, no trees";
}

TEST_F(GameIsland, OceanFollowsInWholeCells) {
	Ocean ocean(400, 128);
	EXPECT_STREQ(ocean.getName(), "Sea Plane");
	EXPECT_FLOAT_EQ(ocean.getCellSize(), 3.125f);
	ASSERT_EQ(ocean.getDrawableCount(), 1u);
	struct Case { vec3 at, sea; } cases[] = {
		{ vec3(1, 0, 1), vec3(0, 0, 0) },
		{ vec3(2, 5, 2), vec3(0, 0, 0) },
		{ vec3(3.2f, 0, 0), vec3(3.125f, 0, 0) },
		{ vec3(-0.1f, 0, 7), vec3(-3.125f, 0, 6.25f) },
	};
	// Positions snap down to a multiple of 3.125, not towards zero: -0.1 gives -3.125, and 7 gives
	// two cells, 6.25. The height is dropped.
	for(const Case& c : cases) {
		ocean.follow(c.at);
		EXPECT_EQ(ocean.getPosition(), c.sea) << c.at.x << " " << c.at.z;
	}
}

#include "base/resources/resourcefixture.h"
#include <base/model.h>
#include <base/shapes.h>

TEST_F(HubTest, GameIslandTreesOnHighFlatGround) {
	base::Model* trees = new base::Model();
	trees->addMesh("Palm", base::createBox(vec3(0.2f, 2, 0.2f)), "#208020");
	trees->addMesh("Pine", base::createBox(vec3(0.3f, 3, 0.3f)), "#206020");
	hub->models.add("trees.qmf", trees);
	captureOutput();	// the scratch hub has no island material
	Island island(BoundingBox2D(0, 0, 150, 120), 7);
	capturedOutput();
	island.plantTrees();
	ASSERT_EQ(island.getMeshes().size(), 2u);
	ASSERT_EQ(island.getDrawableCount(), 2u);
	const base::Mesh* planted = island.getMeshes()[1];
	int boxVertices = trees->getMesh(0)->getVertexCount();
	EXPECT_GT(planted->getVertexCount(), 0);
	// Planted trees are merged into one mesh after the ground mesh, so its vertex count is a whole
	// number of boxes.
	EXPECT_EQ(planted->getVertexCount() % boxVertices, 0);
	EXPECT_EQ(island.getDrawable(1)->getMaterial(), hub->materials.getExisting("#208020"));
	// Trees stand on land, not in the sea, with their foot on the ground rather than buried below it
	const float* v = planted->getVertexPosition(0);
	// Vertices are local but getHeight takes world coordinates, so the island's position is added.
	float ground = island.getHeight(vec2(v[0], v[2]) + vec2(island.getPosition().x, island.getPosition().z));
	EXPECT_GT(ground, 0);
	float lowest = 1e30f;
	// The first boxVertices vertices belong to the first tree, so only its own foot is measured.
	for(int i = 0; i < boxVertices; ++i) lowest = std::min(lowest, planted->getVertexPosition(i)[1]);
	EXPECT_GT(lowest, 0) << "the first tree's box reaches down from well above sea level";
	EXPECT_NEAR(lowest + 1 * 1.2f, ground, 1.5f);
}

TEST_F(HubTest, GameIslandTreesModelWithoutMeshes) {
	hub->models.add("trees.qmf", new base::Model());
	captureOutput();
	Island island(BoundingBox2D(0, 0, 150, 120), 7);
	capturedOutput();
	island.plantTrees();
	EXPECT_EQ(island.getMeshes().size(), 1u) << "nothing to plant, and no division by the mesh count";
}
