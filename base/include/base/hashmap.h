#pragma once
// base::HashMap, the engine's string-keyed map, and listKeys. Where to look:
//   Iterator               the walk in slot order, and what erasing during a walk does
//   operator[], insertAll  inserts; resize grows; erase re-places the rest of a run
//   lookup: scan, probe    small tables by shape bytes, large ones by tags
//   fill, vacate           the only writers of a slot's state
//   setTable               makes the table below; sameKey, isPooled read key copies
//
// Needs GCC or Clang (__builtin_ctz, unsigned __int128, attributes); SSE2 where present (16 bytes
// a compare), a byte loop elsewhere. A table is one piece of memory:
//
//   m_slots    [Entry* x capacity][marker]      marker = the table's own address: the walk's end
//   m_hashes   [uint32_t x capacity]            the key's hash; stale in empty slots, never read there
//   m_control  [tag x capacity][0][tail]        tag = 7 bits of the hash, EMPTY (0x80) for an empty slot
//   tail       capacity <= 64: m_shapes, [shape x capacity] padded with EMPTY to whole groups
//              else 16 x EMPTY
//   entry      [Entry: key, value][key copy, 0]  one pool piece, the copy 8-aligned, rounded to 16
//              or [Entry: key, value]           a key in the lender's memory (insertLent), not copied
//
// What each read relies on:
//   probe      16 control bytes at any slot: the tail keeps the load inside; bytes past the last
//              slot are masked off
//   scan       16 shape bytes a group: the padding is EMPTY, which no shape equals
//   Iterator   a group's control bytes at a time: the 0 after the last slot reads as occupied and
//              its slot holds the marker, so the walk stops there
//   keyLength  the given key in aligned 16-byte loads, which never cross a page (the address
//              checker is told to look away)
//   sameKey    the entry's key a word at a time: a copy's piece holds the word after any matched
//              word, and a lent key has 7 readable bytes after its terminator; the given key only
//              within its length
//   isPooled   a key copy a word at a time, up to the word holding its terminator

#include <base/blockpool.h>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace base {

/// String-keyed hash table: open addressing with linear probing, owned key copies, iteration in slot order.
/// Entries never move, so pointers to keys and values stay valid until their entry is erased.
/// A byte per slot (empty, or 7 bits of the hash) lets probes and iteration test 16 slots at once
/// without touching the slots themselves; each slot's hash sits in an array of its own, so that
/// iteration streams through nothing but the entry pointers. Small tables also keep a byte per slot
/// made from the key's length and end letters, so a lookup there scans them without hashing.
template<class V>
class HashMap {
public:
	struct Entry {
		const char* key;
		V value;

		Entry(const char* k) : key(k), value() {}
		Entry(const char* k, const V& v) : key(k), value(v) {}
	};

	/// A walk in slot order. Erasing during a walk is allowed: the walk goes on from the current
	/// slot and reads each slot as it reaches it. An erase moves the rest of its run back, so an
	/// entry moved into the current slot or behind it is skipped, and one moved from the table's
	/// start to its end (a run wrapping past the last slot) is visited twice. After erasing the
	/// current entry only ++ may be used. An insert may rebuild the table, which ends every walk.
	template<class E, class M>
	class Iterator {
	public:
		// The table's pointers are copied in, so a step reads nothing of the map itself
		Iterator(Entry** position, M* map) : m_table(map->m_slots) {
			if(!m_table) return;
			const uint32_t index = (uint32_t)(position - m_table), group = index & ~(GROUP - 1);
			m_slots = m_table + group;
			m_control = map->m_control + group;
			// The position's slot and the occupied ones after it in its group
			m_ahead = fullMask(m_control) >> (index & (GROUP - 1)) << (index & (GROUP - 1));
			m_entry = *position;
			if(!m_entry) seek();
		}
		// The end: its entry is the marker, which is the table's own address
		explicit Iterator(M* map) : m_table(map->m_slots), m_entry((Entry*)map->m_slots) {}
		E& operator*() const { return *m_entry; }
		E* operator->() const { return m_entry; }
		Iterator& operator++() {
			advance();
			return *this;
		}
		Iterator operator++(int) {
			Iterator old = *this;
			advance();
			return old;
		}
		// Every slot holds its own entry, and the end its marker, so the entry tells the position
		bool operator==(const Iterator& o) const { return m_entry == o.m_entry; }
		bool operator!=(const Iterator& o) const { return m_entry != o.m_entry; }
		void advance() {
			// The marker after the last slot is the table's own address
			if(m_entry == (const Entry*)m_table) return;
			m_ahead &= m_ahead - 1;
			seek();
		}
		// An erase may re-place another entry into the slot: the iterator's own must still be there
		bool isValid() const { return m_entry == (const Entry*)m_table || m_slots[slotIndex(m_ahead)] == m_entry; }

