#pragma once

#include <base/blockpool.h>
#include <cstddef>

namespace base {

/// Owned, mutable C string. Empty means no buffer; every read treats that as "".
class String {
public:
	String(const char* text = nullptr);
	/// Copies at most n characters of text
	String(const char* text, size_t n);
	String(const String& other);
	String(String&& other) noexcept;
	~String();

	/// Replaces the text with a copy; given our own buffer it does nothing
	void set(const char* text);
	String& operator=(const char* text);
	String& operator=(const String& other);
	String& operator=(String&& other) noexcept;

	/// The index must lie within the text
	char& operator[](unsigned index) { return m_text[index]; }
	const char& operator[](unsigned index) const { return m_text[index]; }

	String& operator+=(const char* text);

	/// Never null
	const char* str() const { return m_text ? m_text : ""; }
	/// Raw buffer: null when empty
	operator const char*() const { return m_text; }

	bool empty() const { return !m_text || !m_text[0]; }
	size_t length() const;

	bool operator==(const char* text) const;
	bool operator==(const String& other) const { return *this == other.m_text; }
	bool operator!=(const char* text) const { return !(*this == text); }
	bool operator!=(const String& other) const { return !(*this == other.m_text); }

	String operator+(const char* text) const;
	String operator+(const String& other) const { return *this + other.m_text; }

	/// printf-style formatting
	static String format(const char* format, ...) __attribute__((format(printf, 1, 2)));
	/// Up to most characters of a text for a diagnostic line: it stops at the end of the line, and
	/// bytes that are not printable ASCII are written as \xNN, so damaged files print no raw bytes
	static String excerpt(const char* text, size_t most = 32);

private:
	/// Takes ownership of a malloc'ed buffer
	static String adopt(char* buffer);

	char* m_text;
};

inline bool operator==(const char* text, const String& s) { return s == text; }
inline bool operator!=(const char* text, const String& s) { return !(s == text); }

class TextArena;

/// Immutable C string shared between copies through a separate reference count.
/// The count and the text share one allocation, or both live in a TextArena.
class SharedString {
public:
	// Inline, as every element, attribute and table entry makes one or more
	SharedString() : m_text(nullptr), m_count(nullptr) {}
	SharedString(const char* text);
	SharedString(const SharedString& other) : m_text(other.m_text), m_count(other.m_count) {
		if(m_count) ++*m_count;
	}
	SharedString(SharedString&& other) noexcept : m_text(other.m_text), m_count(other.m_count) {
		other.m_text = nullptr;
		other.m_count = nullptr;
	}
	~SharedString();

	/// Drops this reference and leaves the string empty
	void release();
	SharedString& operator=(const SharedString& other);
	SharedString& operator=(SharedString&& other) noexcept {
		if(&other != this) {
			if(m_text) drop();
			m_text = other.m_text;
			m_count = other.m_count;
			other.m_text = nullptr;
			other.m_count = nullptr;
		}
		return *this;
	}
	/// Appends into a new buffer; other sharers keep the old text
	SharedString& operator+=(const char* text);
	/// Stores a fresh copy without releasing anything: only for an empty string
	void set(const char* text);

	/// The text pointer: null when empty, "" is a real buffer
	const char* text() const { return m_text; }
	operator const char*() const { return m_text; }
	/// Number of strings sharing the text (0 when empty)
	int references() const { return m_count ? *m_count : 0; }

	/// The count's record: the count first, so that m_count points at it
	struct Count {
		int references;
		TextArena* arena;	// holds the text and this record, or null for one allocation of both
	};

protected:
	friend class TextArena;
	SharedString(char* text, Count* count) : m_text(text), m_count(&count->references) {}
	void drop();

	char* m_text;
	int* m_count;
};

/// One block of text that many SharedStrings point into, with their counts: a reader copies its
/// whole input here once and shares pieces of it instead of copying each name and value out.
/// It also lends memory to what the reader builds from the text (lists and tables), so a document
/// costs a few allocations rather than several for each node.
/// The arena goes when the last string or borrower made from it and its maker's own reference are released.
/// What it builds grows with the text it was given: without room for more, share() and lend() throw
/// std::bad_alloc, as new does, for the reader of the text to say and go on without it.
class TextArena final : public MemoryLender {
public:
	/// Room for a text of that many bytes, its terminator and 15 zero bytes after it, so a scan may
	/// read 16 bytes at a time up to the terminator; the maker holds one reference. Null when there is
	/// no room for it.
	static TextArena* create(size_t bytes);
	char* text() { return m_text; }
	/// A string of the terminated text at that place inside text()
	SharedString share(char* text) {
		SharedString::Count* count = m_cursor != m_limit ? m_cursor++ : newChunk();
		count->references = 1;
		count->arena = this;
		++m_live;
		return SharedString(text, count);
	}
	void* lend(size_t bytes) override {
		bytes = (bytes + 15) & ~(size_t)15;
		if((size_t)(m_lendLimit - m_lendCursor) < bytes) newLendChunk(bytes);
		void* piece = m_lendCursor;
		m_lendCursor += bytes;
		return piece;
	}
	void retain() override { ++m_live; }
	void release() override;

private:
	friend class SharedString;
	TextArena() = default;
	~TextArena();
	struct Chunk {
		Chunk* next;
		size_t bytes;	// after this header
	};
	/// Starts a new chunk of counts and takes its first
	SharedString::Count* newChunk();
	/// Starts a new chunk of lent memory with room for at least that many bytes
	void newLendChunk(size_t bytes);

	char* m_text = nullptr;
	size_t m_capacity = 0;	// bytes of the block holding this record and the text
	size_t m_live = 1;
	Chunk* m_chunks = nullptr;
	SharedString::Count* m_cursor = nullptr;
	SharedString::Count* m_limit = nullptr;
	size_t m_nextChunk = 64;
	char* m_lendCursor = nullptr;
	char* m_lendLimit = nullptr;
	size_t m_nextLendChunk = 4096;
};

// Inline for the common cases: a text still shared with others, and a piece of an arena that
// other strings still hold
inline SharedString::~SharedString() {
	if(!m_count) return;
	if(*m_count > 1) {
		--*m_count;
		return;
	}
	TextArena* arena = ((Count*)m_count)->arena;
	if(*m_count == 1 && arena && arena->m_live > 1) {
		*m_count = 0;
		--arena->m_live;
		return;
	}
	drop();
}

}
