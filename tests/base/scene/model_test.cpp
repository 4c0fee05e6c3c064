/*
 * Exercises Model as the holder of named meshes, a skeleton, animations and extensions: lookups by
 * index, name or mesh, removal, the map from skin bones to skeleton bones, and skinning on the CPU
 * into output meshes. The helpers make position-only meshes, meshes bound to one named bone, and a
 * skeleton with bones a and b. Software skinning needs its steps in order: move the bones, update
 * the skeleton's skin matrices, then call updateSoftwareSkin() on the model. Printed errors are
 * compared by putting captureOutput() before the call and capturedOutput() after it.
 */
#include "printed.h"
#include <base/animation.h>
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/modelextension.h>
#include <base/skeleton.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"

using namespace base;

namespace {
typedef VertexAttribute VA;

/// A mesh of positions only.
Mesh* pointMesh(std::vector<float> positions) {
	VertexBuffer* vb = new VertexBuffer();
	vb->format.add(VA::VERTEX, VA::FLOAT3);
	// Three floats make a 12-byte vertex. The vector ends with this function, so the buffer needs
	// its own copy.
	vb->copyData(positions.data(), positions.size() / 3, 12);
	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(vb);
	return mesh;
}

/// Every vertex bound fully to one skin bone of the given name.
Mesh* skinnedMesh(std::vector<float> positions, const char* bone) {
	Mesh* mesh = pointMesh(positions);
	VertexBuffer* skin = new VertexBuffer();
	skin->format.add(VA::SKINWEIGHT, VA::FLOAT1);
	skin->format.add(VA::SKININDEX, VA::SHORT1);
	size_t count = positions.size() / 3;
	skin->copyData(nullptr, count, 8);
	memset(skin->getData(), 0, count * 8);
	// A vertex takes 8 bytes, a float weight and then the bone index, so the weights are at every
	// second float. The zeroed rest makes each index 0, the one skin bone.
	for(size_t v = 0; v < count; ++v) ((float*)skin->getData())[v * 2] = 1;
	mesh->setSkinBuffer(skin);
	mesh->initSkin(1, 1);
	// The name ties skin bone 0 to the skeleton. The model looks it up once it has a skeleton, so
	// the index stored in the vertices need not match the skeleton's order.
	mesh->setSkinBoneName(0, bone);
	return mesh;
}

// Bone a has index 0 and b index 1. Neither has a parent, so moving one leaves the other where it
// is.
Skeleton* twoBones() {
	Skeleton* s = new Skeleton();
	s->addBone(nullptr, "a");
	s->addBone(nullptr, "b");
	s->buildRestPose();
	s->updateSkinMatrices();
	return s;
}

// Adds one to the given counter when destroyed, which shows whether the model deletes its
// extensions. The counter must outlive them.
struct CountedExtension : ModelExtension {
	int* destroyed;
	explicit CountedExtension(int* d) : destroyed(d) {}
	~CountedExtension() override { ++*destroyed; }
	int getTypeId() const override { return 2; }
};
}

