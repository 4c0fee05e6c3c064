/*
 * Tests keyframe animation: editing keys, sampling them between frames, mapping skeleton bones to
 * keysets, extracting a range of frames, and interning animation names as ids. Most tests build a
 * small Animation by hand, adding a keyset first and then using its index for keys and samples.
 * Sampling takes a start position and returns one for the next call, which is only a search hint
 * and must not change the result. Bone maps are cached inside the Animation, so their pointers are
 * compared as well as their contents.
 */
#include <base/animation.h>
#include <base/animationid.h>
#include <base/random.h>
#include <base/skeleton.h>
#include <base/thread.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"

using namespace base;

namespace {
std::vector<int> rotationFrames(const Animation& a, int keyset) {
	std::vector<int> frames;
	for(const Animation::RotationKey& k : a.getKeyset(keyset).rotation) frames.push_back(k.frame);
	return frames;
}

// Compares component by component, so a quaternion and its negative count as different even though
// they describe the same rotation.
bool sameQuaternion(const Quaternion& a, const Quaternion& b) {
	return fabsf(a.w - b.w) < 1e-5f && fabsf(a.x - b.x) < 1e-5f && fabsf(a.y - b.y) < 1e-5f && fabsf(a.z - b.z) < 1e-5f;
}
}

TEST(Animation, KeysInsertInFrameOrder) {
	Animation a;
	int k = a.addKeyset("bone");
	a.addRotationKey(k, 10, Quaternion(0, 1, 0, 0));
	a.addRotationKey(k, 0, Quaternion());
	a.addRotationKey(k, 5, Quaternion(0, 0, 1, 0));
	EXPECT_EQ((std::vector<int>{0, 5, 10}), rotationFrames(a, k));
	EXPECT_EQ(10, a.getLength());
	// A key on a frame that already has one replaces its value; the list keeps three keys.
	a.addRotationKey(k, 5, Quaternion(0, 0, 0, 1));
	EXPECT_EQ((std::vector<int>{0, 5, 10}), rotationFrames(a, k));
	EXPECT_TRUE(a.getKeyset(k).rotation[1].value == Quaternion(0, 0, 0, 1));

	EXPECT_EQ(1, a.removeRotationKey(k, 5));
	EXPECT_EQ(0, a.removeRotationKey(k, 5));
	EXPECT_EQ(0, a.removePositionKey(k, 0));
	// Removing from a keyset that does not exist is harmless and reports 0 keys removed.
	EXPECT_EQ(0, a.removeScaleKey(k + 1, 0));
	EXPECT_EQ((std::vector<int>{0, 10}), rotationFrames(a, k));
	EXPECT_EQ(10, a.getLength());
	// Keys for a keyset that does not exist are dropped
	a.addPositionKey(7, 50, vec3());
	EXPECT_EQ(10, a.getLength());
}

TEST(Animation, KeysetsFoundByTarget) {
	Animation a;
	EXPECT_EQ(0, a.addKeyset("arm"));
	EXPECT_EQ(1, a.addKeyset("leg"));
	// A repeated target gets a keyset of its own, but lookup by name keeps returning the first, 0.
	EXPECT_EQ(2, a.addKeyset("arm"));
	EXPECT_EQ(0, a.findKeyset("arm"));
	EXPECT_EQ(1, a.findKeyset("leg"));
	EXPECT_EQ(-1, a.findKeyset("head"));
	// Names longer than a fixed field would hold are kept whole
	String longName;
	for(int i = 0; i < 10; ++i) longName += "0123456789";
	EXPECT_EQ(3, a.addKeyset(longName));
	EXPECT_EQ(3, a.findKeyset(longName));
}

