/*
 * Runs a model's animations in numbered mixer slots and poses its own skeleton copy from them.
 * Slots below m_baseCount hold clips that cross-fade towards one target, the active slot or else
 * the main one; overlays and layers sit above. m_slots runs parallel to the mixer's slots, so
 * moves and releases must change both, along with the main, active and action indices. The play
 * calls start clips; update advances time, handles finished clips, shifts weights, poses and
 * tidies the slots. With root motion on, the root bone's movement is collected instead of posed.
 */
#include <base/animationcontroller.h>
#include <base/animation.h>
#include <base/animationid.h>
#include <base/animationmixer.h>
#include <base/print.h>
#include <base/model.h>
#include <base/skeleton.h>
#include <cmath>
#include <cstdio>
#include <utility>

using namespace base;

namespace {
// A zero length gives the identity, because dividing by it would fill the quaternion with
// not-a-number.
Quaternion normalisedOrIdentity(Quaternion q) {
	float length = sqrtf(q.lengthSquared());
	if(length <= 0) return Quaternion();
	return Quaternion(q.w / length, q.x / length, q.y / length, q.z / length);
}

/// From the identity towards q by t along the shorter arc
Quaternion partial(const Quaternion& q, float t) {
	// c is the cosine of half the turn. For a quarter turn (w about 0.707) and t = 0.5 the result
	// is an eighth of a turn.
	float c = q.w;
	Quaternion target = q;
	// q and -q are the same rotation; the one with positive w is the shorter way from the
	// identity.
	if(c < 0) { c = -c; target = Quaternion(-q.w, -q.x, -q.y, -q.z); }
	// Rounding can push w past 1, where acosf gives not-a-number.
	if(c >= 1) return Quaternion();
	float angle = acosf(c);
	if(angle == 0) return Quaternion();
	float s = sinf(angle);
	float a = sinf((1 - t) * angle) / s, b = sinf(t * angle) / s;
	// The identity is (1, 0, 0, 0), so its share a goes into w alone.
	return Quaternion(a + b * target.w, b * target.x, b * target.y, b * target.z);
}
}

// The base starts with slots 0 and 1, enough for one clip to cross-fade into another before
// getBaseSlot has to push the overlays up.
AnimationController::AnimationController()
	: m_mixer(nullptr), m_skeleton(nullptr), m_bank(nullptr), m_rootMotion(1), m_mask(0), m_mainID(-1), m_actionID(-1), m_value(0),
	  m_mainSlot(-1), m_activeSlot(-1), m_baseCount(2), m_actionSlot(-1), m_fadeTime(0.3f), m_rootBone(0) {}

// The skeleton copies are owned here, so pointers from getSkeleton end with the controller.
AnimationController::~AnimationController() {
	delete m_mixer;
	delete m_skeleton;
	for(Skeleton* s : m_retired) delete s;
}

// Drops all playing clips and starts again with a fresh mixer on a new skeleton copy. Until a call
// has found a skeleton there is no mixer, and the play methods return at once.
void AnimationController::setModel(const Model* model, AnimationBank* bank, bool rootMotion) {
	m_bank = bank;
	delete m_mixer;
	m_mixer = nullptr;
	m_slots.clear();
	m_mainSlot = m_activeSlot = m_actionSlot = -1;
	// From here getSkeleton returns null, although m_skeleton still owns the last copy; the next
	// successful call retires it.
	if(!model || !model->getSkeleton()) return;
	// Drawables of the previous model may still hold its copy: it lives as long as the controller
	if(m_skeleton) m_retired.push_back(m_skeleton);
	m_skeleton = new Skeleton(*model->getSkeleton());
	m_mixer = new AnimationMixer(m_skeleton);
	// Must be set before setBank, which reads it to decide whether to record the root's starting
	// pose.
	m_rootMotion = rootMotion;
	setBank(bank);
}

Skeleton* AnimationController::getSkeleton() const { return m_mixer ? m_skeleton : nullptr; }

