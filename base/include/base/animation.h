#pragma once

#include <base/quaternion.h>
#include <base/string.h>
#include <base/vec.h>
#include <atomic>
#include <cstdint>
#include <vector>

namespace base {

class Skeleton;

/// Spherical interpolation without shortest-arc correction or normalisation; falls back to
/// linear weights when the angle is too small to divide by.
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);

/// Keyframe data for a skeleton: one keyset of rotation, position and scale keys per bone.
class Animation {
public:
	struct RotationKey {
		int frame;
		Quaternion value;
	};
	struct VectorKey {
		int frame;
		vec3 value;
	};
	/// Keys of one bone, each list ascending with one key per frame.
	struct Keyset {
		String target;
		std::vector<RotationKey> rotation;
		std::vector<VectorKey> position;
		std::vector<VectorKey> scale;
	};

	Animation();
	Animation(const Animation&) = delete;
	Animation& operator=(const Animation&) = delete;
	~Animation();

	const char* getName() const { return m_name.str(); }
	void setName(const char* name) { m_name = name; }
	/// Highest key frame.
	int getLength() const { return m_length; }
	/// Frames per second.
	float getRate() const { return m_rate; }
	void setRate(float rate) { m_rate = rate; }
	bool getLoop() const { return m_loop; }
	void setLoop(bool loop) { m_loop = loop; }

	int addKeyset(const char* target);
	int findKeyset(const char* target) const;
	int getKeysetCount() const { return (int)m_keysets.size(); }
	/// No range check.
	const Keyset& getKeyset(int index) const { return *m_keysets[index]; }

	/// A key at an existing frame replaces its value.
	void addRotationKey(int keyset, int frame, const Quaternion& value);
	void addPositionKey(int keyset, int frame, const vec3& value);
	void addScaleKey(int keyset, int frame, const vec3& value);
	/// 1 when a key had exactly that frame.
	int removeRotationKey(int keyset, int frame);
	int removePositionKey(int keyset, int frame);
	int removeScaleKey(int keyset, int frame);

	/// Value at a fractional frame. start is a key index from an earlier call (or 0) to begin the
	/// search at; the result is the index to pass next time.
	int sampleRotation(int keyset, float frame, int start, Quaternion& out) const;
	int samplePosition(int keyset, float frame, int start, vec3& out) const;
	int sampleScale(int keyset, float frame, int start, vec3& out) const;

	/// Keyset index per bone of the skeleton, -1 for bones without one; cached per rest pose,
	/// so a skeleton and its copies share one map. Null for a null skeleton.
	const int* getBoneMap(const Skeleton* skeleton) const;

	/// The keys of frames first..last, shifted to start at 0.
	Animation* extract(int first, int last) const;
	/// Product over keysets of how well the last frame's rotation matches the first's: 1 when the
	/// animation ends in the pose it starts with.
	float getLoopMatch() const;

private:
	struct BoneMap {
		int* map;
		int boneCount;
		uintptr_t key;
		BoneMap* next;
	};

	Keyset* keyset(int index) const;
	void extend(int frame) { if(frame > m_length) m_length = frame; }

	std::vector<Keyset*> m_keysets;
	String m_name;
	int m_length;
	float m_rate;
	bool m_loop;
	// Entries are immutable once published, so readers walk the list without the lock
	mutable std::atomic<BoneMap*> m_boneMaps;
};

}
