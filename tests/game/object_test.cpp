/*
 * Checks how an Object gets its materials, turns the meshes of a model into drawables, shares one
 * animation controller between skinned meshes, and exposes its data to scripts. Material cases run
 * over a scratch folder filled by the fixture. Object::getMaterial registers what it makes under
 * the name it was asked for, so the tests look in the hub afterwards to see what a call created or
 * left out. Files must therefore be written, damaged or removed before the first request that
 * needs them.
 */
#include "printed.h"
#include "base/resources/resourcefixture.h"
#include "object.h"
#include <base/animationcontroller.h>
#include <base/drawablemesh.h>
#include <base/image.h>
#include <base/material.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/shapes.h>
#include <base/skeleton.h>
#include <base/texture.h>


namespace {

// Both samplers feed the output because a GLSL linker may drop a uniform that nothing uses.
const char* const shader = "#version 130\n#pragma vertex_shader\nin vec3 vertex;\nuniform mat4 transform;\n"
	"void main() { gl_Position = transform * vec4(vertex, 1.0); }\n"
	"#pragma fragment_shader\nuniform sampler2D diffusemap;\nuniform sampler2D normalmap;\nout vec4 buf0;\n"
	"void main() { buf0 = texture(diffusemap, vec2(0.5)) + texture(normalmap, vec2(0.5)); }\n";

/// A hub over a scratch folder holding the game's default materials and a few textures
class GameMaterial : public HubTest {
protected:
	// The base set-up runs first, since the files below go into its scratch folder.
	void SetUp() override {
		HubTest::SetUp();
		write("game.glsl", shader);
		// None of these materials sets a texture, so one found on a clone was put there by
		// Object::getMaterial.
		for(const char* name : { "object.mat", "animated.mat", "animated1.mat", "particle.mat" }) {
			write(name, "<material><shader file='game.glsl'/></material>");
		}
		base::Image image(4, 4, 3);
		// savePNG returns 0 on success. Only the sail gets a normal map, "sail_n.png"; the rope
		// goes without to cover that case.
		ASSERT_EQ(image.savePNG(path("sail.png").c_str()), 0);
		ASSERT_EQ(image.savePNG(path("sail_n.png").c_str()), 0);
		ASSERT_EQ(image.savePNG(path("rope.png").c_str()), 0);
	}
	// Finds only what is already registered and loads nothing, so null shows that no call has
	// created the name.
	base::Material* loaded(const char* name) { return hub->materials.getExisting(name); }
	static const base::Texture* texture(base::Material* material, const char* sampler) {
		return material->getPass(0)->getTexture(sampler);
	}
};

// A null definition, for objects whose material and data do not matter to the test.
script::Variable& emptyDefinition = script::Variable::nullValue();

}

TEST_F(GameMaterial, FlatColourClonesTheDefaultOnce) {
	base::Material* grey = Object::getMaterial("#504040", 0, nullptr);
	ASSERT_NE(grey, nullptr);
	// The default is registered too, as a side effect of the request above.
	base::Material* object = loaded("object.mat");
	ASSERT_NE(object, nullptr);
	EXPECT_NE(grey, object);
	EXPECT_EQ(texture(grey, "diffusemap"), hub->textures.getExisting("#504040"));
	EXPECT_NE(texture(grey, "diffusemap"), nullptr);
	EXPECT_EQ(texture(object, "diffusemap"), nullptr) << "the default stays untouched";
	EXPECT_TRUE(grey->getPass(0)->isCompiled());
	EXPECT_EQ(Object::getMaterial("#504040", 0, nullptr), grey);
	// The name is looked up first. Neither the 4 bones nor the other default changes a material
	// that exists already.
	EXPECT_EQ(Object::getMaterial("#504040", 4, "particle.mat"), grey) << "a registered name is found whatever else is asked";
}

