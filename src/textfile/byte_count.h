// Counts one byte value in a buffer 16 bytes at a time, for a count of line
// ends over megabytes, where a memchr per line would start over for every
// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavik {

// How often `wanted` occurs in `text`.
inline std::size_t CountByte(std::string_view text, char wanted) {
  const char* at = text.data();
  const char* const end = at + text.size();
  std::size_t count = 0;
#if defined(__SSE2__)
  // Each byte lane counts its matches up to 255 times, then the lanes are
  // summed into the total and start again.
  constexpr std::size_t kChunk = 16;
  constexpr int kLaneLimit = 255;
  const __m128i needle = _mm_set1_epi8(wanted);
  const __m128i zero = _mm_setzero_si128();
  while (static_cast<std::size_t>(end - at) >= kChunk) {
    __m128i lanes = zero;
    for (int n = 0; n < kLaneLimit && static_cast<std::size_t>(end - at) >= kChunk; ++n) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(chunk, needle));  // a match is -1
      at += kChunk;
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);  // two 64-bit halves
    count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; at < end; ++at) count += *at == wanted ? 1 : 0;
  return count;
}

}  // namespace tavik
