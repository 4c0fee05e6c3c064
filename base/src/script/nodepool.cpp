#include "nodepool.h"
#include <base/script/context.h>
#include <cstdlib>
#include <new>

namespace script {

namespace {
thread_local NodePool* current = nullptr;

// In front of every piece: where it came from and how big it is
struct alignas(16) Header {
	NodePool* pool;
	size_t size;
};

// A parse's memory counts to the run it is part of, if any
void* nodeMemory(size_t bytes) {
	return Context::allowMaking(bytes) ? Context::allocate(bytes, Context::ALLOCATE_NODE) : nullptr;
}
}

NodePool::NodePool() {
	m_blocks.setAllocator(nodeMemory);
}

// Without memory for a pool of its own the parse takes its nodes from the heap, one by one
NodePool::Scope::Scope() : m_pool(new(std::nothrow) NodePool()), m_previous(current) {
	current = m_pool;
}

NodePool::Scope::~Scope() {
	current = m_previous;
	if(m_pool) m_pool->drop();
}

void* nodeAllocate(size_t size) {
	NodePool* pool = current;
	size_t total = base::BlockPool::round(sizeof(Header) + size);
	Header* header;
	if(pool) header = (Header*)pool->m_blocks.take(total);
	else header = (Header*)nodeMemory(total);
	if(!header) {
		Context::failAllocation(total);
		throw NodeShortage();
	}
	if(pool) ++pool->m_live;
	header->pool = pool;
	header->size = total;
	// Only nodeRelease reads the header: a node writing past its predecessor's end is caught
	BASE_POISON(header, sizeof(Header));
	return header + 1;
}

void nodeRelease(void* piece) {
	if(!piece) return;
	Header* header = (Header*)piece - 1;
	BASE_UNPOISON(header, sizeof(Header));
	NodePool* pool = header->pool;
	if(!pool) {
		free(header);
		return;
	}
	pool->m_blocks.give(header, header->size);
	pool->drop();
}

}
