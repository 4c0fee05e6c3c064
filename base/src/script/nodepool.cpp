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

NodePool::~NodePool() {
	// None is left but for a parse that was abandoned
	while(m_large) {
		LargePiece* next = m_large->next;
		free(m_large);
		m_large = next;
	}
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
	if(pool && total > base::BlockPool::LARGEST) {
		NodePool::LargePiece* large = (NodePool::LargePiece*)nodeMemory(sizeof(NodePool::LargePiece) + total);
		header = nullptr;
		if(large) {
			large->previous = nullptr;
			large->next = pool->m_large;
			if(pool->m_large) pool->m_large->previous = large;
			pool->m_large = large;
			header = (Header*)(large + 1);
		}
	}
	else if(pool) header = (Header*)pool->m_blocks.take(total);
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
	if(header->size > base::BlockPool::LARGEST) {
		NodePool::LargePiece* large = (NodePool::LargePiece*)header - 1;
		if(large->previous) large->previous->next = large->next;
		else pool->m_large = large->next;
		if(large->next) large->next->previous = large->previous;
		free(large);
	}
	else pool->m_blocks.give(header, header->size);
	pool->drop();
}

}
