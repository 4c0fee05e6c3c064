#include "printed.h"
#include "gamedatafixture.h"
#include "demo.h"
#include "inventory.h"
#include "island.h"
#include "map.h"
#include "ship.h"
#include "town.h"
#include "world.h"
#include <base/gui/root.h>
#include <base/layoutextension.h>
#include <base/model.h>
#include <base/random.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <queue>
#include <string>
#include <unistd.h>
#include <vector>

// The first minutes of a new player: the worlds the generator makes one after another in a run (the
// first is the one every fresh start shows), the time to sail from the start to the nearest town
// against the days of food in the starting hold, and the start itself

namespace {

/// The sea of one world on a grid, land grown by the ship's radius, with the quickest route from a
/// point to the nearest of some harbours at full sail under a steady wind
class SeaChart {
	public:
	static constexpr float CELL = 2;
	static constexpr float LEFT = -300, TOP = -120, RIGHT = 1700, BOTTOM = 720;

	SeaChart(const World& world, float radius) : m_columns(int((RIGHT - LEFT) / CELL)), m_rows(int((BOTTOM - TOP) / CELL)), m_blocked(m_columns * m_rows, 0) {
		int reach = (int)ceilf(radius / CELL);
		for(Object* object : world.getObjects()) {
			const Island* island = object->asIsland();
			if(!island) continue;
			vec3 corner = island->getPosition();
			float cell = island->getCellSize();
			for(int r = 0; r < island->getRows(); ++r) {
				for(int c = 0; c < island->getColumns(); ++c) {
					if(island->getHeights()[c + r * island->getColumns()] <= 0) continue;
					vec2 land(corner.x + c * cell, corner.z + r * cell);
					int column = cellOf(land.x, LEFT), row = cellOf(land.y, TOP);
					for(int y = row - reach; y <= row + reach; ++y) {
						for(int x = column - reach; x <= column + reach; ++x) {
							if(inside(x, y) && centre(x, y).distance(land) <= radius) m_blocked[x + y * m_columns] = 1;
						}
					}
				}
			}
		}
	}

	/// Seconds from start until within range of one of the harbours; negative when none can be reached
	float sailingTime(const vec2& start, const std::vector<vec2>& harbours, float range, const vec2& wind, int sailors) const {
		int first = nearestOpen(cellOf(start.x, LEFT), cellOf(start.y, TOP));
		if(first < 0) return -1;
		std::vector<char> goal(m_blocked.size(), 0);
		for(const vec2& h : harbours) {
			int column = cellOf(h.x, LEFT), row = cellOf(h.y, TOP), reach = (int)(range / CELL) + 1;
			for(int y = row - reach; y <= row + reach; ++y)
				for(int x = column - reach; x <= column + reach; ++x)
					if(inside(x, y) && centre(x, y).distance(h) < range) goal[x + y * m_columns] = 1;
		}
		// Sixteen headings; the long ones check both cells they cross
		struct Move { int x, y; float seconds; };
		std::vector<Move> moves;
		vec2 windDir = wind.normalised();
		for(int x = -2; x <= 2; ++x) {
			for(int y = -2; y <= 2; ++y) {
				if((x == 0 && y == 0) || (abs(x) == 2 && abs(y) != 1) || (abs(y) == 2 && abs(x) != 1)) continue;
				vec2 d = vec2((float)x, (float)y).normalised();
				// The ship's rule: full from across the wind to running before it, down to 0.3 into it; and the drift
				float e = std::min(1.0f, std::max(0.3f, 1.2f + d.dot(windDir)));
				float speed = wind.length() * e * (1 + 0.1f * sailors) + d.dot(wind * 0.1f);
				moves.push_back(Move{ x, y, CELL * vec2((float)x, (float)y).length() / speed });
			}
		}
		std::vector<float> time(m_blocked.size(), 1e30f);
		typedef std::pair<float, int> Entry;
		std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
		time[first] = 0;
		queue.push(Entry(0, first));
		while(!queue.empty()) {
			Entry e = queue.top();
			queue.pop();
			if(e.first > time[e.second]) continue;
			if(goal[e.second]) return e.first;
			int x = e.second % m_columns, y = e.second / m_columns;
			for(const Move& m : moves) {
				int nx = x + m.x, ny = y + m.y;
				if(!isSea(nx, ny)) continue;
				if((abs(m.x) == 2 || abs(m.y) == 2) && (!isSea(x + m.x / 2, y + m.y / 2) || !isSea(x + (m.x + (m.x > 0) - (m.x < 0)) / 2, y + (m.y + (m.y > 0) - (m.y < 0)) / 2))) continue;
				int next = nx + ny * m_columns;
				float t = e.first + m.seconds;
				if(t < time[next]) time[next] = t, queue.push(Entry(t, next));
			}
		}
		return -1;
	}

	private:
	static int cellOf(float v, float origin) { return (int)floorf((v - origin) / CELL); }
	vec2 centre(int x, int y) const { return vec2(LEFT + (x + 0.5f) * CELL, TOP + (y + 0.5f) * CELL); }
	bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_columns && y < m_rows; }
	bool isSea(int x, int y) const { return inside(x, y) && !m_blocked[x + y * m_columns]; }
	/// A start hard by the coast sets out from the nearest open cell
	int nearestOpen(int column, int row) const {
		for(int ring = 0; ring < 8; ++ring)
			for(int y = row - ring; y <= row + ring; ++y)
				for(int x = column - ring; x <= column + ring; ++x)
					if(isSea(x, y)) return x + y * m_columns;
		return -1;
	}

