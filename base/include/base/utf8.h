#pragma once

#include <base/string.h>
#include <cstddef>

namespace base {

/// Decodes the UTF-8 character at the start of text, which holds length bytes. Returns its length in
/// bytes (1 to 4) and sets codePoint; returns 0 when the bytes there are no character: a stray
/// continuation byte, a lead byte that starts no sequence, an overlong form, a surrogate, a code point
/// past U+10FFFF, or a sequence cut short by the end of the text. A 0 byte is never a continuation, so
/// a terminated text may give its remaining length as at least what is left before the terminator.
int decodeUtf8(const char* text, size_t length, unsigned& codePoint);

/// How many of the first bytes of text, which holds length bytes, to keep to cut it at or before
/// most bytes without cutting a character in two: a character whose bytes run past most is left out
/// whole, and so is one that the end of the text cuts short (a text already cut there, as a full
/// buffer is, keeps no part of it). Bytes that are no character count as one byte each.
size_t cutUtf8(const char* text, size_t length, size_t most);

/// A character a terminal acts on: below U+0020, U+007F and U+0080 to U+009F
inline bool isControlCharacter(unsigned codePoint) { return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f); }

/// The character at s (text ending at end) as escapeText writes it, into out, which has room for 11
/// bytes: the bytes written. s moves past it
size_t escapeCharacter(const char*& s, const char* end, bool (*shown)(unsigned codePoint, const void* context), const void* context, char* out);

/// The text written out so that no two texts look alike and none moves a terminal's cursor: each
/// character for which shown (given the context) is false becomes "\u{hex}", each byte that is no
/// part of valid UTF-8 "\xNN", and a backslash "\\"; every other character stays as it is.
String escapeText(const char* text, bool (*shown)(unsigned codePoint, const void* context), const void* context = nullptr);

/// A name as standard output gives it: escapeText keeping every character but the control
/// characters (below U+0020, U+007F and U+0080 to U+009F), which a terminal would act on. A name
/// from the data folder goes through this before it is printed.
String printableName(const char* name);

}
