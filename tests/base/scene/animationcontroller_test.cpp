/*
 * Drives an AnimationController through its main animation, layers, overlays, actions, choice by
 * value and root motion, and reads the result back from its mixer and skeleton. Rig supplies a
 * two-bone model with four clips that are known to both the model and the bank. Calls such as
 * play() choose a slot and set up its starting state; update() then advances times and fades and
 * clears or moves finished slots. Slot numbers can therefore change after an update and are read
 * again where that matters. The last test carries the pose on to drawn pixels.
 */
#include "printed.h"
#include <base/animation.h>
#include <base/animationbank.h>
#include <base/animationcontroller.h>
#include <base/animationid.h>
#include <base/animationmixer.h>
#include <base/model.h>
#include <base/skeleton.h>
#include <gtest/gtest.h>
#include <cstring>
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/shader.h>
#include "base/maths_expect.h"
#include "glfixture.h"

using namespace base;

namespace {
typedef AnimationController AC;

/// Ten frames at ten per second: one second per pass. The root travels along +z by travel
/// and the arm turns by angle.
Animation* clip(float travel, float angle) {
	Animation* a = new Animation();
	a->setRate(10);
	int root = a->addKeyset("root");
	a->addPositionKey(root, 0, vec3());
	a->addPositionKey(root, 10, vec3(0, 0, travel));
	int arm = a->addKeyset("arm");
	a->addRotationKey(arm, 0, Quaternion());
	a->addRotationKey(arm, 10, Quaternion(vec3(0, 0, 1), angle));
	return a;
}

/// A two-bone model with idle, wave, bow and walk clips in its bank.
struct Rig {
	// The controller is declared last, so it is destroyed before the bank and model it was given.
	Model model;
	AnimationBank bank{"root", vec3(0, 0, 1)};
	AnimationController controller;
	int idle = AnimationID::intern("idle"), wave = AnimationID::intern("wave");
	int bow = AnimationID::intern("bow"), walk = AnimationID::intern("walk");

	explicit Rig(bool rootMotion = false) {
		Skeleton* skeleton = new Skeleton();
		Bone* root = skeleton->addBone(nullptr, "root");
		Matrix up;
		up.setTranslation(vec3(0, 1, 0));
		skeleton->addBone(root, "arm", up);
		// Comes after both bones are added, so that the rest pose covers them.
		skeleton->buildRestPose();
		model.setSkeleton(skeleton);
		add(idle, clip(0, 0.2f));
		add(wave, clip(0, 1.0f));
		add(bow, clip(0, -1.0f));
		// Walk is the one clip here whose root travels, 2 units in its one second; the others
		// differ in the angle of the arm.
		add(walk, clip(2, 0.5f));
		// Attached last, once the skeleton is set and the bank is filled: a model without a
		// skeleton leaves the controller without one.
		controller.setModel(&model, &bank, rootMotion);
	}
	void add(int id, Animation* a) { model.addAnimation(a); bank.add(id, a); }
	AnimationMixer& mixer() { return *controller.getMixer(); }
	const Animation* animation(int id) { return bank.getEntries(id)->animation; }
	// Advances in small steps, as a game loop would. The margin of 1e-4 absorbs the rounding in t,
	// so that run(0.15f) makes exactly three updates of 0.05 and not a fourth.
	void run(float seconds, float step = 0.05f) {
		for(float t = 0; t < seconds - 1e-4f; t += step) controller.update(step);
	}
};
}

TEST(AnimationController, IdleWithoutSkeleton) {
	Model bare;
	AnimationBank bank("root", vec3(0, 0, 1));
	AnimationController controller;
	// Neither a skeleton nor any entry in the bank: the calls below must be accepted and leave the
	// action state at 0.
	controller.setModel(&bare, &bank, false);
	EXPECT_EQ(controller.getSkeleton(), nullptr);
	controller.play(AnimationID::intern("idle"));
	controller.playAction(AnimationID::intern("idle"));
	controller.update(0.1f);
	EXPECT_EQ(controller.getActionState(), 0);
}