	private:
		// Steps through a mask of the group's occupied slots, taken when the group was entered, so
		// that one step does not wait for the control bytes that the previous step read. The lowest
		// bit is the position's slot. The byte after the last slot reads as occupied, and the slot
		// after the last one holds the marker, so the scan stops at the end.
		void seek() {
			for(;;) {
				// Kept off the path of a step within a group, so that the steps' loop stays short
				while(__builtin_expect(!m_ahead, 0)) {
					m_slots += GROUP;
					m_control += GROUP;
					m_ahead = fullMask(m_control);
				}
				// A slot emptied by an erase since the group was entered is passed over
				if(Entry* e = m_slots[slotIndex(m_ahead)]) {
					m_entry = e;
					return;
				}
				m_ahead &= m_ahead - 1;
			}
		}

		Entry* const* m_table;
		Entry* const* m_slots = nullptr;
		const uint8_t* m_control = nullptr;
		Entry* m_entry = nullptr;
		uint32_t m_ahead = 0;
	};
	using iterator = Iterator<Entry, HashMap>;
	using const_iterator = Iterator<const Entry, const HashMap>;

	explicit HashMap(int capacity = 8) {
		if(capacity > 0) resize(capacity);
	}
	HashMap(const HashMap& other) { copyFrom(other); }
	HashMap(HashMap&& other) noexcept
	    : m_slots(other.m_slots), m_hashes(other.m_hashes), m_control(other.m_control), m_shapes(other.m_shapes), m_capacity(other.m_capacity),
	      m_count(other.m_count), m_divisor(other.m_divisor), m_pool(static_cast<BlockPool&&>(other.m_pool)) {
		other.m_slots = nullptr;
		other.m_hashes = nullptr;
		other.m_control = nullptr;
		other.m_shapes = nullptr;
		other.m_capacity = other.m_count = 0;
	}
	~HashMap() { destroy(); }
	HashMap& operator=(const HashMap& other) {
		if(&other != this) {
			destroy();
			copyFrom(other);
		}
		return *this;
	}
	/// Takes the other's table and entries, which stay where they are; the other is left empty
	HashMap& operator=(HashMap&& other) noexcept {
		if(&other != this) {
			destroy();
			m_slots = other.m_slots;
			m_hashes = other.m_hashes;
			m_control = other.m_control;
			m_shapes = other.m_shapes;
			m_capacity = other.m_capacity;
			m_count = other.m_count;
			m_divisor = other.m_divisor;
			m_pool = static_cast<BlockPool&&>(other.m_pool);
			other.m_slots = nullptr;
			other.m_hashes = nullptr;
			other.m_control = nullptr;
			other.m_shapes = nullptr;
			other.m_capacity = other.m_count = 0;
		}
		return *this;
	}

	/// Takes its tables and entries from the lender's memory from now on, keeping the lender alive
	/// until the map is destroyed; only for a map that has no table yet
	void borrowFrom(MemoryLender* lender) {
		if(!m_slots) m_pool.borrowFrom(lender);
	}

	/// Entries go back to the pool, which keeps its blocks for the next ones
	void clear() {
		for(uint32_t i = 0; i < m_capacity; ++i) {
			if(!m_slots[i]) continue;
			destroyEntry(m_slots[i]);
			vacate(i);
		}
		m_count = 0;
	}

	/// Rebuilds the table with more slots (the new capacity must exceed the count); false, the table
	/// as it was, when memory for the new one cannot be had
	bool resize(uint32_t capacity) {
		if(!capacity || capacity < m_count) {
			printf("Error: HashMap cannot shrink to %u slots with %u entries\n", capacity, m_count);
			return false;
		}
		Entry** old = m_slots;
		const uint32_t* oldHashes = m_hashes;
		const uint8_t* oldShapes = m_shapes;
		uint32_t oldCapacity = m_capacity;
		if(!setTable(capacity)) return false;
		for(uint32_t i = 0; i < oldCapacity; ++i) {
			// Keys are unique, so each one's probe ends at the first empty slot. The control bytes are
			// read one at a time: a group load just after the last entry's byte was stored would
			// wait for that store to reach the cache
			if(!old[i]) continue;
			fill(probeEmpty(home(oldHashes[i])), old[i], oldHashes[i], [&] { return oldShapes ? oldShapes[i] : shapeOf(old[i]->key, strlen(old[i]->key)); });
		}
		freeTable(old, oldCapacity);
		runCheck();
		return true;
	}

	/// Insert-or-get: an absent key is added with a value-initialised value. Without memory for it
	/// the line says so, and a value of its own takes what is written
	V& operator[](const char* key) {
		if(!key) return nullKey();
		V* value = claim(key);
		if(!value) return noRoom();
		return *value;
	}

