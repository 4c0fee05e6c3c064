#include "printed.h"
#include <base/hashmap.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <vector>

using base::HashMap;

namespace {

std::vector<std::string> order(const HashMap<int>& map) {
	std::vector<std::string> keys;
	for(const auto& e : map) keys.push_back(e.key);
	return keys;
}

// Slot that each key occupies, by the probe that finds it
std::vector<uint32_t> slots(const HashMap<int>& map, std::initializer_list<const char*> keys) {
	std::vector<uint32_t> result;
	for(const char* k : keys) result.push_back(map.findSlot(k, map.capacity()));
	return result;
}

}

TEST(HashMap, HashAndHomeSlots) {
	struct Case { const char* key; uint32_t hash; uint32_t slotOf8; uint32_t slotOf12; };
	const Case cases[] = {
		{"ab", 12514u, 2, 10},
		{"\xE9", 4294967273u, 1, 4294967273u % 12},
		{"", 0u, 0, 0},
		{"a", 97u, 1, 1},
	};
	HashMap<int> eight(8), twelve(12);
	for(const Case& c : cases) {
		EXPECT_EQ(HashMap<int>::hash(c.key), c.hash) << c.key;
		EXPECT_EQ(eight.findSlot(c.key, 8), c.slotOf8) << c.key;
		EXPECT_EQ(twelve.findSlot(c.key, 12), c.slotOf12) << c.key;
	}
	eight["ab"] = 1;
	EXPECT_EQ(eight.findSlot("ab", 8), 2u);
}

namespace {

// The hash as defined, a byte at a time
uint32_t serialHash(const std::string& key) {
	uint32_t h = 0;
	for(char c : key) h = ((h << 7) | (h >> 25)) + (uint32_t)(int32_t)(signed char)c;
	return h;
}

}

// However the hash is evaluated, it must equal the byte-at-a-time form, and the length found with
// it must be the key's: random keys of every length (bytes of every value, and plain ASCII, which
// a faster form may take several bytes at a time), keys built so that a step overflows at any
// position, and keys placed at every offset up to a page's end, where the key may not be read past
// its end
TEST(HashMap, HashEqualsSerialForm) {
	std::mt19937 random(5);
	std::vector<std::string> keys;
	for(int i = 0; i < 300000; ++i) {
		std::string key(random() % 65, 'a');
		const bool ascii = i % 2;
		for(char& c : key) c = (char)(ascii ? 1 + random() % 127 : 1 + random() % 255);
		ASSERT_EQ(HashMap<int>::hash(key.c_str()), serialHash(key)) << i;
		if(i % 300 == 0) keys.push_back(key);
	}
	// Four bytes that each set the state's low 7 bits leave 28 low ones, so that a step soon after
	// carries out of bit 31, or the pair's sum passes 2^32 without one
	for(int i = 0; i < 100000; ++i) {
		std::string key(random() % 20, 'a');
		for(char& c : key) c = (char)(1 + random() % 127);
		for(int k = 0; k < 4; ++k) {
			const int c = (int)(127 - (serialHash(key) >> 25)) & 127;
			key += (char)(c ? c : 127);
		}
		for(int n = random() % 6; n > 0; --n) key += (char)(random() % 2 ? 127 - random() % 4 : 1 + random() % 127);
		ASSERT_EQ(HashMap<int>::hash(key.c_str()), serialHash(key)) << i;
		if(i % 100 == 0) keys.push_back(key);
	}
	char* page = (char*)aligned_alloc(4096, 8192);
	for(size_t length = 0; length <= 40; ++length) {
		for(size_t end = 4096 - 40; end <= 4096; ++end) {
			if(end < length) continue;
			memset(page, 'x', 8192);
			char* key = page + end - length;
			for(size_t k = 0; k < length; ++k) key[k] = (char)('a' + (k * 7 + end) % 26);
			key[length] = 0;
			ASSERT_EQ(HashMap<int>::hash(key), serialHash(key)) << length << " " << end;
		}
	}
	free(page);
	HashMap<int> map;
	for(size_t i = 0; i < keys.size(); ++i) map[keys[i].c_str()] = (int)i;
	const std::set<std::string> present(keys.begin(), keys.end());
	for(size_t i = 0; i < keys.size(); ++i) {
		ASSERT_TRUE(map.contains(keys[i].c_str())) << i;
		const std::string longer = keys[i] + "?";
		ASSERT_EQ(map.contains(longer.c_str()), present.count(longer) == 1) << i;
	}
	EXPECT_TRUE(map.check());
}

