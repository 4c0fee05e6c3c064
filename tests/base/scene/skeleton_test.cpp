/*
 * Exercises bone posing: key frames or setters change a bone's components, the next skin matrix
 * update carries them down the hierarchy, and the results are compared with hand-worked values.
 * Positions are offsets from the rest pose, so a bone at rest reads zero position and unit scale.
 * The tests build the rest pose before they update skin matrices or apply an animation. The dirty
 * flags tell whether the components or the local matrix were set last, and show which bones an
 * animation touched.
 */
#include "printed.h"
#include <base/animation.h>
#include <base/skeleton.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"

using namespace base;

namespace {
Matrix translation(float x, float y, float z) {
	Matrix m;
	m.setTranslation(vec3(x, y, z));
	return m;
}

/// A chain root -> b1 -> b2 -> b3, each one unit along X from its parent, rest pose built.
struct Chain {
	Skeleton skeleton;
	Chain() {
		Matrix step = translation(1, 0, 0);
		Bone* parent = nullptr;
		const char* names[] = {"root", "b1", "b2", "b3"};
		// Each new bone becomes the parent of the next. The root is stepped too, so the rest
		// positions are x = 1, 2, 3 and 4.
		for(const char* name : names) parent = skeleton.addBone(parent, name, step);
		skeleton.buildRestPose();
		skeleton.updateSkinMatrices();
	}
};

/// One keyset per named bone moving it to (0, 0, 5) at every frame.
Animation* liftAnimation(std::initializer_list<const char*> targets) {
	Animation* a = new Animation();
	for(const char* t : targets) a->addPositionKey(a->addKeyset(t), 0, vec3(0, 0, 5));
	return a;
}

const Matrix identity;
}

TEST(Skeleton, TranslatedRootHasIdentitySkinMatrix) {
	Skeleton s;
	s.addBone(nullptr, "root", translation(1, 2, 3));
	s.buildRestPose();
	EXPECT_EQ(nullptr, s.getSkinMatrices());
	EXPECT_TRUE(s.updateSkinMatrices());
	// The skin matrix carries a point from rest to current pose, so it is identity at rest however
	// far the bone sits from the origin.
	EXPECT_TRUE(nearFloats(identity.m, s.getSkinMatrices()[0].m, 16));
	EXPECT_TRUE(nearVec(vec3(1, 2, 3), s.getBone(0)->getMatrix().getTranslation()));
	// Nothing changed: no bone updates, and the flags do not keep growing
	int flags = s.getBone(0)->getDirtyFlags();
	EXPECT_FALSE(s.updateSkinMatrices());
	EXPECT_FALSE(s.updateSkinMatrices());
	EXPECT_EQ(flags, s.getBone(0)->getDirtyFlags());
}

TEST(Skeleton, PositionMovesAlongRotatedRestFrame) {
	Skeleton s;
	Matrix rest;
	Quaternion(vec3(0, 0, 1), (float)M_PI / 2).toMatrix(rest);
	rest.setTranslation(vec3(5, 0, 0));
	Bone* bone = s.addBone(nullptr, "root", rest);
	s.buildRestPose();
	s.updateSkinMatrices();
	// The offset is taken in the rest frame: a quarter turn about Z sends (1, 0, 0) to (0, 1, 0),
	// which added to the rest place (5, 0, 0) gives (5, 1, 0).
	bone->setPosition(vec3(1, 0, 0));
	EXPECT_TRUE(s.updateSkinMatrices());
	EXPECT_TRUE(nearVec(vec3(5, 1, 0), bone->getMatrix().getTranslation()));
	// Rotation unchanged: the skinning matrix is a pure translation by the offset
	Matrix expected = translation(0, 1, 0);
	EXPECT_TRUE(nearFloats(expected.m, s.getSkinMatrices()[0].m, 16));
}

TEST(Skeleton, ParentScaleReachesChildOffsetAndSkinMatrix) {
	Chain c;
	Bone* root = c.skeleton.getBone(0);
	Bone* child = c.skeleton.getBone(1);
	root->setScale(2);
	c.skeleton.updateSkinMatrices();
	EXPECT_TRUE(nearVec(vec3(1, 0, 0), root->getMatrix().getTranslation()));
	// The root stays at x = 1, and its scale doubles the unit offsets below it: the child lands at
	// 1 + 2 = 3 and the grandchild at 3 + 2 = 5.
	EXPECT_TRUE(nearVec(vec3(3, 0, 0), child->getMatrix().getTranslation()));
	EXPECT_TRUE(nearVec(vec3(2, 2, 2), child->getDerivedScale()));
	const Matrix& abs = child->getMatrix();
	const Matrix& skin = c.skeleton.getSkinMatrices()[1];
	for(int col = 0; col < 3; ++col) {
		// Elements 0, 5 and 10 form the diagonal. The bone matrix stays unscaled; the derived
		// scale appears in the skin matrix instead.
		EXPECT_FLOAT_EQ(1, abs.m[col * 5]);
		EXPECT_FLOAT_EQ(2, skin.m[col * 5]);
	}
	// A grandchild was not touched itself but follows its updated parent
	EXPECT_TRUE(nearVec(vec3(5, 0, 0), c.skeleton.getBone(2)->getMatrix().getTranslation()));
}