// Looks up the root bone by the bank's name for it and caches its rest rotations for
// extractRootMotion. Clips already playing are left as they are.
void AnimationController::setBank(AnimationBank* bank) {
	m_bank = bank;
	if(!bank || !m_mixer || !m_skeleton) return;
	m_rootBone = bank->getRootBone() ? m_skeleton->getBoneIndex(bank->getRootBone()) : 0;
	// An unknown bone name falls back to bone 0, so m_rootBone can index the rest pose and the
	// bone maps.
	if(m_rootBone < 0 || m_rootBone >= m_skeleton->getBoneCount()) m_rootBone = 0;
	const Skeleton::RestPose* rest = m_skeleton->getRestPose();
	if(rest && m_rootBone < rest->boneCount) {
		m_rootRest = normalisedOrIdentity(Quaternion(rest->bones[m_rootBone].local));
		m_rootInverseRest = normalisedOrIdentity(Quaternion(rest->bones[m_rootBone].inverseAbsolute));
	}
	// Records where the root is now without counting it as movement.
	if(m_rootMotion) extractRootMotion(false);
}

// Picks the main animation again if its entry does not allow the new bit; other slots keep
// playing. The range test keeps the shift within 32 bits.
void AnimationController::setMask(int bit) {
	m_mask = bit;
	const SlotInfo* main = getSlotInfo(m_mainSlot);
	if(main && main->entry && bit >= 0 && bit < 32 && !(main->entry->getMask() & (1u << bit))) play(m_mainID);
}

// ---------------------------------------------------------------------------------------------

bool AnimationController::playing(int slot) const { return m_mixer && m_mixer->getAnimation(slot); }

const AnimationController::SlotInfo* AnimationController::getSlotInfo(int slot) const {
	return slot >= 0 && slot < (int)m_slots.size() ? &m_slots[slot] : nullptr;
}

// The entry is kept as a bare pointer and read again by setValue, stopOverlay and
// extractRootMotion, so it must stay valid while the slot is in use. The last root sample in the
// slot is not reset here.
void AnimationController::setSlotInfo(int slot, const AnimationBank::Entry* entry, int state, int endAction) {
	if(slot < 0) return;
	if(slot >= (int)m_slots.size()) m_slots.resize(slot + 1);
	SlotInfo& info = m_slots[slot];
	info.entry = entry;
	info.state = state;
	info.endAction = endAction;
}

// Returns an empty slot below the overlays. If there is none, the base grows by one and the slot
// at the old boundary, just vacated, is returned.
int AnimationController::getBaseSlot() {
	int free = m_mixer->getFreeSlot();
	if(free < m_baseCount) return free;
	int slot = m_baseCount;
	setBaseSlotCount(m_baseCount + 1);
	return slot;
}

// Growing the base moves the slots above it up by the same amount. From 2 to 3 with slots 2 to 4
// in use, 4 goes to 5, 3 to 4 and 2 to 3, leaving 2 empty.
void AnimationController::setBaseSlotCount(int count) {
	int shift = count - m_baseCount;
	if(shift > 0 && m_mixer) {
		int last = -1;
		for(int i = m_baseCount; i < (int)m_slots.size(); ++i) if(m_slots[i].entry) last = i;
		if(last >= 0) {
			m_mixer->ensureSlot(last + shift);
			if((int)m_slots.size() <= last + shift) m_slots.resize(last + shift + 1);
			// Works from the top down so that each swap lands in an empty slot; upwards, the first
			// overlay would be carried along and the order lost.
			for(int i = last; i >= m_baseCount; --i) swapSlots(i, i + shift);
		}
	}
	m_baseCount = count;
}

// Swaps both halves of a slot, the mixer's and ours, then lets the three indices follow their
// clips.
void AnimationController::swapSlots(int a, int b) {
	int top = a > b ? a : b;
	m_mixer->ensureSlot(top);
	if((int)m_slots.size() <= top) m_slots.resize(top + 1);
	m_mixer->swapSlots(a, b);
	std::swap(m_slots[a], m_slots[b]);
	for(int* index : { &m_mainSlot, &m_activeSlot, &m_actionSlot }) {
		if(*index == a) *index = b;
		else if(*index == b) *index = a;
	}
}

// Clears both halves of a slot and forgets the indices that pointed to it, so a later clip in the
// same slot is not taken for the old one.
void AnimationController::release(int slot) {
	m_mixer->stop(slot);
	if(slot < (int)m_slots.size()) m_slots[slot] = SlotInfo();
	if(slot == m_actionSlot) { m_actionSlot = -1; m_actionID = -1; }
	if(slot == m_activeSlot) m_activeSlot = -1;
	if(slot == m_mainSlot) m_mainSlot = -1;
}

// A negative entry in the bone map means the animation has no keys for that bone.
bool AnimationController::animatesRoot(int slot) const {
	const int* map = m_mixer->getBoneMap(slot);
	return map && m_skeleton && m_rootBone < m_skeleton->getBoneCount() && map[m_rootBone] >= 0;
}

