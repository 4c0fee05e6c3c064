/*
 * Loads models, materials and textures through the resource hub and checks that names used in code
 * and in the ship definitions lead to real files and usable resources. The first test gathers
 * names in stages: fixed lists and ship models come first, and the meshes of those models then
 * supply texture names for the last loop. The second test looks inside the ship models and the
 * town for the bones, animations, meshes and layout markers they must carry. Both capture the
 * loaders' output, but only the first searches it for complaints.
 */
#include "printed.h"
#include "gamefixture.h"
#include <base/animation.h>
#include <base/layoutextension.h>
#include <base/material.h>
#include <base/mesh.h>
#include <base/shader.h>
#include <base/skeleton.h>
#include <base/texture.h>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

// Every asset name the game code asks for resolves under data/ with exactly this spelling. The
// particle effects ("cannon.pt", "splash.pt", "earth.pt", "hit.pt") belong to the particle data set
// and are not checked here.
class GameAssets : public GameTest {
protected:
	// Asks the file system directly, not the hub, so a resource the hub could supply by other
	// means does not count. A directory of that name fails too.
	static bool isFile(const std::string& name) {
		struct stat info;
		return stat((std::string(SAIL_SOURCE_DIR "/data/") + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
	}
	// The set drops models shared by several ships, so each is tested once. Every ship definition
	// must give a model, because the string is built from the pointer without a null check.
	std::vector<std::string> shipModels() {
		std::set<std::string> models;
		for(const auto& entry : data.get("ships")) models.insert(entry.value->get("model").getString());
		return std::vector<std::string>(models.begin(), models.end());
	}
};

}

TEST_F(GameAssets, EveryNameTheGameAsksForResolves) {
	std::vector<std::string> models = { "town.qmf", "cannon.qmf", "flag.qmf", "pennant.qmf", "trees.qmf" };
	for(const std::string& m : shipModels()) models.push_back(m);
	const char* materials[] = { "sea.mat", "island.mat", "object.mat", "animated.mat", "animated1.mat", "flag.mat" };
	// Capture starts before the first load so that the search at the end sees messages from every
	// loader.
	captureOutput();
	for(const char* name : materials) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(isFile(name));
		base::Material* material = hub->materials.get(name);
		ASSERT_NE(material, nullptr);
		ASSERT_NE(material->getPass(0)->getShader(), nullptr);
		EXPECT_TRUE(material->getPass(0)->getShader()->isCompiled());
		// Whatever its bone count, a skinned ship's sails are seen from behind as from before
		if(strncmp(name, "animated", 8) == 0) {
			// The eight-character prefix matches both animated.mat and animated1.mat.
			EXPECT_EQ(material->getPass(0)->state.cullMode, base::DrawState::CULL_NONE);
		}
	}
	// Texture names from the models' meshes and the ship classes
	std::set<std::string> textures;
	for(const std::string& name : models) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(isFile(name));
		base::Model* model = hub->models.get(name.c_str());
		ASSERT_NE(model, nullptr);
		// Without this, a model with no meshes would pass with nothing checked in the loop below.
		ASSERT_GT(model->getMeshCount(), 0);
		for(int i = 0; i < model->getMeshCount(); ++i) {
			std::string material = model->getMaterialName(i);
			if(strncmp(model->getMeshName(i), "COLLISION", 9) == 0) continue;
			ASSERT_FALSE(material.empty()) << model->getMeshName(i);
			// A name containing ".mat" is a material file in its own right; any other is a
			// texture's base name, which gets ".png" added below.
			if(material.find(".mat") == std::string::npos) textures.insert(material);
			else EXPECT_TRUE(isFile(material)) << material;
		}
	}
	for(const auto& entry : data.get("ships")) {
		for(const char* key : { "flag", "pennant", "material" }) {
			// These keys are optional: a ship without one gives null and adds nothing.
			const char* name = entry.value->get(key).getString();
			if(name) textures.insert(name);
		}
	}
	EXPECT_GE(textures.size(), 6u);
	for(const std::string& t : textures) {
		EXPECT_TRUE(isFile(t + ".png")) << t;
		base::Material* material = Object::getMaterial(t.c_str(), 0, "object.mat");
		ASSERT_NE(material, nullptr) << t;
		EXPECT_NE(material->getPass(0)->getTexture("diffusemap"), nullptr) << t;
	}
	// A colour written as a name has no file behind it, so only the hub is asked.
	EXPECT_NE(hub->textures.get("#504040"), nullptr) << "the cannon balls' colour";
	EXPECT_TRUE(isFile("towns.def"));
	std::string printed = capturedOutput();
	// Leaving out the first letter catches both "Error" and "error".
	EXPECT_EQ(printed.find("rror"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("not found"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("Warning"), std::string::npos) << printed;
}

TEST_F(GameAssets, ShipModelsCarryBonesAnimationsAndMarkers) {
	captureOutput();
	std::vector<std::string> models = shipModels();
	EXPECT_GE(models.size(), 2u);
	for(const std::string& name : models) {
		SCOPED_TRACE(name);
		base::Model* model = hub->models.get(name.c_str());
		ASSERT_NE(model, nullptr);
		ASSERT_NE(model->getSkeleton(), nullptr);
		EXPECT_NE(model->getSkeleton()->getBone("root"), nullptr);
		std::set<std::string> animations;
		for(int i = 0; i < model->getAnimationCount(); ++i) animations.insert(model->getAnimation(i)->getName());
		// The set holds a name once at most, so this proves presence, not that the model has a
		// single animation of that name.
		for(const char* a : { "Sails", "Wind", "Billow", "Turn" }) EXPECT_EQ(animations.count(a), 1u) << a;
		int skinned = 0, hidden = 0;
		for(int i = 0; i < model->getMeshCount(); ++i) {
			skinned += model->getMesh(i)->getSkinBoneCount() > 0;
			hidden += strncmp(model->getMeshName(i), "COLLISION", 9) == 0;
		}
		EXPECT_GE(skinned, 3);
		// Exactly one mesh per ship has the collision prefix, the same prefix that exempts a mesh
		// from the material check above.
		EXPECT_EQ(hidden, 1);
		LayoutExtension* layout = model->getExtension<LayoutExtension>();
		ASSERT_NE(layout, nullptr);
		std::map<std::string, int> instances;
		for(const LayoutExtension::Item* item : *layout) {
			if(item->kind == LayoutExtension::INSTANCE) ++instances[item->reference];
		}
		// A marker missing from the layout reads as 0 here and fails the check. Nine cannons would
		// pass this line but fail the next, as 9 % 2 is 1.
		EXPECT_GE(instances["Cannon"], 8);
		EXPECT_EQ(instances["Cannon"] % 2, 0) << "both sides alike";
		EXPECT_EQ(instances["Flag"], 1);
		EXPECT_EQ(instances["Pennant"], 1);
	}
	// The town's layout places its own meshes
	base::Model* town = hub->models.get("town.qmf");
	ASSERT_NE(town, nullptr);
	LayoutExtension* layout = town->getExtension<LayoutExtension>();
	ASSERT_NE(layout, nullptr);
	int placed = 0;
	for(const LayoutExtension::Item* item : *layout) {
		if(item->kind != LayoutExtension::MESH) continue;
		++placed;
		EXPECT_NE(town->findMesh(item->reference), nullptr) << item->reference;
	}
	EXPECT_GE(placed, 10);
	EXPECT_GE(hub->models.get("trees.qmf")->getMeshCount(), 2);
	capturedOutput();
}
