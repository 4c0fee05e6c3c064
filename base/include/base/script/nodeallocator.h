#pragma once

#include <cstddef>

namespace script {

/// Memory for syntax trees. While a parse runs on this thread, pieces come from that parse's
/// pool, which is freed as a whole once its last piece is released; otherwise from the heap.
/// Either way a piece goes back through nodeRelease, whoever releases it and when.
void* nodeAllocate(size_t size);
void nodeRelease(void* piece);

/// Standard allocator over nodeAllocate, for the lists inside syntax trees
template<class T> struct NodeAllocator {
	typedef T value_type;
	NodeAllocator() = default;
	template<class U> NodeAllocator(const NodeAllocator<U>&) {}
	T* allocate(size_t n) { return (T*)nodeAllocate(n * sizeof(T)); }
	void deallocate(T* p, size_t) { nodeRelease(p); }
	template<class U> bool operator==(const NodeAllocator<U>&) const { return true; }
	template<class U> bool operator!=(const NodeAllocator<U>&) const { return false; }
};

}
