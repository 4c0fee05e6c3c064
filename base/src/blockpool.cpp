#include <base/blockpool.h>
#include <cstring>

namespace base {

BlockPool::BlockPool(BlockPool&& other) noexcept
    : m_blocks(other.m_blocks), m_cursor(other.m_cursor), m_limit(other.m_limit), m_free(other.m_free), m_nextBlock(other.m_nextBlock),
      m_lender(other.m_lender), m_allocate(other.m_allocate) {
	other.m_blocks = nullptr;
	other.m_cursor = other.m_limit = nullptr;
	other.m_free = nullptr;
	other.m_nextBlock = FIRST_BLOCK;
	other.m_lender = nullptr;
}

BlockPool& BlockPool::operator=(BlockPool&& other) noexcept {
	if(&other == this) return *this;
	reset();
	m_blocks = other.m_blocks;
	m_cursor = other.m_cursor;
	m_limit = other.m_limit;
	m_free = other.m_free;
	m_nextBlock = other.m_nextBlock;
	m_lender = other.m_lender;
	m_allocate = other.m_allocate;
	other.m_blocks = nullptr;
	other.m_cursor = other.m_limit = nullptr;
	other.m_free = nullptr;
	other.m_nextBlock = FIRST_BLOCK;
	other.m_lender = nullptr;
	return *this;
}

bool BlockPool::grow(size_t size) {
	if(m_lender) {
		// The lender's memory is one run shared by many borrowers: taking what is asked wastes none
		// of it, and the lender's own allocation is as cheap as a block of ours
		m_cursor = (char*)m_lender->lend(size);
		m_limit = m_cursor + size;
		return true;
	}
	size_t bytes = m_nextBlock > size ? m_nextBlock : size;
	// Without memory the pool stays as it was: the current block keeps what is left of it
	Block* block = (Block*)m_allocate(sizeof(Block) + bytes);
	if(!block) return false;
	// Blocks double up to 64 KiB, so small owners stay small and big ones seldom allocate
	if(m_nextBlock < 65536) m_nextBlock *= 2;
	block->next = m_blocks;
	block->size = bytes;
	m_blocks = block;
	m_cursor = (char*)(block + 1);
	m_limit = m_cursor + bytes;
	BASE_POISON(m_cursor, bytes);
	return true;
}

bool BlockPool::makeLists() {
	static_assert(LISTS * sizeof(void*) % GRAIN == 0 && LISTS * sizeof(void*) <= LARGEST, "the heads are one pooled piece");
	void** heads = (void**)take(LISTS * sizeof(void*));
	if(!heads) return false;
	memset(heads, 0, LISTS * sizeof(void*));
	m_free = heads;
	return true;
}

void BlockPool::freeBlocks() {
	while(m_blocks) {
		Block* next = m_blocks->next;
		BASE_UNPOISON(m_blocks + 1, m_blocks->size);
		free(m_blocks);
		m_blocks = next;
	}
	m_cursor = m_limit = nullptr;
	m_free = nullptr;
	m_nextBlock = FIRST_BLOCK;
	if(m_lender) {
		m_lender->release();
		m_lender = nullptr;
	}
}

}
