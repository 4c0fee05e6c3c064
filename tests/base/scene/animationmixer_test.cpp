/*
 * Tests the slots of an AnimationMixer directly: how time advances, wraps or stops, how slots are
 * found and reused, and how weights and modes combine into a pose. MixerRig provides a two-bone
 * skeleton and a clip that lifts the arm one unit per frame, so positions read as frame numbers.
 * play() fills a slot, update() advances the slots and poses the skeleton, and its return value
 * tells whether anything changed.
 */
#include <base/animation.h>
#include <base/animationmixer.h>
#include <base/skeleton.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"

using namespace base;

namespace {
/// Root with one child "arm" one unit along X; animations of 20 frames at rate 10 move the arm.
struct MixerRig {
	Skeleton skeleton;
	Animation move;
	MixerRig() {
		Matrix step;
		step.setTranslation(vec3(1, 0, 0));
		// The inner call returns the root, which becomes the arm's parent. Each bone is offset by
		// 1, so the arm rests at x = 2.
		skeleton.addBone(skeleton.addBone(nullptr, "root", step), "arm", step);
		skeleton.buildRestPose();
		skeleton.updateSkinMatrices();
		move.setRate(10);
		int k = move.addKeyset("arm");
		move.addPositionKey(k, 0, vec3(0, 0, 0));
		move.addPositionKey(k, 20, vec3(0, 20, 0));
	}
	// Gives the offset from the rest pose, so an arm at rest reads as zero.
	vec3 arm() const { return skeleton.getBone(1)->getPosition(); }
};
}

TEST(AnimationMixer, LoopingSlotWrapsAndCountsLoops) {
	MixerRig r;
	AnimationMixer mixer(&r.skeleton);
	// The arguments are animation, speed, mode, weight and loop.
	int slot = mixer.play(&r.move, 1, 0, 1, 1);
	EXPECT_EQ(0, slot);
	// 2.5 seconds are 25 frames, which wrap at 20 to frame 5 after one loop.
	EXPECT_TRUE(mixer.update(2.5f));
	EXPECT_FLOAT_EQ(5, mixer.getTime(slot));
	EXPECT_EQ(1, mixer.getLoopCount(slot));
	EXPECT_FALSE(mixer.isFinished(slot));
	EXPECT_TRUE(nearVec(vec3(0, 5, 0), r.arm()));
	// Backwards through the start
	mixer.setSpeed(-1, slot);
	mixer.update(1);
	EXPECT_FLOAT_EQ(15, mixer.getTime(slot));
	// 5 - 10 wraps to 15. The count is that of the latest update, not a running total, which would
	// be 0 here.
	EXPECT_EQ(-1, mixer.getLoopCount(slot));
	// Speed 0 does not move and counts no loops
	mixer.setSpeed(0, slot);
	EXPECT_FALSE(mixer.update(1));
	EXPECT_EQ(0, mixer.getLoopCount(slot));
}

TEST(AnimationMixer, OneShotSlotStopsAtEitherEnd) {
	MixerRig r;
	AnimationMixer mixer(&r.skeleton);
	int slot = mixer.play(&r.move, 1, 0, 1, 0);
	mixer.update(5);
	EXPECT_FLOAT_EQ(20, mixer.getTime(slot));
	EXPECT_TRUE(mixer.isFinished(slot));
	mixer.setSpeed(-1, slot);
	// Finished depends on the direction: frame 20 is the end going forwards but the start going
	// backwards.
	EXPECT_FALSE(mixer.isFinished(slot));
	mixer.update(5);
	EXPECT_FLOAT_EQ(0, mixer.getTime(slot));
	EXPECT_TRUE(mixer.isFinished(slot));
	EXPECT_TRUE(mixer.isFinished(7));
	EXPECT_TRUE(mixer.isFinished(-1));
	// advance wraps or clamps in frames
	mixer.advance(30, slot);
	EXPECT_FLOAT_EQ(20, mixer.getTime(slot));
	mixer.setLoop(true, slot);
	mixer.advance(-25, slot);
	EXPECT_FLOAT_EQ(15, mixer.getTime(slot));
}

TEST(AnimationMixer, LoopArgumentDefaultsToTheAnimation) {
	MixerRig r;
	AnimationMixer mixer(&r.skeleton);
	r.move.setLoop(false);
	EXPECT_FALSE(mixer.getLoop(mixer.play(&r.move, 1, 0, 1, -1)));
	r.move.setLoop(true);
	// 0x80 is -128 as a signed char: like -1, it falls back to the animation's own setting, while
	// 0 overrides it.
	EXPECT_TRUE(mixer.getLoop(mixer.play(&r.move, 1, 0, 1, (signed char)0x80)));
	EXPECT_FALSE(mixer.getLoop(mixer.play(&r.move, 1, 0, 1, 0)));
	// A null animation takes no slot, so the count stays at the three played above.
	EXPECT_EQ(-1, mixer.play(nullptr));
	EXPECT_EQ(3, mixer.getSlotCount());
	EXPECT_EQ(r.move.getBoneMap(&r.skeleton), mixer.getBoneMap(0));
}

