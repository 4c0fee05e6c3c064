#include "nodepool.h"
#include <new>

namespace script {

namespace {
thread_local NodePool* current = nullptr;

// In front of every piece: where it came from and how big it is
struct alignas(16) Header {
	NodePool* pool;
	size_t size;
};
}

NodePool::Scope::Scope() : m_pool(new NodePool()), m_previous(current) {
	current = m_pool;
}

NodePool::Scope::~Scope() {
	current = m_previous;
	m_pool->drop();
}

void* nodeAllocate(size_t size) {
	NodePool* pool = current;
	size_t total = base::BlockPool::round(sizeof(Header) + size);
	Header* header;
	if(pool) {
		header = (Header*)pool->m_blocks.take(total);
		if(!header) throw std::bad_alloc();
		++pool->m_live;
	}
	else header = (Header*)::operator new(total);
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
		::operator delete(header);
		return;
	}
	pool->m_blocks.give(header, header->size);
	pool->drop();
}

}
