#pragma once

#include <base/string.h>
#include <base/utf8.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

// Lines on standard output that print texts. Each text given for a "%s" says what it is: a Name
// (a file, resource, widget, skin, font or compositor name, anything read from data/) is printed
// with its control characters written out (printableName), and a Plain text is the program's own
// (a message, strerror, a word from its tables) and printed as it stands. A bare char pointer or
// String does not compile, so a line cannot print a name raw by forgetting to say which it is.

namespace base {

/// A name read from data/, printed through printableName; null prints as nothing
class Name {
	public:
	explicit Name(const char* text) : m_text(text) {}
	explicit Name(const String& text) : m_text(text.str()) {}
	explicit Name(const std::string& text) : m_text(text.c_str()) {}
	const char* text() const { return m_text; }
	private:
	const char* m_text;
};

/// The program's own text, or one already made printable (String::excerpt); null prints as nothing
class Plain {
	public:
	explicit Plain(const char* text) : m_text(text ? text : "") {}
	explicit Plain(const String& text) : m_text(text.str()) {}
	const char* text() const { return m_text; }
	private:
	const char* m_text;
};

namespace printing {

/// What a conversion takes: 's' a text, 'f' a floating point number, 'p' a pointer, else the size
/// in bytes of an integer as passed (promoted to int at least)
template<class T> constexpr int kind() {
	using D = std::remove_cv_t<std::remove_reference_t<T>>;
	if constexpr(std::is_same_v<D, Name> || std::is_same_v<D, Plain>) return 's';
	else if constexpr(std::is_floating_point_v<D>) return 'f';
	else if constexpr(std::is_enum_v<D>) return sizeof(D) < sizeof(int) ? (int)sizeof(int) : (int)sizeof(D);
	else if constexpr(std::is_integral_v<D>) return sizeof(D) < sizeof(int) ? (int)sizeof(int) : (int)sizeof(D);
	else if constexpr(std::is_pointer_v<D> && !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<D>>, char>) return 'p';
	else return 0;
}

/// True when the printf conversions of format take arguments of these kinds, in order and all of them
template<class... A> constexpr bool fits(const char* format) {
	constexpr int kinds[] = { kind<A>()..., -1 };
	size_t count = sizeof...(A), next = 0;
	for(const char* f = format; *f; ++f) {
		if(*f != '%') continue;
		if(*++f == '%') continue;
		while(*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0') ++f;
		for(int part = 0; part < 2; ++part) {
			if(*f == '*') {
				if(next >= count || kinds[next++] != (int)sizeof(int)) return false;
				++f;
			}
			else while(*f >= '0' && *f <= '9') ++f;
			if(part == 0 && *f == '.') ++f;
			else break;
		}
		int size = (int)sizeof(int);
		if(f[0] == 'h') f += f[1] == 'h' ? 2 : 1;
		else if(f[0] == 'l' && f[1] == 'l') size = (int)sizeof(long long), f += 2;
		else if(f[0] == 'l') size = (int)sizeof(long), ++f;
		else if(f[0] == 'z') size = (int)sizeof(size_t), ++f;
		else if(f[0] == 'j') size = (int)sizeof(intmax_t), ++f;
		else if(f[0] == 't') size = (int)sizeof(ptrdiff_t), ++f;
		int want = 0;
		switch(*f) {
			case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': want = size; break;
			case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': want = 'f'; break;
			case 's': want = 's'; break;
			case 'p': want = 'p'; break;
			default: return false;
		}
		if(next >= count || kinds[next++] != want) return false;
	}
	return next == count;
}

template<class T> T held(T value) {
	static_assert(kind<T>() != 0, "a text printed is a base::Name (read from data/) or a base::Plain (the program's own)");
	return value;
}
inline String held(const Name& name) { return printableName(name.text()); }
inline const char* held(const Plain& text) { return text.text(); }

template<class T> T passed(T value) { return value; }
inline const char* passed(const String& text) { return text.str() ? text.str() : ""; }

// Through a function of its own so the held values, escaped names among them, outlive the call
template<class... H> void printHeld(const char* format, const H&... held) {
	#pragma GCC diagnostic push
	#pragma GCC diagnostic ignored "-Wformat-nonliteral"
	#pragma GCC diagnostic ignored "-Wformat-security"
	printf(format, passed(held)...);
	#pragma GCC diagnostic pop
}
template<class... H> String formatHeld(const char* format, const H&... held) {
	#pragma GCC diagnostic push
	#pragma GCC diagnostic ignored "-Wformat-nonliteral"
	#pragma GCC diagnostic ignored "-Wformat-security"
	return String::format(format, passed(held)...);
	#pragma GCC diagnostic pop
}

}

// clang checks the format against the arguments where the format is written out (the test build is
// clang's): as printf's own check does, which a format passed on cannot have
#if defined(__clang__)
#define BASE_FORMAT_FITS(A) __attribute__((diagnose_if(!printing::fits<A...>(format), "the format does not take these arguments", "error")))
#else
#define BASE_FORMAT_FITS(A)
#endif

/// printf for lines that may name things from data/: each "%s" takes a Name or a Plain
template<class... A> void print(const char* format, const A&... args) BASE_FORMAT_FITS(A) {
	printing::printHeld(format, printing::held(args)...);
}

/// The text print would print, for a line that is also kept or shown (a status line)
template<class... A> String composeLine(const char* format, const A&... args) BASE_FORMAT_FITS(A) {
	return printing::formatHeld(format, printing::held(args)...);
}

#undef BASE_FORMAT_FITS

/// A text of several lines that may quote data/ (a shader's compile log): line by line, each written
/// out as a Name is but for its line feed, and ended with one
inline void printLines(const Name& text) {
	const char* line = text.text();
	while(line && *line) {
		const char* end = strchr(line, '\n');
		size_t length = end ? (size_t)(end - line) : strlen(line);
		print("%s\n", Name(String(line, length)));
		line += end ? length + 1 : length;
	}
}

}