TEST(Animation, PositionSamplingInterpolatesAndClamps) {
	Animation a;
	int k = a.addKeyset("bone");
	a.addPositionKey(k, 0, vec3(0, 0, 0));
	a.addPositionKey(k, 10, vec3(10, 0, 0));
	// The last field is the returned search position. Frame 2.5 lies between the keys and gives 1;
	// frames up to the first key give 0, and frames from the last key on give 2, the number of
	// keys.
	struct Case { float frame; float x; int next; } cases[] = {
		{2.5f, 2.5f, 1}, {-3, 0, 0}, {0, 0, 0}, {10, 10, 2}, {12, 10, 2},
	};
	for(const Case& c : cases) {
		// Starts from a value that no case expects, so a sample that never wrote its output would
		// fail.
		vec3 out(-1);
		EXPECT_EQ(c.next, a.samplePosition(k, c.frame, 0, out)) << c.frame;
		EXPECT_TRUE(nearVec(vec3(c.x, 0, 0), out)) << c.frame;
	}
}

TEST(Animation, EmptyAndSingleKeyListsSampleDefaults) {
	Animation a;
	int k = a.addKeyset("bone");
	// Both outputs start away from the defaults, so the checks prove that sampling writes them:
	// scale falls back to 1 and position to 0.
	Quaternion q(0, 1, 0, 0);
	vec3 v(5);
	EXPECT_EQ(0, a.sampleRotation(k, 3, 0, q));
	EXPECT_TRUE(q == Quaternion());
	EXPECT_EQ(0, a.sampleScale(k, 3, 0, v));
	EXPECT_EQ(vec3(1), v);
	EXPECT_EQ(0, a.samplePosition(k, 3, 0, v));
	EXPECT_EQ(vec3(), v);
	// A keyset index out of range samples the defaults too
	EXPECT_EQ(0, a.sampleScale(9, 3, 0, v));
	EXPECT_EQ(vec3(1), v);
	a.addScaleKey(k, 4, vec3(2));
	// A single key holds for all frames: the value set at frame 4 comes back at frame 100, even
	// with a start past the only key.
	EXPECT_EQ(0, a.sampleScale(k, 100, 1, v));
	EXPECT_EQ(vec3(2), v);
}

TEST(Animation, EqualRotationsStayPut) {
	Animation a;
	int k = a.addKeyset("bone");
	Quaternion q(vec3(1, 2, 3), 0.7f);
	a.addRotationKey(k, 0, q);
	a.addRotationKey(k, 8, q);
	// Equal keys have no angle between them, where plain spherical interpolation would divide by
	// the sine of zero. Steps of 0.5 are exact in floating point, so the loop does reach frame 8.
	for(float f = 0; f <= 8; f += 0.5f) {
		Quaternion out;
		a.sampleRotation(k, f, 0, out);
		EXPECT_TRUE(sameQuaternion(q, out)) << f;
	}
	// Between different rotations: a quarter of the way from 0 to 90 degrees is 22.5
	a.addRotationKey(k, 8, Quaternion(vec3(1, 2, 3), 0.7f + (float)M_PI / 2));
	Quaternion out;
	a.sampleRotation(k, 2, 0, out);
	EXPECT_TRUE(sameQuaternion(Quaternion(vec3(1, 2, 3), 0.7f + (float)M_PI / 8), out));
}

TEST(Animation, StaleSearchStartSamplesLikeStartZero) {
	// A fixed seed makes a failing trial repeat on the next run.
	base::seedRandom(1234);
	for(int trial = 0; trial < 50; ++trial) {
		Animation a;
		int k = a.addKeyset("bone");
		int keys = 2 + base::random() % 12;
		for(int i = 0; i < keys; ++i) {
			int frame = base::random() % 60;
			a.addPositionKey(k, frame, vec3(randomFloat(), randomFloat(), randomFloat()));
			a.addRotationKey(k, frame, Quaternion(randomFloat(), randomFloat(), randomFloat(), randomFloat()));
		}
		// Two random keys may fall on the same frame and merge, so the real number of keys is read
		// back instead of using the number requested.
		int n = (int)a.getKeyset(k).position.size();
		// Begins at 0 for each trial, because a search position only has meaning for the keys it
		// came from.
		int forward = 0;
		for(int step = 0; step < 40; ++step) {
			float frame = randomFloat() * 80 - 10;
			// Ranges from -1 to n + 2, so starts before the first key and beyond the last are
			// tried too.
			int stale = base::random() % (n + 4) - 1;
			vec3 expected, got;
			Quaternion expectedRotation, gotRotation;
			int next = a.samplePosition(k, frame, 0, expected);
			a.sampleRotation(k, frame, 0, expectedRotation);
			// The returned position must agree as well as the value, or a bad start would carry
			// over into later calls.
			EXPECT_EQ(next, a.samplePosition(k, frame, stale, got));
			EXPECT_TRUE(expected == got) << "frame " << frame << " start " << stale;
			a.sampleRotation(k, frame, stale, gotRotation);
			EXPECT_TRUE(expectedRotation == gotRotation) << "frame " << frame << " start " << stale;
			// Playing forward from the last result finds the same value
			float playFrame = step * 2.0f - 5;
			// Play frames run from -5 to 73 in steps of 2, passing both ends of the keys, which
			// lie within frames 0 to 59.
			a.samplePosition(k, playFrame, 0, expected);
			forward = a.samplePosition(k, playFrame, forward, got);
			EXPECT_TRUE(expected == got) << "frame " << playFrame;
		}
	}
}

