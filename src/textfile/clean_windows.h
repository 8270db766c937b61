// Vouches for lines already in their written form (each ended by CR LF,
// none longer than a limit, and none whose first character after blanks is
// '@') 64 bytes at a time, where a check line by line costs tens of
// instructions a line: a window passes when every CR in it has an LF after
// it, no '@' in it follows a blank or a line end, and the lines ending in it
// began at most a few windows before. The caller checks the lines of any
// other window one at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textfile/text_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavik {

inline constexpr std::size_t kCleanWindow = 64;

namespace clean_windows {

// What the window at `window` holds, from its 64 bytes and the byte before
// and after it; whether an '@' may start a keyword only when `keywords`.
struct WindowFacts {
  bool lineEndsWritten = true;   // every CR in it has an LF after it
  bool mayStartKeyword = false;  // an '@' in it follows a blank or an LF
  bool endsLine = false;         // it holds a CR
};

inline WindowFacts FactsOf(const char* window, bool keywords) {
  WindowFacts facts;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i at = _mm_set1_epi8('@');
  const auto load = [](const char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  };
  __m128i unwritten = _mm_setzero_si128();
  __m128i ends = _mm_setzero_si128();
  __m128i ats = _mm_setzero_si128();
  for (std::size_t i = 0; i < kCleanWindow; i += 16) {
    const __m128i chunk = load(window + i);
    const __m128i crs = _mm_cmpeq_epi8(chunk, cr);
    const __m128i lineFeedsAfter = _mm_cmpeq_epi8(load(window + i + 1), lf);
    unwritten = _mm_or_si128(unwritten, _mm_andnot_si128(lineFeedsAfter, crs));
    ends = _mm_or_si128(ends, crs);
    if (keywords) ats = _mm_or_si128(ats, _mm_cmpeq_epi8(chunk, at));
  }
  facts.lineEndsWritten = _mm_movemask_epi8(unwritten) == 0;
  facts.endsLine = _mm_movemask_epi8(ends) != 0;
  if (_mm_movemask_epi8(ats) != 0) {
    const __m128i blank = _mm_set1_epi8(' ');
    __m128i starts = _mm_setzero_si128();
    for (std::size_t i = 0; i < kCleanWindow; i += 16) {
      const __m128i before = load(window + i - 1);
      const __m128i mayStart =
          _mm_or_si128(_mm_cmpeq_epi8(before, blank), _mm_cmpeq_epi8(before, lf));
      starts = _mm_or_si128(starts, _mm_and_si128(mayStart, _mm_cmpeq_epi8(load(window + i), at)));
    }
    facts.mayStartKeyword = _mm_movemask_epi8(starts) != 0;
  }
#else
  for (std::size_t i = 0; i < kCleanWindow; ++i) {
    if (window[i] == kCarriageReturn) {
      facts.endsLine = true;
      if (window[i + 1] != kLineFeed) facts.lineEndsWritten = false;
    }
    if (keywords && window[i] == '@' && (window[i - 1] == ' ' || window[i - 1] == kLineFeed)) {
      facts.mayStartKeyword = true;
    }
  }
#endif
  return facts;
}

}  // namespace clean_windows

// From `from`, the start of a line in data[0, end) right after a CR LF, the
// start of the first line it does not vouch for
// (`from` itself when none): every line before it is in its written form,
// at most `limit` long and, with `stopAtKeyword`, not started by '@' after
// blanks. Only whole windows with a byte after them are looked at.
inline std::size_t SkipCleanWindows(const char* data, std::size_t from, std::size_t end,
                                    std::size_t limit, bool stopAtKeyword) {
  // A line that ends in a window began after the last window before it that
  // holds a CR: with that one at most `kNearWindows` back, it fits the limit.
  const std::size_t nearWindows = (limit + kLineEnd.size()) / kCleanWindow;
  if (nearWindows < 2) return from;
  std::size_t base = from;
  std::size_t sinceLineEnd = 0;  // windows passed since the last that held a CR
  for (; base + kCleanWindow < end; base += kCleanWindow) {
    const clean_windows::WindowFacts facts = clean_windows::FactsOf(data + base, stopAtKeyword);
    if (!facts.lineEndsWritten || facts.mayStartKeyword) break;
    if (facts.endsLine) {
      sinceLineEnd = 0;
    } else if (++sinceLineEnd + 2 > nearWindows) {
      break;
    }
  }
  // The lines vouched for end at the last CR before the window it stopped at.
  for (std::size_t at = base; at > from; --at) {
    if (data[at - 1] == kCarriageReturn) return at + 1;
  }
  return from;
}

}  // namespace tavik
