/*
 * Steps a sea full of fighting ships, and separately generates the island map, each for a fixed
 * number of iterations. Both rely on one Context, built on first use, for the resources and the
 * item table. Each iteration then reseeds and makes its own scene and world, with setup and
 * teardown outside the timing. Standard output goes to /dev/null meanwhile and has to be put back
 * before the next report is printed.
 */
#include "datafile.h"
#include "inventory.h"
#include "island.h"
#include "ship.h"
#include "shipai.h"
#include "town.h"
#include "townnames.h"
#include "world.h"
#include <base/game.h>
#include <base/layoutextension.h>
#include <base/model.h>
#include <base/random.h>
#include <base/resources.h>
#include <base/scene.h>
#include "benchcontext.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

// The game world in a real offscreen context with the shipped data: computer ships sailing and
// fighting among islands, stepped at the fixed 1/60 s; and the archipelago with its towns made
// from a seed. Each world run reports the mean and the 99th percentile of its steps.

namespace {

struct Context {
	base::Game* game;
	base::Resources* hub;
	script::Variable data;
	Context() {
		game = benchGLContext();
		base::Model::registerExtension("layout", LayoutExtension::create);
		hub = new base::Resources();
		hub->addPath(SAIL_SOURCE_DIR "/data");
		hub->shaders.addPath(SAIL_SOURCE_DIR "/data/shaders");
		// The loaders' lines would drown the figures
		fflush(stdout);
		// Keeps a second descriptor to the real output, since freopen closes the first; dup2 below
		// puts it back.
		int out = dup(1);
		if(!freopen("/dev/null", "w", stdout)) return;
		hub->loadResourceFile(SAIL_SOURCE_DIR "/data/compositor.xml");
		data.makeObject();
		loadDataFile(data, SAIL_SOURCE_DIR "/data/items.def");
		loadDataFile(data, SAIL_SOURCE_DIR "/data/ships.def");
		data["wind"] = vec2(10, 0);
		Inventory::setItemTable(data.get("items"));
		Inventory::setGoldItem(data.find("items.treasure"));
		// Asked for here so that loading them does not fall into the timed steps.
		for(const char* model : { "sloop.qmf", "brig.qmf", "frigate.qmf", "cannon.qmf", "flag.qmf", "pennant.qmf", "town.qmf", "trees.qmf" }) hub->models.get(model);
		// Lines still buffered must go to /dev/null before descriptor 1 is the real output again.
		fflush(stdout);
		dup2(out, 1);
		close(out);
	}
};

Context& context() {
	static Context c;
	return c;
}

/// The game's archipelago: a grid of cells, each drawing whether it holds an island with a town
void archipelago(World& world, int columns, int rows) {
	for(int row = 0; row < rows; ++row) {
		for(int column = 0; column < columns; ++column) {
			// Four of the eight remainders skip the cell, so about half the cells stay open water.
			if(base::random() % 8 <= 3) continue;
			// Odd columns are shifted by 60, half a cell's depth: column 1 of row 0 starts at x
			// 150, z 60, and column 2 of row 1 at x 300, z 120.
			float x = column * 150.0f, z = row * 120.0f + 60.0f * (column & 1);
			Island* island = new Island(BoundingBox2D(x, z, x + 150, z + 120), base::random());
			world.addObject(island);
			// An island may yield no town; it then stays in the world without one.
			if(Town* town = island->createTown()) {
				world.addObject(town);
				town->setGoods(Inventory::getItemTable().get("goods"));
			}
		}
	}
	world.processEvents();
}

void WorldUpdate(benchmark::State& state) {
	Context& c = context();
	const int count = (int)state.range(0);
	const char* kinds[] = { "merchant", "hunter", "privateer", "navy" };
	const int stepCount = (int)benchSize(600, 20);
	std::vector<double> steps;
	// Room for eight iterations of samples, more than the three registered below, so the vector
	// does not reallocate between steps.
	steps.reserve(stepCount * 8);
	long balls = 0;
	for(auto _ : state) {
		state.PauseTiming();
		fflush(stdout);
		int out = dup(1);
		if(!freopen("/dev/null", "w", stdout)) break;
		base::seedRandom(1);
		loadTownNames(SAIL_SOURCE_DIR "/data/towns.def");
		base::Scene* scene = new base::Scene();
		World* world = new World(c.data, scene->getRoot());
		archipelago(*world, 4, 2);
		// Ships in open water between the islands, crowded enough to meet and fight
		for(int i = 0; i < count; ++i) {
			// The kinds take turns: 50 ships make 13 merchants, 13 hunters, 12 privateers and 12
			// navy ships.
			Ship* ship = new Ship(c.data["ships"][kinds[i % 4]]);
			vec3 at(150 + base::randomFloat() * 200, 0, 60 + base::randomFloat() * 140);
			ship->setPosition(world->findOpenWater(at, vec3(0, 0, -10)));
			ship->setHeading(base::randomFloat() * 6.283f);
			ship->setController(new ShipAI(ship));
			world->addObject(ship);
		}
		world->processEvents();
		state.ResumeTiming();
		for(int i = 0; i < stepCount; ++i) {
			// Steps are timed one by one because the percentile needs single samples. Storing the
			// sample and counting balls fall outside it, though still inside the benchmark's own
			// time.
			auto start = std::chrono::steady_clock::now();
			world->update(World::STEP);
			steps.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
			for(Object* o : world->getObjects()) balls += strcmp(o->getName(), "Cannon Ball") == 0;
		}
		state.PauseTiming();
		// The world was built on the scene's root node, so it goes before the scene.
		delete world;
		delete scene;
		fflush(stdout);
		dup2(out, 1);
		close(out);
		state.ResumeTiming();
	}
	std::sort(steps.begin(), steps.end());
	double sum = 0;
	for(double s : steps) sum += s;
	state.counters["mean_us"] = steps.empty() ? 0 : sum / steps.size();
	// With 1800 samples this picks sorted index 1782, leaving 17 above it. The empty test covers a
	// run that broke off before its first step.
	state.counters["p99_us"] = steps.empty() ? 0 : steps[std::min(steps.size() - 1, (size_t)(steps.size() * 0.99))];
	state.counters["balls_in_flight"] = steps.empty() ? 0 : (double)balls / steps.size();
}
BENCHMARK(WorldUpdate)->Arg(20)->Arg(50)->Arg(100)->ArgName("ships")->Unit(benchmark::kMillisecond)->Iterations(3);

void ArchipelagoGeneration(benchmark::State& state) {
	// Called for its effect: archipelago reads the item table that the Context constructor sets.
	context();
	int islands = 0, towns = 0;
	script::Variable data;
	for(auto _ : state) {
		state.PauseTiming();
		base::seedRandom(1);
		loadTownNames(SAIL_SOURCE_DIR "/data/towns.def");
		base::Scene* scene = new base::Scene();
		World* world = new World(data, scene->getRoot());
		fflush(stdout);
		int out = dup(1);
		if(!freopen("/dev/null", "w", stdout)) break;
		state.ResumeTiming();
		// The whole game grid: 10 columns by 4 rows
		archipelago(*world, 10, 4);
		state.PauseTiming();
		fflush(stdout);
		dup2(out, 1);
		close(out);
		// Reset each time, so the counters report one map and not the sum over the iterations.
		islands = towns = 0;
		for(Object* o : world->getObjects()) {
			islands += o->asIsland() != nullptr;
			towns += o->asTown() != nullptr;
		}
		delete world;
		delete scene;
		state.ResumeTiming();
	}
	state.counters["islands"] = islands;
	state.counters["towns"] = towns;
}
BENCHMARK(ArchipelagoGeneration)->Unit(benchmark::kMillisecond)->Iterations(5);

}