	/// Insert-or-get that fails softly: null, the map as it was, when the memory for the entry or a
	/// larger table cannot be had (see setAllocator)
	V* claim(const char* key) {
		if(!key) return nullptr;
		if(!m_slots && !resize(8)) return nullptr;
		size_t length;
		uint32_t h = hash(key, length);
		bool found;
		uint32_t s = probe(key, h, length, found);
		if(!found) {
			if(m_count * 1.5f > m_capacity) {
				uint32_t grown = (uint32_t)(m_capacity * 1.5f);
				// Tiny tables must still gain a slot
				if(!resize(grown > m_count ? grown : m_count + 1)) return nullptr;
				s = probe(key, h, length, found);
			}
			Entry* entry = createEntry(key, length);
			if(!entry) return nullptr;
			fill(s, entry, h, [&] { return shapeOf(key, length); });
			++m_count;
		}
		runCheck();
		return &m_slots[s]->value;
	}

	/// Where the tables and entries come from: malloc unless set (an owner that counts its memory,
	/// or a test that fails it). Only for a map that has no table yet (made with capacity 0)
	void setAllocator(void* (*allocate)(size_t)) {
		if(!m_slots) m_pool.setAllocator(allocate);
	}

	/// Inserts the keys as operator[] would one after another, leaving every entry in the same slot
	/// with the same growth, but without building the tables passed through on the way. The value
	/// of keys[i] goes to values[i] (a repeated key gives its one value each time). Meant for a
	/// map that has no entries yet; into any other the keys go one by one.
	void insertAll(const char* const* keys, uint32_t n, V** values) { insertAll(keys, nullptr, n, values); }

	/// The same with each key's length given (no key holds a 0 byte before its length), which
	/// spares finding the ends
	void insertAll(const char* const* keys, const uint32_t* knownLengths, uint32_t n, V** values) { insertList(keys, knownLengths, n, values, false); }

	/// The same for a map that borrows from a lender (borrowFrom) whose memory holds the keys,
	/// unchanged while it lives, each with at least 7 readable bytes after its terminator: the
	/// entries point at those keys, which the map keeps alive through the lender, rather than
	/// holding copies. A map that does not borrow copies them.
	void insertLent(const char* const* keys, const uint32_t* lengths, uint32_t n, V** values) { insertList(keys, lengths, n, values, m_pool.borrowing()); }

	V& set(const char* key, const V& value) {
		V& stored = (*this)[key];
		stored = value;
		return stored;
	}

