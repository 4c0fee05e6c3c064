#pragma once

#include <cstddef>

namespace base {

/// Decodes the UTF-8 character at the start of text, which holds length bytes. Returns its length in
/// bytes (1 to 4) and sets codePoint; returns 0 when the bytes there are no character: a stray
/// continuation byte, a lead byte that starts no sequence, an overlong form, a surrogate, a code point
/// past U+10FFFF, or a sequence cut short by the end of the text. A 0 byte is never a continuation, so
/// a terminated text may give its remaining length as at least what is left before the terminator.
int decodeUtf8(const char* text, size_t length, unsigned& codePoint);

}