TEST(Skeleton, StartBonePosesOnlyItsSubtree) {
	Chain c;
	Bone* branch = c.skeleton.addBone(c.skeleton.getBone(0), "side", translation(0, 1, 0));
	c.skeleton.buildRestPose();
	Animation* a = liftAnimation({"root", "b1", "b2", "b3", "side"});
	// Starts at bone 1, so b1, b2 and b3 are posed; side has a later index but hangs off the root
	// and is left out. Below, -1 means the whole skeleton and 5 is one past the last index.
	EXPECT_EQ(3, c.skeleton.applyAnimation(a, 0, 1));
	EXPECT_NE(Bone::COMPONENTS, c.skeleton.getBone(0)->getDirtyFlags());
	EXPECT_NE(Bone::COMPONENTS, branch->getDirtyFlags());
	for(int i = 1; i <= 3; ++i) EXPECT_TRUE(nearVec(vec3(0, 0, 5), c.skeleton.getBone(i)->getPosition()));

	EXPECT_EQ(5, c.skeleton.applyAnimation(a, 0, -1));
	EXPECT_EQ(0, c.skeleton.applyAnimation(a, 0, 5));
	// Bones without a keyset are not counted
	Animation* partial = liftAnimation({"b2"});
	EXPECT_EQ(1, c.skeleton.applyAnimation(partial, 0));
	delete a;
	delete partial;
}

TEST(Skeleton, BoneModesDecideWhatIsPosed) {
	Animation* a = liftAnimation({"root", "b1", "b2", "b3"});
	// Modes 0 and 1 let keys through, 2 to 4 hold them off. A fresh chain for each mode keeps one
	// case's pose from leaking into the next.
	struct Case { int mode; int posed; } cases[] = {{0, 4}, {1, 4}, {2, 0}, {3, 0}, {4, 0}};
	for(const Case& k : cases) {
		Chain c;
		c.skeleton.setBoneModes(k.mode);
		EXPECT_EQ(k.posed, c.skeleton.applyAnimation(a, 0)) << "mode " << k.mode;
		EXPECT_EQ(k.posed ? 1 : 0, c.skeleton.applyBoneKeys(c.skeleton.getBone(0), a, 0, 0, 0, 1)) << "mode " << k.mode;
	}
	delete a;
}

TEST(Skeleton, HalfWeightBlendsWithRestPose) {
	Chain c;
	Animation* a = new Animation();
	int k = a->addKeyset("b1");
	a->addRotationKey(k, 0, Quaternion());
	a->addPositionKey(k, 0, vec3(4, 2, 0));
	a->addScaleKey(k, 0, vec3(3));
	Bone* b1 = c.skeleton.getBone(1);
	// Mode 0 blends from rest: half of (4, 2, 0) is (2, 1, 0), and scale goes half way from 1 to
	// 3.
	EXPECT_EQ(1, c.skeleton.applyAnimation(a, 0, -1, 0, 0.5f));
	EXPECT_TRUE(b1->getOrientation() == Quaternion());
	EXPECT_TRUE(nearVec(vec3(2, 1, 0), b1->getPosition()));
	EXPECT_TRUE(nearVec(vec3(2), b1->getScale()));
	// Blending with the current pose goes half way again; additive adds to it
	c.skeleton.applyAnimation(a, 0, -1, 1, 0.5f);
	// Half way from (2, 1, 0) to (4, 2, 0); the additive call then adds the full key, (3, 1.5, 0)
	// + (4, 2, 0) = (7, 3.5, 0).
	EXPECT_TRUE(nearVec(vec3(3, 1.5f, 0), b1->getPosition()));
	c.skeleton.applyAnimation(a, 0, -1, 2, 1);
	EXPECT_TRUE(nearVec(vec3(7, 3.5f, 0), b1->getPosition()));
	// Weight 0 only matters for mode 0, which returns to the rest pose
	EXPECT_EQ(0, c.skeleton.applyAnimation(a, 0, -1, 1, 0));
	EXPECT_EQ(1, c.skeleton.applyAnimation(a, 0, -1, 0, 0));
	EXPECT_TRUE(nearVec(vec3(), b1->getPosition()));
	EXPECT_TRUE(nearVec(vec3(1), b1->getScale()));
	delete a;
}

TEST(Skeleton, NameLookups) {
	Chain c;
	EXPECT_EQ(nullptr, c.skeleton.getBone(""));
	EXPECT_EQ(nullptr, c.skeleton.getBone((const char*)nullptr));
	EXPECT_EQ(nullptr, c.skeleton.getBone("missing"));
	EXPECT_EQ(-1, c.skeleton.getBoneIndex(""));
	EXPECT_EQ(2, c.skeleton.getBoneIndex("b2"));
	EXPECT_EQ(c.skeleton.getBone(3), c.skeleton.getBone("b3"));
	EXPECT_STREQ("", c.skeleton.addBone(nullptr, nullptr)->getName());
}