TEST(AnimationController, ASecondModelLeavesTheFirstSkeletonToItsHolders) {
	Rig first;
	Skeleton* held = first.controller.getSkeleton();	// as a skinned drawable holds it
	ASSERT_NE(held, nullptr);
	Rig second;
	// The controller poses a copy of the model's skeleton and changes to a new one here. The old
	// copy must stay readable for whoever still points at it.
	first.controller.setModel(&second.model, &second.bank, false);
	EXPECT_NE(first.controller.getSkeleton(), held);
	EXPECT_EQ(held->getBoneCount(), 2);
	EXPECT_NE(held->getBone("arm"), nullptr);
	// The same model again, and one without a skeleton, keep every copy handed out alive
	Skeleton* secondHeld = first.controller.getSkeleton();
	first.controller.setModel(&second.model, &second.bank, false);
	Model bare;
	first.controller.setModel(&bare, &second.bank, false);
	EXPECT_EQ(secondHeld->getBoneCount(), 2);
}

TEST(AnimationController, MainAnimationsCrossFadeAndCompact) {
	Rig rig;
	ASSERT_NE(rig.controller.getSkeleton(), nullptr);
	// The pose goes into a copy, so several controllers can share one model.
	EXPECT_NE(rig.controller.getSkeleton(), rig.model.getSkeleton());
	rig.controller.play(rig.idle);
	EXPECT_EQ(rig.controller.getMainSlot(), 0);
	// The first animation has nothing to fade from and starts at full weight, while the next one
	// starts at 0 in a second slot.
	EXPECT_EQ(rig.mixer().getWeight(0), 1);
	rig.controller.play(rig.wave);
	EXPECT_EQ(rig.controller.getMainSlot(), 1);
	EXPECT_EQ(rig.mixer().getWeight(1), 0);

	// The cross-fade takes 0.3 seconds: 0.1 + 0.05 brings both weights to one half, and the next
	// 0.15 completes it.
	rig.controller.update(0.1f);
	rig.controller.update(0.05f);
	EXPECT_NEAR(rig.mixer().getWeight(0), 0.5f, 1e-4);
	EXPECT_NEAR(rig.mixer().getWeight(1), 0.5f, 1e-4);
	rig.controller.update(0.15f);
	// With the fade complete, wave moves down from slot 1 to slot 0 and slot 1 is emptied in both
	// the mixer and the controller's own slot records.
	EXPECT_EQ(rig.controller.getMainSlot(), 0);
	EXPECT_EQ(rig.mixer().getAnimation(0), rig.animation(rig.wave));
	EXPECT_EQ(rig.mixer().getWeight(0), 1);
	EXPECT_EQ(rig.mixer().getAnimation(1), nullptr);
	EXPECT_EQ(rig.controller.getSlotInfo(1)->entry, nullptr);

	// The same identifier again changes nothing
	float time = rig.mixer().getTime(0);
	rig.controller.play(rig.wave);
	EXPECT_EQ(rig.controller.getMainSlot(), 0);
	EXPECT_EQ(rig.mixer().getAnimation(1), nullptr);
	EXPECT_EQ(rig.mixer().getTime(0), time);

	// An unknown identifier forgets the main slot but keeps it playing
	rig.controller.play(AnimationID::intern("nothing-like-it"));
	EXPECT_EQ(rig.controller.getMainSlot(), -1);
	EXPECT_EQ(rig.mixer().getAnimation(0), rig.animation(rig.wave));
}

TEST(AnimationController, LayersSitAfterTheBase) {
	Rig rig;
	rig.controller.play(rig.idle);
	// Layer 1 lands in mixer slot 3, clear of slots 0 and 1, which the main cross-fade uses. Its
	// speed is 0 because the caller sets the progress directly, here to one half.
	rig.controller.setLayer(rig.wave, 1, 0.5f, 0.7f, true);
	EXPECT_EQ(rig.mixer().getAnimation(3), rig.animation(rig.wave));
	EXPECT_EQ(rig.mixer().getSpeed(3), 0);
	EXPECT_FLOAT_EQ(rig.mixer().getProgress(3), 0.5f);
	EXPECT_FLOAT_EQ(rig.mixer().getWeight(3), 0.7f);
	EXPECT_EQ(rig.mixer().getMode(3), 2);
	// The layer is already occupied, so wave stays although bow is asked for; the call changes
	// progress and weight.
	rig.controller.setLayer(rig.bow, 1, 0.25f, 0.3f, false);
	EXPECT_EQ(rig.mixer().getAnimation(3), rig.animation(rig.wave));
	EXPECT_FLOAT_EQ(rig.mixer().getProgress(3), 0.25f);
	EXPECT_FLOAT_EQ(rig.mixer().getWeight(3), 0.3f);
	// Layers keep their place while the main animation cross-fades
	rig.controller.play(rig.walk);
	// Longer than the 0.3 second fade, so walk has already moved down to slot 0 by the end, and
	// the layer must not move with it.
	rig.run(0.5f);
	EXPECT_EQ(rig.mixer().getAnimation(3), rig.animation(rig.wave));
	EXPECT_EQ(rig.controller.findOverlay(rig.wave), 3);
}