TEST_F(GameMaterial, TextureNamesWithAndWithoutExtension) {
	base::Material* bare = Object::getMaterial("sail", 0, nullptr);
	base::Material* png = Object::getMaterial("sail.png", 0, nullptr);
	ASSERT_NE(bare, nullptr);
	ASSERT_NE(png, nullptr);
	// Materials are kept under the exact name asked for, so "sail" and "sail.png" are two clones,
	// though both use the same two textures.
	EXPECT_NE(bare, png);
	EXPECT_EQ(loaded("sail"), bare);
	EXPECT_EQ(loaded("sail.png"), png);
	for(base::Material* m : { bare, png }) {
		EXPECT_EQ(texture(m, "diffusemap"), hub->textures.getExisting("sail.png"));
		EXPECT_EQ(texture(m, "normalmap"), hub->textures.getExisting("sail_n.png"));
		EXPECT_NE(texture(m, "normalmap"), nullptr);
	}
	// A missing normal map leaves its sampler unset
	base::Material* rope = Object::getMaterial("rope", 0, nullptr);
	ASSERT_NE(rope, nullptr);
	EXPECT_NE(texture(rope, "diffusemap"), nullptr);
	EXPECT_EQ(texture(rope, "normalmap"), nullptr);
	// Neither texture: still a material, a plain clone
	base::Material* nothing = Object::getMaterial("nothing", 0, nullptr);
	ASSERT_NE(nothing, nullptr);
	// With no texture files to find, the clone has exactly the textures of the default, here none.
	EXPECT_EQ(nothing->getPass(0)->getTextureCount(), 0);
	// Long names are not cut short
	std::string longName(100, 'x');
	base::Image image(2, 2, 3);
	ASSERT_EQ(image.savePNG(path(longName + ".png").c_str()), 0);
	base::Material* longMaterial = Object::getMaterial(longName.c_str(), 0, nullptr);
	ASSERT_NE(longMaterial, nullptr);
	EXPECT_NE(texture(longMaterial, "diffusemap"), nullptr);
}

TEST_F(GameMaterial, DefaultsByBoneCountAndFallback) {
	// No bones picks object.mat and exactly 4 picks animated.mat, while 2 and 6 both fall to
	// animated1.mat.
	struct Case { const char* name; int bones; const char* base; } cases[] = {
		{ "bones0", 0, "object.mat" }, { "bones4", 4, "animated.mat" },
		{ "bones2", 2, "animated1.mat" }, { "bones6", 6, "animated1.mat" },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		base::Material* clone = Object::getMaterial(c.name, c.bones, nullptr);
		ASSERT_NE(clone, nullptr);
		EXPECT_NE(loaded(c.base), nullptr);
		EXPECT_NE(clone, loaded(c.base));
		EXPECT_EQ(clone->getPass(0)->getShader(), loaded(c.base)->getPass(0)->getShader());
	}
	// An empty or null name returns the shared default itself, not a clone, so a change made to
	// that result would reach every other user of it.
	EXPECT_EQ(Object::getMaterial("", 0, nullptr), loaded("object.mat"));
	EXPECT_EQ(Object::getMaterial(nullptr, 4, nullptr), loaded("animated.mat"));
	// The third argument replaces the choice by bone count, which for 0 bones would be object.mat.
	base::Material* particle = Object::getMaterial("", 0, "particle.mat");
	EXPECT_EQ(particle, loaded("particle.mat"));
	EXPECT_NE(particle, nullptr);
	// A material file that is not there becomes a clone too
	captureOutput();
	base::Material* missing = Object::getMaterial("missing.mat", 0, nullptr);
	EXPECT_EQ(capturedOutput(), "MaterialLoader: File not found missing.mat\n");
	ASSERT_NE(missing, nullptr);
	// The clone is registered under the missing file's name, so the second request returns it.
	EXPECT_EQ(Object::getMaterial("missing.mat", 0, nullptr), missing);
}

