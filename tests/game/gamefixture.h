#pragma once
// The game's data set on a real OpenGL context: the hub over data/, the definition files in the
// game data, and a world under a scene root, stepped at the fixed 1/60 s

#include "printed.h"
#include "base/resources/resourcefixture.h"
#include "datafile.h"
#include "inventory.h"
#include "object.h"
#include "ship.h"
#include "world.h"
#include <base/layoutextension.h>
#include <base/model.h>
#include <base/random.h>
#include <base/scene.h>
#include <cmath>

class GameTest : public HubTest {
protected:
	static constexpr float STEP = 1.0f / 60;
	base::Scene* scene = nullptr;
	script::Variable data;
	World* world = nullptr;

	void SetUp() override {
		HubTest::SetUp();
		// As the program does: ships and towns find their markers in the layouts
		static bool layouts = false;
		if(!layouts) base::Model::registerExtension("layout", LayoutExtension::create);
		layouts = true;
		hub->addPath(SAIL_SOURCE_DIR "/data");
		hub->shaders.addPath(SAIL_SOURCE_DIR "/data/shaders");
		captureOutput();
		ASSERT_TRUE(hub->loadResourceFile(SAIL_SOURCE_DIR "/data/compositor.xml"));
		data.makeObject();
		ASSERT_TRUE(loadDataFile(data, SAIL_SOURCE_DIR "/data/items.def"));
		ASSERT_TRUE(loadDataFile(data, SAIL_SOURCE_DIR "/data/ships.def"));
		capturedOutput();
		data["wind"] = vec2(10, 0);
		Inventory::setItemTable(data.get("items"));
		Inventory::setGoldItem(data.find("items.treasure"));
		base::seedRandom(1);
		scene = new base::Scene();
		world = new World(data, scene->getRoot());
	}
	void TearDown() override {
		delete world;
		// Game objects are nodes under the root and go with the scene
		delete scene;
		Inventory::setItemTable(script::Variable());
		Inventory::setGoldItem(script::Variable());
		HubTest::TearDown();
	}
	script::Variable& ship(const char* name) { return data["ships"][name]; }
	/// A ship of a definition, in the world at a position facing a heading
	Ship* launch(const char* definition, const vec3& position, float heading = 0) {
		Ship* s = new Ship(ship(definition));
		s->setPosition(position);
		s->setHeading(heading);
		world->addObject(s);
		world->processEvents();
		return s;
	}
	void run(int steps) {
		for(int i = 0; i < steps; ++i) world->update(STEP);
	}
	bool inWorld(Object* o) const {
		for(Object* x : world->getObjects()) if(x == o) return true;
		return false;
	}
	int count(bool (*kind)(Object*)) const {
		int n = 0;
		for(Object* x : world->getObjects()) n += kind(x) ? 1 : 0;
		return n;
	}
	static bool isBall(Object* o) { return strcmp(o->getName(), "Cannon Ball") == 0; }
	static bool isShip(Object* o) { return o->asShip() != nullptr; }
};
