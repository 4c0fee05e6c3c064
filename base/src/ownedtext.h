#pragma once

#include <cstring>

// Copies of text that their holder owns and frees with delete[]

/// Null for null or empty text
inline char* copyText(const char* text) {
	if(!text || !text[0]) return nullptr;
	const size_t n = strlen(text) + 1;
	return (char*)memcpy(new char[n], text, n);
}

/// Null for null only: an empty name stays a name
inline char* copyName(const char* name) {
	if(!name) return nullptr;
	const size_t n = strlen(name) + 1;
	return (char*)memcpy(new char[n], name, n);
}