	void erase(const char* key) {
		uint32_t s = lookup(key);
		if(s == NOT_FOUND) return;
		destroyEntry(m_slots[s]);
		vacate(s);
		--m_count;
		// Re-place the rest of the run so that no probe stops early at the new hole. Every slot
		// from an entry's home up to the entry is occupied, bar the one hole, so an entry's probe
		// ends at the hole when the hole lies between its home and itself, else where it is.
		uint32_t hole = s, i = s + 1;
		for(; i < m_capacity && m_slots[i]; ++i) replace(i, hole);
		if(i == m_capacity && s > 0) {
			for(i = 0; i < s && m_slots[i]; ++i) replace(i, hole);
		}
		runCheck();
	}

private:
	void insertList(const char* const* keys, const uint32_t* knownLengths, uint32_t n, V** values, bool lent) {
		// Short lists are laid out first in a table of their own: one owner byte per slot
		const uint32_t LONGEST = 64, LARGEST_TABLE = 256;
		if(!n) return;
		const uint32_t start = m_slots ? m_capacity : 8;
		if(m_count != 0 || n > LONGEST || start > LARGEST_TABLE) {
			oneByOne(keys, n, values);
			return;
		}
		uint32_t hashes[LONGEST];
		size_t lengths[LONGEST];
		uint8_t first[LONGEST];	// the index of the key's first occurrence
		alignas(8) uint8_t owners[2][LARGEST_TABLE];	// 1 + index of the key in each slot, 0 for empty
		uint8_t* table = owners[0];
		uint32_t capacity = start, count = 0;
		uint64_t divisor = divisorOf(capacity);
		clearOwners(table, capacity);
		size_t bytes = 0;
		bool repeated = false, large = false;
		for(uint32_t i = 0; i < n; ++i) {
			const char* key = keys[i];
			if(!key) {
				oneByOne(keys, n, values);
				return;
			}
			const uint32_t h = knownLengths ? hashOf(key, lengths[i] = knownLengths[i]) : hash(key, lengths[i]);
			hashes[i] = h;
			first[i] = (uint8_t)i;
			// A repeated key lies on its probe path, which ends at the first empty slot
			uint32_t s = remainder(h, capacity, divisor);
			for(uint32_t owner; (owner = table[s]); s = s + 1 == capacity ? 0 : s + 1) {
				const uint32_t j = owner - 1;
				if(hashes[j] == h && lengths[j] == lengths[i] && memcmp(keys[j], key, lengths[i]) == 0) {
					first[i] = (uint8_t)j;
					break;
				}
			}
			if(first[i] != i) {
				repeated = true;
				continue;
			}
			// operator[]'s growth in whole numbers, exact at these sizes
			if(3 * count > 2 * capacity) {
				const uint32_t grown = capacity * 3 / 2;
				const uint32_t next = grown > count ? grown : count + 1;
				if(next > LARGEST_TABLE) {
					oneByOne(keys, n, values);
					return;
				}
				uint8_t* rebuilt = table == owners[0] ? owners[1] : owners[0];
				clearOwners(rebuilt, next);
				const uint64_t nextDivisor = divisorOf(next);
				for(uint32_t k = 0; k < capacity; ++k) {
					if(table[k]) rebuilt[firstFree(rebuilt, remainder(hashes[table[k] - 1], next, nextDivisor), next)] = table[k];
				}
				table = rebuilt;
				capacity = next;
				divisor = nextDivisor;
				s = firstFree(table, remainder(h, capacity, divisor), capacity);
			}
			table[s] = (uint8_t)(i + 1);
			++count;
			const size_t size = lent ? LENT_ENTRY : entrySize(lengths[i]);
			if(size <= BlockPool::LARGEST) bytes += size;
			else large = true;
		}
		// Below, every piece comes from the reserved block: a key with a piece of its own, or a block
		// or table that cannot be had, sends the keys one by one, each failing softly
		const bool rebuilt = !m_slots || capacity != m_capacity;
		if(rebuilt && tableSize(capacity) <= BlockPool::LARGEST) bytes += tableSize(capacity);
		if(large || !m_pool.reserve(bytes)) {
			oneByOne(keys, n, values);
			return;
		}
		if(rebuilt) {
			Entry** old = m_slots;
			const uint32_t oldCapacity = m_capacity;
			// Every slot is written below
			if(!setTable(capacity, false)) {
				oneByOne(keys, n, values);
				return;
			}
			freeTable(old, oldCapacity);
		}
		for(uint32_t s = 0; s < capacity; ++s) {
			if(!table[s]) {
				vacate(s);
				continue;
			}
			const uint32_t i = table[s] - 1;
			Entry* entry = lent ? new(m_pool.take(LENT_ENTRY)) Entry(keys[i]) : createEntry(keys[i], lengths[i]);
			fill(s, entry, hashes[i], [&] { return shapeOf(keys[i], lengths[i]); });
			values[i] = &entry->value;
		}
		if(repeated) {
			for(uint32_t i = 0; i < n; ++i) values[i] = values[first[i]];
		}
		m_count = count;
		runCheck();
	}

public:
	bool contains(const char* key) const { return lookup(key) != NOT_FOUND; }
	const V& get(const char* key, const V& fallback) const {
		uint32_t s = lookup(key);
		return s == NOT_FOUND ? fallback : m_slots[s]->value;
	}
	iterator find(const char* key) {
		uint32_t s = lookup(key);
		return iterator(s == NOT_FOUND ? m_slots + m_capacity : m_slots + s, this);
	}
	const_iterator find(const char* key) const {
		uint32_t s = lookup(key);
		return const_iterator(s == NOT_FOUND ? m_slots + m_capacity : m_slots + s, this);
	}

	iterator begin() { return iterator(m_slots, this); }
	iterator end() { return iterator(this); }
	const_iterator begin() const { return const_iterator(m_slots, this); }
	const_iterator end() const { return const_iterator(this); }

	uint32_t size() const { return m_count; }
	uint32_t capacity() const { return m_capacity; }

	/// True when every entry sits where a probe for its key ends
	bool check() const {
		for(uint32_t i = 0; i < m_capacity; ++i) {
			const Entry* e = m_slots[i];
			bool control = e ? m_control[i] == tag(m_hashes[i]) : m_control[i] == EMPTY;
			if(m_shapes) control = control && m_shapes[i] == (e ? shapeOf(e->key, strlen(e->key)) : EMPTY);
			if(!control || (e && (findSlot(e->key, m_capacity) != i || m_hashes[i] != hash(e->key)))) {
				assert(false && "HashMap entry is not where its probe ends");
				return false;
			}
		}
		return true;
	}

	/// Slot of the key or the empty slot that ends its probe, in a table of the map's capacity; all
	/// bits set for any other size or when every slot was visited
	uint32_t findSlot(const char* key, uint32_t tableSize) const {
		if(!key || !tableSize || tableSize != m_capacity) return NOT_FOUND;
		size_t length;
		uint32_t h = hash(key, length);
		bool found;
		return probe(key, h, length, found);
	}

	static uint32_t hash(const char* key) {
		size_t length;
		return hash(key, length);
	}

private:
	static constexpr uint32_t NOT_FOUND = ~0u;

	static uint32_t rotate(uint32_t h) { return (h << 7) | (h >> 25); }

