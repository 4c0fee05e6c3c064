#pragma once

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

}