TEST(Skeleton, ForeignParentMakesRootBone) {
	Skeleton a, b;
	Bone* foreign = a.addBone(nullptr, "hand");
	captureOutput();
	Bone* bone = b.addBone(foreign, "finger", translation(1, 0, 0));
	EXPECT_EQ("Warning: Parent 'hand' for bone 'finger' is invalid\n", capturedOutput());
	EXPECT_EQ(-1, bone->getParentIndex());
}

TEST(Skeleton, CopySharesRestPoseAndBoneMap) {
	Chain* c = new Chain();
	Animation* a = liftAnimation({"b3", "root"});
	Skeleton* copy = new Skeleton(c->skeleton);
	EXPECT_EQ(c->skeleton.getRestPose(), copy->getRestPose());
	EXPECT_EQ(2, copy->getRestPose()->references);
	const int* map = a->getBoneMap(&c->skeleton);
	EXPECT_EQ(map, a->getBoneMap(copy));
	// The map is indexed by bone and holds keyset numbers: root was the second target, so 1; b3
	// the first, so 0; b1 has no keys, so -1.
	EXPECT_EQ(1, map[0]);
	EXPECT_EQ(-1, map[1]);
	EXPECT_EQ(0, map[3]);
	delete c;
	// The copy's bones, skinning matrices and rest pose outlive the source
	EXPECT_EQ(1, copy->getRestPose()->references);
	EXPECT_EQ(copy, copy->getBone(2)->getSkeleton());
	EXPECT_EQ(2, copy->applyAnimation(a, 0));
	copy->updateSkinMatrices();
	// Root and b3 each lift by 5
	EXPECT_TRUE(nearVec(vec3(0, 0, 10), copy->getSkinMatrices()[3] * vec3(3, 0, 0) - vec3(3, 0, 0)));
	// The same pointer must still come back after the source skeleton is gone, so the map cannot
	// belong to that skeleton.
	EXPECT_EQ(map, a->getBoneMap(copy));
	delete copy;
	delete a;
}

TEST(Skeleton, ResetReturnsToRestExceptKeptModes) {
	Chain c;
	Bone* b1 = c.skeleton.getBone(1);
	b1->setPosition(vec3(1, 2, 3));
	b1->setScale(4);
	c.skeleton.resetPose();
	EXPECT_TRUE(nearVec(vec3(), b1->getPosition()));
	EXPECT_TRUE(nearVec(vec3(1), b1->getScale()));
	EXPECT_EQ(Bone::AGREE, b1->getDirtyFlags());
	c.skeleton.setBoneModes(3);
	b1->setPosition(vec3(1, 2, 3));
	c.skeleton.resetBone(1);
	EXPECT_TRUE(nearVec(vec3(1, 2, 3), b1->getPosition()));
}

TEST(Skeleton, LocalMatrixDerivesComponents) {
	Chain c;
	Bone* b1 = c.skeleton.getBone(1);
	Matrix m;
	Quaternion q(vec3(0, 1, 0), 0.5f);
	q.toMatrix(m);
	m.setTranslation(vec3(1, 2, 0));
	b1->setLocalMatrix(m);
	EXPECT_EQ(Bone::LOCAL, b1->getDirtyFlags());
	b1->updateTransform();
	EXPECT_EQ(Bone::AGREE, b1->getDirtyFlags());
	// The rest offset (1, 0, 0) is taken out of the matrix translation (1, 2, 0), leaving (0, 2,
	// 0).
	EXPECT_TRUE(nearVec(vec3(0, 2, 0), b1->getPosition()));
	EXPECT_TRUE(nearVec(vec3(1), b1->getScale()));
	// q and -q are the same rotation, so the sign of the dot product is ignored.
	EXPECT_NEAR(1, fabsf(b1->getOrientation().dot(q)), 1e-5f);
	Matrix scaled;
	scaled.m[0] = 2; scaled.m[5] = 3; scaled.m[10] = 4;
	b1->setLocalMatrix(scaled);
	b1->updateTransform();
	EXPECT_TRUE(nearVec(vec3(2, 3, 4), b1->getScale()));
}

TEST(Skeleton, EulerRotationRoundTrips) {
	Bone b;
	b.setEulerRotation(vec3(0, 0.5f, 0));
	EXPECT_TRUE(nearVec(vec3(0, 1, 0).normalised(), vec3(b.getOrientation().x, b.getOrientation().y, b.getOrientation().z).normalised()));
	// The angle set in y is read back in x, and the one set in x comes back in y, so the two calls
	// do not share a component order.
	EXPECT_NEAR(0.5f, b.getEulerRotation().x, 1e-5f);
	b.setEulerRotation(vec3(0.3f, 0, 0));
	vec3 e = b.getEulerRotation();
	EXPECT_NEAR(0.3f, fabsf(e.y), 1e-5f);
	EXPECT_NEAR(0, e.z, 1e-5f);
	EXPECT_EQ(Bone::COMPONENTS, b.getDirtyFlags());
}
