#pragma once

#include <cstddef>
#include <cstdlib>

// gcc says so with a macro, clang only through __has_feature
#if defined(__SANITIZE_ADDRESS__)
#define BASE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BASE_ASAN 1
#endif
#endif
#if defined(BASE_ASAN)
#include <sanitizer/asan_interface.h>
#define BASE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BASE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BASE_POISON(p, n) ((void)(p), (void)(n))
#define BASE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace base {

/// An owner of memory that lends pieces of it for as long as it lives: borrowers keep it alive
/// with a reference each and never give single pieces back
class MemoryLender {
public:
	/// A piece of that many bytes (a multiple of 16), aligned to 16; the caller holds a reference
	virtual void* lend(size_t bytes) = 0;
	virtual void retain() = 0;
	virtual void release() = 0;

protected:
	~MemoryLender() = default;
};

/// Small-object allocator for one owner: pieces come from growing blocks and go back to
/// free lists by size, so many small records cost no malloc each. Everything goes at reset.
class BlockPool {
public:
	static constexpr size_t GRAIN = 16;
	static constexpr size_t LARGEST = 256;

	BlockPool() = default;
	BlockPool(const BlockPool&) = delete;
	BlockPool& operator=(const BlockPool&) = delete;
	BlockPool(BlockPool&& other) noexcept;
	/// Frees this pool's blocks and takes the other's, which is left empty
	BlockPool& operator=(BlockPool&& other) noexcept;
	~BlockPool() { reset(); }

	/// Size rounded up as take and give expect it
	static size_t round(size_t size) { return (size + GRAIN - 1) & ~(GRAIN - 1); }

	/// Memory of a rounded size, aligned to GRAIN; null when none can be had
	void* take(size_t size) {
		if(size > LARGEST) return m_allocate(size);
		if(m_free) {
			void*& head = m_free[size / GRAIN - 1];
			if(head) {
				void* piece = head;
				BASE_UNPOISON(piece, size);
				head = *(void**)piece;
				return piece;
			}
		}
		// Compared as a length: the cursor is null before the first block
		if((size_t)(m_limit - m_cursor) < size && !grow(size)) return nullptr;
		void* piece = m_cursor;
		m_cursor += size;
		BASE_UNPOISON(piece, size);
		return piece;
	}

	/// Makes the next takes of that many bytes in all (each no larger than LARGEST) come from the
	/// current block, starting another of at least that size if need be; false when none can be had
	bool reserve(size_t bytes) {
		return (size_t)(m_limit - m_cursor) >= bytes || grow(bytes);
	}

	/// Returns a piece from take with the same size
	void give(void* piece, size_t size) {
		if(size > LARGEST) {
			free(piece);
			return;
		}
		// Without room for the heads the piece waits for the reset
		if(!m_free && !makeLists()) {
			BASE_POISON(piece, size);
			return;
		}
		void*& head = m_free[size / GRAIN - 1];
		*(void**)piece = head;
		head = piece;
		BASE_POISON(piece, size);
	}

	/// Frees every block: all pieces from take become invalid (larger ones must be given back first)
	void reset() {
		if(m_blocks || m_lender) freeBlocks();
	}

	/// Whether pieces come from a lender
	bool borrowing() const { return m_lender != nullptr; }

	/// Where blocks and large pieces come from: malloc unless set (an owner that counts its memory, or
	/// a test that fails it); they go back through free()
	void setAllocator(void* (*allocate)(size_t)) { m_allocate = allocate ? allocate : malloc; }

	/// Takes later pieces from the lender's memory, holding one reference on it until reset;
	/// only for a pool that holds nothing
	void borrowFrom(MemoryLender* lender) {
		if(m_blocks || m_lender || !lender) return;
		lender->retain();
		m_lender = lender;
	}

private:
	struct alignas(16) Block {
		Block* next;
		size_t size;
	};
	static constexpr size_t LISTS = LARGEST / GRAIN;
	// Room for a hash map's 8-slot table, the 12-slot one it grows to, eight entries with short
	// keys and the free-list heads: a small map costs one allocation
	static constexpr size_t FIRST_BLOCK = 768;
	bool grow(size_t size);
	bool makeLists();
	void freeBlocks();

	// A pool that never took anything costs nothing to make, move or destroy, and one that never
	// had anything given back has no free lists: their heads are taken from the pool at the first give
	Block* m_blocks = nullptr;
	char* m_cursor = nullptr;
	char* m_limit = nullptr;
	void** m_free = nullptr;
	size_t m_nextBlock = FIRST_BLOCK;
	// Where blocks come from instead of the heap, if set: borrowed pieces are as large as asked
	MemoryLender* m_lender = nullptr;
	void* (*m_allocate)(size_t) = malloc;
};

}
