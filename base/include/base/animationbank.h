#pragma once

#include <base/quaternion.h>
#include <base/vec.h>
#include <cstdint>
#include <vector>

namespace base {

class Animation;

/// A model's animations catalogued by AnimationID: several per identifier with weights and
/// situation masks for random choice, optionally placed on a value scale (root travel speed
/// along an axis) for choice by value.
class AnimationBank {
public:
	struct Entry {
		int identifier;
		Animation* animation;
		/// Root travel along the axis per second; 0 when not measured
		float value;
		float weight;
		uint32_t mask;
		vec3 rootStart;
		vec3 rootTravel;
		Quaternion rootStartRotation;
		Quaternion rootTurn;
		Entry* next;

		uint32_t getMask() const { return mask; }
	};

	/// rootBone names the bone whose motion is measured along axis; null measures nothing.
	AnimationBank(const char* rootBone, const vec3& axis);
	AnimationBank(const AnimationBank&) = delete;
	AnimationBank& operator=(const AnimationBank&) = delete;
	/// The animations stay with their model.
	~AnimationBank();

	/// Appends an entry for the identifier; byValue also puts it on the value scale. Null
	/// animations are ignored; identifier -1 (an unnamed animation) can only be found by value.
	void add(int identifier, Animation* animation, uint32_t mask = ~0u, float weight = 1, bool byValue = false);

	/// Random choice by weight among the identifier's entries allowed in situation bit
	/// (a negative bit allows all). Null when none is.
	const Entry* pick(int identifier, int bit = -1) const;
	/// The allowed value-scale entry whose value is nearest x; null for x 0 or none allowed.
	const Entry* pickByValue(float x, int bit = -1) const;
	/// Largest value among allowed value-scale entries, at least 0.
	float getMaxValue(int bit = -1) const;
	/// Whether the root travels straight along the axis while every other bone ends where it
	/// started, so the animation can repeat while moving.
	bool isLinearCycle(const Animation* animation) const;

	/// First entry of an identifier, null when none.
	const Entry* getEntries(int identifier) const;
	const std::vector<Entry*>& getValueList() const { return m_byValue; }
	const char* getRootBone() const { return m_rootBone; }
	const vec3& getAxis() const { return m_axis; }

private:
	void computeRootMotion(Entry* entry) const;

	std::vector<Entry*> m_entries;
	std::vector<Entry*> m_byValue;
	std::vector<Entry*> m_unnamed;	// entries of identifier -1, owned here
	char* m_rootBone;
	vec3 m_axis;
};

}
