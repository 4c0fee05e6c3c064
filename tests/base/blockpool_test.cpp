#include <base/blockpool.h>
#include <base/hashmap.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <set>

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
