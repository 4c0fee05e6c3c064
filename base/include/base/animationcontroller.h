#pragma once

#include <base/animationbank.h>
#include <base/quaternion.h>
#include <base/vec.h>
#include <cstdint>
#include <vector>

namespace base {

class AnimationMixer;
class Model;
class Skeleton;

/// Animates one model instance on its own skeleton copy. Mixer slots form three sets: base
/// slots at the front (main animation, value-driven gaits and actions, cross-faded), layers at
/// base count + layer number (driven by the caller) and overlays in any free slot.
class AnimationController {
public:
	enum State { MAIN, ACTION, VALUE, LAYER, OVERLAY, FADING };
	/// What happens when a one-shot slot reaches its end
	enum EndAction { HOLD, LOOP, STOP = 2, REVERSE, THERE_AND_BACK, THERE_AND_BACK_HOLD };

	struct SlotInfo {
		const AnimationBank::Entry* entry = nullptr;
		int state = ACTION;
		int endAction = HOLD;
		vec3 lastRootPosition;
		Quaternion lastRootRotation;
	};

	AnimationController();
	AnimationController(const AnimationController&) = delete;
	AnimationController& operator=(const AnimationController&) = delete;
	~AnimationController();

	/// A model without a skeleton leaves the controller idle; one with a skeleton replaces
	/// (deletes) the previous skeleton copy.
	void setModel(const Model* model, AnimationBank* bank, bool rootMotion);
	void setBank(AnimationBank* bank);
	AnimationBank* getBank() const { return m_bank; }
	/// Null while idle
	Skeleton* getSkeleton() const;
	AnimationMixer* getMixer() const { return m_mixer; }

	void setMask(int bit);
	void setFadeTime(float seconds) { m_fadeTime = seconds; }

	void play(int identifier);
	void setValue(float value);
	void playAction(int identifier, int endAction = STOP, float speed = 1, bool fade = true);
	void playOverlay(int identifier, int endAction = STOP, bool fade = true, bool additive = false);
	void setLayer(int identifier, int layer, float progress, float weight, bool additive);
	void stopOverlay(int identifier, bool fade = true);
	void stopOverlays(bool fade = true);
	void stopAll();

	/// 0 no active slot, 1 unregistered action identifier, 2 playing, 3 finished
	int getActionState() const;
	float setActionProgress(float fraction);
	void setActionWeight(float weight);
	void setActionSpeed(float speed);
	float getActionProgress() const;
	float getActionWeight() const;
	float getBlendedValue() const;

	int findOverlay(int identifier) const;
	bool isOverlayPlaying(int identifier) const { return findOverlay(identifier) >= 0; }
	float getOverlayProgress(int identifier) const;

	void update(float seconds, bool updateMatrices = true);

	/// The root movement taken out of the pose by the last update
	const vec3& getRootMotionTranslation() const { return m_rootTranslation; }
	const Quaternion& getRootMotionRotation() const { return m_rootRotation; }
	void updateRootMotion(bool accumulate);

	int getMainSlot() const { return m_mainSlot; }
	int getActiveSlot() const { return m_activeSlot; }
	int getActionSlot() const { return m_actionSlot; }
	int getBaseSlotCount() const { return m_baseCount; }
	int getBaseSlot();
	void setBaseSlotCount(int count);
	void setSlotInfo(int slot, const AnimationBank::Entry* entry, int state, int endAction);
	/// Null outside the records
	const SlotInfo* getSlotInfo(int slot) const;
	/// Forgets the active slot unless it is value-driven; its record, null without one.
	const SlotInfo* validateActiveSlot();

private:
	void extractRootMotion(bool accumulate);
	void release(int slot);
	void swapSlots(int a, int b);
	bool playing(int slot) const;
	bool animatesRoot(int slot) const;

	AnimationMixer* m_mixer;
	Skeleton* m_skeleton;
	AnimationBank* m_bank;
	uint8_t m_rootMotion;
	int m_mask;
	int m_mainID;
	int m_actionID;
	float m_value;
	int m_mainSlot;
	int m_activeSlot;
	int m_baseCount;
	int m_actionSlot;
	float m_fadeTime;
	int m_rootBone;
	vec3 m_rootTranslation;
	Quaternion m_rootRotation;
	Quaternion m_rootRest;
	Quaternion m_rootInverseRest;
	std::vector<SlotInfo> m_slots;
	/// Copies of earlier models' skeletons: drawables may still skin with them
	std::vector<Skeleton*> m_retired;
};

}