	int m_columns, m_rows;
	std::vector<char> m_blocked;
};

/// What the two tests below look at in one world: the start and the hold as the world is made, the
/// sail from there to the nearest town, and what the first seconds at sea meet
struct WorldFacts {
	size_t towns = 0;
	vec3 start;
	float bowDegrees = 0;
	float sail = 0, foodTime = 0;
	int food = 0, crew = 0;
	/// Land found ahead of the bow once the game began, and whether the first seconds touched it
	std::vector<std::string> landAhead;
	float hullBefore = 0, hullAfter = 0;
	vec3 begun;
};

class FirstMinutes : public GameDataTest {
protected:
	static constexpr int WORLDS = 50;

	/// The worlds of a fresh run, the generator going on from where the last one left it, each made
	/// once in the process: making them is most of the time either test takes
	const std::vector<WorldFacts>& worlds() {
		static std::vector<WorldFacts> facts;
		if(!facts.empty()) return facts;
		base::seedRandom(1);
		for(int i = 0; i < WORLDS; ++i) {
			Demo::resetClock();
			captureOutput();
			Demo* demo = new Demo(data, root);
			capturedOutput();
			facts.push_back(measure(demo));
			delete demo;
		}
		return facts;
	}

	WorldFacts measure(Demo* demo) {
		WorldFacts f;
		Ship* player = demo->getPlayer();
		std::vector<vec2> harbours;
		for(Object* o : demo->getWorld()->getObjects())
			if(Town* t = o->asTown()) harbours.push_back(vec2(t->getPosition().x, t->getPosition().z));
		f.towns = harbours.size();
		SeaChart chart(*demo->getWorld(), 2.5f);
		const script::Variable& items = data.get("items");
		Inventory* hold = player->getInventory();
		f.crew = hold->getCount(items.get("crew"));
		f.food = hold->getCount(items.get("food"));
		int sailors = f.crew + data.find("ships.pirate.bonus").toInt();
		f.start = player->getPosition();
		f.sail = chart.sailingTime(vec2(f.start.x, f.start.z), harbours, 9.5f, demo->getWorld()->getWind(), sailors);
		f.foodTime = Demo::foodDays(f.food, f.crew) * 200 * World::STEP;
		vec2 bow = player->getForward();
		f.bowDegrees = atan2f(bow.y, bow.x) * 57.29578f;

		// The crew is mustered (and sets the speed) when the game begins
		demo->begin();
		f.begun = player->getPosition();
		vec2 forward = player->getForward();
		for(float ahead = 0; ahead <= 100; ahead += 1) {
			vec3 p = f.begun + vec3(forward.x, 0, forward.y) * ahead;
			for(Object* o : demo->getWorld()->getObjects()) {
				Island* island = o->asIsland();
				if(island && island->getHeight(p) > 0) f.landAhead.push_back(std::to_string((int)ahead));
			}
		}
		f.hullBefore = player->getHull();
		player->setCourse(vec2(), 1);
		for(int i = 0; i < 360; ++i) demo->getWorld()->update(World::STEP);
		f.hullAfter = player->getHull();
		return f;
	}
};

}

// A newcomer reads the chart, turns and overshoots before reaching a town, so the food aboard at the start
// lasts at least four times the straight sail to the nearest one on nine worlds in ten, the first among
// them, and no world leaves less
TEST_F(FirstMinutes, FoodLastsFourTimesTheSailToTheNearestTown) {
	int good = 0;
	bool firstGood = false;
	std::vector<float> ratios;
	const std::vector<WorldFacts>& facts = worlds();
	for(int index = 0; index < (int)facts.size(); ++index) {
		const WorldFacts& f = facts[index];
		bool ok = f.sail >= 0 && f.foodTime >= 4 * f.sail;
		good += ok;
		if(index == 0) firstGood = ok;
		ratios.push_back(f.sail > 0 ? f.foodTime / f.sail : 0);
		printf("World %2d: %2zu towns, start (%.0f, %.0f) bow %3.0f degrees from east, nearest town %5.1f s, food %d for crew %d, %5.1f s%s\n", index, f.towns,
		       f.start.x, f.start.z, f.bowDegrees, f.sail, f.food, f.crew, f.foodTime, ok ? "" : "  short");
	}
	std::sort(ratios.begin(), ratios.end());
	printf("Food lasts four times the sail on %d of %d worlds (%d%%); food / sail smallest %.1f, median %.1f\n", good, WORLDS, good * 100 / WORLDS, ratios[0],
	       ratios[WORLDS / 2]);
	EXPECT_TRUE(firstGood) << "the world of every fresh start";
	EXPECT_GE(good * 100, 90 * WORLDS);
	EXPECT_GE(ratios[0], 4) << "the world with the farthest town";
}

// The bow faces open water at the start: the sea some way ahead is clear, and the first seconds at
// full sail touch no coast
TEST_F(FirstMinutes, StartFacesOpenWater) {
	const std::vector<WorldFacts>& facts = worlds();
	for(int index = 0; index < (int)facts.size(); ++index) {
		const WorldFacts& f = facts[index];
		for(const std::string& ahead : f.landAhead)
			ADD_FAILURE() << "world " << index << ": land " << ahead << " units ahead of (" << f.begun.x << ", " << f.begun.z << ")";
		EXPECT_EQ(f.hullAfter, f.hullBefore) << "world " << index << ": the first six seconds from (" << f.begun.x << ", " << f.begun.z << ") touched land";
	}
}
