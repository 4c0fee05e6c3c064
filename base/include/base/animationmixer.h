#pragma once

#include <vector>

namespace base {

class Animation;
class Skeleton;

/// Slots that each play one animation on a skeleton with their own time, speed, weight, blend
/// mode, loop flag and start bone; applying poses the skeleton from every slot in slot order.
class AnimationMixer {
public:
	struct Slot {
		const Animation* animation;	// null for a free slot
		int mode;	// 0 blend with rest pose, 1 blend with current pose, 2 additive
		int startBone;	// -1 for the whole skeleton
		float weight;
		float speed;	// multiplier of the animation's rate; negative plays backwards
		float time;	// in frames
		bool loop;
		bool changed;
		int loopCount;	// whole loops wrapped in the last update
		const int* boneMap;
	};

	explicit AnimationMixer(Skeleton* skeleton);
	AnimationMixer(const AnimationMixer&) = delete;
	AnimationMixer& operator=(const AnimationMixer&) = delete;

	Skeleton* getSkeleton() const { return m_skeleton; }

	/// Starts an animation in a slot (a free one when slot is negative) from time 0. A negative
	/// loop takes the animation's own loop flag. Returns the slot, -1 for a null animation.
	int play(const Animation* animation, float speed = 1, int mode = 0, float weight = 1, signed char loop = -1, int startBone = -1, int slot = -1);
	/// First slot without animation, created at the end when there is none.
	int allocateSlot();
	/// The index allocateSlot would give, without creating anything.
	int getFreeSlot() const;
	void ensureSlot(int slot);
	void swapSlots(int a, int b);
	void stop(int slot);
	void clear() { m_slots.clear(); }
	int getSlotCount() const { return (int)m_slots.size(); }

	// Slot accessors do not check the index unless stated
	/// Null outside the range.
	const Animation* getAnimation(int slot) const;
	void setSpeed(float speed, int slot) { m_slots[slot].speed = speed; }
	float getSpeed(int slot) const { return m_slots[slot].speed; }
	void setTime(float time, int slot);
	float getTime(int slot) const { return m_slots[slot].time; }
	void setWeight(float weight, int slot);
	float getWeight(int slot) const { return m_slots[slot].weight; }
	/// Time as a fraction of the last frame; returns the last frame.
	float setProgress(float fraction, int slot);
	/// 0 for an animation of fewer than two frames.
	float getProgress(int slot) const;
	int getMode(int slot) const { return m_slots[slot].mode; }
	void setLoop(bool loop, int slot) { m_slots[slot].loop = loop; }
	bool getLoop(int slot) const { return m_slots[slot].loop; }
	int getLoopCount(int slot) const { return m_slots[slot].loopCount; }
	const int* getBoneMap(int slot) const { return m_slots[slot].boneMap; }

	/// Raise or lower the weight within 0..1; true while the limit has not been reached.
	bool fadeIn(float amount, int slot);
	bool fadeOut(float amount, int slot);
	/// True for a free or missing slot, or a one-shot slot at its end in the playing direction.
	bool isFinished(int slot) const;
	/// Next slot after index (start at -1) that has an animation, -1 when none.
	int nextSlot(int index) const;
	int findSlot(const Animation* animation, int startBone) const;
	/// Moves a slot's time by frames, wrapping a looping slot and clamping another.
	void advance(float frames, int slot);

	/// Moves every slot's time; true when any changed (with apply, the result of apply).
	bool update(float seconds, bool apply = true);
	/// Poses the skeleton from the slots; with updateMatrices the result of the skin matrix update.
	bool apply(bool updateMatrices = true);

private:
	std::vector<Slot> m_slots;
	Skeleton* m_skeleton;
};

}
