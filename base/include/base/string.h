#pragma once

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

private:
	/// Takes ownership of a malloc'ed buffer
	static String adopt(char* buffer);

	char* m_text;
};

inline bool operator==(const char* text, const String& s) { return s == text; }
inline bool operator!=(const char* text, const String& s) { return !(s == text); }

/// Immutable C string shared between copies through a separate reference count.
class SharedString {
public:
	SharedString(const char* text = nullptr);
	SharedString(const SharedString& other);
	SharedString(SharedString&& other) noexcept;
	~SharedString();

	/// Drops this reference and leaves the string empty
	void release();
	SharedString& operator=(const SharedString& other);
	/// Appends into a new buffer; other sharers keep the old text
	SharedString& operator+=(const char* text);
	/// Stores a fresh copy without releasing anything: only for an empty string
	void set(const char* text);

	/// The text pointer: null when empty, "" is a real buffer
	const char* text() const { return m_text; }
	operator const char*() const { return m_text; }
	/// Number of strings sharing the text (0 when empty)
	int references() const { return m_count ? *m_count : 0; }

protected:
	void drop();

	char* m_text;
	int* m_count;
};

}
