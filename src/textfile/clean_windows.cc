#include "textfile/clean_windows.h"

#include <cstdint>

#include "textfile/text_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAVIK_WIDE_WINDOWS 1
#endif

namespace tavik {
namespace {

// What the window at `window` holds, from its 64 bytes and the byte before
// and after it; whether an '@' may start a keyword only when `keywords`.
struct WindowFacts {
  bool lineEndsWritten = true;   // every CR in it has an LF after it
  bool mayStartKeyword = false;  // an '@' in it follows a blank or an LF
  bool endsLine = false;         // it holds a CR
};

WindowFacts FactsOf(const char* window, bool keywords) {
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

#ifdef TAVIK_WIDE_WINDOWS

#define TAVIK_WIDE_TARGET __attribute__((target("avx2")))

// FactsOf with two 32-byte halves in place of four 16-byte quarters.
TAVIK_WIDE_TARGET WindowFacts WideFactsOf(const char* window, bool keywords) {
  WindowFacts facts;
  const __m256i cr = _mm256_set1_epi8(kCarriageReturn);
  const __m256i lf = _mm256_set1_epi8(kLineFeed);
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 32));
  const __m256i lowCrs = _mm256_cmpeq_epi8(low, cr);
  const __m256i highCrs = _mm256_cmpeq_epi8(high, cr);
  const __m256i lowLineFeedsAfter =
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 1)), lf);
  const __m256i highLineFeedsAfter =
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 33)), lf);
  const __m256i unwritten = _mm256_or_si256(_mm256_andnot_si256(lowLineFeedsAfter, lowCrs),
                                            _mm256_andnot_si256(highLineFeedsAfter, highCrs));
  const __m256i ends = _mm256_or_si256(lowCrs, highCrs);
  facts.lineEndsWritten = _mm256_testz_si256(unwritten, unwritten) != 0;
  facts.endsLine = _mm256_testz_si256(ends, ends) == 0;
  if (!keywords) return facts;
  const __m256i at = _mm256_set1_epi8('@');
  const __m256i lowAts = _mm256_cmpeq_epi8(low, at);
  const __m256i highAts = _mm256_cmpeq_epi8(high, at);
  const __m256i ats = _mm256_or_si256(lowAts, highAts);
  if (_mm256_testz_si256(ats, ats) != 0) return facts;
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i lowBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window - 1));
  const __m256i highBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 31));
  const __m256i lowStarts = _mm256_and_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(lowBefore, blank), _mm256_cmpeq_epi8(lowBefore, lf)),
      lowAts);
  const __m256i highStarts = _mm256_and_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(highBefore, blank), _mm256_cmpeq_epi8(highBefore, lf)),
      highAts);
  const __m256i starts = _mm256_or_si256(lowStarts, highStarts);
  facts.mayStartKeyword = _mm256_testz_si256(starts, starts) == 0;
  return facts;
}

#endif

// The walk over the windows, with the facts of each from `Facts`; inlined
// into each engine's entry, so that the facts are inlined too.
template <WindowFacts (*Facts)(const char*, bool)>
[[gnu::always_inline]] inline std::size_t SkipWith(const char* data, std::size_t from,
                                                   std::size_t end, std::size_t limit,
                                                   bool stopAtKeyword) {
  // A line that ends in a window began after the last window before it that
  // holds a CR: with that one at most `kNearWindows` back, it fits the limit.
  const std::size_t nearWindows = (limit + kLineEnd.size()) / kCleanWindow;
  if (nearWindows < 2) return from;
  std::size_t base = from;
  std::size_t sinceLineEnd = 0;  // windows passed since the last that held a CR
  for (; base + kCleanWindow < end; base += kCleanWindow) {
    const WindowFacts facts = Facts(data + base, stopAtKeyword);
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

std::size_t PortableSkip(const char* data, std::size_t from, std::size_t end, std::size_t limit,
                         bool stopAtKeyword) {
  return SkipWith<FactsOf>(data, from, end, limit, stopAtKeyword);
}

#ifdef TAVIK_WIDE_WINDOWS

TAVIK_WIDE_TARGET std::size_t WideSkip(const char* data, std::size_t from, std::size_t end,
                                       std::size_t limit, bool stopAtKeyword) {
  return SkipWith<WideFactsOf>(data, from, end, limit, stopAtKeyword);
}

bool HasWideWindows() {
  // Asked once: the answer cannot change while the program runs.
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

#endif

}  // namespace

std::size_t SkipCleanWindows(const char* data, std::size_t from, std::size_t end, std::size_t limit,
                             bool stopAtKeyword, WindowEngine engine) {
#ifdef TAVIK_WIDE_WINDOWS
  if (engine == WindowEngine::kFastest && HasWideWindows()) {
    return WideSkip(data, from, end, limit, stopAtKeyword);
  }
#endif
  (void)engine;
  return PortableSkip(data, from, end, limit, stopAtKeyword);
}

}  // namespace tavik