// Lets go of the active slot unless it holds a VALUE clip, so that update fades back to the main
// animation.
const AnimationController::SlotInfo* AnimationController::validateActiveSlot() {
	const SlotInfo* info = getSlotInfo(m_activeSlot);
	if(m_activeSlot >= 0 && (!info || info->state != VALUE)) m_activeSlot = -1;
	return getSlotInfo(m_activeSlot);
}

// ---------------------------------------------------------------------------------------------

void AnimationController::play(int identifier) {
	if(!m_mixer) return;
	// Stored even when no entry is found, because setMask uses it to pick again.
	m_mainID = identifier;
	const AnimationBank::Entry* entry = m_bank ? m_bank->pick(identifier, m_mask) : nullptr;
	if(!entry) { m_mainSlot = -1; return; }
	if(m_mainSlot >= 0 && m_mixer->getAnimation(m_mainSlot) == entry->animation) return;
	// With no main slot the clip starts at full weight; otherwise it starts at 0 and update fades
	// it in while the old main clip fades out.
	bool first = m_mainSlot < 0;
	int slot = getBaseSlot();
	m_mainSlot = slot;
	m_mixer->play(entry->animation, 1, 2, first ? 1.f : 0.f, 1, -1, slot);
	setSlotInfo(slot, entry, MAIN, LOOP);
}

// Chooses the clip that fits x and matches its speed to it. A repeated value returns early. A
// VALUE slot already playing the entry becomes active again instead of being started twice.
void AnimationController::setValue(float x) {
	if(!m_mixer || x == m_value) return;
	m_value = x;
	const AnimationBank::Entry* entry = m_bank ? m_bank->pickByValue(x, m_mask) : nullptr;
	if(!entry) validateActiveSlot();
	else {
		bool found = m_activeSlot >= 0 && m_mixer->getAnimation(m_activeSlot) == entry->animation;
		float progress = 0;
		for(int i = 0; !found && i < (int)m_slots.size(); ++i) {
			if(m_slots[i].state != VALUE || !playing(i)) continue;
			if(m_slots[i].entry == entry) { m_activeSlot = i; found = true; }
			else progress = m_mixer->getProgress(i);
		}
		if(!found) {
			const SlotInfo* active = getSlotInfo(m_activeSlot);
			// A clip that has gained no weight is dropped at once, so values that change faster
			// than update runs do not pile up slots.
			if(active && active->state == VALUE && m_mixer->getWeight(m_activeSlot) == 0) release(m_activeSlot);
			int slot = getBaseSlot();
			m_activeSlot = slot;
			m_mixer->play(entry->animation, 1, 2, 0, 1, -1, slot);
			// The new gait starts in step with the old one
			if(progress > 0) m_mixer->setProgress(progress, slot);
			setSlotInfo(slot, entry, VALUE, LOOP);
			if(m_rootMotion) extractRootMotion(false);
		}
	}
	m_actionID = -1;
	for(int i = 0; i < (int)m_slots.size(); ++i) {
		const SlotInfo& info = m_slots[i];
		// For an entry with value 2, x = 3 gives speed 1.5. VALUE clips that are fading out are
		// rescaled as well, which keeps them in pace.
		if(info.state == VALUE && playing(i) && info.entry && info.entry->value != 0) m_mixer->setSpeed(x / info.entry->value, i);
	}
}

// If the active slot already plays the same animation it is not restarted; its end action, looping
// and speed change in place. Otherwise the action takes a new base slot and becomes the fade
// target.
void AnimationController::playAction(int identifier, int endAction, float speed, bool fade) {
	if(!m_mixer) return;
	const AnimationBank::Entry* entry = m_bank ? m_bank->pick(identifier, m_mask) : nullptr;
	if(!entry) {
		if(AnimationID::getName(identifier)) print("Missing animation %s\n", Name(AnimationID::getName(identifier)));
		validateActiveSlot();
		return;
	}
	if(m_activeSlot >= 0 && m_mixer->getAnimation(m_activeSlot) == entry->animation) {
		setSlotInfo(m_activeSlot, m_slots[m_activeSlot].entry, m_slots[m_activeSlot].state, endAction);
		m_mixer->setLoop(endAction == LOOP, m_activeSlot);
		m_mixer->setSpeed(speed, m_activeSlot);
	} else {
		int slot = getBaseSlot();
		m_activeSlot = m_actionSlot = slot;
		m_mixer->play(entry->animation, speed, 2, fade ? 0.f : 1.f, endAction == LOOP, -1, slot);
		setSlotInfo(slot, entry, ACTION, endAction);
		// A reversed clip has to start at its end, since at time 0 with negative speed isFinished
		// is already true. This comes before extractRootMotion so that the jump is not counted as
		// movement.
		if(speed < 0) m_mixer->setProgress(1, slot);
		if(m_rootMotion) extractRootMotion(false);
	}
	m_actionID = identifier;
	// Lets a later setValue with the earlier non-zero value pass its equality test.
	m_value = 0;
}

