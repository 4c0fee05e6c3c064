/*
 * Checks how an AnimationBank files clips under integer identifiers, measures the travel of their
 * root bone and picks between them by mask bit, weight or speed. walk() builds the clips, and
 * ValueBank registers several under one identifier and on the value list that pickByValue
 * searches. An entry's value is its speed along the direction given to the bank's constructor. The
 * animations stay with the tests, which delete them or keep them on the stack.
 */
#include <base/animation.h>
#include <base/animationbank.h>
#include <base/animationid.h>
#include <base/random.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"

using namespace base;

namespace {
/// The root moves from the origin to end over length frames; a second bone turns when turn is set.
Animation* walk(const vec3& end, int length, float rate, bool turn = false) {
	// The root keyset is added first and so has index 0, which RootMotionGivesValue relies on. The
	// caller deletes the result.
	Animation* a = new Animation();
	a->setRate(rate);
	int root = a->addKeyset("root");
	a->addPositionKey(root, 0, vec3());
	a->addPositionKey(root, length, end);
	int arm = a->addKeyset("arm");
	a->addRotationKey(arm, 0, Quaternion());
	a->addRotationKey(arm, length, turn ? Quaternion(vec3(0, 0, 1), 1.0f) : Quaternion());
	return a;
}

/// A bank whose value list holds animations of the given speeds along -Y (rate 10, 20 frames).
struct ValueBank {
	AnimationBank bank{"root", vec3(0, -1, 0)};
	std::vector<Animation*> animations;
	ValueBank(std::initializer_list<float> speeds, uint32_t mask = ~0u) {
		for(float s : speeds) {
			// 20 frames at rate 10 last 2 seconds, so the end lies at twice the speed: s = 8 ends
			// at y = -16.
			animations.push_back(walk(vec3(0, -s * 2, 0), 20, 10));
			bank.add(AnimationID::intern("move"), animations.back(), mask, 1, true);
		}
	}
	// Runs before the members are destroyed, so the bank still holds these pointers when it goes
	// and its destructor must not read them.
	~ValueBank() { for(Animation* a : animations) delete a; }
	Animation* of(const AnimationBank::Entry* e) const { return e ? e->animation : nullptr; }
};
}

TEST(AnimationBank, RootMotionGivesValue) {
	Animation* a = walk(vec3(0, -10, 0), 20, 10);
	Quaternion quarter(vec3(0, 1, 0), 1.5707963f);
	// Keyset 0 is the root, so these keys turn the root bone itself.
	a->addRotationKey(0, 0, Quaternion());
	a->addRotationKey(0, 20, quarter);
	AnimationBank bank("root", vec3(0, -1, 0));
	bank.add(AnimationID::intern("walk"), a);
	const AnimationBank::Entry* e = bank.getEntries(AnimationID::intern("walk"));
	ASSERT_NE(nullptr, e);
	// 10 units along -Y in 2 seconds.
	EXPECT_FLOAT_EQ(5, e->value);
	EXPECT_TRUE(nearVec(vec3(0, -10, 0), e->rootTravel));
	EXPECT_TRUE(nearVec(vec3(), e->rootStart));
	// q and -q are the same rotation, hence the absolute value.
	EXPECT_NEAR(1, fabsf(e->rootTurn.dot(quarter)), 1e-5f);
	EXPECT_EQ(~0u, e->getMask());

	// No root bone or no root keyset: nothing measured
	AnimationBank blind(nullptr, vec3(0, -1, 0));
	blind.add(1, a);
	EXPECT_EQ(0, blind.getEntries(1)->value);
	AnimationBank other("hips", vec3(0, -1, 0));
	other.add(1, a);
	EXPECT_TRUE(nearVec(vec3(), other.getEntries(1)->rootTravel));
	delete a;
}

TEST(AnimationBank, EntriesListedPerIdentifierInOrder) {
	Animation a, b;
	AnimationBank bank("root", vec3(0, 1, 0));
	bank.add(3, &a);
	bank.add(3, &b, 2, 5);
	// A null animation adds no entry, so the list checked below ends after b.
	bank.add(3, nullptr);
	// An unnamed animation cannot be listed by identifier but must not break the bank
	bank.add(-1, &a, ~0u, 1, true);
	const AnimationBank::Entry* e = bank.getEntries(3);
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(&a, e->animation);
	ASSERT_NE(nullptr, e->next);
	EXPECT_EQ(&b, e->next->animation);
	EXPECT_EQ(5, e->next->weight);
	EXPECT_EQ(nullptr, e->next->next);
	EXPECT_EQ(nullptr, bank.getEntries(0));
	EXPECT_EQ(nullptr, bank.getEntries(-1));
	EXPECT_EQ(nullptr, bank.pick(-1));
	EXPECT_EQ(nullptr, bank.pick(99));
	// Only the unnamed add asked for the value list, and it is listed there despite its identifier
	// of -1.
	EXPECT_EQ(1u, bank.getValueList().size());
}

TEST(AnimationBank, PickSingleEntryByMask) {
	Animation a;
	AnimationBank bank("root", vec3(0, 1, 0));
	bank.add(0, &a, 1u << 2);
	// The second argument is a bit number, not a mask: 2 matches 1u << 2. -1 accepts the entry
	// whatever its mask, and 40 lies beyond the 32 bits.
	EXPECT_EQ(&a, bank.pick(0, 2)->animation);
	EXPECT_EQ(nullptr, bank.pick(0, 1));
	EXPECT_EQ(&a, bank.pick(0, -1)->animation);
	EXPECT_EQ(nullptr, bank.pick(0, 40));
}

