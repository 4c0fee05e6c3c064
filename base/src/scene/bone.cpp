/*
 * Holds one bone's pose as components (position, orientation, scale) and as matrices. m_dirty
 * tells which form was written last, and updateTransform brings the components and the local
 * matrix into line. applyKeys blends animation samples into the components. Components are
 * relative to the rest pose.
 */
#include <base/skeleton.h>
#include <base/animation.h>
#include <base/math.h>
#include <cmath>
#include <cstring>

using namespace base;

namespace {
const Skeleton::RestBone noRest = { Matrix(), Quaternion(), vec3(1), Matrix() };

// Bones without a skeleton, rest pose or entry in it get a neutral rest, so callers need no null
// test.
const Skeleton::RestBone& restOf(const Skeleton* skeleton, int index) {
	const Skeleton::RestPose* rest = skeleton ? skeleton->getRestPose() : nullptr;
	if(!rest || index >= rest->boneCount) return noRest;
	return rest->bones[index];
}
}

Bone::Bone()
	: m_skeleton(nullptr), m_index(0), m_parent(-1), m_length(1), m_mode(0), m_dirty(0),
	  m_scale(1), m_derivedScale(1) {}

const Matrix& Bone::restLocal() const { return restOf(m_skeleton, m_index).local; }

void Bone::setEulerRotation(const vec3& angles) {
	float cx = cosf(angles.x * 0.5f), sx = sinf(angles.x * 0.5f);
	float cy = cosf(angles.y * 0.5f), sy = sinf(angles.y * 0.5f);
	float cz = cosf(angles.z * 0.5f), sz = sinf(angles.z * 0.5f);
	// This is the product of the turns about y, x and z in that order, so a vector is turned about
	// z first. With angles.x alone it is (cx, sx, 0, 0).
	m_orientation.set(cy * cx * cz + sy * sx * sz,
	                  cy * sx * cz + sy * cx * sz,
	                  sy * cx * cz - cy * sx * sz,
	                  cy * cx * sz - sy * sx * cz);
	m_dirty = COMPONENTS;
}

vec3 Bone::getEulerRotation() const {
	const Quaternion& q = m_orientation;
	float a = 2 * (q.x * q.z + q.w * q.y);
	float b = 1 - 2 * (q.y * q.y + q.x * q.x);
	float yaw = atan2f(a, b);
	float pitch = -atan2f(2 * (q.z * q.y - q.x * q.w), sqrtf(a * a + b * b));
	if(1 - 2 * (q.z * q.z + q.x * q.x) < 0) {
		yaw -= (float)M_PI;
		pitch = (float)-M_PI - pitch;
	}
	// Clamped: rounding (or a pitch of a quarter turn) must not give not-a-number
	float roll = asinf(clamp(2 * (q.x * q.y + q.z * q.w) / cosf(pitch), -1, 1));
	return vec3(yaw, pitch, roll);
}

void Bone::setLocalMatrix(const float* m) {
	memcpy(m_local.m, m, sizeof(m_local.m));
	m_dirty = LOCAL;
}

void Bone::setAbsoluteMatrix(const float* m) {
	memcpy(m_absolute.m, m, sizeof(m_absolute.m));
	m_dirty = ABSOLUTE;
}

void Bone::updateTransform() {
	const Matrix& rest = restLocal();
	switch(m_dirty & 7) {
	case COMPONENTS: {
		Quaternion rotation = Quaternion(rest) * m_orientation;
		rotation.toMatrix(m_local);
		// Position is an offset in the rest frame, so a zero position gives the rest translation.
		m_local.setTranslation(rest * m_position);
		m_dirty = AGREE;
		break;
	}
	case LOCAL:
		m_orientation.fromMatrix(m_local);
		m_position = m_local.getTranslation() - rest.getTranslation();
		// The length of each column is the scale along that axis: (0, 2, 0) gives 2.
		m_scale.set(vec3(m_local.m[0], m_local.m[1], m_local.m[2]).length(),
		            vec3(m_local.m[4], m_local.m[5], m_local.m[6]).length(),
		            vec3(m_local.m[8], m_local.m[9], m_local.m[10]).length());
		m_dirty = AGREE;
		break;
	// An absolute matrix is left alone here, as nothing in this method derives the local one from
	// it.
	default:
		break;
	}
}

// Samples one key set and merges it by mode: 1 blends from the current pose, 2 adds to it, and
// others replace it.
int Bone::applyKeys(const Animation* animation, int keyset, float frame, int mode, float weight) {
	Quaternion rotation;
	vec3 position, scale;
	// Three numbers per bone remember where the last search for rotation, position and scale keys
	// ended, and serve as the next starting points.
	uint16_t* starts = m_skeleton->getSearchStarts(m_index);
	starts[0] = (uint16_t)animation->sampleRotation(keyset, frame, starts[0], rotation);
	starts[1] = (uint16_t)animation->samplePosition(keyset, frame, starts[1], position);
	starts[2] = (uint16_t)animation->sampleScale(keyset, frame, starts[2], scale);

	if(weight != 1) {
		if(mode == 1) {
			// After setLocalMatrix the components are outdated and must be read back before
			// blending.
			if(m_dirty == LOCAL) updateTransform();
			rotation = slerp(m_orientation, rotation, weight);
			position = lerp(m_position, position, weight);
			scale = lerp(m_scale, scale, weight);
		} else {
			const Skeleton::RestBone& rest = restOf(m_skeleton, m_index);
			rotation = slerp(rest.orientation, rotation, weight);
			// Positions are offsets from rest, so scaling is enough. In mode 2 an offset of 4 at
			// weight 0.25 over a current 10 gives 11.
			position = position * weight;
			scale = lerp(rest.scale, scale, weight);
		}
	}
	if(mode == 2) {
		if(m_dirty == LOCAL) updateTransform();
		rotation = m_orientation * rotation;
		position += m_position;
		scale = scale * m_scale;
	}
	m_position = position;
	m_orientation = rotation;
	m_scale = scale;
	m_dirty = COMPONENTS;
	return 1;
}