TEST(Model, NamesAndMaterials) {
	Model model;
	Mesh* hull = pointMesh({0, 0, 0});
	Mesh* sail = pointMesh({0, 1, 0});
	Mesh* unnamed = pointMesh({0, 2, 0});
	EXPECT_EQ(0, model.addMesh("hull", hull, "wood"));
	EXPECT_EQ(1, model.addMesh("sail", sail, ""));
	EXPECT_EQ(2, model.addMesh("", unnamed));
	EXPECT_EQ(-1, model.addMesh("none", nullptr));
	// pointMesh() returns a mesh nobody holds yet, so the one reference is the model's.
	EXPECT_EQ(1, hull->getReferences());

	// An empty name finds nothing, although mesh 2 was added with one, and case matters in the
	// others.
	EXPECT_EQ(-1, model.findMeshIndex(""));
	EXPECT_EQ(-1, model.findMeshIndex(nullptr));
	EXPECT_EQ(-1, model.findMeshIndex("Hull"));
	EXPECT_EQ(1, model.findMeshIndex("sail"));
	EXPECT_EQ(sail, model.findMesh("sail"));
	EXPECT_EQ(nullptr, model.findMesh("mast"));
	// A missing mesh name comes back as null, while a missing material name below comes back as an
	// empty string.
	EXPECT_EQ(nullptr, model.getMeshName(2));
	EXPECT_STREQ("hull", model.getMeshName(hull));
	EXPECT_EQ(nullptr, model.getMeshName((const Mesh*)nullptr));

	EXPECT_STREQ("wood", model.getMaterialName(0));
	EXPECT_STREQ("", model.getMaterialName(1));
	EXPECT_STREQ("wood", model.getMaterialName("hull"));
	EXPECT_STREQ("", model.getMaterialName("mast"));
	EXPECT_STREQ("", model.getMaterialName(unnamed));
	model.setMaterialName(1, "canvas");
	EXPECT_STREQ("canvas", model.getMaterialName(sail));
	// The form without an index also reaches mesh 2, which was added with no material.
	model.setMaterialName("paint");
	EXPECT_STREQ("paint", model.getMaterialName(2));
	model.setMaterialName(0, "");
	EXPECT_STREQ("", model.getMaterialName(0));

	std::vector<Model::MeshEntry> entries = model.getMeshes();
	ASSERT_EQ(3u, entries.size());
	EXPECT_EQ(sail, entries[1].mesh);
}

TEST(Model, RemovingMeshesShiftsEntries) {
	Model model;
	Mesh* a = pointMesh({0, 0, 0});
	Mesh* b = pointMesh({0, 0, 0});
	Mesh* c = pointMesh({0, 0, 0});
	model.addMesh("a", a);
	model.addMesh("b", b);
	model.addMesh("c", c);
	// The same mesh is entered twice. Removing it by pointer below takes out the first entry and
	// leaves a2.
	model.addMesh("a2", a);
	// The test's own reference keeps c alive after its entry is gone, so that its count can be
	// read.
	c->addReference();
	// Entries behind a removed one move down: c goes from index 2 to 1, so an index kept from
	// before the removal no longer fits.
	model.removeMesh("b");
	EXPECT_EQ(1, model.findMeshIndex("c"));
	model.removeMesh(a);
	EXPECT_EQ(2, model.getMeshCount());
	EXPECT_STREQ("c", model.getMeshName(0));
	EXPECT_STREQ("a2", model.getMeshName(1));
	// An unknown name and an index past the end change nothing.
	model.removeMesh("missing");
	model.removeMesh(7);
	model.removeMesh(0);
	EXPECT_EQ(1, model.getMeshCount());
	EXPECT_EQ(1, c->getReferences());
	c->release();
}

TEST(Model, SkeletonSetLaterMapsSkinBones) {
	Model model;
	Mesh* body = skinnedMesh({0, 0, 0}, "b");
	Mesh* ghost = skinnedMesh({0, 0, 0}, "missing");
	model.addMesh("body", body);
	model.addMesh("ghost", ghost);
	model.addMesh("plain", pointMesh({0, 0, 0}));
	EXPECT_EQ(nullptr, model.getSkinBoneMap(0));

	captureOutput();
	model.setSkeleton(twoBones());
	EXPECT_EQ("Error: No bone for skin missing\n", capturedOutput());
	ASSERT_NE(nullptr, model.getSkinBoneMap(0));
	// The body's skin bone is named b, which is bone 1 of the skeleton. The ghost's name is not
	// found, so its entry falls back to bone 0 after the error. A mesh without a skin gets no map.
	EXPECT_EQ(1, model.getSkinBoneMap(0)[0]);
	EXPECT_EQ(0, model.getSkinBoneMap(1)[0]);
	EXPECT_EQ(nullptr, model.getSkinBoneMap(2));
	// Each rebuild reports again
	captureOutput();
	model.setSkeleton(twoBones());
	EXPECT_EQ("Error: No bone for skin missing\n", capturedOutput());
	model.setSkeleton(nullptr);
	EXPECT_EQ(nullptr, model.getSkinBoneMap(0));
}