TEST(AnimationController, OverlayFadesInPlaysOnceAndGoes) {
	Rig rig;
	rig.controller.play(rig.idle);
	// One base slot puts the first overlay in slot 1.
	rig.controller.setBaseSlotCount(1);
	rig.controller.playOverlay(rig.wave, AC::STOP, true);
	int slot = rig.controller.findOverlay(rig.wave);
	ASSERT_EQ(slot, 1);
	EXPECT_EQ(rig.mixer().getWeight(slot), 0);
	// Half of the 0.3 second fade; the second half follows below.
	rig.run(0.15f);
	EXPECT_NEAR(rig.mixer().getWeight(slot), 0.5f, 1e-4);
	rig.run(0.15f);
	EXPECT_NEAR(rig.mixer().getWeight(slot), 1, 1e-5);
	EXPECT_TRUE(rig.controller.isOverlayPlaying(rig.wave));
	// The overlay has now played for 1.05 seconds, just past the end of its one-second clip, so
	// STOP turns it to fading. A further 0.3 seconds brings its weight to 0 and empties the slot.
	rig.run(0.75f);
	EXPECT_EQ(rig.controller.getSlotInfo(slot)->state, AC::FADING);
	EXPECT_LT(rig.mixer().getWeight(slot), 1);
	rig.run(0.3f);
	EXPECT_FALSE(rig.controller.isOverlayPlaying(rig.wave));
	EXPECT_EQ(rig.mixer().getAnimation(slot), nullptr);
	// The main animation never lost its weight
	EXPECT_EQ(rig.mixer().getWeight(0), 1);

	// Stopping without fade drops the weight at once and frees the slot on the next update
	rig.controller.playOverlay(rig.bow, AC::LOOP, false);
	EXPECT_TRUE(rig.controller.isOverlayPlaying(rig.bow));
	rig.controller.stopOverlays(false);
	// Even a very short step is enough, because there is no fade left to wait for.
	rig.controller.update(0.01f);
	EXPECT_FALSE(rig.controller.isOverlayPlaying(rig.bow));
}

TEST(AnimationController, EndActions) {
	{
		SCOPED_TRACE("reverse for ever");
		Rig rig;
		rig.controller.play(rig.idle);
		rig.controller.playAction(rig.wave, AC::REVERSE, 1, false);
		int slot = rig.controller.getActiveSlot();
		// 1.5 seconds is half way through the backward pass, hence the negative speed. One second
		// later the third pass runs forwards again.
		rig.run(1.5f);
		EXPECT_LT(rig.mixer().getSpeed(slot), 0);
		rig.run(1.0f);
		EXPECT_GT(rig.mixer().getSpeed(slot), 0);
		EXPECT_EQ(rig.controller.getActionState(), 2);
		EXPECT_EQ(rig.mixer().getAnimation(rig.controller.getActiveSlot()), rig.animation(rig.wave));
	}
	{
		SCOPED_TRACE("there and back, then stop");
		Rig rig;
		rig.controller.play(rig.idle);
		rig.controller.playAction(rig.wave, AC::THERE_AND_BACK, 1, true);
		EXPECT_EQ(rig.controller.getActionState(), 2);
		// There and back takes 2 seconds in all, so at 1.5 the action is still running in state 2.
		// At 2.1 it is over: no active slot, and state 0.
		rig.run(1.5f);
		EXPECT_EQ(rig.controller.getActionState(), 2);
		EXPECT_EQ(rig.mixer().getWeight(0), 0) << "the main animation faded out under the action";
		rig.run(0.6f);
		EXPECT_EQ(rig.controller.getActiveSlot(), -1);
		EXPECT_EQ(rig.controller.getActionState(), 0);
		// Leaves time for the 0.3 second fade back to the main animation. The main slot is asked
		// for again rather than assumed, since slots can move.
		rig.run(0.4f);
		EXPECT_EQ(rig.mixer().getWeight(rig.controller.getMainSlot()), 1);
		EXPECT_EQ(rig.controller.getActionSlot(), -1);
		EXPECT_EQ(rig.mixer().getAnimation(1), nullptr);
	}
	{
		SCOPED_TRACE("there and back, then hold");
		Rig rig;
		rig.controller.play(rig.idle);
		rig.controller.playAction(rig.wave, AC::THERE_AND_BACK_HOLD, 1, false);
		int slot = rig.controller.getActiveSlot();
		// Both passes end after 2 seconds. The remaining second shows that the action keeps its
		// slot at frame 0, in state 3.
		rig.run(3.0f);
		EXPECT_EQ(rig.controller.getActiveSlot(), slot);
		EXPECT_EQ(rig.mixer().getTime(slot), 0);
		EXPECT_EQ(rig.controller.getActionState(), 3);
	}
}