TEST(Animation, BoneMapCachedPerRestPose) {
	Skeleton s;
	s.addBone(nullptr, "root");
	s.addBone(s.getBone(0), "arm");
	s.buildRestPose();
	Animation a;
	// More keysets than a signed byte can index
	for(int i = 0; i < 200; ++i) a.addKeyset(String::format("k%d", i));
	a.addKeyset("arm");
	// The map has one element per bone, holding its keyset index or -1. The keysets k0 to k199
	// come first, so "arm" is number 200, and "root" has none.
	const int* map = a.getBoneMap(&s);
	EXPECT_EQ(-1, map[0]);
	EXPECT_EQ(200, map[1]);
	EXPECT_EQ(map, a.getBoneMap(&s));
	EXPECT_EQ(nullptr, a.getBoneMap(nullptr));

	// A skeleton of another rest pose gets its own map, as does one with another bone count
	Skeleton other;
	other.addBone(nullptr, "arm");
	other.addBone(nullptr, "root");
	other.buildRestPose();
	const int* otherMap = a.getBoneMap(&other);
	EXPECT_NE(map, otherMap);
	EXPECT_EQ(200, otherMap[0]);
	Skeleton bare;
	bare.addBone(nullptr, "arm");
	EXPECT_EQ(200, a.getBoneMap(&bare)[0]);
	// The added bone changes the bone count, so the map fetched just before no longer fits and a
	// new one must be built.
	bare.addBone(nullptr, "k7");
	EXPECT_EQ(7, a.getBoneMap(&bare)[1]);
	// Building maps for other skeletons must not move or drop the first one, since callers keep
	// the bare pointer.
	EXPECT_EQ(map, a.getBoneMap(&s));
}

TEST(Animation, BoneMapBuiltOnceAcrossThreads) {
	Skeleton s;
	for(int i = 0; i < 30; ++i) s.addBone(nullptr, String::format("b%d", i));
	s.buildRestPose();
	Animation a;
	// Keysets are added in reverse, so bone i maps to keyset 29 - i and a map that merely copied
	// bone indices would be caught.
	for(int i = 29; i >= 0; --i) a.addKeyset(String::format("b%d", i));
	const int THREADS = 6;
	const int* maps[THREADS] = {};
	Thread threads[THREADS];
	// Holds plain pointers to the test's locals, which is sound only because every thread is
	// waited for before they go out of scope.
	struct Job { const Animation* a; const Skeleton* s; const int** out; };
	for(int i = 0; i < THREADS; ++i)
		threads[i].start([](Job j) { for(int r = 0; r < 200; ++r) *j.out = j.a->getBoneMap(j.s); }, Job{&a, &s, &maps[i]});
	// The results may be read only after this; until then the threads are still writing their own
	// slots.
	for(Thread& t : threads) t.wait();
	for(int i = 0; i < THREADS; ++i) EXPECT_EQ(maps[0], maps[i]);
	EXPECT_EQ(29, maps[0][0]);
	EXPECT_EQ(0, maps[0][29]);
}