TEST(Model, AnimationsAndExtensions) {
	// Declared outside the block so that the extensions can still count into it when the model is
	// destroyed.
	int destroyed = 0;
	{
		Model model;
		Animation* walk = new Animation();
		walk->setName("walk");
		model.addAnimation(new Animation());
		model.addAnimation(walk);
		EXPECT_EQ(2, model.getAnimationCount());
		EXPECT_EQ(walk, model.getAnimation(1));
		EXPECT_EQ(nullptr, model.getAnimation(-1));
		EXPECT_EQ(nullptr, model.getAnimation(2));
		EXPECT_EQ(walk, model.findAnimation("walk"));
		EXPECT_EQ(nullptr, model.findAnimation("run"));
		model.addExtension(new CountedExtension(&destroyed));
		model.addExtension(new CountedExtension(&destroyed));
		EXPECT_EQ(2u, model.getExtensions().size());
	}
	EXPECT_EQ(2, destroyed);
}

TEST(Model, SoftwareSkinningKeepsEachMeshApart) {
	Model model;
	Mesh* left = skinnedMesh({1, 0, 0,  2, 0, 0}, "a");
	Mesh* right = skinnedMesh({0, 0, 7}, "b");
	// Both meshes use the same material, yet each must get its own output and not be merged with
	// the other.
	model.addMesh("left", left, "m");
	model.addMesh("right", right, "m");
	model.setSkeleton(twoBones());
	// Software skinning is still off, so this adds no meshes.
	model.updateSoftwareSkin();
	EXPECT_EQ(2, model.getMeshCount());

	model.setSoftwareSkinning(true);
	model.getSkeleton()->getBone(0)->setPosition(vec3(0, 1, 0));
	model.getSkeleton()->getBone(1)->setPosition(vec3(0, 0, 1));
	model.getSkeleton()->updateSkinMatrices();
	model.updateSoftwareSkin();
	// One output is appended for each skinned mesh, in their order: left's at index 2 and right's
	// at 3.
	ASSERT_EQ(4, model.getMeshCount());
	EXPECT_STREQ("skinned", model.getMeshName(2));
	EXPECT_STREQ("", model.getMaterialName(2));
	Mesh* leftOut = model.getMesh(2);
	Mesh* rightOut = model.getMesh(3);
	ASSERT_EQ(2, leftOut->getVertexCount());
	ASSERT_EQ(1, rightOut->getVertexCount());
	// Bone a moved by 1 along y, which takes (1, 0, 0) to (1, 1, 0). Bone b moved by 1 along z,
	// which takes 7 to 8 in the other mesh.
	EXPECT_EQ(vec3(1, 1, 0), vec3(leftOut->getVertexPosition(0)[0], leftOut->getVertexPosition(0)[1], leftOut->getVertexPosition(0)[2]));
	EXPECT_EQ(2, leftOut->getVertexPosition(1)[0]);
	EXPECT_EQ(vec3(0, 0, 8), vec3(rightOut->getVertexPosition(0)[0], rightOut->getVertexPosition(0)[1], rightOut->getVertexPosition(0)[2]));
	EXPECT_EQ(0, left->getVertexPosition(0)[1]);

	// Later updates reuse the outputs
	model.getSkeleton()->getBone(1)->setPosition(vec3(0, 0, 2));
	model.getSkeleton()->updateSkinMatrices();
	model.updateSoftwareSkin();
	EXPECT_EQ(4, model.getMeshCount());
	// Each update starts from the source vertices and not from the last output: 7 + 2 = 9, where
	// adding to the 8 from before would give 10.
	EXPECT_EQ(9, rightOut->getVertexPosition(0)[2]);
	// An output removed from the model is still safe to skin into
	model.removeMesh(rightOut);
	model.updateSoftwareSkin();
	// The update does not put the removed output back, so the two sources and left's output
	// remain.
	EXPECT_EQ(3, model.getMeshCount());
}