TEST(AnimationController, MissingActionIsReported) {
	Rig rig;
	captureOutput();
	rig.controller.playAction(AnimationID::intern("cartwheel"));
	// -1 names no animation, so it is dropped without a message; the expected output holds the
	// line for cartwheel alone.
	rig.controller.playAction(-1);
	EXPECT_EQ(capturedOutput(), "Missing animation cartwheel\n");
	EXPECT_EQ(rig.controller.getActionState(), 0);
}

TEST(AnimationController, ValueChoosesGaitOnce) {
	Rig rig;
	AnimationBank bank("root", vec3(0, 0, 1));
	Animation* slow = clip(1, 0.1f);
	Animation* fast = clip(4, 0.1f);
	rig.model.addAnimation(slow);
	rig.model.addAnimation(fast);
	// Filed under -1, these clips can be reached by value but not by identifier. Their speeds are
	// 1 and 4, which puts the midpoint at 2.5: 1.2 chooses slow and 3.5 chooses fast.
	bank.add(-1, slow, ~0u, 1, true);
	bank.add(-1, fast, ~0u, 1, true);
	rig.controller.setBank(&bank);
	rig.controller.setValue(1.2f);
	int slot = rig.controller.getActiveSlot();
	ASSERT_GE(slot, 0);
	EXPECT_EQ(rig.mixer().getAnimation(slot), slow);
	// The clip is played faster to match the request: 1.2 wanted over 1 measured.
	EXPECT_FLOAT_EQ(rig.mixer().getSpeed(slot), 1.2f);
	// A marker speed that the controller would overwrite if it handled the repeated value again.
	rig.mixer().setSpeed(7, slot);
	rig.controller.setValue(1.2f);
	EXPECT_EQ(rig.mixer().getSpeed(slot), 7) << "the same value did the work twice";
	// Lets the fade finish, so that slow alone determines the blended value.
	rig.run(0.3f);
	EXPECT_NEAR(rig.controller.getBlendedValue(), 1.2f, 1e-5);
	rig.controller.setValue(3.5f);
	EXPECT_NE(rig.controller.getActiveSlot(), slot);
	EXPECT_EQ(rig.mixer().getAnimation(rig.controller.getActiveSlot()), fast);
}

TEST(AnimationController, RootMotionAcrossLoopWrap) {
	Rig rig(true);
	rig.controller.play(rig.walk);
	rig.controller.update(0.9f);
	// The clip travels 2 units per second, so 0.9 seconds give 1.8.
	EXPECT_TRUE(nearVec(rig.controller.getRootMotionTranslation(), vec3(0, 0, 1.8f), 1e-4f));
	// From frame 9 over the loop end to frame 1: 0.4 forwards, not 1.6 back
	rig.controller.update(0.2f);
	EXPECT_TRUE(nearVec(rig.controller.getRootMotionTranslation(), vec3(0, 0, 0.4f), 1e-4f));
	const Bone* root = rig.controller.getSkeleton()->getBone(0);
	// The motion is handed to the caller and taken out of the pose. If the root kept it as well, a
	// model moved by the caller would travel twice.
	EXPECT_TRUE(nearVec(root->getPosition(), vec3()));
	EXPECT_TRUE(nearVec(root->getMatrix().getTranslation(), vec3()));
}

using AnimationControllerGL = GLTest;

