/*
 * Stores rotation, position and scale keys in keysets, one per named target, and samples them at
 * fractional frames. Adding keeps each key list sorted with one key per frame, which sampling
 * depends on. The sample methods return a position in the list that the caller can pass back as
 * the next start. getBoneMap ties a skeleton's bones to keyset indices and caches the result in a
 * linked list that is read without a lock.
 */
#include <base/animation.h>
#include <base/criticalsection.h>
#include <base/math.h>
#include <base/skeleton.h>
#include <cmath>

using namespace base;

namespace {
/// Guards building bone maps; a function static so it exists before any use, whatever the
/// order of static initialisation, and its creation cannot race.
CriticalSection& boneMapLock() {
	static CriticalSection lock;
	return lock;
}

// Keys usually arrive in order and are appended at once. Otherwise the last key is at or after
// frame, so the loop always ends in a replacement or an insertion: adding frame 5 to 0, 10 puts it
// between them, and adding 10 again overwrites the value.
template<class Key, class Value>
void insertKey(std::vector<Key>& keys, int frame, const Value& value) {
	if(keys.empty() || keys.back().frame < frame) {
		keys.push_back(Key{frame, value});
		return;
	}
	for(size_t i = 0; i < keys.size(); ++i) {
		if(keys[i].frame == frame) {
			keys[i].value = value;
			return;
		}
		if(keys[i].frame > frame) {
			keys.insert(keys.begin() + i, Key{frame, value});
			return;
		}
	}
}

template<class Key>
int removeKey(std::vector<Key>& keys, int frame) {
	for(size_t i = 0; i < keys.size(); ++i) {
		if(keys[i].frame == frame) {
			keys.erase(keys.begin() + i);
			return 1;
		}
	}
	return 0;
}

Quaternion blend(const Quaternion& a, const Quaternion& b, float t) { return slerp(a, b, t); }
vec3 blend(const vec3& a, const vec3& b, float t) { return lerp(a, b, t); }

/// Value at a fractional frame; start is the key after the frame found last time, so forward
/// playback finds its pair without scanning.
template<class Key, class Value>
int sampleKeys(const std::vector<Key>& keys, float frame, int start, Value& out, const Value& none) {
	int n = (int)keys.size();
	if(n == 0) { out = none; return 0; }
	if(n == 1) { out = keys[0].value; return 0; }
	int next = -1;
	// The hint is checked against the keys before use, so a stale one costs a scan but cannot give
	// a wrong pair. Position 0 means before the first key and n means at or past the last; both
	// hold the end value instead of extrapolating.
	if(start > 0 && start < n && keys[start - 1].frame <= frame && frame <= keys[start].frame) next = start;
	else if(start == n && frame >= keys[n - 1].frame) next = n;
	else if(start == 0 && frame <= keys[0].frame) next = 0;
	else if(frame >= keys[n - 1].frame) next = n;
	else {
		// The frame is below the last key here, so the scan stops before n.
		next = 0;
		while(keys[next].frame <= frame) ++next;
	}
	if(next == 0) out = keys[0].value;
	else if(next == n) out = keys[n - 1].value;
	else {
		const Key& a = keys[next - 1];
		const Key& b = keys[next];
		// With keys at 0, 10 and 20, frame 15 gives next 2 and a blend of (15 - 10) / 10 = 0.5.
		// Frames within a list are distinct, so the divisor is not zero.
		out = blend(a.value, b.value, (frame - a.frame) / (float)(b.frame - a.frame));
	}
	return next;
}

/// The keys within first..last shifted to start at 0, or the value at first when none lie there.
template<class Key, class Value>
void extractKeys(const std::vector<Key>& keys, int first, int last, std::vector<Key>& out, const Value& none) {
	// Both ends are included: cutting 10..20 from keys at 5, 12, 20 and 30 leaves keys at 2 and
	// 10.
	for(const Key& k : keys)
		if(k.frame >= first && k.frame <= last) out.push_back(Key{k.frame - first, k.value});
	// An empty source samples to none, so an extracted list has at least one key.
	if(out.empty()) {
		Value v;
		sampleKeys(keys, (float)first, 0, v, none);
		out.push_back(Key{0, v});
	}
}

const Quaternion noRotation;
const vec3 noPosition;
const vec3 noScale(1);
}

