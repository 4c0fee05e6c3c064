#include <base/string.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <new>

namespace base {

SharedString::SharedString(const char* text) : m_text(nullptr), m_count(nullptr) {
	set(text);
}

namespace {
// The count and a copy of the text in one allocation
char* allocate(size_t length, int*& count) {
	SharedString::Count* c = (SharedString::Count*)malloc(sizeof(SharedString::Count) + length + 1);
	c->references = 1;
	c->arena = nullptr;
	count = &c->references;
	return (char*)(c + 1);
}
}

void SharedString::drop() {
	if(!m_text) return;
	if(*m_count == 0) printf("Error: Invalid reference %p\n", (void*)m_text);
	if(--*m_count == 0) {
		Count* c = (Count*)m_count;
		if(c->arena) c->arena->release();
		else free(c);
	}
}

void SharedString::release() {
	drop();
	m_text = nullptr;
	m_count = nullptr;
}

SharedString& SharedString::operator=(const SharedString& other) {
	if(&other == this) return *this;
	drop();
	m_text = other.m_text;
	m_count = other.m_count;
	if(m_count) ++*m_count;
	return *this;
}

SharedString& SharedString::operator+=(const char* text) {
	if(!text || !text[0]) return *this;
	if(!m_text || !m_text[0]) {
		release();
		set(text);
		return *this;
	}
	size_t a = strlen(m_text);
	size_t b = strlen(text);
	int* count;
	char* buffer = allocate(a + b, count);
	memcpy(buffer, m_text, a);
	memcpy(buffer + a, text, b + 1);
	release();
	m_text = buffer;
	m_count = count;
	return *this;
}

void SharedString::set(const char* text) {
	if(!text) return;
	size_t length = strlen(text);
	m_text = allocate(length, m_count);
	memcpy(m_text, text, length + 1);
}

namespace {
// The block of the last large text, kept for the next one: a fresh block of megabytes costs a
// page fault per page each time the allocator hands it back to the system and takes it again
struct SpareBlock {
	void* block;
	size_t size;
};
std::atomic<SpareBlock*> spare{ nullptr };
const size_t LARGE_TEXT = 256 * 1024;
const size_t LARGEST_SPARE = 64 * 1024 * 1024;

void* takeBlock(size_t size, size_t& capacity) {
	capacity = size;
	if(size < LARGE_TEXT) return malloc(size);
	if(SpareBlock* kept = spare.exchange(nullptr)) {
		if(kept->size >= size) {
			capacity = kept->size;
			void* block = kept->block;
			delete kept;
			return block;
		}
		free(kept->block);
		delete kept;
	}
	return malloc(size);
}

void giveBlock(void* block, size_t capacity) {
	if(capacity < LARGE_TEXT || capacity > LARGEST_SPARE) {
		free(block);
		return;
	}
	SpareBlock* kept = new SpareBlock{ block, capacity };
	if(SpareBlock* old = spare.exchange(kept)) {
		free(old->block);
		delete old;
	}
}
}

TextArena* TextArena::create(size_t bytes) {
	// The arena record and the text in one allocation
	size_t capacity;
	const size_t PADDING = 16;
	if(bytes > SIZE_MAX - sizeof(TextArena) - PADDING) return nullptr;
	char* block = (char*)takeBlock(sizeof(TextArena) + bytes + PADDING, capacity);
	// The size is a file's: its reader says that there was no room and goes on without it
	if(!block) return nullptr;
	TextArena* arena = new(block) TextArena();
	arena->m_capacity = capacity;
	arena->m_text = block + sizeof(TextArena);
	memset(arena->m_text + bytes, 0, PADDING);
	return arena;
}

TextArena::~TextArena() {
	while(m_chunks) {
		Chunk* next = m_chunks->next;
		// Borrowers' pools may have poisoned pieces they gave back
		BASE_UNPOISON(m_chunks + 1, m_chunks->bytes);
		free(m_chunks);
		m_chunks = next;
	}
}

SharedString::Count* TextArena::newChunk() {
	// Chunks double up to 4096 counts, so small documents stay small
	size_t counts = m_nextChunk;
	if(m_nextChunk < 4096) m_nextChunk *= 2;
	static_assert(sizeof(Chunk) <= sizeof(SharedString::Count), "a chunk starts with one count's room");
	Chunk* chunk = (Chunk*)malloc(sizeof(SharedString::Count) * (counts + 1));
	if(!chunk) throw std::bad_alloc();
	chunk->next = m_chunks;
	chunk->bytes = sizeof(SharedString::Count) * counts;
	m_chunks = chunk;
	m_cursor = (SharedString::Count*)chunk + 1;
	m_limit = m_cursor + counts;
	return m_cursor++;
}

void TextArena::newLendChunk(size_t bytes) {
	// Chunks double up to 64 KiB: below the size the C library maps afresh from the system, whose
	// pages would fault in again for every document
	size_t size = m_nextLendChunk > bytes ? m_nextLendChunk : bytes;
	if(m_nextLendChunk < 65536) m_nextLendChunk *= 2;
	static_assert(sizeof(Chunk) % 16 == 0, "lent pieces stay aligned to 16");
	Chunk* chunk = (Chunk*)malloc(sizeof(Chunk) + size);
	if(!chunk) throw std::bad_alloc();
	chunk->next = m_chunks;
	chunk->bytes = size;
	m_chunks = chunk;
	m_lendCursor = (char*)(chunk + 1);
	m_lendLimit = m_lendCursor + size;
}

void TextArena::release() {
	if(--m_live) return;
	size_t capacity = m_capacity;
	this->~TextArena();
	giveBlock(this, capacity);
}

}