TEST(AnimationMixer, SlotsAllocateReuseAndSwap) {
	MixerRig r;
	Animation other;
	AnimationMixer mixer(&r.skeleton);
	EXPECT_EQ(0, mixer.getFreeSlot());
	// Asking for slot 5 in an empty mixer creates slots 0 to 4 as well, empty and at speed 1.
	EXPECT_EQ(5, mixer.play(&r.move, 1, 0, 1, -1, -1, 5));
	EXPECT_EQ(6, mixer.getSlotCount());
	for(int i = 0; i < 5; ++i) EXPECT_EQ(nullptr, mixer.getAnimation(i));
	EXPECT_EQ(nullptr, mixer.getAnimation(6));
	EXPECT_EQ(1, mixer.getSpeed(0));
	EXPECT_EQ(0, mixer.allocateSlot());
	EXPECT_EQ(5, mixer.nextSlot(-1));
	EXPECT_EQ(-1, mixer.nextSlot(5));
	EXPECT_EQ(5, mixer.findSlot(&r.move, -1));
	// The key must match the sixth argument of play(), which was -1.
	EXPECT_EQ(-1, mixer.findSlot(&r.move, 0));

	mixer.play(&other, 1, 0, 1, -1, 1, 2);
	// Slot 8 does not exist yet, so the mixer grows to nine slots before the swap.
	mixer.swapSlots(2, 8);
	EXPECT_EQ(9, mixer.getSlotCount());
	EXPECT_EQ(&other, mixer.getAnimation(8));
	EXPECT_EQ(nullptr, mixer.getAnimation(2));
	EXPECT_EQ(8, mixer.findSlot(&other, 1));
	mixer.stop(5);
	mixer.stop(40);
	EXPECT_EQ(8, mixer.nextSlot(-1));
	mixer.clear();
	EXPECT_EQ(0, mixer.getSlotCount());
	EXPECT_FALSE(mixer.update(1));
}

TEST(AnimationMixer, WeightsFadesAndProgress) {
	MixerRig r;
	AnimationMixer mixer(&r.skeleton);
	int slot = mixer.play(&r.move, 1, 0, 0.5f);
	mixer.update(0);	// clears the changed flag
	// True while the fade has further to go. 0.75 + 0.5 is cut off at 1 and returns false.
	EXPECT_TRUE(mixer.fadeIn(0.25f, slot));
	EXPECT_FLOAT_EQ(0.75f, mixer.getWeight(slot));
	EXPECT_FALSE(mixer.fadeIn(0.5f, slot));
	EXPECT_FLOAT_EQ(1, mixer.getWeight(slot));
	EXPECT_TRUE(mixer.update(0, false));
	EXPECT_FALSE(mixer.update(0, false));
	// Setting the weight it already has does not count as a change.
	mixer.setWeight(1, slot);
	EXPECT_FALSE(mixer.update(0, false));
	EXPECT_TRUE(mixer.fadeOut(0.5f, slot));
	EXPECT_FALSE(mixer.fadeOut(0.75f, slot));
	EXPECT_FLOAT_EQ(0, mixer.getWeight(slot));

	// Progress runs over the length less one, 19 for this clip, and the call returns that 19. For
	// a length of 1 the divisor would be 0, so the progress is given as 0.
	EXPECT_FLOAT_EQ(19, mixer.setProgress(0.5f, slot));
	EXPECT_FLOAT_EQ(9.5f, mixer.getTime(slot));
	EXPECT_FLOAT_EQ(0.5f, mixer.getProgress(slot));
	// A single-frame animation has no progress to divide
	Animation still;
	still.addPositionKey(still.addKeyset("arm"), 1, vec3());
	int s = mixer.play(&still);
	mixer.setTime(1, s);
	EXPECT_FLOAT_EQ(0, mixer.getProgress(s));
}

TEST(AnimationMixer, ApplyBlendsSlotsInOrder) {
	MixerRig r;
	Animation lift;
	lift.setRate(10);
	lift.addPositionKey(lift.addKeyset("arm"), 0, vec3(0, 0, 4));
	AnimationMixer mixer(&r.skeleton);
	int a = mixer.play(&r.move, 0, 0, 1);
	mixer.setTime(10, a);
	int b = mixer.play(&lift, 0, 2, 0.5f);
	EXPECT_TRUE(mixer.update(0));
	// Slot a sets (0, 10, 0) at full weight; slot b, in additive mode 2, then adds half of (0, 0,
	// 4).
	EXPECT_TRUE(nearVec(vec3(0, 10, 2), r.arm()));
	EXPECT_EQ(0, mixer.getMode(a));
	EXPECT_EQ(2, mixer.getMode(b));

	// Weight 0 with an additive mode poses nothing
	mixer.setWeight(0, b);
	mixer.stop(a);
	EXPECT_FALSE(mixer.apply(false));
	EXPECT_TRUE(nearVec(vec3(0, 10, 2), r.arm()));
	// Weight 0 with mode 0 returns the bones to the rest pose
	mixer.play(&lift, 0, 0, 0, -1, -1, b);
	EXPECT_TRUE(mixer.apply(true));
	EXPECT_TRUE(nearVec(vec3(), r.arm()));
	EXPECT_TRUE(nearVec(vec3(2, 0, 0), r.skeleton.getBone(1)->getMatrix().getTranslation()));

	AnimationMixer unattached(nullptr);
	// Without a skeleton the slot is still filled, but there is no bone map and nothing to pose.
	unattached.play(&lift);
	EXPECT_EQ(nullptr, unattached.getBoneMap(0));
	EXPECT_FALSE(unattached.update(1));
}