// Only the very key is found, however its bytes are compared: keys of every length, across word
// sizes, against ones a byte longer or different in any one place (the last one included), also
// with the given key at every offset near the end of a page or the start of one, next to
// unreadable pages
TEST(HashMap, FindsOnlyTheSameKey) {
	HashMap<int> map;
	std::vector<std::string> keys;
	for(size_t length = 0; length <= 33; ++length) {
		std::string key;
		for(size_t k = 0; k < length; ++k) key += (char)('a' + (k * 5 + length) % 26);
		keys.push_back(key);
		map[key.c_str()] = (int)length;
	}
	// Readable pages between unreadable ones, so that a read past either end of a key there faults
	const size_t pageSize = (size_t)sysconf(_SC_PAGESIZE);
	char* pages = (char*)mmap(nullptr, 3 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(pages, MAP_FAILED);
	ASSERT_EQ(mprotect(pages, pageSize, PROT_NONE), 0);
	ASSERT_EQ(mprotect(pages + 2 * pageSize, pageSize, PROT_NONE), 0);
	char* first = pages + pageSize;
	char* last = pages + 2 * pageSize;
	for(const std::string& key : keys) {
		EXPECT_EQ(map.get(key.c_str(), -1), (int)key.size()) << key;
		EXPECT_FALSE(map.contains((key + "z").c_str())) << key;
		if(key.empty()) continue;
		EXPECT_FALSE(map.contains((key.substr(0, key.size() - 1) + "#").c_str())) << key;
		for(size_t k = 0; k < key.size(); ++k) {
			std::string other = key;
			other[k] = (char)(other[k] ^ 0x20);
			EXPECT_FALSE(map.contains(other.c_str())) << other;
		}
		for(size_t gap = 0; gap <= 17; ++gap) {
			char* atEnd = last - 1 - gap - key.size();
			memcpy(atEnd, key.c_str(), key.size() + 1);
			EXPECT_EQ(map.get(atEnd, -1), (int)key.size()) << key << " " << gap;
			memcpy(first + gap, key.c_str(), key.size() + 1);
			EXPECT_EQ(map.get(first + gap, -1), (int)key.size()) << key << " " << gap;
		}
	}
	munmap(pages, 3 * pageSize);
}

// A key that is a proper prefix of a stored key matches it in all its bytes: only the stored key's
// terminator tells them apart. Tables whose keys share a long start are asked for every proper
// prefix of their keys; so many, in small tables and large ones, that the prefixes' shape bytes
// and tags meet the stored keys' at every length class of the comparison (under four bytes, four
// to seven, a word and more)
TEST(HashMap, PrefixesOfStoredKeysAreAbsent) {
	std::mt19937 random(7);
	auto letters = [&](size_t n) {
		std::string s;
		for(size_t k = 0; k < n; ++k) s += (char)('a' + random() % 26);
		return s;
	};
	// 40 keys fill a table of 60 slots, one that scans shape bytes; 90 fill one of 135, probed by tags
	for(uint32_t count : {40u, 90u}) {
		std::vector<std::string> found;
		for(int table = 0; table < 150; ++table) {
			const std::string start = letters(24);
			std::set<std::string> stored;
			while(stored.size() < count) stored.insert(start + letters(1 + random() % 10));
			HashMap<int> map;
			for(const std::string& key : stored) map[key.c_str()] = 1;
			ASSERT_EQ(map.capacity(), count == 40 ? 60u : 135u);
			for(const std::string& key : stored) {
				for(size_t n = 0; n < key.size(); ++n) {
					const std::string prefix = key.substr(0, n);
					if(stored.count(prefix)) continue;
					if(map.contains(prefix.c_str()) || map.find(prefix.c_str()) != map.end()) found.push_back(prefix);
				}
			}
		}
		EXPECT_TRUE(found.empty()) << found.size() << " prefixes found in tables of " << count << " keys, such as '" << found[0] << "'";
	}
}

TEST(HashMap, GrowsAtSeventhKeyByHalf) {
	HashMap<int> map(8);
	const char* keys[] = {"one", "two", "three", "four", "five", "six"};
	for(const char* k : keys) map[k] = 1;
	EXPECT_EQ(map.size(), 6u);
	EXPECT_EQ(map.capacity(), 8u);
	map["three"] = 2; // existing key: no growth
	EXPECT_EQ(map.capacity(), 8u);
	EXPECT_EQ(map.size(), 6u);
	map["seven"];
	EXPECT_EQ(map.capacity(), 12u);
	EXPECT_EQ(map.size(), 7u);
	for(const char* k : keys) EXPECT_TRUE(map.contains(k)) << k;

	std::vector<uint32_t> capacities = {12};
	for(int i = 0; capacities.back() < 1021; ++i) {
		map[std::to_string(i).c_str()];
		if(map.capacity() != capacities.back()) capacities.push_back(map.capacity());
	}
	EXPECT_EQ(capacities, (std::vector<uint32_t>{12, 18, 27, 40, 60, 90, 135, 202, 303, 454, 681, 1021}));
	EXPECT_TRUE(map.check());
}

TEST(HashMap, EraseMovesRunBack) {
	HashMap<int> map(8);
	map["a"] = 1; // 'a' and 'i' both start at slot 1
	map["i"] = 2;
	EXPECT_EQ(slots(map, {"a", "i"}), (std::vector<uint32_t>{1, 2}));
	map.erase("a");
	EXPECT_EQ(map.size(), 1u);
	EXPECT_FALSE(map.contains("a"));
	EXPECT_TRUE(map.contains("i"));
	EXPECT_EQ(map.findSlot("i", 8), 1u);
	EXPECT_EQ(order(map), (std::vector<std::string>{"i"}));
	EXPECT_EQ(map.get("i", 0), 2);
}

TEST(HashMap, EraseRunWrappingPastEnd) {
	// Home slots of 8: f 6; g, o, w 7; a 1
	HashMap<int> map(8);
	for(const char* k : {"f", "g", "o", "a", "w"}) map[k] = k[0];
	EXPECT_EQ(slots(map, {"f", "g", "o", "a", "w"}), (std::vector<uint32_t>{6, 7, 0, 1, 2}));
	EXPECT_EQ(order(map), (std::vector<std::string>{"o", "a", "w", "f", "g"}));
	map.erase("g");
	EXPECT_EQ(map.size(), 4u);
	EXPECT_EQ(slots(map, {"w", "a", "f", "o"}), (std::vector<uint32_t>{0, 1, 6, 7}));
	EXPECT_EQ(order(map), (std::vector<std::string>{"w", "a", "f", "o"}));
	for(const char* k : {"f", "o", "a", "w"}) EXPECT_EQ(map.get(k, 0), k[0]) << k;
	EXPECT_TRUE(map.check());
}

TEST(HashMap, EraseAbsentAndReinsert) {
	HashMap<int> map(8);
	for(const char* k : {"x", "y", "z", "xy", "yz", "zx"}) map[k] = 1;
	map.erase("missing");
	map.erase("");
	EXPECT_EQ(map.size(), 6u);
	for(int i = 0; i < 100; ++i) {
		map.erase("yz");
		EXPECT_EQ(map.size(), 5u);
		map["yz"] = i;
		EXPECT_EQ(map.size(), 6u);
	}
	EXPECT_EQ(map.capacity(), 8u);
	EXPECT_EQ(map.get("yz", -1), 99);
}

TEST(HashMap, LookupsAndDefaults) {
	HashMap<int> map(8);
	int fallback = 5;
	EXPECT_EQ(&map.get("absent", fallback), &fallback);
	EXPECT_EQ(map.find("absent"), map.end());
	EXPECT_EQ(map.size(), 0u);
	EXPECT_EQ(map["absent"], 0);
	EXPECT_EQ(map.size(), 1u);
	map.set("key", 7);
	EXPECT_EQ(map.find("key")->value, 7);
	EXPECT_STREQ((*map.find("key")).key, "key");
	map[""] = 3; // the empty key is an ordinary key
	EXPECT_EQ(map.get("", 0), 3);
	EXPECT_FALSE(map.contains("Key"));
	HashMap<HashMap<int>*> pointers(8);
	EXPECT_EQ(pointers["p"], nullptr);
}

TEST(HashMap, IterationEdgeCases) {
	HashMap<int> empty(8);
	EXPECT_EQ(empty.begin(), empty.end());
	HashMap<int> last(8);
	last["g"] = 9; // slot 7, the last one
	std::vector<std::string> seen;
	for(auto& e : last) seen.push_back(e.key);
	EXPECT_EQ(seen, std::vector<std::string>{"g"});
	const HashMap<int>& constant = last;
	auto it = constant.begin();
	EXPECT_EQ(it->value, 9);
	EXPECT_EQ(++it, constant.end());
}

TEST(HashMap, CopyKeepsSlotOrder) {
	HashMap<int> source(8);
	for(int i = 0; i < 40; ++i) source[("name" + std::to_string(i * 7)).c_str()] = i;
	HashMap<int> copy(source);
	HashMap<int> assigned(8);
	assigned["stale"] = 1;
	assigned = source;
	HashMap<int>& self = assigned;
	assigned = self;
	for(const HashMap<int>* m : {&copy, &assigned}) {
		EXPECT_EQ(m->capacity(), source.capacity());
		EXPECT_EQ(m->size(), source.size());
		EXPECT_EQ(order(*m), order(source));
		EXPECT_FALSE(m->contains("stale"));
	}
	copy["name7"] = 100;
	EXPECT_EQ(source.get("name7", 0), 1);
	EXPECT_NE(copy.find("name7")->key, source.find("name7")->key);
}

// A move hands over the table and entries themselves, small or large, and leaves the source
// empty and usable; a copy of a small table finds its keys by their shape bytes
TEST(HashMap, MoveAssignmentTakesEntries) {
	for(int count : {5, 100}) {
		HashMap<int> source(8);
		for(int i = 0; i < count; ++i) source[("key" + std::to_string(i)).c_str()] = i;
		const HashMap<int> copy(source);
		EXPECT_TRUE(copy.check());
		const char* key = source.find("key3")->key;
		int* value = &source["key3"];
		const std::vector<std::string> before = order(source);
		HashMap<int> target(8);
		for(int i = 0; i < 30; ++i) target[("old" + std::to_string(i)).c_str()] = -i;
		target = std::move(source);
		EXPECT_EQ(target.find("key3")->key, key) << count;
		EXPECT_EQ(&target["key3"], value);
		EXPECT_EQ(order(target), before);
		EXPECT_EQ(order(target), order(copy));
		EXPECT_FALSE(target.contains("old1"));
		EXPECT_TRUE(target.check());
		EXPECT_EQ(source.size(), 0u);
		EXPECT_EQ(source.begin(), source.end());
		EXPECT_FALSE(source.contains("key3"));
		source["again"] = 7;
		EXPECT_EQ(source.get("again", 0), 7);
		HashMap<int>& self = target;
		target = std::move(self);
		EXPECT_EQ(target.get("key3", -1), 3);
		EXPECT_EQ(target.size(), (uint32_t)count);
	}
}

TEST(HashMap, EntriesStayPutWhileGrowing) {
	HashMap<int> map(8);
	int* value = &map["first"];
	const char* key = map.find("first")->key;
	*value = 11;
	for(int i = 0; i < 200; ++i) map[std::to_string(i).c_str()] = i;
	EXPECT_EQ(&map["first"], value);
	EXPECT_EQ(map.find("first")->key, key);
	EXPECT_EQ(*value, 11);
}

// Inserting a list at once leaves the map as inserting its keys one by one does: same slots,
// growth and values, repeated keys included, for fresh, presized and already filled maps, whether
// the keys' lengths are given or found
TEST(HashMap, InsertAllMatchesOneByOne) {
	std::mt19937 random(5);
	for(int trial = 0; trial < 400; ++trial) {
		const int n = (int)(random() % 72);
		std::vector<std::string> keys;
		for(int i = 0; i < n; ++i) {
			// A few letters give repeats and shared home slots; now and then a longer key (each way
			// of copying one) or one too long to pool
			size_t length = random() % 16 == 0 ? 230 + random() % 4 : random() % 8 == 0 ? 4 + random() % 14 : random() % 4;
			std::string key;
			for(size_t c = 0; c < length; ++c) key += (char)('a' + random() % 3);
			keys.push_back(key);
		}
		const int start = (int)(random() % 4);
		auto make = [start]() {
			HashMap<int> map(start == 0 ? 0 : start == 1 ? 8 : 27);
			if(start == 3) map["filled"] = -1;
			return map;
		};
		HashMap<int> single = make();
		for(int i = 0; i < n; ++i) single[keys[i].c_str()] = i;
		std::vector<std::pair<std::string, int>> a;
		for(const auto& e : single) a.emplace_back(e.key, e.value);
		std::vector<const char*> list;
		std::vector<uint32_t> lengths;
		for(const std::string& key : keys) {
			list.push_back(key.c_str());
			lengths.push_back((uint32_t)key.size());
		}
		for(bool givenLengths : { false, true }) {
			HashMap<int> together = make();
			std::vector<int*> values(n);
			if(givenLengths) together.insertAll(list.data(), lengths.data(), (uint32_t)n, values.data());
			else together.insertAll(list.data(), (uint32_t)n, values.data());
			for(int i = 0; i < n; ++i) *values[i] = i;
			ASSERT_EQ(together.capacity(), single.capacity()) << trial;
			ASSERT_EQ(together.size(), single.size()) << trial;
			EXPECT_TRUE(together.check());
			std::vector<std::pair<std::string, int>> b;
			for(const auto& e : together) b.emplace_back(e.key, e.value);
			EXPECT_EQ(a, b) << trial << (givenLengths ? " with lengths" : "");
		}
	}
}

namespace {
// Lends from the heap and counts the references held on it
struct HeapLender final : base::MemoryLender {
	std::vector<void*> pieces;
	int references = 0;
	~HeapLender() {
		for(void* p : pieces) free(p);
	}
	void* lend(size_t bytes) override {
		pieces.push_back(aligned_alloc(16, (bytes + 15) & ~(size_t)15));
		return pieces.back();
	}
	void retain() override { ++references; }
	void release() override { --references; }
};
}

// A map that borrows keeps the lent keys where they are, and then behaves as one holding copies:
// lookups (keys sharing a start, a repeat, the empty key), erase, insert, copy, and what it
// gives back when it goes. One that does not borrow copies them.
TEST(HashMap, InsertLentKeepsKeysInPlace) {
	// The keys one after another with room after the last, as a document's text has; one too
	// long for a copy to be pooled
	const std::string words[] = { "x", "width", "widths", "", "caption_of_it", "width", std::string(240, 'k'), "yy" };
	const uint32_t n = 8;
	std::string held;
	for(const std::string& word : words) held += word + '\0';
	held += std::string(8, '\0');
	const char* text = held.c_str();
	const char* keys[n];
	uint32_t lengths[n];
	for(uint32_t i = 0, at = 0; i < n; at += lengths[i++] + 1) {
		keys[i] = text + at;
		lengths[i] = (uint32_t)words[i].size();
	}
	HashMap<int> single;
	for(uint32_t i = 0; i < n; ++i) single[keys[i]] = (int)i;
	HeapLender lender;
	for(bool borrowing : { true, false }) {
		HashMap<int> map(0);	// as an element's: a map borrows before it has a table
		if(borrowing) map.borrowFrom(&lender);
		std::vector<int*> values(n);
		map.insertLent(keys, lengths, n, values.data());
		for(uint32_t i = 0; i < n; ++i) *values[i] = (int)i;
		EXPECT_EQ(values[1], values[5]);	// a repeated key has one value
		ASSERT_EQ(order(map), order(single));
		EXPECT_TRUE(map.check());
		for(uint32_t i = 0; i < n; ++i) {
			auto found = map.find(keys[i]);
			ASSERT_NE(found, map.end()) << keys[i];
			EXPECT_EQ(found->value, single.get(keys[i], -1));
			// The first occurrence's text is the key, or a copy of it
			const char* firstAt = i == 5 ? keys[1] : keys[i];
			EXPECT_EQ(found->key == firstAt, borrowing) << keys[i];
		}
		for(const char* absent : { "widt", "widthss", "wid", "caption_of_iT", "y" }) EXPECT_FALSE(map.contains(absent)) << absent;
		{
			HashMap<int> copy(map);
			EXPECT_EQ(order(copy), order(map));
			for(const auto& e : copy) EXPECT_FALSE(e.key >= text && e.key < text + held.size()) << e.key;
			HashMap<int> whole(0);
			if(borrowing) whole.borrowFrom(&lender);
			whole.insertLent(keys, lengths, n, values.data());	// goes with every lent key in it
		}
		HashMap<int> copy;
		// Erasing lent keys, a long one among them, gives their pieces back as they came
		map.erase("width");
		map.erase(keys[6]);
		map["height"] = 9;
		EXPECT_TRUE(map.contains("widths") && map.contains("") && map.contains("caption_of_it") && map.contains("height"));
		EXPECT_FALSE(map.contains("width") || map.contains(keys[6]));
		EXPECT_TRUE(map.check());
		copy = map;
		copy.clear();
		EXPECT_EQ(copy.size(), 0u);
		map.clear();
		map["again"] = 1;
		EXPECT_EQ(map.get("again", 0), 1);
	}
	EXPECT_EQ(lender.references, 0);
}

TEST(HashMap, ClearKeepsCapacity) {
	HashMap<int> map(8);
	for(int i = 0; i < 14; ++i) map[std::to_string(i).c_str()] = i;
	ASSERT_EQ(map.capacity(), 27u);
	map.clear();
	EXPECT_EQ(map.capacity(), 27u);
	EXPECT_EQ(map.size(), 0u);
	EXPECT_EQ(map.begin(), map.end());
	map["again"] = 1;
	EXPECT_EQ(map.size(), 1u);
}

TEST(HashMap, NullKeyRejected) {
	HashMap<int> map(8);
	map["a"] = 1;
	captureOutput();
	map[nullptr] = 5;
	int& v = map.set(nullptr, 6);
	EXPECT_EQ(v, 6);
	EXPECT_EQ(map[nullptr], 0); // the rejected value does not leak between calls
	std::string out = capturedOutput();
	EXPECT_EQ(out, "Error: HashMap key is null\nError: HashMap key is null\nError: HashMap key is null\n");
	EXPECT_EQ(map.size(), 1u);
	EXPECT_FALSE(map.contains(nullptr));
	EXPECT_EQ(map.get(nullptr, -1), -1);
	EXPECT_EQ(map.find(nullptr), map.end());
	map.erase(nullptr);
	EXPECT_EQ(map.size(), 1u);
}

TEST(HashMap, TinyAndMissingTables) {
	HashMap<int> none(0);
	EXPECT_EQ(none.capacity(), 0u);
	EXPECT_FALSE(none.contains("a"));
	EXPECT_EQ(none.begin(), none.end());
	none.erase("a");
	none["a"] = 1; // gets a table of 8 on first insert
	EXPECT_EQ(none.capacity(), 8u);
	HashMap<int> one(1);
	for(int i = 0; i < 20; ++i) one[std::to_string(i).c_str()] = i;
	EXPECT_EQ(one.size(), 20u);
	for(int i = 0; i < 20; ++i) EXPECT_EQ(one.get(std::to_string(i).c_str(), -1), i);
	EXPECT_TRUE(one.check());
}

// Small tables find keys by a byte made of the length and the end bytes: keys alike in all three
// (and bytes above 127, and the empty key) must still be told apart, through erases and through
// rebuilds into a large table and back, where those bytes are made afresh from the keys
TEST(HashMap, SmallTablesTellAlikeKeysApart) {
	std::vector<std::string> keys = {"", "\xE9", "\xE9\xE9", "a\xFFz"};
	for(char c = 'a'; c < 'a' + 20; ++c) keys.push_back(std::string("x") + c + c + "y");
	HashMap<int> map;
	for(size_t i = 0; i < keys.size(); ++i) map[keys[i].c_str()] = (int)i;
	auto expectPresent = [&](size_t from, size_t step, const char* stage) {
		for(size_t i = 0; i < keys.size(); ++i) {
			const bool present = i >= from && (i - from) % step == 0;
			EXPECT_EQ(map.get(keys[i].c_str(), -1), present ? (int)i : -1) << stage << " " << i;
		}
		for(const char* absent : {"xaby", "xzzy", "x", "xy", "\xE9\xE9\xE9"}) EXPECT_FALSE(map.contains(absent)) << stage << " " << absent;
		EXPECT_TRUE(map.check()) << stage;
	};
	expectPresent(0, 1, "filled");
	for(size_t i = 1; i < keys.size(); i += 2) map.erase(keys[i].c_str());
	expectPresent(0, 2, "erased");
	map.resize(300);
	expectPresent(0, 2, "large");
	map.resize(20);
	expectPresent(0, 2, "small again");
	map.clear();
	expectPresent(keys.size(), 1, "cleared");
}

TEST(HashMap, ListKeysSkipsNullValues) {
	int a = 1, c = 3;
	HashMap<int*> map(8);
	map["a"] = &a;
	map["b"] = nullptr;
	map["c"] = &c;
	std::vector<const char*> keys = base::listKeys(map);
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_EQ(keys[0], map.find("a")->key);
	EXPECT_EQ(keys[1], map.find("c")->key);
}

namespace {

// The probing, growth and erase rules written out slot by slot, to hold the map's layout against
class ReferenceMap {
public:
	explicit ReferenceMap(uint32_t capacity) : m_slots(capacity) {}
	void insert(const std::string& key) {
		uint32_t s = findSlot(key, m_slots.size());
		if(occupied(s)) return;
		if(m_count * 1.5f > m_slots.size()) {
			uint32_t grown = (uint32_t)(m_slots.size() * 1.5f);
			std::vector<std::string> old = std::move(m_slots);
			m_slots.assign(grown > m_count ? grown : m_count + 1, std::string());
			for(const std::string& k : old) {
				if(!k.empty()) m_slots[findSlot(k, m_slots.size())] = k;
			}
			s = findSlot(key, m_slots.size());
		}
		m_slots[s] = key;
		++m_count;
	}
	void erase(const std::string& key) {
		uint32_t n = m_slots.size(), s = findSlot(key, n);
		if(!occupied(s)) return;
		m_slots[s].clear();
		--m_count;
		uint32_t i = s + 1;
		for(; i < n && !m_slots[i].empty(); ++i) place(i);
		if(i == n && s > 0) {
			for(i = 0; i < s && !m_slots[i].empty(); ++i) place(i);
		}
	}
	// Occupied slots in order (keys here are never empty)
	std::vector<std::string> order() const {
		std::vector<std::string> keys;
		for(const std::string& k : m_slots) {
			if(!k.empty()) keys.push_back(k);
		}
		return keys;
	}
	uint32_t capacity() const { return m_slots.size(); }
	const std::string& slot(uint32_t i) const { return m_slots[i]; }

private:
	uint32_t findSlot(const std::string& key, uint32_t n) const {
		uint32_t i = HashMap<int>::hash(key.c_str()) % n;
		for(uint32_t visited = 0; visited < n; ++visited, i = (i + 1) % n) {
			if(m_slots[i].empty() || m_slots[i] == key) return i;
		}
		return n; // a full table without the key
	}
	bool occupied(uint32_t s) const { return s < m_slots.size() && !m_slots[s].empty(); }
	void place(uint32_t i) {
		uint32_t j = findSlot(m_slots[i], m_slots.size());
		if(j != i) std::swap(m_slots[i], m_slots[j]);
	}
	std::vector<std::string> m_slots;
	uint32_t m_count = 0;
};

}

// Random inserts and erases over few keys with crowded homes: the slot layout, iteration order and
// lookups must match the rules above at every step, also where runs wrap past the last slot
TEST(HashMap, MatchesSlotBySlotRules) {
	for(uint32_t start : {1u, 8u, 40u}) {
		HashMap<int> map(start);
		ReferenceMap reference(start);
		std::vector<std::string> keys;
		for(int i = 0; i < 120; ++i) keys.push_back(std::string(1, 'a' + i % 26) + (i < 26 ? "" : std::to_string(i / 26)));
		srand(start);
		for(int step = 0; step < 3000; ++step) {
			const std::string& key = keys[rand() % (step < 1500 ? 40 : keys.size())];
			if(rand() % 3) {
				map[key.c_str()] = step;
				reference.insert(key);
			} else {
				map.erase(key.c_str());
				reference.erase(key);
			}
			ASSERT_EQ(map.capacity(), reference.capacity()) << step;
			ASSERT_EQ(order(map), reference.order()) << "start " << start << " step " << step;
			ASSERT_TRUE(map.check());
		}
		for(const std::string& key : keys) {
			std::vector<std::string> present = reference.order();
			bool expected = std::find(present.begin(), present.end(), key) != present.end();
			EXPECT_EQ(map.contains(key.c_str()), expected) << key;
		}
	}
}

// Iterators step through groups of slots by a mask taken on entering each group: one made by find
// must continue in slot order, and entries erased (and runs re-placed) behind or under an iterator
// must never be visited, exactly as a walk reading every slot afresh would see it
TEST(HashMap, IterationWithErasesFollowsSlots) {
	for(int seed : {1, 2, 3}) {
		HashMap<int> map(8);
		ReferenceMap reference(8);
		std::vector<std::string> keys;
		// Few distinct first letters crowd the homes into long runs across group borders
		for(int i = 0; i < 90; ++i) keys.push_back(std::string(1, 'a' + i % 5) + std::to_string(i * seed));
		for(const std::string& k : keys) {
			map[k.c_str()] = 0;
			reference.insert(k);
		}
		std::vector<std::string> all = order(map);
		ASSERT_EQ(all, reference.order());
		for(size_t i = 0; i < all.size(); ++i) {
			std::vector<std::string> tail;
			for(auto it = map.find(all[i].c_str()); it != map.end(); ++it) tail.push_back(it->key);
			ASSERT_EQ(tail, std::vector<std::string>(all.begin() + i, all.end())) << all[i];
		}
		srand(seed);
		std::vector<std::string> visited, expected;
		for(auto it = map.begin(); it != map.end(); ++it) {
			std::string key = it->key;
			visited.push_back(key);
			if(rand() % 2) map.erase(key.c_str());
		}
		srand(seed);
		for(uint32_t i = 0; i < reference.capacity(); ++i) {
			std::string key = reference.slot(i);
			if(key.empty()) continue;
			expected.push_back(key);
			if(rand() % 2) reference.erase(key);
		}
		EXPECT_EQ(visited, expected);
		EXPECT_EQ(order(map), reference.order());
		EXPECT_TRUE(map.check());
	}
}

// An erase re-places the rest of a run, so another entry can take the erased one's slot: an
// iterator that stood on the erased entry is no longer valid, though its slot is full again
TEST(HashMap, AnIteratorOnAnErasedEntryIsNotValid) {
	HashMap<int> map(8);
	std::vector<std::string> sameHome;
	for(int i = 0; sameHome.size() < 2; ++i) {
		std::string key = "k" + std::to_string(i);
		if(HashMap<int>::hash(key.c_str()) % 8 == 3) sameHome.push_back(key);
	}
	map[sameHome[0].c_str()] = 1;
	map[sameHome[1].c_str()] = 2;
	auto first = map.find(sameHome[0].c_str());
	ASSERT_TRUE(first.isValid());
	map.erase(sameHome[0].c_str());
	EXPECT_EQ(map.findSlot(sameHome[1].c_str(), 8), 3u) << "the second key moves into the hole";
	EXPECT_FALSE(first.isValid());
	EXPECT_TRUE(map.find(sameHome[1].c_str()).isValid());
	EXPECT_TRUE(map.end().isValid());
}