TEST_F(AnimationControllerGL, SkinnedModelMovesBetweenFrames) {
	// One bone sliding one unit along x per second carries a triangle skinned to it
	Model model;
	Skeleton* skeleton = new Skeleton();
	skeleton->addBone(nullptr, "root");
	skeleton->buildRestPose();
	model.setSkeleton(skeleton);
	Animation* slide = new Animation();
	slide->setRate(10);
	int keys = slide->addKeyset("root");
	slide->addPositionKey(keys, 0, vec3());
	slide->addPositionKey(keys, 10, vec3(1, 0, 0));
	model.addAnimation(slide);
	AnimationBank bank("root", vec3(1, 0, 0));
	int id = AnimationID::intern("slide");
	bank.add(id, slide);

	const float corners[] = { -0.9f, -0.9f, 0, -0.1f, -0.9f, 0, -0.5f, 0.9f, 0 };
	VertexBuffer* vertices = new VertexBuffer();
	vertices->format.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
	// Three vertices of 12 bytes, one FLOAT3 each.
	vertices->copyData(corners, 3, 12);
	VertexBuffer* skin = new VertexBuffer();
	skin->format.add(VertexAttribute::SKINWEIGHT, VertexAttribute::FLOAT4);
	skin->format.add(VertexAttribute::SKININDEX, VertexAttribute::SHORT4);
	// Reserves three vertices of 24 bytes without source data: four float weights (16 bytes) and
	// then four short indices (8 bytes), filled in by the loop.
	skin->copyData(nullptr, 3, 24);
	for(int v = 0; v < 3; ++v) {
		char* p = (char*)skin->getData() + v * 24;
		const float weights[4] = { 1, 0, 0, 0 };
		// Full weight on the first index, which is 0, so each corner follows skin bone 0 rigidly.
		memcpy(p, weights, 16);
		memset(p + 16, 0, 8);
	}
	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(vertices);
	mesh->setSkinBuffer(skin);
	mesh->initSkin(1, 1);
	// Ties skin bone 0 to the skeleton's bone by name; applySkin later gets the mapping from the
	// model.
	mesh->setSkinBoneName(0, "root");
	model.addMesh("body", mesh);

	AnimationController controller;
	controller.setModel(&model, &bank, false);
	controller.play(id);
	// The clone receives the skinned vertices while mesh keeps the unposed ones as the source for
	// the next frame. The reference taken here is given back by release() at the end.
	Mesh* drawn = mesh->clone();
	drawn->addReference();
	drawn->getVertexBuffer()->create();

	Shader* shader = Shader::createInternal(
		"#version 150\nin vec3 vertex;\nvoid main() { gl_Position = vec4(vertex, 1.0); }\n",
		"#version 150\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n");
	ASSERT_NE(shader, nullptr);
	GLuint vao = 0;
	glGenVertexArrays(1, &vao);
	// The order matters: pose the skeleton, skin the vertices in memory, upload them, then draw.
	// Returns one pixel from the triangle's first place and one from its later place.
	auto draw = [&](float seconds) {
		controller.update(seconds);
		mesh->applySkin(controller.getSkeleton(), model.getSkinBoneMap(0), drawn);
		drawn->getVertexBuffer()->upload();
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		shader->bind();
		glBindVertexArray(vao);
		drawn->getVertexBuffer()->bind();
		glVertexAttribPointer(VertexAttribute::getLocation(VertexAttribute::VERTEX), 3, GL_FLOAT, GL_FALSE, 12, nullptr);
		glEnableVertexAttribArray(VertexAttribute::getLocation(VertexAttribute::VERTEX));
		glDrawArrays(GL_TRIANGLES, 0, 3);
		glFinish();
		return std::make_pair(readPixel(16, 32), readPixel(42, 32));
	};
	auto start = draw(0);
	// One unit per second for 0.8 seconds moves the triangle's centre from x = -0.5 to x = 0.3.
	// Half way up it is 0.4 wide, so the two places do not overlap and the pixels swap colours.
	auto later = draw(0.8f);
	EXPECT_EQ(start.first, 0xffffffffu);
	EXPECT_EQ(start.second, 0x000000ffu);
	EXPECT_EQ(later.first, 0x000000ffu);
	EXPECT_EQ(later.second, 0xffffffffu);
	glBindVertexArray(0);
	glDeleteVertexArrays(1, &vao);
	delete shader;
	drawn->release();
}