Quaternion base::slerp(const Quaternion& a, const Quaternion& b, float t) {
	// Rounding can push the dot product of unit quaternions just past 1, where acosf gives NaN.
	float theta = acosf(clamp(a.dot(b), -1, 1));
	float s = sinf(theta);
	float wa = 1 - t, wb = t;
	// When the sine is close to zero the plain linear weights stay, as dividing by it would blow
	// up. At 90 degrees and t 0.5 both weights are about 0.707.
	if(s > 0.001f) {
		wa = sinf((1 - t) * theta) / s;
		wb = sinf(t * theta) / s;
	}
	return Quaternion(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
}

Animation::Animation() : m_length(0), m_rate(0), m_loop(true), m_boneMaps(nullptr) {}

Animation::~Animation() {
	for(Keyset* k : m_keysets) delete k;
	for(BoneMap* e = m_boneMaps.load(); e;) {
		BoneMap* next = e->next;
		delete[] e->map;
		delete e;
		e = next;
	}
}

Animation::Keyset* Animation::keyset(int index) const {
	return index >= 0 && index < (int)m_keysets.size() ? m_keysets[index] : nullptr;
}

// The index returned is what the key and sample methods take. Names are not checked for
// duplicates; findKeyset returns the first match.
int Animation::addKeyset(const char* target) {
	Keyset* k = new Keyset;
	k->target = target;
	m_keysets.push_back(k);
	return (int)m_keysets.size() - 1;
}

int Animation::findKeyset(const char* target) const {
	for(size_t i = 0; i < m_keysets.size(); ++i)
		if(m_keysets[i]->target == (target ? target : "")) return (int)i;
	return -1;
}

// An index out of range is ignored, and extend is not called for it.
void Animation::addRotationKey(int index, int frame, const Quaternion& value) {
	if(Keyset* k = keyset(index)) { insertKey(k->rotation, frame, value); extend(frame); }
}
void Animation::addPositionKey(int index, int frame, const vec3& value) {
	if(Keyset* k = keyset(index)) { insertKey(k->position, frame, value); extend(frame); }
}
void Animation::addScaleKey(int index, int frame, const vec3& value) {
	if(Keyset* k = keyset(index)) { insertKey(k->scale, frame, value); extend(frame); }
}

// Returns how many keys went, 0 or 1. m_length stays the same even when the last key is removed.
int Animation::removeRotationKey(int index, int frame) {
	Keyset* k = keyset(index);
	return k ? removeKey(k->rotation, frame) : 0;
}
int Animation::removePositionKey(int index, int frame) {
	Keyset* k = keyset(index);
	return k ? removeKey(k->position, frame) : 0;
}
int Animation::removeScaleKey(int index, int frame) {
	Keyset* k = keyset(index);
	return k ? removeKey(k->scale, frame) : 0;
}

// An index out of range gives the neutral value, so the -1 a bone map holds for a bone without a
// keyset can be passed straight in.
int Animation::sampleRotation(int index, float frame, int start, Quaternion& out) const {
	const Keyset* k = keyset(index);
	if(!k) { out = noRotation; return 0; }
	return sampleKeys(k->rotation, frame, start, out, noRotation);
}
int Animation::samplePosition(int index, float frame, int start, vec3& out) const {
	const Keyset* k = keyset(index);
	if(!k) { out = noPosition; return 0; }
	return sampleKeys(k->position, frame, start, out, noPosition);
}
int Animation::sampleScale(int index, float frame, int start, vec3& out) const {
	const Keyset* k = keyset(index);
	if(!k) { out = noScale; return 0; }
	return sampleKeys(k->scale, frame, start, out, noScale);
}

// Returns one keyset index per bone, or -1, owned by the animation. A cached map is not rebuilt,
// so add the keysets before the first call for a skeleton.
const int* Animation::getBoneMap(const Skeleton* skeleton) const {
	if(!skeleton) return nullptr;
	uintptr_t key = skeleton->getMapKey();
	int count = skeleton->getBoneCount();
	// Once a map is cached this finds it without the lock
	for(BoneMap* e = m_boneMaps.load(std::memory_order_acquire); e; e = e->next)
		if(e->key == key && e->boneCount == count) return e->map;

	CriticalSection::Lock lock(boneMapLock());
	// Another thread may have built the same map while this one waited for the lock.
	BoneMap* head = m_boneMaps.load(std::memory_order_acquire);
	for(BoneMap* e = head; e; e = e->next)
		if(e->key == key && e->boneCount == count) return e->map;
	BoneMap* entry = new BoneMap;
	entry->map = new int[count > 0 ? count : 1];
	for(int i = 0; i < count; ++i) entry->map[i] = findKeyset(skeleton->getBone(i)->getName());
	entry->boneCount = count;
	entry->key = key;
	entry->next = head;
	// Published last, with release order, so a reader that sees the entry also sees its filled
	// map. Entries are only put in front and stay until the destructor, which lets readers walk
	// the list unlocked.
	m_boneMaps.store(entry, std::memory_order_release);
	return entry->map;
}

// The caller owns the result. Keysets keep their order, so an index means the same target in both
// animations.
Animation* Animation::extract(int first, int last) const {
	Animation* a = new Animation();
	a->m_length = last - first;
	a->m_rate = m_rate;
	for(const Keyset* source : m_keysets) {
		Keyset* k = a->m_keysets[a->addKeyset(source->target)];
		extractKeys(source->rotation, first, last, k->rotation, noRotation);
		extractKeys(source->position, first, last, k->position, noPosition);
		extractKeys(source->scale, first, last, k->scale, noScale);
	}
	return a;
}

// Multiplies, over the keysets, the dot product of the normalised rotations at frame 0 and at the
// end. 1 means that each one ends as it began; dots of 0.9 and 0.8 give 0.72. Position and scale
// are not compared.
float Animation::getLoopMatch() const {
	float match = 1;
	for(size_t i = 0; i < m_keysets.size(); ++i) {
		Quaternion a, b;
		sampleRotation((int)i, 0, 0, a);
		sampleRotation((int)i, (float)m_length, 0, b);
		float la = sqrtf(a.lengthSquared()), lb = sqrtf(b.lengthSquared());
		a = la > 0 ? Quaternion(a.w / la, a.x / la, a.y / la, a.z / la) : Quaternion();
		b = lb > 0 ? Quaternion(b.w / lb, b.x / lb, b.y / lb, b.z / lb) : Quaternion();
		match *= a.dot(b);
	}
	return match;
}
