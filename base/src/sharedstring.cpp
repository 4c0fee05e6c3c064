#include <base/string.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

SharedString::SharedString(const char* text) : m_text(nullptr), m_count(nullptr) {
	set(text);
}

SharedString::SharedString(const SharedString& other) : m_text(other.m_text), m_count(other.m_count) {
	if(m_count) ++*m_count;
}

SharedString::SharedString(SharedString&& other) noexcept : m_text(other.m_text), m_count(other.m_count) {
	other.m_text = nullptr;
	other.m_count = nullptr;
}

SharedString::~SharedString() {
	drop();
}

void SharedString::drop() {
	if(!m_text) return;
	if(*m_count == 0) printf("Error: Invalid reference %p\n", (void*)m_text);
	if(--*m_count == 0) {
		free(m_text);
		delete m_count;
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
	char* buffer = (char*)malloc(a + b + 1);
	memcpy(buffer, m_text, a);
	memcpy(buffer + a, text, b + 1);
	release();
	m_text = buffer;
	m_count = new int(1);
	return *this;
}

void SharedString::set(const char* text) {
	if(!text) return;
	m_text = strdup(text);
	m_count = new int(1);
}

}
