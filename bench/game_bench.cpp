// One minute of play at 60 steps a second on the whole game: archipelago, towns, computer ships from
// the spawner, effects and the HUD, with the player's ship sailing east under full sail. Reports the
// update and draw milliseconds of a step (mean and 99th percentile) under the software renderer.
#include "demo.h"
#include "map.h"
#include "particles.h"
#include "ship.h"
#include "world.h"
#include <base/game.h>
#include <base/guicomponent.h>
#include <base/layoutextension.h>
#include <base/model.h>
#include <base/opengl.h>
#include <base/random.h>
#include <base/resources.h>
#include <base/gui/root.h>
#include <base/particle/definition.h>
#include "benchcontext.h"
#include "inventory.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

double percentile(std::vector<double>& v, double p) {
	if(v.empty()) return 0;
	std::sort(v.begin(), v.end());
	return v[std::min(v.size() - 1, (size_t)(v.size() * p))];
}
double mean(const std::vector<double>& v) {
	double sum = 0;
	for(double x : v) sum += x;
	return v.empty() ? 0 : sum / v.size();
}

void GamePlay(benchmark::State& state) {
	benchGLContext();
	char cwd[1024];
	if(!getcwd(cwd, sizeof(cwd)) || chdir(SAIL_SOURCE_DIR) != 0) return;
	fflush(stdout);
	int out = dup(1);
	if(!freopen("/dev/null", "w", stdout)) return;
	// The game sets the item table for its own data; the world cases read it too
	const script::Variable items = Inventory::getItemTable(), gold = Inventory::getGoldItem();
	base::Model::registerExtension("layout", LayoutExtension::create);
	particle::registerTypes();
	World::setEffectFactory(Particles::create);
	World::setEffectBurst([](Particles* e, const vec3& p, const Quaternion& q, const vec3& v) { e->setTransform(p, q, v); });
	gui::Root::registerWidget<MapIsland>();
	base::Resources* hub = base::Resources::getInstance();
	if(!hub) hub = new base::Resources();
	hub->addPath("data");
	hub->shaders.addPath("data/shaders");
	hub->loadResourceFile("data/compositor.xml");
	std::vector<double> updates, draws;
	const int steps = (int)benchSize(3600, 30);
	for(auto _ : state) {
		gui::Root* root = new gui::Root(base::Game::getSize());
		root->load("data/gui.xml");
		script::Variable data;
		data.makeObject();
		base::seedRandom(1);
		Demo::resetClock();
		Demo* demo = new Demo(data, root);
		demo->addComponent(new base::GUIComponent(root, base::Game::getHeight()));
		demo->begin();
		demo->setState(Demo::PLAYING);
		for(int i = 0; i < steps; ++i) {
			demo->getPlayer()->setCourse(vec2(1, 0), 1);
			auto a = std::chrono::steady_clock::now();
			demo->updateComponents();
			auto b = std::chrono::steady_clock::now();
			demo->drawComponents();
			glFinish();
			auto c = std::chrono::steady_clock::now();
			updates.push_back(std::chrono::duration<double, std::milli>(b - a).count());
			draws.push_back(std::chrono::duration<double, std::milli>(c - b).count());
			if(demo->getState() != Demo::PLAYING) demo->setState(Demo::PLAYING);
		}
		delete demo;
	}
	// The other cases run the world without effects and with their own items
	World::setEffectFactory(nullptr);
	World::setEffectBurst(nullptr);
	Inventory::setItemTable(items);
	Inventory::setGoldItem(gold);
	fflush(stdout);
	dup2(out, 1);
	close(out);
	if(chdir(cwd) != 0) return;
	state.counters["update_mean_ms"] = mean(updates);
	state.counters["update_p99_ms"] = percentile(updates, 0.99);
	state.counters["draw_mean_ms"] = mean(draws);
	state.counters["draw_p99_ms"] = percentile(draws, 0.99);
}
BENCHMARK(GamePlay)->Unit(benchmark::kSecond)->Iterations(1);

}
