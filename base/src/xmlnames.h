#pragma once

// The bytes an XML name is made of, as the reader scans for a name's end: one at a time from a
// table, or 16 at a time with SSE2 where the processor has it. Both are here so that a test holds
// them to the same set.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace base {
namespace xmlnames {

/// Bytes 0x21 to 0x7E except the punctuation that ends a name
struct NameCharacters {
	bool table[256] = {};
	NameCharacters() {
		for(int c = 0x21; c <= 0x7e; ++c) table[c] = true;
		for(const char* p = "!\"#$%&'()*+,/;<=>?@[\\]^`{|}~"; *p; ++p) table[(unsigned char)*p] = false;
	}
	bool operator()(char c) const { return table[(unsigned char)c]; }
};
inline const NameCharacters isNameCharacter;

#if defined(__SSE2__)
/// A bit for each of the 16 bytes at p that is a name character, the first byte's lowest. The name
/// characters are '-' to ':' but '/', the letters of either case (a bit apart), and '_'. Bytes from
/// 0x80 compare as negative and fall outside each range.
inline int nameMask(const char* p) {
	const __m128i caseBit = _mm_set1_epi8(0x20), beforeLetters = _mm_set1_epi8('a' - 1), afterLetters = _mm_set1_epi8('z' + 1);
	const __m128i beforeDigits = _mm_set1_epi8('-' - 1), afterDigits = _mm_set1_epi8(':' + 1), underscore = _mm_set1_epi8('_'),
	              slash = _mm_set1_epi8('/');
	const __m128i group = _mm_loadu_si128((const __m128i*)p);
	const __m128i folded = _mm_or_si128(group, caseBit);
	const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(folded, beforeLetters), _mm_cmplt_epi8(folded, afterLetters));
	const __m128i digits = _mm_andnot_si128(_mm_cmpeq_epi8(group, slash),
	                                        _mm_and_si128(_mm_cmpgt_epi8(group, beforeDigits), _mm_cmplt_epi8(group, afterDigits)));
	const __m128i names = _mm_or_si128(_mm_or_si128(letters, digits), _mm_cmpeq_epi8(group, underscore));
	return _mm_movemask_epi8(names);
}
#endif

}
}
