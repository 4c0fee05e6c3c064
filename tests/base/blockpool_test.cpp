#include "printed.h"
#include <base/blockpool.h>
#include <base/hashmap.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using base::BlockPool;

TEST(BlockPool, ReusesGivenPiecesBySize) {
	BlockPool pool;
	void* a = pool.take(32);
	void* b = pool.take(48);
	EXPECT_EQ((uintptr_t)a % BlockPool::GRAIN, 0u);
	EXPECT_EQ((uintptr_t)b % BlockPool::GRAIN, 0u);
	memset(a, 1, 32);
	memset(b, 2, 48);
	pool.give(a, 32);
	EXPECT_NE(pool.take(64), a); // other sizes do not get it
	EXPECT_EQ(pool.take(32), a);
	void* big = pool.take(1000); // beyond the pooled sizes: plain malloc
	memset(big, 3, 1000);
	pool.give(big, 1000);
	pool.give(b, 48);
	pool.reset();
}

TEST(BlockPool, ManyPiecesStayDistinctAcrossBlocks) {
	BlockPool pool;
	std::set<void*> seen;
	for(int i = 0; i < 5000; ++i) {
		size_t size = BlockPool::round(1 + i % 200);
		char* p = (char*)pool.take(size);
		memset(p, i & 0xff, size);
		EXPECT_TRUE(seen.insert(p).second);
	}
	BlockPool moved(static_cast<BlockPool&&>(pool));
	EXPECT_NE(moved.take(16), nullptr);
}

#if defined(BASE_ASAN)
TEST(BlockPoolDeathTest, ErasedEntryIsPoisoned) {
	base::HashMap<int> map(8);
	map["gone"] = 1;
	const char* key = map.find("gone")->key;
	map.erase("gone");
	EXPECT_DEATH(printf("%c\n", *(volatile const char*)key), "use-after-poison");
}
#endif

namespace {
// Lends from a buffer of its own and counts the references held on it
struct CountingLender final : base::MemoryLender {
	alignas(16) char memory[4096];
	size_t used = 0;
	int references = 0;
	void* lend(size_t bytes) override {
		void* piece = memory + used;
		used += (bytes + 15) & ~(size_t)15;
		return piece;
	}
	void retain() override { ++references; }
	void release() override { --references; }
};
}

TEST(BlockPool, BorrowedPiecesComeFromTheLenderUntilReset) {
	CountingLender lender;
	BlockPool pool;
	pool.borrowFrom(&lender);
	pool.borrowFrom(&lender);	// a pool borrows once
	EXPECT_EQ(lender.references, 1);
	char* a = (char*)pool.take(32);
	pool.reserve(96);
	char* b = (char*)pool.take(48);
	char* c = (char*)pool.take(48);
	for(char* p : { a, b, c }) EXPECT_TRUE(p >= lender.memory && p < lender.memory + sizeof(lender.memory));
	EXPECT_EQ(c, b + 48);	// the reserved room is one run
	pool.give(a, 32);
	EXPECT_EQ(pool.take(32), a);
	void* big = pool.take(1000);	// large pieces still come from the heap
	pool.give(big, 1000);
	BlockPool moved(static_cast<BlockPool&&>(pool));
	pool.reset();
	EXPECT_EQ(lender.references, 1);
	moved.reset();
	EXPECT_EQ(lender.references, 0);
	// After a reset the pool takes from the heap again
	char* heap = (char*)moved.take(32);
	EXPECT_FALSE(heap >= lender.memory && heap < lender.memory + sizeof(lender.memory));
	moved.reset();
	EXPECT_EQ(lender.references, 0);
}

namespace {
// Memory that gives out a number of allocations, then none
struct Rationed {
	static inline int left = 0;
	static void* allocate(size_t bytes) { return left-- > 0 ? malloc(bytes) : nullptr; }
};
}

// Without memory a pool's take gives null and the pool stays as it was; a map's insert (claim) gives
// null with the map whole: the keys in it are found, the key that failed is not, and with memory
// again the inserts go on. Nothing is written through the null (the name table once crashed so)
TEST(BlockPool, WithoutMemoryATakeFailsAndAMapStaysWhole) {
	BlockPool pool;
	pool.setAllocator(Rationed::allocate);
	Rationed::left = 1;
	void* first = pool.take(32);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(pool.take(BlockPool::LARGEST + 16), nullptr);
	EXPECT_FALSE(pool.reserve(1 << 20));
	// The block taken first still serves, and gets its pieces back
	void* second = pool.take(32);
	ASSERT_NE(second, nullptr);
	pool.give(second, 32);
	EXPECT_EQ(pool.take(32), second);

	base::HashMap<int> map(0);
	map.setAllocator(Rationed::allocate);
	// A block, a key with a piece of its own, then none
	Rationed::left = 2;
	std::vector<std::string> keys;
	int failedAt = -1;
	for(int i = 0; i < 200 && failedAt < 0; ++i) {
		keys.push_back("key" + std::to_string(i) + std::string(i % 3 == 2 ? 300 : 0, 'x'));
		int* value = map.claim(keys.back().c_str());
		if(value) *value = i;
		else failedAt = i;
	}
	ASSERT_GT(failedAt, 0);
	EXPECT_TRUE(map.check());
	EXPECT_EQ(map.size(), (uint32_t)failedAt);
	for(int i = 0; i < failedAt; ++i) EXPECT_EQ(map.get(keys[i].c_str(), -1), i) << keys[i];
	EXPECT_FALSE(map.contains(keys[failedAt].c_str()));
	// operator[] says so, and what is written to it lands nowhere in the map
	EXPECT_EQ(printed([&] { map[keys[failedAt].c_str()] = 5; }), "Error: HashMap is out of memory\n");
	EXPECT_FALSE(map.contains(keys[failedAt].c_str()));
	Rationed::left = 1000;
	for(int i = failedAt; i < 200; ++i) {
		keys.push_back("more" + std::to_string(i));
		ASSERT_NE(map.claim(keys.back().c_str()), nullptr);
	}
	EXPECT_TRUE(map.check());
	EXPECT_EQ(map.size(), 200u);
}