// Additive overlays use mode 2, which composes with the pose below; the others use mode 1, which
// blends over it.
void AnimationController::playOverlay(int identifier, int endAction, bool fade, bool additive) {
	if(!m_mixer) return;
	const AnimationBank::Entry* entry = m_bank ? m_bank->pick(identifier, m_mask) : nullptr;
	if(!entry) return;
	int slot = m_mixer->allocateSlot();
	m_mixer->play(entry->animation, 1, additive ? 2 : 1, fade ? 0.f : 1.f, endAction == LOOP, -1, slot);
	setSlotInfo(slot, entry, OVERLAY, endAction);
	// The free slot may lie inside the base range; the base then ends below it, so that the
	// overlay stays outside the cross-fade.
	if(slot < m_baseCount) m_baseCount = slot;
}

// Holds a clip at a progress and weight set by the caller; speed 0 keeps update from advancing it.
// While the slot is playing, identifier and additive are ignored and no new clip is picked.
void AnimationController::setLayer(int identifier, int layer, float progress, float weight, bool additive) {
	if(!m_mixer) return;
	int slot = m_baseCount + layer;
	if(playing(slot)) {
		m_mixer->setProgress(progress, slot);
		m_mixer->setWeight(weight, slot);
		return;
	}
	const AnimationBank::Entry* entry = m_bank ? m_bank->pick(identifier, m_mask) : nullptr;
	if(!entry) return;
	m_mixer->play(entry->animation, 0, additive ? 2 : 1, weight, 0, -1, slot);
	m_mixer->setProgress(progress, slot);
	setSlotInfo(slot, entry, LAYER, HOLD);
}

// Marks matching overlays and layers as FADING and leaves their release to update. A negative
// identifier matches all of them. The test relies on the order of the states: up to VALUE is base,
// from LAYER on is overlay.
void AnimationController::stopOverlay(int identifier, bool fade) {
	if(!m_mixer) return;
	for(int i = 0; i < (int)m_slots.size(); ++i) {
		if(m_slots[i].state < LAYER || !m_slots[i].entry || !playing(i)) continue;
		if(identifier >= 0 && m_slots[i].entry->identifier != identifier) continue;
		m_slots[i].state = FADING;
		if(!fade) m_mixer->setWeight(0, i);
	}
}

void AnimationController::stopOverlays(bool fade) { stopOverlay(-1, fade); }

// Stops all but the main clip without a fade and gives that one full weight.
void AnimationController::stopAll() {
	if(!m_mixer) return;
	for(int i = m_mixer->nextSlot(-1); i >= 0; i = m_mixer->nextSlot(i)) {
		if(i == m_mainSlot) continue;
		m_mixer->stop(i);
		if(i < (int)m_slots.size()) m_slots[i] = SlotInfo();
	}
	if(m_mainSlot >= 0) m_mixer->setWeight(1, m_mainSlot);
	m_activeSlot = m_mainSlot;
	m_actionSlot = -1;
	m_actionID = -1;
	m_value = 0;
	if(m_rootMotion) extractRootMotion(false);
}

// ---------------------------------------------------------------------------------------------

int AnimationController::getActionState() const {
	// 0 means no active slot, 1 an active slot without a named action, 2 an action under way and 3
	// one that has finished.
	if(m_activeSlot < 0 || !m_mixer) return 0;
	if(!AnimationID::getName(m_actionID)) return 1;
	return m_mixer->isFinished(m_activeSlot) ? 3 : 2;
}

// Returns the state as a number (0, 1 or 3) if no action is under way, otherwise the index of the
// clip's last frame. The root's jump is put into the root motion.
float AnimationController::setActionProgress(float fraction) {
	int state = getActionState();
	if(state != 2) return (float)state;
	float result = m_mixer->setProgress(fraction, m_activeSlot);
	if(m_rootMotion) extractRootMotion(true);
	return result;
}

void AnimationController::setActionWeight(float weight) {
	if(getActionState() == 2) m_mixer->setWeight(weight, m_activeSlot);
}

