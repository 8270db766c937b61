// Finds one byte value in a buffer 64 bytes at a time, for a caller that
// asks for the next one again and again (one per line): a bit mask of the
// matches in each 64-byte window is made once and then read bit by bit,
// where a memchr per line would start over for every line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavik {

class ByteFinder {
 public:
  // The bytes searched are [0, end) of `data`, which must stay readable for
  // kWindow bytes past `end` (their values do not matter).
  static constexpr std::size_t kWindow = 64;

  ByteFinder(const char* data, std::size_t end, char wanted)
      : data_(data), end_(end), wanted_(wanted) {}

  // The position of the first wanted byte at or after `from`, or `end`.
  std::size_t Next(std::size_t from) {
    for (;;) {
      if (from < base_ || from >= base_ + kWindow) Load(from);
      const std::uint64_t ahead = matches_ & (~std::uint64_t{0} << (from - base_));
      if (ahead != 0) return base_ + static_cast<std::size_t>(std::countr_zero(ahead));
      from = base_ + kWindow;
      if (from >= end_) return end_;
    }
  }

 private:
  void Load(std::size_t from) {
    base_ = from;
    matches_ = Matches(data_ + from, wanted_);
    const std::size_t valid = end_ > from ? end_ - from : 0;
    if (valid < kWindow) matches_ &= (std::uint64_t{1} << valid) - 1;
  }

  // Bit i set where bytes[i] == wanted, for i below 64.
  static std::uint64_t Matches(const char* bytes, char wanted) {
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(wanted);
    for (std::size_t i = 0; i < kWindow; i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const auto bits =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle)));
      mask |= std::uint64_t{bits} << i;
    }
#else
    for (std::size_t i = 0; i < kWindow; ++i) {
      mask |= std::uint64_t{bytes[i] == wanted} << i;
    }
#endif
    return mask;
  }

  const char* data_;
  std::size_t end_;
  char wanted_;
  // Past every position, so the first Next loads a window.
  std::size_t base_ = static_cast<std::size_t>(-1);
  std::uint64_t matches_ = 0;
};

}  // namespace tavik
