/*
 * Keeps a bone hierarchy, poses it from animations and turns the pose into skinning matrices.
 * Bones are stored with parents before children, so one forward pass can carry state down the
 * tree. Once the bones are added, buildRestPose() records the pose that skinning is measured
 * against; applyAnimation() then changes bones and updateSkinMatrices() recomputes those that
 * changed or whose parent did. Copies of a skeleton own their bones but share the rest pose
 * through a reference count. Both passes use m_flags as scratch space.
 */
#include <base/skeleton.h>
#include <base/animation.h>
#include <base/print.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace base;

namespace {
/// Inverse of a rotation-and-translation matrix: transposed rotation, rotated negated translation.
Matrix inverseRigid(const Matrix& m) {
	Matrix r;
	for(int c = 0; c < 3; ++c)
		for(int row = 0; row < 3; ++row) r.m[c * 4 + row] = m.m[row * 4 + c];
	// Holds only for matrices without scale, since the transpose is then the inverse. Bone scale
	// is kept apart from m_absolute for this reason too.
	vec3 t = m.inverseRotate(m.getTranslation());
	r.setTranslation(-t);
	return r;
}

/// Multiplies the three axis columns by a per-axis scale.
void scaleColumns(Matrix& m, const vec3& s) {
	for(int i = 0; i < 3; ++i) { m.m[i] *= s.x; m.m[4 + i] *= s.y; m.m[8 + i] *= s.z; }
}
}

Skeleton::Skeleton() : m_restPose(nullptr) {}

Skeleton::Skeleton(const Skeleton& source)
	: m_searchStarts(source.m_searchStarts.size(), 0), m_flags(source.m_flags.size(), 0),
	  m_restPose(source.m_restPose) {
	m_bones.reserve(source.m_bones.size());
	for(Bone* b : source.m_bones) {
		Bone* bone = new Bone(*b);
		// The parent is stored as an index and stays valid in the copy, but the owner pointer has
		// to be redirected.
		bone->m_skeleton = this;
		m_bones.push_back(bone);
	}
	if(!source.m_skinMatrices.empty()) m_skinMatrices = source.m_skinMatrices;
	else m_skinMatrices.resize(m_bones.size());
	if(m_restPose) ++m_restPose->references;
}

Skeleton::~Skeleton() {
	for(Bone* b : m_bones) delete b;
	releaseRestPose();
}

Bone* Skeleton::addBone(Bone* parent, const char* name, const float* matrix, float length) {
	if(parent && parent->m_skeleton != this) {
		print("Warning: Parent '%s' for bone '%s' is invalid\n", Name(parent->getName()), Name(name));
		parent = nullptr;
	}
	Bone* bone = new Bone();
	bone->m_skeleton = this;
	// Bones are appended and the parent must already belong to this skeleton, so a parent's index
	// is lower than its child's. The forward passes below depend on it.
	bone->m_index = (int)m_bones.size();
	bone->m_parent = parent ? parent->m_index : -1;
	bone->m_length = length;
	bone->m_name = name;
	if(matrix) memcpy(bone->m_local.m, matrix, sizeof(bone->m_local.m));
	if(parent) multiplyMatrix(bone->m_absolute.m, parent->m_absolute.m, bone->m_local.m);
	else bone->m_absolute = bone->m_local;

	m_bones.push_back(bone);
	m_searchStarts.resize(m_bones.size() * 3, 0);
	m_flags.resize(m_bones.size(), 0);
	if(!m_skinMatrices.empty()) m_skinMatrices.resize(m_bones.size());
	// The recorded pose no longer covers all bones, so buildRestPose() has to be called again
	// after the last one is added.
	releaseRestPose();
	return bone;
}

void Skeleton::buildRestPose() {
	releaseRestPose();
	m_restPose = new RestPose;
	m_restPose->references = 1;
	m_restPose->boneCount = (int)m_bones.size();
	m_restPose->bones.resize(m_bones.size());
	for(size_t i = 0; i < m_bones.size(); ++i) {
		RestBone& rest = m_restPose->bones[i];
		rest.local = m_bones[i]->m_local;
		rest.orientation = m_bones[i]->m_orientation;
		rest.scale = m_bones[i]->m_scale;
		// Taken from m_absolute as it stands, so the absolute matrices must be current when the
		// rest pose is built.
		rest.inverseAbsolute = inverseRigid(m_bones[i]->m_absolute);
	}
}

// Drops this skeleton's share; the last holder deletes the pose.
void Skeleton::releaseRestPose() {
	if(m_restPose && --m_restPose->references <= 0) delete m_restPose;
	m_restPose = nullptr;
}

int Skeleton::findBoneIndex(const char* name) const {
	for(size_t i = 0; i < m_bones.size(); ++i)
		if(m_bones[i]->m_name == name) return (int)i;
	return -1;
}

int Skeleton::getBoneIndex(const char* name) const {
	if(!name || !name[0]) return -1;
	return findBoneIndex(name);
}

Bone* Skeleton::getBone(const char* name) const {
	int index = getBoneIndex(name);
	return index < 0 ? nullptr : m_bones[index];
}

// Copies sharing a rest pose return the same key. Without one, skeletons with equal bone counts
// do.
uintptr_t Skeleton::getMapKey() const {
	return m_restPose ? (uintptr_t)m_restPose : (uintptr_t)m_bones.size();
}

