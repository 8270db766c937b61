#include "platform/sha256_blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define TAVIK_SHA_INSTRUCTIONS 1
#endif

namespace tavik {

#ifdef TAVIK_SHA_INSTRUCTIONS

namespace {

// The round constants: the first 32 bits of the fractional parts of the
// cube roots of the first 64 primes.
alignas(16) constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

#define TAVIK_SHA_TARGET __attribute__((target("sha,sse4.1")))

// The instructions keep the eight working words in two registers, one with
// A, B, E and F and one with C, D, G and H, each from the highest lane down.
struct PackedState {
  __m128i abef;
  __m128i cdgh;
};

TAVIK_SHA_TARGET PackedState Pack(const Sha256State& state) {
  // a b c d -> b a d c, and e f g h -> h g f e, lowest lane first.
  const __m128i badc =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0xB1);
  const __m128i hgfe =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4)), 0x1B);
  return {_mm_alignr_epi8(badc, hgfe, 8), _mm_blend_epi16(hgfe, badc, 0xF0)};
}

TAVIK_SHA_TARGET void Unpack(const PackedState& packed, Sha256State& state) {
  const __m128i abef = _mm_shuffle_epi32(packed.abef, 0x1B);  // a b e f, lowest lane first
  const __m128i ghcd = _mm_shuffle_epi32(packed.cdgh, 0xB1);  // g h c d
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(abef, ghcd, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), _mm_alignr_epi8(ghcd, abef, 8));
}

}  // namespace

bool HasShaInstructions() {
  // Asked once: the answer cannot change while the program runs. The SHA
  // extensions are bit 29 of EBX in leaf 7; SSSE3 and SSE 4.1, which the
  // byte shuffles and blends need, bits 9 and 19 of ECX in leaf 1.
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool vectors = (ecx & (1U << 9)) != 0 && (ecx & (1U << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return vectors && (ebx & (1U << 29)) != 0;
  }();
  return has;
}

TAVIK_SHA_TARGET void HashBlocksWithShaInstructions(Sha256State& state, const unsigned char* blocks,
                                                    std::size_t count) {
  // Swaps the bytes of each 32-bit word: the message words are big-endian.
  const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  PackedState packed = Pack(state);
  for (; count > 0; --count, blocks += 64) {
    const PackedState before = packed;
    // Four message words to a register; words 16 to 63 replace them in turn.
    __m128i words[4];
    for (std::size_t i = 0; i < 4; ++i) {
      words[i] = _mm_shuffle_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), bigEndian);
    }
#pragma GCC unroll 16
    for (std::size_t quarter = 0; quarter < 16; ++quarter) {
      __m128i& current = words[quarter % 4];
      const __m128i withConstants = _mm_add_epi32(
          current, _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * quarter)));
      // Two rounds with the lower two words, two with the upper two. A pair
      // of rounds turns A, B, E and F into the next C, D, G and H, so the two
      // registers change roles with every pair and are back after four.
      packed.cdgh = _mm_sha256rnds2_epu32(packed.cdgh, packed.abef, withConstants);
      packed.abef =
          _mm_sha256rnds2_epu32(packed.abef, packed.cdgh, _mm_shuffle_epi32(withConstants, 0x0E));
      if (quarter < 12) {
        // The words four registers on: w[t-16] + s0(w[t-15]) + w[t-7] + s1(w[t-2]).
        const __m128i& next = words[(quarter + 1) % 4];
        const __m128i& third = words[(quarter + 2) % 4];
        const __m128i& last = words[(quarter + 3) % 4];
        current = _mm_sha256msg2_epu32(
            _mm_add_epi32(_mm_sha256msg1_epu32(current, next), _mm_alignr_epi8(last, third, 4)),
            last);
      }
    }
    packed.abef = _mm_add_epi32(packed.abef, before.abef);
    packed.cdgh = _mm_add_epi32(packed.cdgh, before.cdgh);
  }
  Unpack(packed, state);
}

#else

bool HasShaInstructions() { return false; }

void HashBlocksWithShaInstructions(Sha256State& /*state*/, const unsigned char* /*blocks*/,
                                   std::size_t /*count*/) {}

#endif

}  // namespace tavik
