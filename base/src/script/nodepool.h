#pragma once

#include <base/script/nodeallocator.h>
#include <base/blockpool.h>
#include <new>

namespace script {

/// A node, or a name, that a parse could not make: said (Context::failAllocation, or the budget's
/// line) before it is thrown, so the parse that catches it needs only to fail
struct NodeShortage : std::bad_alloc {};

/// The memory of one parse. A data file becomes thousands of small nodes, paths and texts that
/// all go together when the script is deleted: taking them from one pool and dropping it whole
/// spares a heap allocation and a heap free for each. The pool lives while the parse runs and
/// while any piece of it is still held (a function literal can outlive its script).
class NodePool {
public:
	/// Makes a new pool the one this thread's allocations come from, until destroyed
	class Scope {
	public:
		Scope();
		~Scope();
		Scope(const Scope&) = delete;
		Scope& operator=(const Scope&) = delete;
		/// A parse that memory stopped midway: what it made is unreachable, and goes with the pool
		void abandon() {
			if(m_pool) m_pool->m_live = 1;
		}
	private:
		NodePool* m_pool;
		NodePool* m_previous;
	};

private:
	/// A piece too large for the blocks, listed so that an abandoned parse frees it too
	struct alignas(16) LargePiece {
		LargePiece* previous;
		LargePiece* next;
	};
	NodePool();
	~NodePool();
	friend void* nodeAllocate(size_t);
	friend void nodeRelease(void*);
	void drop() { if(--m_live == 0) delete this; }

	base::BlockPool m_blocks;
	LargePiece* m_large = nullptr;
	size_t m_live = 1;	// pieces handed out, plus one while the parse runs
};

}