// Leaves bones in mode 3 or 4 untouched. Without a rest pose for the bone, orientation and scale
// return to defaults but m_local keeps its value.
void Skeleton::resetBone(int index) {
	Bone* bone = m_bones[index];
	if(bone->m_mode == 3 || bone->m_mode == 4) return;
	if(m_restPose && index < m_restPose->boneCount) {
		const RestBone& rest = m_restPose->bones[index];
		bone->m_local = rest.local;
		bone->m_orientation = rest.orientation;
		bone->m_scale = rest.scale;
	} else {
		bone->m_orientation = Quaternion();
		bone->m_scale = vec3(1);
	}
	bone->m_position = vec3();
	bone->m_dirty = Bone::AGREE;
}

void Skeleton::resetPose() {
	for(size_t i = 0; i < m_bones.size(); ++i) resetBone((int)i);
}

void Skeleton::setBoneModes(int mode) {
	for(Bone* b : m_bones) b->m_mode = mode;
}

// Poses the bone at start and its descendants, or the whole skeleton if start is negative. Returns
// the sum of what applyKeys() reports.
int Skeleton::applyAnimation(const Animation* animation, float frame, int start, int mode, float weight, const int* map) {
	if(weight == 0 && mode > 0) return 0;
	if(!animation) return 0;
	int count = (int)m_bones.size();
	if(start >= count) return 0;
	if(!map) map = animation->getBoneMap(this);

	// Mask: 1 selected, 2 below a mode-2 bone (only mode-1 bones there are posed), 0 outside
	int first = start < 0 ? 0 : start;
	int posed = 0;
	for(int i = first; i < count; ++i) {
		Bone* bone = m_bones[i];
		uint8_t mask;
		if(i == start) mask = 1;
		else if(bone->m_parent < first) mask = start < 0 ? 1 : 0;
		else mask = m_flags[bone->m_parent];
		// The start bone is exempt, so starting at a mode-2 bone still poses the mode-0 bones
		// below it.
		if(bone->m_mode == 2 && i != start && mask) mask = 2;
		m_flags[i] = mask;

		bool pose = (bone->m_mode == 0 && mask == 1) || (bone->m_mode == 1 && mask);
		if(pose && map[i] >= 0) posed += bone->applyKeys(animation, map[i], frame, mode, weight);
	}
	return posed;
}

int Skeleton::applyBoneKeys(Bone* bone, const Animation* animation, int keyset, float frame, int mode, float weight) {
	if(bone->m_mode != 0 && bone->m_mode != 1) return 0;
	return bone->applyKeys(animation, keyset, frame, mode, weight);
}

void Skeleton::updateBone(Bone* bone) {
	// Tells updateSkinMatrices() that the children of this bone need updating as well.
	m_flags[bone->m_index] = 1;
	if(bone->m_dirty == Bone::COMPONENTS) bone->updateTransform();
	static const Matrix identity;
	const Matrix& inverseRest = m_restPose && bone->m_index < m_restPose->boneCount ? m_restPose->bones[bone->m_index].inverseAbsolute : identity;
	Matrix& skin = m_skinMatrices[bone->m_index];
	if(bone->m_mode == 4) {
		// Placed directly in model space, so the hierarchy does not apply
		Matrix scaled = bone->m_absolute;
		scaleColumns(scaled, bone->m_scale);
		multiplyMatrix(skin.m, scaled.m, inverseRest.m);
	} else {
		Bone* parent = bone->m_parent >= 0 ? m_bones[bone->m_parent] : nullptr;
		vec3 parentScale = parent ? parent->m_derivedScale : vec3(1);
		bone->m_derivedScale = parentScale * bone->m_scale;
		Matrix local = bone->m_local;
		// The parent's scale stretches the offset to the child but is not put into m_absolute.
		// With a parent scale of 2 and a bone scale of 3, an offset of 1 becomes 2 and the derived
		// scale is 6, applied to a copy just for skinning.
		local.setTranslation(local.getTranslation() * parentScale);
		if(parent) multiplyMatrix(bone->m_absolute.m, parent->m_absolute.m, local.m);
		else bone->m_absolute = local;
		Matrix scaled = bone->m_absolute;
		scaleColumns(scaled, bone->m_derivedScale);
		multiplyMatrix(skin.m, scaled.m, inverseRest.m);
	}
	// Or rather than add: a bone left alone for many frames must not overflow its flags
	bone->m_dirty |= Bone::UPDATED;
}

bool Skeleton::updateSkinMatrices() {
	if(m_skinMatrices.size() != m_bones.size()) m_skinMatrices.resize(m_bones.size());
	// Masks left by applyAnimation() would otherwise be taken for updated parents.
	std::fill(m_flags.begin(), m_flags.end(), 0);
	bool any = false;
	for(Bone* bone : m_bones) {
		bool parentUpdated = bone->m_parent >= 0 && m_flags[bone->m_parent];
		// A mode-4 bone ignores its parent and needs a newly set absolute matrix. Others are
		// skipped once UPDATED is in their flags, until a new state is assigned or the parent is
		// updated.
		bool update = bone->m_mode == 4 ? bone->m_dirty == Bone::ABSOLUTE : bone->m_dirty < Bone::UPDATED || parentUpdated;
		if(update) {
			updateBone(bone);
			any = true;
		} else bone->m_dirty |= Bone::UPDATED;
	}
	return any;
}