void AnimationController::setActionSpeed(float speed) {
	if(getActionState() == 2) m_mixer->setSpeed(speed, m_activeSlot);
}

float AnimationController::getActionProgress() const { return m_actionSlot >= 0 && playing(m_actionSlot) ? m_mixer->getProgress(m_actionSlot) : 0; }
float AnimationController::getActionWeight() const { return m_actionSlot >= 0 && playing(m_actionSlot) ? m_mixer->getWeight(m_actionSlot) : 0; }

float AnimationController::getBlendedValue() const {
	float weight = 0;
	for(int i = 0; i < m_baseCount && i < (int)m_slots.size(); ++i) {
		if(m_slots[i].state == VALUE && playing(i)) weight += m_mixer->getWeight(i);
	}
	return m_value * weight;
}

int AnimationController::findOverlay(int identifier) const {
	if(!m_mixer || !AnimationID::getName(identifier)) return -1;
	for(int i = 0; i < (int)m_slots.size(); ++i) {
		if(m_slots[i].state >= LAYER && m_slots[i].entry && m_slots[i].entry->identifier == identifier && playing(i)) return i;
	}
	return -1;
}

float AnimationController::getOverlayProgress(int identifier) const {
	int slot = findOverlay(identifier);
	return slot >= 0 ? m_mixer->getProgress(slot) : 0;
}

// ---------------------------------------------------------------------------------------------

void AnimationController::update(float seconds, bool updateMatrices) {
	if(!m_mixer) return;
	// A zero fade time switches at once instead of dividing by zero
	float f = m_fadeTime > 0 ? seconds / m_fadeTime : 1;
	// Passing false leaves posing until the weights below have been settled.
	m_mixer->update(seconds, false);
	if((int)m_slots.size() < m_mixer->getSlotCount()) m_slots.resize(m_mixer->getSlotCount());

	// End actions
	for(int i = 0; i < (int)m_slots.size(); ++i) {
		if(!playing(i) || !m_mixer->isFinished(i)) continue;
		SlotInfo& info = m_slots[i];
		// Only clips that do not loop get here. Negating the speed also ends the finished state,
		// as isFinished looks at the direction of play.
		switch(info.endAction) {
		case STOP:
			// Without an active slot the cross-fade below turns to the main clip.
			if(i == m_activeSlot && info.state != VALUE) m_activeSlot = -1;
			if(info.state == OVERLAY) info.state = FADING;
			break;
		case REVERSE: m_mixer->setSpeed(-m_mixer->getSpeed(i), i); break;
		// Changing the end action makes the second arrival, back at the start, stop the clip.
		case THERE_AND_BACK: m_mixer->setSpeed(-m_mixer->getSpeed(i), i); info.endAction = STOP; break;
		case THERE_AND_BACK_HOLD: m_mixer->setSpeed(-m_mixer->getSpeed(i), i); info.endAction = HOLD; break;
		default: break;
		}
	}

	// Cross-fade of the leading base slots towards the active (or main) slot
	int end = 0;
	while(end < m_baseCount && end < (int)m_slots.size() && m_slots[end].state <= VALUE) ++end;
	// end now counts the leading slots in a base state; a slot in an overlay state ends the run.
	int target = m_activeSlot >= 0 ? m_activeSlot : m_mainSlot;
	if(target >= 0 && playing(target)) {
		float weight = m_mixer->getWeight(target) + f;
		if(weight > 1) weight = 1;
		m_mixer->setWeight(weight, target);
		float others = 0;
		for(int i = 0; i < end; ++i) if(i != target && playing(i)) others += m_mixer->getWeight(i);
		for(int i = 0; i < end; ++i) {
			if(i == target || !playing(i)) continue;
			// Scales the others to fill what the target leaves. With the target at 0.1, weights
			// 0.6 and 0.4 become 0.54 and 0.36, and the sum is 1 again.
			if(weight < 1) { if(others > 0) m_mixer->setWeight(m_mixer->getWeight(i) * (1 - weight) / others, i); }
			else m_mixer->setWeight(0, i);
		}
	}

	// Overlay fades
	for(int i = end; i < (int)m_slots.size(); ++i) {
		if(!playing(i)) continue;
		// LAYER slots are in neither case, since setLayer gives their weight.
		if(m_slots[i].state == OVERLAY) m_mixer->fadeIn(f, i);
		else if(m_slots[i].state == FADING) m_mixer->fadeOut(f, i);
	}

	// Posing, with the root's movement taken out for the owner to apply
	if(m_rootMotion) {
		extractRootMotion(true);
		m_skeleton->resetPose();
		m_mixer->apply(false);
		if(m_rootBone < m_skeleton->getBoneCount()) {
			Bone* root = m_skeleton->getBone(m_rootBone);
			// A zero position and identity orientation put the root back at its rest pose.
			root->setPosition(vec3());
			root->setOrientation(Quaternion());
		}
		if(updateMatrices) m_skeleton->updateSkinMatrices();
	} else {
		m_skeleton->resetPose();
		m_mixer->apply(updateMatrices);
	}

	// Compaction of the base: faded-out slots go, the rest move to the front in order
	bool rebase = false;
	// The main and active slots stay even at weight 0, because a clip that has just started has no
	// weight yet.
	for(int i = 0; i < end; ++i) {
		if(i == m_mainSlot || i == m_activeSlot || !playing(i) || m_mixer->getWeight(i) != 0) continue;
		rebase |= animatesRoot(i);
		release(i);
	}
	for(int i = 0, next = 0; i < end; ++i) {
		if(playing(i)) continue;
		// next stays ahead of i. For A, empty, B, C the swaps give A, B, empty, C and then A, B,
		// C, empty.
		if(next <= i) next = i + 1;
		while(next < end && !(playing(next) && m_slots[next].state <= VALUE)) ++next;
		if(next >= end) break;
		swapSlots(i, next);
	}
	for(int i = end; i < (int)m_slots.size(); ++i) {
		if(m_slots[i].state != FADING || !playing(i) || m_mixer->getWeight(i) > 0) continue;
		rebase |= animatesRoot(i);
		release(i);
	}
	if(rebase && m_rootMotion) extractRootMotion(false);
}

