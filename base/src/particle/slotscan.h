#pragma once

#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace particle {

#ifdef __SSE2__
/// Whether any of four slots lies in [low, low + span): unsigned compares made signed by
/// flipping the top bit
inline bool anyInShare(const uint32_t* slots, uint32_t low, uint32_t span) {
	const __m128i flip = _mm_set1_epi32((int)0x80000000u);
	__m128i offset = _mm_sub_epi32(_mm_loadu_si128((const __m128i*)slots), _mm_set1_epi32((int)low));
	__m128i inside = _mm_cmplt_epi32(_mm_xor_si128(offset, flip), _mm_xor_si128(_mm_set1_epi32((int)span), flip));
	return _mm_movemask_epi8(inside) != 0;
}

/// Whether all of four slots lie in [low, low + span)
inline bool allInShare(const uint32_t* slots, uint32_t low, uint32_t span) {
	const __m128i flip = _mm_set1_epi32((int)0x80000000u);
	__m128i offset = _mm_sub_epi32(_mm_loadu_si128((const __m128i*)slots), _mm_set1_epi32((int)low));
	__m128i inside = _mm_cmplt_epi32(_mm_xor_si128(offset, flip), _mm_xor_si128(_mm_set1_epi32((int)span), flip));
	return _mm_movemask_epi8(inside) == 0xffff;
}

/// Whether any of four entries equals value
inline bool anyEqual(const uint32_t* entries, uint32_t value) {
	__m128i same = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)entries), _mm_set1_epi32((int)value));
	return _mm_movemask_epi8(same) != 0;
}
#endif

}