TEST_F(GameMaterial, MissingDefaultFailsInOrder) {
	// The file has to go before the first request, because a default that is already registered
	// would still be found.
	remove(path("object.mat").c_str());
	captureOutput();
	EXPECT_EQ(Object::getMaterial("#ff0000", 0, nullptr), nullptr);
	EXPECT_EQ(Object::getMaterial(nullptr, 0, nullptr), nullptr);
	std::string out = capturedOutput();
	EXPECT_NE(out.find("Error: Missing default material object.mat\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Error: No material for '#ff0000'\n"), std::string::npos) << out;
	// A failed request leaves nothing registered under its name.
	EXPECT_EQ(loaded("#ff0000"), nullptr);
}

TEST_F(GameMaterial, ADamagedDefaultIsReportedOnce) {
	// Every object of the world asks for it: the file is named once, not once per object
	write("object.mat", "\x89\x01 garbage \xff");
	captureOutput();
	// The exact text below allows three lines for all 50 calls, so the 49 after the first must
	// fail silently.
	for(int i = 0; i < 50; ++i) EXPECT_EQ(Object::getMaterial("textures/town", 0, nullptr), nullptr);
	EXPECT_EQ(capturedOutput(), "Error: '" + path("object.mat") + "' holds no XML element\n"
		"Error: Missing default material object.mat\nError: No material for 'textures/town'\n");
}

TEST_F(GameMaterial, ModelMeshesBecomeDrawables) {
	base::Model* model = new base::Model();
	// The three meshes cover three cases: one with its own material, one whose COLLISION prefix
	// keeps it from being drawn, and one without a material.
	model->addMesh("Hull", base::createBox(vec3(1, 1, 1)), "#803010");
	model->addMesh("COLLISIONHull", base::createBox(vec3(1, 1, 1)), "#803010");
	model->addMesh("Mast", base::createBox(vec3(1, 1, 1)));
	hub->models.add("boat.qmf", model);

	Object plain(emptyDefinition, "Boat");
	EXPECT_EQ(plain.loadModel("boat.qmf"), model);
	ASSERT_EQ(plain.getDrawableCount(), 2u);
	base::DrawableMesh* hull = static_cast<base::DrawableMesh*>(plain.getDrawable(0));
	// The drawable points at the model's own mesh, not a copy, so objects loaded from one model
	// share its geometry.
	EXPECT_EQ(hull->getMesh(), model->getMesh(0));
	EXPECT_EQ(hull->getMaterial(), loaded("#803010"));
	// The user data is the address of a member of this object, so it is valid only while the
	// object lives.
	EXPECT_EQ(hull->getUserData(), &plain.getCustom());
	EXPECT_EQ(plain.getDrawable(1)->getMaterial(), loaded("object.mat"));
	EXPECT_EQ(plain.getAnimation(), nullptr);

	Object only(emptyDefinition, "Mast");
	// The last argument picks one mesh by name. The mast is mesh 2 of the model, since the
	// collision mesh still takes up index 1.
	only.loadModel("boat.qmf", 0, 0, "Mast");
	ASSERT_EQ(only.getDrawableCount(), 1u);
	EXPECT_EQ(static_cast<base::DrawableMesh*>(only.getDrawable(0))->getMesh(), model->getMesh(2));
	Object collision(emptyDefinition, "Collision");
	// Asking for a collision mesh by name does not make it drawable.
	collision.loadModel("boat.qmf", 0, 0, "COLLISIONHull");
	EXPECT_EQ(collision.getDrawableCount(), 0u);

	// The definition's material replaces every mesh's own
	script::Variable definition;
	definition.makeObject();
	definition["material"] = "#102030";
	Object painted(definition);
	painted.loadModel("boat.qmf");
	ASSERT_EQ(painted.getDrawableCount(), 2u);
	EXPECT_EQ(painted.getDrawable(0)->getMaterial(), loaded("#102030"));
	EXPECT_EQ(painted.getDrawable(1)->getMaterial(), loaded("#102030"));

	captureOutput();
	Object missing(emptyDefinition, "Missing");
	// A model that cannot be loaded gives null and leaves the object usable, with nothing to draw.
	EXPECT_EQ(missing.loadModel("nothing.qmf"), nullptr);
	capturedOutput();
	EXPECT_EQ(missing.getDrawableCount(), 0u);
}

