#pragma once

#include <base/matrix.h>
#include <base/quaternion.h>
#include <base/string.h>
#include <base/vec.h>
#include <cstdint>
#include <vector>

namespace base {

class Animation;
class Skeleton;

/// One bone: its transform as components relative to the rest pose and as local and absolute
/// matrices, with dirty flags saying which side is current.
class Bone {
	friend class Skeleton;
public:
	/// Dirty flags: the low three bits say what changed, UPDATED is set once the absolute and
	/// skinning matrices are current.
	enum Dirty { COMPONENTS = 1, LOCAL = 2, AGREE = 3, ABSOLUTE = 4, UPDATED = 8 };

	Bone();

	void setPosition(const vec3& p) { m_position = p; m_dirty = COMPONENTS; }
	void move(const vec3& d) { m_position += d; m_dirty = COMPONENTS; }
	void setScale(float s) { m_scale = vec3(s); m_dirty = COMPONENTS; }
	void setScale(const vec3& s) { m_scale = s; m_dirty = COMPONENTS; }
	void setOrientation(const Quaternion& q) { m_orientation = q; m_dirty = COMPONENTS; }
	void rotate(const Quaternion& q) { m_orientation *= q; m_dirty = COMPONENTS; }
	/// Radians about X, Y and Z, applied as Y x X x Z.
	void setEulerRotation(const vec3& angles);
	/// (yaw, pitch, roll) of the orientation.
	vec3 getEulerRotation() const;
	void setLocalMatrix(const float* m);
	void setAbsoluteMatrix(const float* m);

	/// Brings components and local matrix into agreement after either side changed.
	void updateTransform();
	/// Poses the bone from one keyset of an animation; mode 0 blends with the rest pose,
	/// 1 with the current pose, 2 adds to the current pose.
	int applyKeys(const Animation* animation, int keyset, float frame, int mode, float weight);

	const Matrix& getMatrix() const { return m_absolute; }
	const Matrix& getLocalMatrix() const { return m_local; }
	int getMode() const { return m_mode; }
	int getIndex() const { return m_index; }
	int getParentIndex() const { return m_parent; }
	const char* getName() const { return m_name.str(); }
	float getLength() const { return m_length; }
	int getDirtyFlags() const { return m_dirty; }
	const vec3& getPosition() const { return m_position; }
	const vec3& getScale() const { return m_scale; }
	const vec3& getDerivedScale() const { return m_derivedScale; }
	const Quaternion& getOrientation() const { return m_orientation; }
	Skeleton* getSkeleton() const { return m_skeleton; }

private:
	const Matrix& restLocal() const;

	Skeleton* m_skeleton;
	int m_index;
	int m_parent;
	String m_name;
	float m_length;
	int m_mode;
	int m_dirty;
	Matrix m_local;
	Matrix m_absolute;
	vec3 m_position;
	vec3 m_scale;
	vec3 m_derivedScale;
	Quaternion m_orientation;
};

/// Named bone hierarchy, parents stored before their children, with a rest pose shared by copies.
class Skeleton {
public:
	struct RestBone {
		Matrix local;
		Quaternion orientation;
		vec3 scale;
		Matrix inverseAbsolute;
	};
	/// The pose the skeleton was built in; shared by a skeleton and its copies.
	struct RestPose {
		int references;
		int boneCount;
		std::vector<RestBone> bones;
	};

	Skeleton();
	/// Deep copy of the bones sharing the source's rest pose.
	Skeleton(const Skeleton& source);
	Skeleton& operator=(const Skeleton&) = delete;
	~Skeleton();

	/// A parent from another skeleton is reported and the bone added as a root.
	Bone* addBone(Bone* parent, const char* name, const float* matrix = nullptr, float length = 1);
	void buildRestPose();
	void releaseRestPose();
	const RestPose* getRestPose() const { return m_restPose; }

	int getBoneCount() const { return (int)m_bones.size(); }
	/// No range check.
	Bone* getBone(int index) const { return m_bones[index]; }
	Bone* getBone(const char* name) const;
	int findBoneIndex(const char* name) const;
	int getBoneIndex(const char* name) const;

	/// Identity under which animations cache their bone maps: the rest pose, shared by copies,
	/// or the bone count without one.
	uintptr_t getMapKey() const;

	void resetBone(int index);
	void resetPose();
	void setBoneModes(int mode);

	/// Poses the bones of the subtree at start (every bone for a negative start) from an
	/// animation; map is the keyset per bone, fetched from the animation when null.
	/// Returns the number of bones posed.
	int applyAnimation(const Animation* animation, float frame, int start = -1, int mode = 0, float weight = 1, const int* map = nullptr);
	int applyBoneKeys(Bone* bone, const Animation* animation, int keyset, float frame, int mode, float weight);

	/// Derives absolute and skinning matrices of changed bones; true when any changed.
	bool updateSkinMatrices();
	/// One per bone; null before the first update.
	const Matrix* getSkinMatrices() const { return m_skinMatrices.empty() ? nullptr : m_skinMatrices.data(); }

	/// The rotation, position and scale key search starts of a bone.
	uint16_t* getSearchStarts(int bone) { return &m_searchStarts[bone * 3]; }

private:
	void updateBone(Bone* bone);

	std::vector<Bone*> m_bones;
	std::vector<uint16_t> m_searchStarts;
	std::vector<uint8_t> m_flags;
	std::vector<Matrix> m_skinMatrices;
	RestPose* m_restPose;
};

}