TEST(AnimationBank, SeededWeightedPick) {
	Animation light, heavy, barred;
	AnimationBank bank("root", vec3(0, 1, 0));
	bank.add(0, &light, 1, 1);
	bank.add(0, &barred, 2, 100);
	// For bit 0 the weights are 1 and 3, as barred allows bit 1 alone, so light is expected in 1
	// of 4 picks. The tolerance of 0.03 is over four standard deviations at 4000 picks.
	bank.add(0, &heavy, 1, 3);
	seedRandom(7);
	int lightCount = 0, total = 4000;
	for(int i = 0; i < total; ++i) {
		const AnimationBank::Entry* e = bank.pick(0, 0);
		ASSERT_NE(nullptr, e);
		ASSERT_NE(&barred, e->animation);
		if(e->animation == &light) ++lightCount;
	}
	EXPECT_NEAR(0.25, (double)lightCount / total, 0.03);
	// The same seed gives the same choices
	seedRandom(7);
	const Animation* first = bank.pick(0, 0)->animation;
	seedRandom(7);
	EXPECT_EQ(first, bank.pick(0, 0)->animation);
	// A bit no entry allows, or weights that sum to nothing
	EXPECT_EQ(nullptr, bank.pick(0, 5));
	AnimationBank zero("root", vec3(0, 1, 0));
	zero.add(0, &light, ~0u, 0);
	zero.add(0, &heavy, ~0u, 0);
	EXPECT_EQ(nullptr, zero.pick(0));
}

TEST(AnimationBank, PickByValueUsesMidpoints) {
	ValueBank v({8, 2, 4});
	ASSERT_EQ(3u, v.bank.getValueList().size());
	EXPECT_FLOAT_EQ(2, v.bank.getValueList()[0]->value);
	EXPECT_FLOAT_EQ(8, v.bank.getValueList()[2]->value);
	// The sorted values 2, 4 and 8 have midpoints 3 and 6, and a request exactly on a midpoint
	// goes to the faster entry. Requests outside the range get the nearest end.
	struct { float x; float expected; } cases[] = {{2.9f, 2}, {3, 4}, {5.9f, 4}, {6, 8}, {100, 8}, {-5, 2}};
	for(auto c : cases) {
		const AnimationBank::Entry* e = v.bank.pickByValue(c.x);
		ASSERT_NE(nullptr, e) << c.x;
		EXPECT_FLOAT_EQ(c.expected, e->value) << c.x;
	}
	// A request of exactly 0 picks nothing, unlike -5, which gets the slowest entry.
	EXPECT_EQ(nullptr, v.bank.pickByValue(0));
	EXPECT_FLOAT_EQ(8, v.bank.getMaxValue());
}

TEST(AnimationBank, PickByValueSkipsDisallowedEntries) {
	ValueBank v({2, 4}, 1);
	Animation* fast = walk(vec3(0, -16, 0), 20, 10);
	v.bank.add(AnimationID::intern("move"), fast, 2, 1, true);
	EXPECT_FLOAT_EQ(4, v.bank.pickByValue(100, 0)->value);
	// 3 would lead to the entry of speed 4, but bit 1 is allowed by the fast entry alone.
	EXPECT_FLOAT_EQ(8, v.bank.pickByValue(3, 1)->value);
	EXPECT_EQ(nullptr, v.bank.pickByValue(3, 4));
	EXPECT_FLOAT_EQ(4, v.bank.getMaxValue(0));
	EXPECT_FLOAT_EQ(8, v.bank.getMaxValue(1));
	EXPECT_FLOAT_EQ(0, v.bank.getMaxValue(4));
	// fast was added directly to the bank, so the ValueBank destructor does not delete it.
	delete fast;

	// This root moves along +Y, against the bank's direction, so its value is -3 and the maximum
	// stays at 0.
	ValueBank backwards({-3});
	EXPECT_FLOAT_EQ(0, backwards.bank.getMaxValue());
}

TEST(AnimationBank, LinearCycle) {
	AnimationBank bank("root", vec3(0, -1, 0));
	Animation* straight = walk(vec3(0, -10, 0), 20, 10);
	Animation* sideways = walk(vec3(10, 0, 0), 20, 10);
	// Differs from straight only in the arm, whose last key no longer matches its first.
	Animation* turning = walk(vec3(0, -10, 0), 20, 10, true);
	Animation* still = walk(vec3(), 20, 10);
	Animation empty;
	EXPECT_TRUE(bank.isLinearCycle(straight));
	EXPECT_FALSE(bank.isLinearCycle(sideways));
	EXPECT_FALSE(bank.isLinearCycle(turning));
	EXPECT_FALSE(bank.isLinearCycle(still));
	EXPECT_FALSE(bank.isLinearCycle(&empty));
	EXPECT_FALSE(bank.isLinearCycle(nullptr));
	AnimationBank noRoot("hips", vec3(0, -1, 0));
	EXPECT_FALSE(noRoot.isLinearCycle(straight));
	for(Animation* a : {straight, sideways, turning, still}) delete a;
}

TEST(AnimationBank, GameCallAddsEveryAnimationUnderItsName) {
	// The game's bank: root bone "root" along -Y, each animation added with mask -1 and weight 1
	Animation* sails = walk(vec3(0, -10, 0), 20, 10);
	sails->setName("Sails");
	AnimationBank bank("root", vec3(0, -1, 0));
	bank.add(AnimationID(sails->getName()), sails, -1, 1.0f, true);
	const AnimationBank::Entry* e = bank.pick(AnimationID("Sails"), 31);
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(~0u, e->getMask());
	EXPECT_EQ(1, e->weight);
	// The identifier list and the value list lead to the same entry object.
	EXPECT_EQ(e, bank.pickByValue(5));
	delete sails;
}