TEST_F(GameMaterial, SkinnedMeshesShareOneController) {
	base::Model* model = new base::Model();
	base::Skeleton* skeleton = new base::Skeleton();
	// The translation sits in elements 12 to 14, so the 5 at index 13 lifts the bone along y. The
	// attachment check further down reads that same element.
	float lifted[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1 };
	base::Bone* root = skeleton->addBone(nullptr, "root");
	skeleton->addBone(root, "mast", lifted);
	model->setSkeleton(skeleton);
	for(const char* name : { "Sails", "Flag" }) {
		base::Mesh* mesh = base::createBox(vec3(1, 1, 1));
		mesh->initSkin(4, 4);
		// Odd entries name the mast and even ones the root, giving root, mast, root, mast. Bones
		// are tied to the skin by name.
		for(int i = 0; i < 4; ++i) mesh->setSkinBoneName(i, i & 1 ? "mast" : "root");
		model->addMesh(name, mesh, "canvas");
	}
	hub->models.add("rigged.qmf", model);

	Object still(emptyDefinition, "Still");
	still.loadModel("rigged.qmf");
	EXPECT_EQ(still.getAnimation(), nullptr) << "without flag bit 0 nothing is skinned";
	EXPECT_EQ(still.getDrawable(0)->getMaterial(), loaded("canvas"));

	Object rigged(emptyDefinition, "Rigged");
	rigged.loadModel("rigged.qmf", 1);
	ASSERT_NE(rigged.getAnimation(), nullptr);
	ASSERT_EQ(rigged.getDrawableCount(), 2u);
	for(int i = 0; i < 2; ++i) {
		// Both drawables follow the controller's skeleton, so one update poses the sails and the
		// flag together.
		EXPECT_EQ(static_cast<base::DrawableMesh*>(rigged.getDrawable(i))->getSkeleton(), rigged.getAnimation()->getSkeleton());
	}
	// A step of 0 runs the controller without advancing time, before the attachment is read.
	rigged.getAnimation()->update(0);
	EXPECT_FLOAT_EQ(rigged.getAttachment("mast").m[13], 5);
	// Comparing addresses shows that an unknown bone and an object without animation return the
	// same matrix, so callers get a usable reference in both cases.
	EXPECT_EQ(&rigged.getAttachment("nothing"), &still.getAttachment("mast")) << "both the shared identity";
	EXPECT_EQ(still.getAttachment("mast").m[13], 0);
}

TEST(GameObject, DataRecordAndName) {
	script::Variable definition;
	definition.makeObject();
	definition["name"] = "Sloop";
	definition["health"] = 20.0f;
	// Created with new so that it can be deleted below while the record lives on.
	Object* named = new Object(definition);
	EXPECT_STREQ(named->getName(), "Sloop");
	// A name passed in wins over the one in the definition. With neither, the name is an empty
	// string, not null.
	Object other(definition, "Other");
	EXPECT_STREQ(other.getName(), "Other");
	Object nameless(emptyDefinition);
	EXPECT_STREQ(nameless.getName(), "");

	script::Variable record = named->getData();
	EXPECT_EQ(record.find("data.health").toFloat(), 20.0f);
	EXPECT_TRUE(record.get("data") == definition) << "the definition itself, not a copy";
	// The position is linked both ways: moving the object shows in the record, and writing to the
	// record moves the object.
	named->setPosition(vec3(1, 2, 3));
	EXPECT_EQ(record.get("position").toVec3(), vec3(1, 2, 3));
	record["position"] = vec3(4, 5, 6);
	EXPECT_EQ(named->getPosition(), vec3(4, 5, 6));
	// A copy of the record that outlives its object keeps the last position
	delete named;
	// The object's memory is gone here, so the record must hold the value itself and no longer
	// refer to the object.
	EXPECT_EQ(record.get("position").toVec3(), vec3(4, 5, 6));
}