	// Four bytes a round: the rounds of one key cost fewer loop steps, so more of the next key's
	// work overlaps the serial rotate-and-add chain
	static uint32_t hash(const char* key, size_t& length) {
		const signed char* c = (const signed char*)key;
		uint32_t h = 0;
		for(;; c += 4) {
			if(!c[0]) break;
			h = rotate(h) + (uint32_t)(int32_t)c[0];
			if(!c[1]) {
				c += 1;
				break;
			}
			h = rotate(h) + (uint32_t)(int32_t)c[1];
			if(!c[2]) {
				c += 2;
				break;
			}
			h = rotate(h) + (uint32_t)(int32_t)c[2];
			if(!c[3]) {
				c += 3;
				break;
			}
			h = rotate(h) + (uint32_t)(int32_t)c[3];
		}
		length = (const char*)c - key;
		return h;
	}

	// h % capacity without a division (exact for all 32-bit values)
	uint32_t home(uint32_t h) const { return remainder(h, m_capacity, m_divisor); }
	// 2^64 / n rounded up, as remainder takes it: small tables' from a list made when compiling, as
	// a division takes longer than all the rest of laying out a small table
	static uint64_t divisorOf(uint32_t n) { return n < DIVISORS ? divisors().of[n] : ~(uint64_t)0 / n + 1; }
	static constexpr uint32_t DIVISORS = 257;
	struct Divisors {
		uint64_t of[DIVISORS];
		constexpr Divisors() : of() {
			for(uint32_t n = 1; n < DIVISORS; ++n) of[n] = ~(uint64_t)0 / n + 1;
		}
	};
	static const Divisors& divisors() {
		static constexpr Divisors list;
		return list;
	}
	// h % n, given divisor = 2^64 / n rounded up
	static uint32_t remainder(uint32_t h, uint32_t n, uint64_t divisor) { return (uint32_t)(((unsigned __int128)(divisor * h) * n) >> 64); }

	static constexpr uint8_t EMPTY = 0x80;
	static constexpr uint32_t GROUP = 16;

	// 7 bits of the hash, mixed so that keys differing only in their last letters differ here too
	static uint8_t tag(uint32_t h) { return (uint8_t)((h * 0x9E3779B1u) >> 25); }

	static uint32_t ctz(uint32_t x) { return (uint32_t)__builtin_ctz(x); }
	// The same, as an index: the 32-bit result already fills the register, which the compiler
	// does not know of the builtin, so it would extend it again (x is never 0)
	static size_t slotIndex(uint32_t x) {
#if defined(__x86_64__) && defined(__GNUC__)
		size_t i;
		__asm__("tzcnt %k1, %k0" : "=r"(i) : "r"(x));
		return i;
#else
		return ctz(x);
#endif
	}

	// Bit k set where control byte k of the group at p is occupied / empty / holds the tag
#if defined(__SSE2__)
	static uint32_t fullMask(const uint8_t* p) {
		return ~(uint32_t)_mm_movemask_epi8(_mm_loadu_si128((const __m128i*)p)) & 0xFFFF;
	}
	static void groupMasks(const uint8_t* p, uint32_t t, uint32_t& match, uint32_t& empty) {
		__m128i group = _mm_loadu_si128((const __m128i*)p);
		match = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(group, spread(t)));
		empty = (uint32_t)_mm_movemask_epi8(group);
	}
	// A byte below 128 in all 16 lanes, spread by a multiply: fewer steps than a byte broadcast on plain SSE2
	static __m128i spread(uint32_t t) { return _mm_shuffle_epi32(_mm_cvtsi32_si128((int)(t * 0x01010101u)), 0); }
#else
	static uint32_t fullMask(const uint8_t* p) {
		uint32_t mask = 0;
		for(uint32_t k = 0; k < GROUP; ++k) mask |= (uint32_t)(p[k] < EMPTY) << k;
		return mask;
	}
	static void groupMasks(const uint8_t* p, uint32_t t, uint32_t& match, uint32_t& empty) {
		match = empty = 0;
		for(uint32_t k = 0; k < GROUP; ++k) {
			match |= (uint32_t)(p[k] == t) << k;
			empty |= (uint32_t)(p[k] == EMPTY) << k;
		}
	}
