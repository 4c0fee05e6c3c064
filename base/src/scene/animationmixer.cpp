/*
 * Keeps a list of slots, each with an animation, time, speed and weight, and applies them to a
 * skeleton. play fills a slot, update advances the times, and apply poses the bones in slot order,
 * which matters because later slots blend with or build on earlier ones. A slot is free when its
 * animation is null. Times are in frames.
 */
#include <base/animationmixer.h>
#include <base/animation.h>
#include <base/skeleton.h>
#include <cmath>
#include <utility>

using namespace base;

namespace {
const AnimationMixer::Slot freeSlot = {nullptr, 0, 0, 0, 1, 0, false, false, 0, nullptr};

/// Wraps into [0, length) or clamps to [0, length]; returns whole loops wrapped.
int wrapTime(float& time, float length, bool loop) {
	if(loop && length != 0) {
		// Rounding down makes backward wraps negative: with length 10, time 23 gives 2 loops and
		// time 3, while -3 gives -1 and time 7.
		int loops = (int)floorf(time / length);
		time -= length * loops;
		if(time >= length || time < 0) time = 0;	// rounding at the boundary
		return loops;
	}
	if(time < 0) time = 0;
	else if(time > length) time = length;
	return 0;
}
}

AnimationMixer::AnimationMixer(Skeleton* skeleton) : m_skeleton(skeleton) {}

// A negative slot takes the first free one; a given slot is overwritten. A negative loop uses the
// animation's own setting. Returns the slot, or -1 without an animation.
int AnimationMixer::play(const Animation* animation, float speed, int mode, float weight, signed char loop, int startBone, int slot) {
	if(!animation) return -1;
	if(slot < 0) slot = allocateSlot();
	else ensureSlot(slot);
	Slot& s = m_slots[slot];
	s.animation = animation;
	s.speed = speed;
	s.mode = mode;
	s.weight = weight;
	s.startBone = startBone;
	s.time = 0;
	s.loopCount = 0;
	// Makes the next update report a change even if the time stands still.
	s.changed = true;
	s.boneMap = m_skeleton ? animation->getBoneMap(m_skeleton) : nullptr;
	s.loop = loop < 0 ? animation->getLoop() : loop != 0;
	return slot;
}

// With no gap this returns the index one past the end, which does not exist until ensureSlot makes
// it.
int AnimationMixer::getFreeSlot() const {
	for(size_t i = 0; i < m_slots.size(); ++i) if(!m_slots[i].animation) return (int)i;
	return (int)m_slots.size();
}

int AnimationMixer::allocateSlot() {
	int slot = getFreeSlot();
	ensureSlot(slot);
	return slot;
}

void AnimationMixer::ensureSlot(int slot) {
	if(slot >= (int)m_slots.size()) m_slots.resize(slot + 1, freeSlot);
}

void AnimationMixer::swapSlots(int a, int b) {
	if(a == b) return;
	ensureSlot(a > b ? a : b);
	std::swap(m_slots[a], m_slots[b]);
}

void AnimationMixer::stop(int slot) {
	// The slot stays in the list, so the indices of the others do not shift.
	if(slot >= 0 && slot < (int)m_slots.size()) m_slots[slot].animation = nullptr;
}

const Animation* AnimationMixer::getAnimation(int slot) const {
	return slot >= 0 && slot < (int)m_slots.size() ? m_slots[slot].animation : nullptr;
}

void AnimationMixer::setTime(float time, int slot) {
	Slot& s = m_slots[slot];
	if(s.time != time) s.changed = true;
	s.time = time;
}

void AnimationMixer::setWeight(float weight, int slot) {
	Slot& s = m_slots[slot];
	if(s.weight != weight) s.changed = true;
	s.weight = weight;
}

// Progress runs over the frames 0 to length - 1. With 31 frames, 0.5 sets time 15, and the return
// value is 30, the last frame. The slot must hold an animation.
float AnimationMixer::setProgress(float fraction, int slot) {
	float last = (float)(m_slots[slot].animation->getLength() - 1);
	setTime(fraction * last, slot);
	return last;
}

float AnimationMixer::getProgress(int slot) const {
	const Slot& s = m_slots[slot];
	float last = (float)(s.animation->getLength() - 1);
	// Time can run up to the full length, so the result may slightly exceed 1: 31 / 30 at the end
	// of a 31-frame clip.
	return last > 0 ? s.time / last : 0;
}

bool AnimationMixer::fadeIn(float amount, int slot) {
	float w = m_slots[slot].weight + amount;
	setWeight(w < 1 ? w : 1, slot);
	return w < 1;
}

bool AnimationMixer::fadeOut(float amount, int slot) {
	float w = m_slots[slot].weight - amount;
	setWeight(w > 0 ? w : 0, slot);
	return w > 0;
}

bool AnimationMixer::isFinished(int slot) const {
	if(!getAnimation(slot)) return true;
	const Slot& s = m_slots[slot];
	if(s.loop) return false;
	// The exact comparison works because wrapTime assigns the length or 0 itself when it clamps. A
	// speed of 0 does not count as finished.
	return (s.time == (float)s.animation->getLength() && s.speed > 0) || (s.time == 0 && s.speed < 0);
}

int AnimationMixer::nextSlot(int index) const {
	for(int i = index < 0 ? 0 : index + 1; i < (int)m_slots.size(); ++i) if(m_slots[i].animation) return i;
	return -1;
}

int AnimationMixer::findSlot(const Animation* animation, int startBone) const {
	for(size_t i = 0; i < m_slots.size(); ++i) {
		if(m_slots[i].animation == animation && m_slots[i].startBone == startBone) return (int)i;
	}
	return -1;
}

void AnimationMixer::advance(float frames, int slot) {
	Slot& s = m_slots[slot];
	s.time += frames;
	wrapTime(s.time, (float)s.animation->getLength(), s.loop);
}

bool AnimationMixer::update(float seconds, bool apply) {
	if(m_slots.empty()) return false;
	bool changed = false;
	for(Slot& s : m_slots) {
		if(!s.animation) continue;
		float before = s.time;
		if(s.speed != 0) {
			// At speed 1, a rate of 30 and 0.1 seconds the time moves by 3 frames.
			s.time += s.speed * s.animation->getRate() * seconds;
			// Holds the loops of this update alone, which extractRootMotion in the controller uses
			// to bridge the jump.
			s.loopCount = wrapTime(s.time, (float)s.animation->getLength(), s.loop);
		}
		else s.loopCount = 0;
		if(s.time != before || s.changed) changed = true;
		s.changed = false;
	}
	if(changed && apply) return this->apply(true);
	return changed;
}

bool AnimationMixer::apply(bool updateMatrices) {
	if(!m_skeleton) return false;
	int posed = 0;
	for(const Slot& s : m_slots) {
		// Mode 0 is applied even at weight 0, because Bone::applyKeys then still replaces the pose
		// with the rest pose.
		if(!s.animation || (s.weight == 0 && s.mode != 0)) continue;
		posed += m_skeleton->applyAnimation(s.animation, s.time, s.startBone, s.mode, s.weight, s.boneMap);
	}
	if(!updateMatrices) return posed > 0;
	return posed > 0 && m_skeleton->updateSkinMatrices();
}