void AnimationController::updateRootMotion(bool accumulate) {
	if(m_rootMotion && m_mixer) extractRootMotion(accumulate);
}

// Samples the root in every playing slot that animates it and stores the sample. With accumulate
// the change since the last sample is summed into the root motion; without it the samples just
// become the new starting point.
void AnimationController::extractRootMotion(bool accumulate) {
	if(accumulate) {
		m_rootTranslation = vec3();
		m_rootRotation = Quaternion();
	}
	for(int i = m_mixer->nextSlot(-1); i >= 0; i = m_mixer->nextSlot(i)) {
		const int* map = m_mixer->getBoneMap(i);
		if(!map || m_rootBone >= m_skeleton->getBoneCount() || map[m_rootBone] < 0) continue;
		if((int)m_slots.size() <= i) m_slots.resize(i + 1);
		SlotInfo& info = m_slots[i];
		const Animation* animation = m_mixer->getAnimation(i);
		vec3 position;
		Quaternion rotation;
		animation->samplePosition(map[m_rootBone], m_mixer->getTime(i), 0, position);
		animation->sampleRotation(map[m_rootBone], m_mixer->getTime(i), 0, rotation);
		if(accumulate) {
			Quaternion dQ = info.lastRootRotation.conjugate() * rotation;
			vec3 dP = position - info.lastRootPosition;
			float weight = m_mixer->getWeight(i);
			// An action moves the root by its full change even while fading in; other clips count
			// by weight.
			if(info.state != ACTION) {
				dP *= weight;
				dQ = partial(dQ, weight);
			}
			int loops = m_mixer->getLoopCount(i);
			if(loops && info.entry) {
				// A wrapped clip jumps back to its start, so the travel of a whole loop is added.
				// At weight 1, going from 95 to 5 with a travel of 100 gives -90 + 100 = 10.
				dP += info.entry->rootTravel * (weight * loops);
				// Negative loops come from playing backwards, so the turn is undone instead.
				Quaternion turn = loops > 0 ? info.entry->rootTurn : info.entry->rootTurn.conjugate();
				if(fabsf(turn.w) < 1) for(int k = 0; k < abs(loops); ++k) dQ = dQ * turn;
			}
			// Expresses the step relative to the root's current heading, then in the frame of its
			// rest pose.
			m_rootTranslation += (m_rootRest * rotation.conjugate()) * dP;
			m_rootRotation = m_rootRotation * dQ;
		}
		// Kept in SlotInfo so that the sample moves with its clip in swapSlots.
		info.lastRootPosition = position;
		info.lastRootRotation = rotation;
	}
	if(accumulate) m_rootRotation = m_rootRest * m_rootRotation * m_rootInverseRest;
}