#endif

	// Slot of the key (found), or the empty slot where its probe ends, or NOT_FOUND when the
	// table is full; found spares callers a look at the slot itself
	__attribute__((always_inline)) uint32_t probe(const char* key, uint32_t h, size_t length, bool& found) const {
		found = false;
		const uint32_t t = tag(h);
		uint32_t i = home(h);
		for(uint32_t scanned = 0; scanned < m_capacity;) {
			uint32_t match, empty;
			groupMasks(m_control + i, t, match, empty);
			uint32_t step = GROUP;
			// Bytes past the last slot belong to the next group, from slot 0
			if(i + GROUP > m_capacity) {
				step = m_capacity - i;
				const uint32_t inside = (1u << step) - 1;
				match &= inside;
				empty &= inside;
			}
			// Only candidates before the first empty slot are on the probe path (all, when none is)
			match &= (empty - 1) & ~empty;
			for(; match; match &= match - 1) {
				if(sameKey(m_slots[i + ctz(match)], key, length)) {
					found = true;
					return i + ctz(match);
				}
			}
			if(empty) return i + ctz(empty);
			scanned += step;
			i += step;
			if(i == m_capacity) i = 0;
		}
		return NOT_FOUND;
	}

	// Tables up to this many slots are looked up by scanning shapes: cheaper than the hash there
	static constexpr uint32_t SCAN_LIMIT = 64;

	// 7 bits of the key's length and its first and last bytes
	static uint8_t shapeOf(const char* key, size_t length) {
		const uint32_t last = (uint8_t)key[length - (length != 0)];
		const uint32_t x = (uint32_t)length ^ ((uint32_t)(uint8_t)key[0] << 8) ^ (last << 16);
		return (uint8_t)((x * 0x9E3779B1u) >> 25);
	}

	// Slot of the key's entry in a small table, or NOT_FOUND. Empty slots and the bytes after the
	// last one hold EMPTY, which no shape equals.
	uint32_t scan(const char* key) const {
		const size_t length = keyLength(key);
		const uint8_t shape = shapeOf(key, length);
		for(uint32_t g = 0; g < m_capacity; g += GROUP) {
			for(uint32_t match = matchMask(m_shapes + g, shape); match; match &= match - 1) {
				const uint32_t i = g + ctz(match);
				if(sameKey(m_slots[i], key, length)) return i;
			}
		}
		return NOT_FOUND;
	}

#if defined(__SSE2__)
	static uint32_t matchMask(const uint8_t* p, uint8_t t) {
		return (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)p), spread(t)));
	}
	// The terminator's offset, found 16 aligned bytes at a time. Aligned loads never cross into
	// another page, but they read bytes around the string, so the address checker is told.
	__attribute__((no_sanitize("address"))) static size_t keyLength(const char* key) {
		const uintptr_t start = (uintptr_t)key;
		const char* block = (const char*)(start & ~(uintptr_t)15);
		const __m128i zero = _mm_setzero_si128();
		uint32_t mask = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128((const __m128i*)block), zero)) >> (start & 15);
		if(mask) return ctz(mask);
		for(;;) {
			block += 16;
			mask = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128((const __m128i*)block), zero));
			if(mask) return (size_t)(block - key) + ctz(mask);
		}
	}
#else
	static uint32_t matchMask(const uint8_t* p, uint8_t t) {
		uint32_t mask = 0;
		for(uint32_t k = 0; k < GROUP; ++k) mask |= (uint32_t)(p[k] == t) << k;
		return mask;
	}
	static size_t keyLength(const char* key) { return strlen(key); }
