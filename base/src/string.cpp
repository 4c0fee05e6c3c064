/*
 * Holds a text in one malloc'd, terminated buffer that a single String owns, with null as the
 * usual form of an empty text. Copying duplicates the buffer, while moving hands it over and
 * leaves the source null. Joined texts and long formatted ones are built in a fresh buffer, which
 * adopt takes over without another copy.
 */
#include <base/string.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

// Without memory a text is empty: never a crash
static char* copyText(const char* text, size_t n) {
	char* buffer = (char*)malloc(n + 1);
	if(!buffer) return nullptr;
	memcpy(buffer, text, n);
	buffer[n] = 0;
	return buffer;
}

String::String(const char* text) : m_text(text && text[0] ? strdup(text) : nullptr) {}

// n is only an upper bound: strnlen stops at an earlier terminator, so "abc" with n = 10 keeps 3
// characters.
String::String(const char* text, size_t n) : m_text(nullptr) {
	if(text && n) {
		size_t len = strnlen(text, n);
		if(len) m_text = copyText(text, len);
	}
}

String::String(const String& other) : String(other.m_text) {}

String::String(String&& other) noexcept : m_text(other.m_text) {
	other.m_text = nullptr;
}

String::~String() {
	free(m_text);
}

void String::set(const char* text) {
	if(text == m_text) return;
	// Copy first: text may point into our own buffer
	char* copy = text && text[0] ? strdup(text) : nullptr;
	free(m_text);
	m_text = copy;
}

String& String::operator=(const char* text) {
	set(text);
	return *this;
}

String& String::operator=(const String& other) {
	set(other.m_text);
	return *this;
}

String& String::operator=(String&& other) noexcept {
	if(&other != this) {
		free(m_text);
		m_text = other.m_text;
		other.m_text = nullptr;
	}
	return *this;
}

String& String::operator+=(const char* text) {
	if(!text || !text[0]) return *this;
	// Without memory for the sum the text stays as it was
	String sum = *this + text;
	// text is not empty here, so an empty sum can only mean that the allocation failed.
	if(!sum.empty()) *this = static_cast<String&&>(sum);
	return *this;
}

size_t String::length() const {
	return m_text ? strlen(m_text) : 0;
}

bool String::operator==(const char* text) const {
	if(text == m_text) return true;
	// A null or empty argument equals any empty string, including a buffer holding ""
	if(!text || !text[0]) return empty();
	return m_text && strcmp(m_text, text) == 0;
}

String String::operator+(const char* text) const {
	if(empty()) return String(text);
	if(!text || !text[0]) return *this;
	size_t a = strlen(m_text);
	size_t b = strlen(text);
	char* buffer = (char*)malloc(a + b + 1);
	if(!buffer) return String();
	memcpy(buffer, m_text, a);
	memcpy(buffer + a, text, b + 1);
	return adopt(buffer);
}

String String::adopt(char* buffer) {
	String s;
	s.m_text = buffer;
	return s;
}

String String::format(const char* format, ...) {
	char small[128];
	va_list args;
	va_start(args, format);
	va_list again;
	// The first vsnprintf uses up args, so a second pass needs its own copy.
	va_copy(again, args);
	int len = vsnprintf(small, sizeof(small), format, args);
	va_end(args);
	String result;
	// vsnprintf returns the full length without the terminator: 127 characters still fit in small,
	// 128 go to the heap. A negative result leaves the text empty.
	if(len >= (int)sizeof(small)) {
		char* buffer = (char*)malloc(len + 1);
		if(buffer) {
			vsnprintf(buffer, len + 1, format, again);
			result = adopt(buffer);
		}
	}
	else if(len > 0) result = String(small);
	va_end(again);
	return result;
}

String String::excerpt(const char* text, size_t most) {
	String result;
	if(!text) return result;
	// A byte becomes at most 4 characters, as in "\x1b", so 256 bytes fill 1024 and leave one for
	// the terminator.
	char out[4 * 256 + 1];
	if(most > 256) most = 256;
	size_t length = 0;
	for(size_t i = 0; i < most && text[i] && text[i] != '\n' && text[i] != '\r'; ++i) {
		// Unsigned, so that a byte from 0x80 up prints as two hex digits and is not sign-extended.
		unsigned char c = (unsigned char)text[i];
		if(c >= 0x20 && c < 0x7f) out[length++] = (char)c;
		else length += snprintf(out + length, 5, "\\x%02x", c);
	}
	out[length] = 0;
	if(length) result = String(out);
	return result;
}

}
