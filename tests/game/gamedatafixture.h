#pragma once
// The game's data folder as the program loads it, on a real OpenGL context: the hub over data/,
// the compositors and the game's GUI at the window's size, run from the project's folder

#include "printed.h"
#include "base/resources/resourcefixture.h"
#include "inventory.h"
#include "map.h"
#include <base/gui/root.h>
#include <base/layoutextension.h>
#include <base/model.h>
#include <unistd.h>

class GameDataTest : public HubTest {
protected:
	script::Variable data;
	gui::Root* root = nullptr;
	char cwd[1024] = {};

	void SetUp() override {
		HubTest::SetUp();
		ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
		ASSERT_EQ(chdir(SAIL_SOURCE_DIR), 0);
		static bool layouts = false;
		if(!layouts) base::Model::registerExtension("layout", LayoutExtension::create);
		layouts = true;
		gui::Root::registerWidget<MapIsland>();
		hub->addPath("data");
		hub->shaders.addPath("data/shaders");
		captureOutput();
		hub->loadResourceFile("data/compositor.xml");
		root = new gui::Root(948, 533);
		root->load("data/gui.xml");
		capturedOutput();
		data.makeObject();
	}
	void TearDown() override {
		delete root;
		Inventory::setItemTable(script::Variable());
		Inventory::setGoldItem(script::Variable());
		if(chdir(cwd) != 0) ADD_FAILURE() << "cannot return to " << cwd;
		HubTest::TearDown();
	}
};
