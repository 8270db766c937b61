// Finds a text of a few characters in megabytes of lines, for a text whose
// first character is common in the lines (a letter) so that a search for
// that character alone stops at nearly every word: 16 positions are tested
// at a time for the text's first and last character together, and only
// where both match are the characters between compared.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavik {

// The position of the first `wanted` in `text`, or npos; as text.find(wanted).
inline std::size_t FindText(std::string_view text, std::string_view wanted) {
  std::size_t at = 0;
#if defined(__SSE2__)
  constexpr std::size_t kChunk = 16;
  if (wanted.size() >= 2) {
    const std::size_t last = wanted.size() - 1;
    const __m128i first = _mm_set1_epi8(wanted.front());
    const __m128i ending = _mm_set1_epi8(wanted.back());
    for (; at + last + kChunk <= text.size(); at += kChunk) {
      const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      const __m128i ends =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + last));
      auto candidates = static_cast<std::uint32_t>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, ending))));
      while (candidates != 0) {
        const auto offset = static_cast<std::size_t>(std::countr_zero(candidates));
        if (std::memcmp(text.data() + at + offset + 1, wanted.data() + 1, last - 1) == 0) {
          return at + offset;
        }
        candidates &= candidates - 1;
      }
    }
  }
#endif
  const std::size_t found = text.substr(at).find(wanted);
  return found == std::string_view::npos ? found : at + found;
}

}  // namespace tavik