#endif

	// The keys one at a time, where a list does not fit the owner tables
	void oneByOne(const char* const* keys, uint32_t n, V** values) {
		for(uint32_t i = 0; i < n; ++i) values[i] = &(*this)[keys[i]];
	}

	// hash() of a key whose length is known: the same rounds without looking for the end
	static uint32_t hashOf(const char* key, size_t length) {
		const signed char* c = (const signed char*)key;
		uint32_t h = 0;
		size_t i = 0;
		for(; i + 4 <= length; i += 4) {
			h = rotate(h) + (uint32_t)(int32_t)c[i];
			h = rotate(h) + (uint32_t)(int32_t)c[i + 1];
			h = rotate(h) + (uint32_t)(int32_t)c[i + 2];
			h = rotate(h) + (uint32_t)(int32_t)c[i + 3];
		}
		for(; i < length; ++i) h = rotate(h) + (uint32_t)(int32_t)c[i];
		return h;
	}

	// Empties the first capacity slots of an owner table 16 bytes at a time (the tables are
	// whole groups long): the first tables take one or two stores
	static void clearOwners(uint8_t* owners, uint32_t capacity) {
		uint64_t zero[2] = {};
		for(uint32_t k = 0; k < capacity; k += 16) memcpy(owners + k, zero, 16);
	}

	// First empty slot of an owner table from slot i on
	static uint32_t firstFree(const uint8_t* owners, uint32_t i, uint32_t capacity) {
		while(owners[i]) {
			if(++i == capacity) i = 0;
		}
		return i;
	}

	// First empty slot from slot i on (there is one whenever this is called). Tables being rebuilt
	// are at most half full, so runs are short and a byte at a time is quickest
	uint32_t probeEmpty(uint32_t i) const {
		while(m_control[i] != EMPTY) {
			if(++i == m_capacity) i = 0;
		}
		return i;
	}

	/// Slot of the key's entry, or NOT_FOUND
	uint32_t lookup(const char* key) const {
		if(!key || !m_slots) return NOT_FOUND;
		if(m_shapes) return scan(key);
		size_t length;
		uint32_t h = hash(key, length);
		bool found;
		uint32_t s = probe(key, h, length, found);
		return found ? s : NOT_FOUND;
	}

	// The one writer of a full slot: entry, hash, tag and, in a small table, the shape byte, which
	// shape() gives only there
	template<class Shape>
	__attribute__((always_inline)) void fill(uint32_t i, Entry* entry, uint32_t h, Shape shape) {
		m_slots[i] = entry;
		m_hashes[i] = h;
		m_control[i] = tag(h);
		if(m_shapes) m_shapes[i] = shape();
	}
	// The one that empties a slot: entry, tag and shape byte (an empty slot's hash is never read)
	void vacate(uint32_t i) {
		m_slots[i] = nullptr;
		m_control[i] = EMPTY;
		if(m_shapes) m_shapes[i] = EMPTY;
	}

	// Moves the entry in slot i into the hole when its probe passes the hole first
	void replace(uint32_t i, uint32_t& hole) {
		uint32_t h = home(m_hashes[i]);
		uint32_t toHole = hole >= h ? hole - h : hole + m_capacity - h;
		uint32_t toEntry = i >= h ? i - h : i + m_capacity - h;
		if(toHole < toEntry) {
			fill(hole, m_slots[i], m_hashes[i], [&] { return m_shapes[i]; });
			vacate(i);
			hole = i;
		}
	}

	// Small tables come from the pool with the entries, so a small map costs one allocation
	static size_t tableSize(uint32_t capacity) {
		return BlockPool::round((size_t)(capacity + 1) * sizeof(Entry*) + (size_t)capacity * (sizeof(uint32_t) + 1) + 1 + tailSize(capacity));
	}

	// What follows the control bytes' end marker (the layout at the head of the file)
	static size_t tailSize(uint32_t capacity) { return capacity <= SCAN_LIMIT ? (capacity + GROUP - 1) & ~(size_t)(GROUP - 1) : GROUP; }

	// An empty table as drawn at the head of the file. The marker is never read as an entry:
	// iterators stop there at the end.
	// Without clear, the caller writes every slot, full or empty, itself.
	// False, the map unchanged, without memory for it
	bool setTable(uint32_t capacity, bool clear = true) {
		size_t slots = (size_t)(capacity + 1) * sizeof(Entry*), hashes = (size_t)capacity * sizeof(uint32_t);
		Entry** table = (Entry**)m_pool.take(tableSize(capacity));
		if(!table) return false;
		m_slots = table;
		if(clear) memset(m_slots, 0, slots + hashes);
		m_slots[capacity] = (Entry*)m_slots;
		m_hashes = (uint32_t*)((char*)m_slots + slots);
		m_control = (uint8_t*)m_hashes + hashes;
		if(clear) memset(m_control, EMPTY, capacity);
		m_control[capacity] = 0;
		// A whole number of groups, at most four: stored a group at a time rather than by a call
		for(size_t k = 0, tail = tailSize(capacity); k < tail; k += GROUP) memset(m_control + capacity + 1 + k, EMPTY, GROUP);
		m_shapes = capacity <= SCAN_LIMIT ? m_control + capacity + 1 : nullptr;
		m_capacity = capacity;
		m_divisor = divisorOf(capacity);
		return true;
	}

	void freeTable(Entry** table, uint32_t capacity) {
		if(table) m_pool.give(table, tableSize(capacity));
	}

	// Ends every value and frees all memory; only pieces too large for the pool are freed one by one
	void destroy() {
		// Up to the last entry: the slots after it are empty
		for(uint32_t i = 0, left = m_count; left; ++i) {
			Entry* e = m_slots[i];
			if(!e) continue;
			--left;
			const bool pooled = !hasCopy(e) || isPooled(e->key);
			e->~Entry();
			if(!pooled) free(e);
		}
		if(m_slots && tableSize(m_capacity) > BlockPool::LARGEST) free(m_slots);
		m_slots = nullptr;
		m_hashes = nullptr;
		m_control = nullptr;
		m_shapes = nullptr;
		m_capacity = m_count = 0;
		m_pool.reset();
	}

	void copyFrom(const HashMap& other) {
		m_slots = nullptr;
		m_hashes = nullptr;
		m_control = nullptr;
		m_shapes = nullptr;
		m_capacity = m_count = 0;
		if(!other.m_slots) return;
		// Without memory for all of it the copy is left empty, and the line says so
		if(!setTable(other.m_capacity)) {
			noRoom();
			return;
		}
		for(uint32_t i = 0; i < m_capacity; ++i) {
			const Entry* e = other.m_slots[i];
			if(!e) continue;
			Entry* entry = createEntry(e->key, strlen(e->key), &e->value);
			if(!entry) {
				destroy();
				noRoom();
				return;
			}
			fill(i, entry, other.m_hashes[i], [&] { return other.m_shapes[i]; });
			++m_count;
		}
	}

	static size_t entrySize(size_t length) { return BlockPool::round(sizeof(Entry) + length + 1); }
	// The piece of an entry whose key is lent
	static constexpr size_t LENT_ENTRY = (sizeof(Entry) + BlockPool::GRAIN - 1) & ~(BlockPool::GRAIN - 1);
	// Whether the entry holds a copy of its key, right after itself, rather than a lent key
	static bool hasCopy(const Entry* e) { return e->key == (const char*)e + sizeof(Entry); }
	// Whether an entry with this key came from the pool: whether the key ends within the longest
	// pooled key. It is read a word at a time: the copy starts 8-aligned right after its entry, in
	// a piece rounded up to 16 bytes, so the word holding the terminator lies inside the piece,
	// and the longest pooled key ends at a word's end
	static bool isPooled(const char* key) {
		static_assert(sizeof(Entry) % 8 == 0, "key copies start on a word");
		const size_t longest = BlockPool::LARGEST - sizeof(Entry) - 1;
		for(size_t n = 0; n <= longest; n += 8) {
			uint64_t word;
			memcpy(&word, key + n, 8);
			if((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) return true;
		}
		return false;
	}

	// The key copy lives in the same piece, right after the entry; null without memory for it
	Entry* createEntry(const char* key, size_t length, const V* value = nullptr) {
		static_assert(alignof(Entry) <= BlockPool::GRAIN, "entries come from the block pool");
		char* piece = (char*)m_pool.take(entrySize(length));
		if(!piece) return nullptr;
		copyKey(piece + sizeof(Entry), key, length + 1);
		const char* keyCopy = piece + sizeof(Entry);
		return value ? new(piece) Entry(keyCopy, *value) : new(piece) Entry(keyCopy);
	}
	// n bytes of a short key in two overlapping loads and stores rather than a call: most keys are short
	static void copyKey(char* to, const char* from, size_t n) {
		if(n >= 16) memcpy(to, from, n);
		else if(n >= 8) {
			const uint64_t head = load64(from), tail = load64(from + n - 8);
			memcpy(to, &head, 8);
			memcpy(to + n - 8, &tail, 8);
		}
		else if(n >= 4) {
			const uint32_t head = load32(from), tail = load32(from + n - 4);
			memcpy(to, &head, 4);
			memcpy(to + n - 4, &tail, 4);
		}
		else {
			to[0] = from[0];
			if(n > 1) to[1] = from[1];
			if(n > 2) to[2] = from[2];
		}
	}
	void destroyEntry(Entry* entry) {
		size_t size = hasCopy(entry) ? entrySize(strlen(entry->key)) : LENT_ENTRY;
		entry->~Entry();
		m_pool.give(entry, size);
	}

	// Whether the entry's key is the given one of the given length. A tag or shape match makes this
	// likely, so the bytes are compared a word at a time (four bytes below a word), straight from
	// the entry's key, the last word ending at the key's end and overlapping the one before. A copy
	// starts on a word and its piece is rounded up to 16 bytes; once a word has matched, the key
	// runs past it, so its piece holds the word after it as well, and a lent key has the 7 bytes
	// after its terminator to be read. The given key is read only within its length.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// Inlined with a short literal key, the word branches are dead code that the compiler still reports
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
	static bool sameKey(const Entry* entry, const char* key, size_t n) {
		const char* a = entry->key;
		if(n >= 8) {
			if(load64(a) != load64(key)) return false;
			for(size_t i = 8; i + 8 < n; i += 8) {
				if(load64(a + i) != load64(key + i)) return false;
			}
			return load64(a + n - 8) == load64(key + n - 8) && a[n] == 0;
		}
		if(n >= 4) return load32(a) == load32(key) && load32(a + n - 4) == load32(key + n - 4) && a[n] == 0;
		for(size_t i = 0; i < n; ++i) {
			if(a[i] != key[i]) return false;
		}
		return a[n] == 0;
	}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
	static uint64_t load64(const char* p) {
		uint64_t x;
		memcpy(&x, p, 8);
		return x;
	}
	static uint32_t load32(const char* p) {
		uint32_t x;
		memcpy(&x, p, 4);
		return x;
	}

	void runCheck() const {
#if BASE_CHECKS
		check();
#endif
	}

	static V& nullKey() {
		static V rejected;
		printf("Error: HashMap key is null\n");
		rejected = V();
		return rejected;
	}
	static V& noRoom() {
		static V rejected;
		printf("Error: HashMap is out of memory\n");
		rejected = V();
		return rejected;
	}

	Entry** m_slots = nullptr;
	uint32_t* m_hashes = nullptr;
	uint8_t* m_control = nullptr;
	uint8_t* m_shapes = nullptr;	// small tables only
	uint32_t m_capacity = 0;
	uint32_t m_count = 0;
	uint64_t m_divisor = 0;
	BlockPool m_pool;
};

/// Keys of all entries whose value is not null, in slot order (the map's own key copies)
template<class T>
std::vector<const char*> listKeys(const HashMap<T*>& map) {
	std::vector<const char*> keys;
	for(const auto& entry : map) {
		if(entry.value) keys.push_back(entry.key);
	}
	return keys;
}

}
