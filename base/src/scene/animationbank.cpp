/*
 * Keeps animations in lists by identifier and picks one by weighted chance, or by how fast its
 * root bone travels along the bank's axis. add measures the root motion first and then, on
 * request, puts the entry in a second list sorted by that value, which pickByValue and getMaxValue
 * read. Each entry's mask limits the situations in which it can be picked.
 */
#include <base/animationbank.h>
#include <base/animation.h>
#include <base/random.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace base;

namespace {
/// Mask of situation bit; negative allows everything, bits past 31 nothing.
uint32_t maskOf(int bit) {
	if(bit < 0) return ~0u;
	return bit < 32 ? 1u << bit : 0u;
}
}

AnimationBank::AnimationBank(const char* rootBone, const vec3& axis) : m_rootBone(rootBone ? strdup(rootBone) : nullptr), m_axis(axis) {}

// m_byValue only points to entries owned by the other two lists, so it is not freed here.
AnimationBank::~AnimationBank() {
	for(Entry* head : m_entries) {
		while(head) {
			Entry* next = head->next;
			delete head;
			head = next;
		}
	}
	for(Entry* e : m_unnamed) delete e;
	free(m_rootBone);
}

// A negative identifier keeps the entry out of the table, so pick cannot reach it, though
// pickByValue can when byValue is set. Identifier 5 in an empty table makes six slots.
void AnimationBank::add(int identifier, Animation* animation, uint32_t mask, float weight, bool byValue) {
	if(!animation) return;
	Entry* entry = new Entry{identifier, animation, 0, weight, mask, vec3(), vec3(), Quaternion(), Quaternion(), nullptr};
	if(identifier < 0) m_unnamed.push_back(entry);
	else {
		if((size_t)identifier >= m_entries.size()) m_entries.resize(identifier + 1, nullptr);
		Entry** tail = &m_entries[identifier];
		while(*tail) tail = &(*tail)->next;
		*tail = entry;
	}
	// Has to come before the sort, which compares the value set here.
	computeRootMotion(entry);
	if(byValue) {
		m_byValue.push_back(entry);
		std::stable_sort(m_byValue.begin(), m_byValue.end(), [](const Entry* a, const Entry* b) { return a->value < b->value; });
	}
}

// Without a root bone, a length or a matching keyset, the entry keeps its zero value.
void AnimationBank::computeRootMotion(Entry* e) const {
	const Animation* a = e->animation;
	if(!m_rootBone || a->getLength() <= 0) return;
	int keyset = a->findKeyset(m_rootBone);
	if(keyset < 0) return;
	float end = (float)a->getLength();
	vec3 endPosition;
	Quaternion endRotation;
	a->samplePosition(keyset, 0, 0, e->rootStart);
	a->sampleRotation(keyset, 0, 0, e->rootStartRotation);
	a->samplePosition(keyset, end, 0, endPosition);
	a->sampleRotation(keyset, end, 0, endRotation);
	e->rootTravel = endPosition - e->rootStart;
	// The turn is relative to the starting rotation, not to the world.
	e->rootTurn = e->rootStartRotation.conjugate() * endRotation;
	// Travel along the axis per frame, times the rate: 2 units over 30 frames at rate 30 give 2.
	e->value = e->rootTravel.dot(m_axis) / end * a->getRate();
}

const AnimationBank::Entry* AnimationBank::getEntries(int identifier) const {
	if(identifier < 0 || (size_t)identifier >= m_entries.size()) return nullptr;
	return m_entries[identifier];
}

const AnimationBank::Entry* AnimationBank::pick(int identifier, int bit) const {
	const Entry* head = getEntries(identifier);
	if(!head) return nullptr;
	uint32_t m = maskOf(bit);
	// A lone entry needs only a matching mask; its weight is not looked at.
	if(!head->next) return head->mask & m ? head : nullptr;

	float sum = 0;
	for(const Entry* e = head; e; e = e->next) if(e->mask & m) sum += e->weight;
	if(!(sum > 0)) return nullptr;
	// With weights 1 and 3 and a random 0.5, d starts at 2, drops to 1 after the first entry and
	// to -2 after the second, which is picked.
	float d = randomFloat() * sum;
	for(const Entry* e = head; e; e = e->next) {
		if(!(e->mask & m)) continue;
		d -= e->weight;
		if(d <= 0) return e;
	}
	return nullptr;
}

// Finds the allowed entry with the value nearest x by switching at the midpoints between
// neighbours: with values 1, 3 and 10, 2.5 is past 2 but short of 6.5 and picks 3. Stopping early
// relies on the ascending order.
const AnimationBank::Entry* AnimationBank::pickByValue(float x, int bit) const {
	if(x == 0) return nullptr;
	uint32_t m = maskOf(bit);
	const Entry* current = nullptr;
	for(const Entry* e : m_byValue) {
		if(!(e->mask & m)) continue;
		if(current && (current->value + e->value) / 2 > x) break;
		current = e;
	}
	return current;
}

// Starts from 0, so negative values do not count and an empty match gives 0.
float AnimationBank::getMaxValue(int bit) const {
	uint32_t m = maskOf(bit);
	float best = 0;
	for(const Entry* e : m_byValue) if(e->mask & m && e->value > best) best = e->value;
	return best;
}

// True when the root moves in a line with the axis, either way, and every other keyset ends in the
// rotation it began with.
bool AnimationBank::isLinearCycle(const Animation* a) const {
	if(!a || a->getLength() == 0 || !m_rootBone) return false;
	int root = a->findKeyset(m_rootBone);
	if(root < 0) return false;
	float last = (float)a->getLength() + 1;
	vec3 start, end;
	a->samplePosition(root, 0, 0, start);
	a->samplePosition(root, last, 0, end);
	// Equal ends have no direction to normalise.
	if(start == end) return false;
	vec3 direction = (end - start).normalised();
	// 0.999 allows about 2.6 degrees off the axis.
	if(fabsf(direction.dot(m_axis)) < 0.999f) return false;
	for(int i = 0; i < a->getKeysetCount(); ++i) {
		if(i == root) continue;
		Quaternion first, final;
		a->sampleRotation(i, 0, 0, first);
		a->sampleRotation(i, last, 0, final);
		if(fabsf(first.dot(final) - 1) > 0.001f) return false;
	}
	return true;
}