TEST(Animation, ExtractShiftsKeysIntoRange) {
	Animation a;
	a.setRate(24);
	int k = a.addKeyset("bone");
	for(int f = 0; f <= 20; f += 5) a.addPositionKey(k, f, vec3((float)f, 0, 0));
	a.addScaleKey(k, 0, vec3(1));
	a.addScaleKey(k, 20, vec3(3));
	// The caller owns the returned animation and deletes it. Of the keys at 0, 5, 10, 15 and 20,
	// only 5 and 10 lie in the range; they move to 0 and 5, and the length is 12 - 5 = 7.
	Animation* part = a.extract(5, 12);
	EXPECT_EQ(7, part->getLength());
	EXPECT_EQ(24, part->getRate());
	ASSERT_EQ(1, part->getKeysetCount());
	EXPECT_STREQ("bone", part->getKeyset(0).target);
	const std::vector<Animation::VectorKey>& pos = part->getKeyset(0).position;
	ASSERT_EQ(2u, pos.size());
	EXPECT_EQ(0, pos[0].frame);
	EXPECT_EQ(vec3(5, 0, 0), pos[0].value);
	EXPECT_EQ(5, pos[1].frame);
	EXPECT_EQ(vec3(10, 0, 0), pos[1].value);
	// No scale key in range: one key holding the value at the first frame
	const std::vector<Animation::VectorKey>& scale = part->getKeyset(0).scale;
	ASSERT_EQ(1u, scale.size());
	EXPECT_EQ(0, scale[0].frame);
	// Frame 5 is a quarter of the way from 0 to 20, so the scale is 1 + (3 - 1) / 4 = 1.5.
	EXPECT_TRUE(nearVec(vec3(1.5f), scale[0].value));
	// A list with no keys at all in the source also comes out with one key.
	EXPECT_EQ(1u, part->getKeyset(0).rotation.size());
	delete part;
}

TEST(Animation, LoopMatch) {
	Animation a;
	EXPECT_EQ(1, a.getLoopMatch());
	int k = a.addKeyset("bone");
	// Twice the length of a unit quaternion, yet the match with the last key must still be 1, so
	// length must not affect it. The differing key at frame 5 must not count either.
	a.addRotationKey(k, 0, Quaternion(2, 0, 0, 0));
	a.addRotationKey(k, 5, Quaternion(vec3(0, 1, 0), 1));
	a.addRotationKey(k, 10, Quaternion());
	EXPECT_NEAR(1, a.getLoopMatch(), 1e-6f);
	// Replaces the last key by a half turn from the first. The quaternion product is the cosine of
	// half that angle, cos(pi/2) = 0.
	a.addRotationKey(k, 10, Quaternion(vec3(0, 1, 0), (float)M_PI));
	EXPECT_NEAR(0, a.getLoopMatch(), 1e-6f);
}

TEST(AnimationID, InternsNamesOnce) {
	int sails = AnimationID::intern("Sails");
	EXPECT_EQ(sails, AnimationID::intern("Sails"));
	EXPECT_EQ(sails, (int)AnimationID("Sails"));
	int wind = AnimationID::intern("Wind");
	EXPECT_NE(sails, wind);
	// Other code may have interned names already, so no fixed id is expected, only that two new
	// names get consecutive ones.
	int fresh = AnimationID::intern("InternsNamesOnce-a");
	EXPECT_EQ(fresh + 1, AnimationID::intern("InternsNamesOnce-b"));
	EXPECT_EQ(-1, AnimationID::intern(""));
	EXPECT_EQ(-1, AnimationID::intern(nullptr));
	EXPECT_EQ(-1, (int)AnimationID());
	EXPECT_STREQ("Wind", AnimationID::getName(wind));
	EXPECT_STREQ("Sails", AnimationID(sails).getName());
	EXPECT_EQ(nullptr, AnimationID::getName(-1));
	// One past the newest id, which holds only if no other name has been interned after the two
	// above.
	EXPECT_EQ(nullptr, AnimationID::getName(fresh + 2));
}
