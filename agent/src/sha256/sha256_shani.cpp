// The x86 SHA extensions: four rounds per pair of sha256rnds2, the message
// schedule in sha256msg1/msg2. Built with -msha -msse4.1 (see CMakeLists.txt).
#include <immintrin.h>

#include "sha256/sha256_blocks.h"

namespace vv::sha256 {
namespace {

// Rounds 4q..4q+3; cur holds their message words. With the flags set it also
// advances the schedule: next gets its words finished, prev its first half.
template <bool Msg2, bool Msg1>
inline void quad(__m128i& s0, __m128i& s1, const __m128i& cur, __m128i& prev, __m128i& next, int q) {
  __m128i msg = _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&round_constants[4 * q])));
  s1 = _mm_sha256rnds2_epu32(s1, s0, msg);
  if constexpr (Msg2) {
    next = _mm_add_epi32(next, _mm_alignr_epi8(cur, prev, 4));
    next = _mm_sha256msg2_epu32(next, cur);
  }
  msg = _mm_shuffle_epi32(msg, 0x0E);
  s0 = _mm_sha256rnds2_epu32(s0, s1, msg);
  if constexpr (Msg1) prev = _mm_sha256msg1_epu32(prev, cur);
}

}  // namespace

void compress_blocks_shani(std::uint32_t* h, const std::uint8_t* data, std::size_t count) {
  const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[0]));
  __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[4]));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);          // CDAB
  s1 = _mm_shuffle_epi32(s1, 0x1B);            // EFGH
  __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);    // ABEF
  s1 = _mm_blend_epi16(s1, tmp, 0xF0);         // CDGH
  for (; count > 0; --count, data += 64) {
    const __m128i abef = s0, cdgh = s1;
    __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), mask);
    __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)), mask);
    __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)), mask);
    __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)), mask);
    quad<false, false>(s0, s1, m0, m3, m1, 0);
    quad<false, true>(s0, s1, m1, m0, m2, 1);
    quad<false, true>(s0, s1, m2, m1, m3, 2);
    quad<true, true>(s0, s1, m3, m2, m0, 3);
    quad<true, true>(s0, s1, m0, m3, m1, 4);
    quad<true, true>(s0, s1, m1, m0, m2, 5);
    quad<true, true>(s0, s1, m2, m1, m3, 6);
    quad<true, true>(s0, s1, m3, m2, m0, 7);
    quad<true, true>(s0, s1, m0, m3, m1, 8);
    quad<true, true>(s0, s1, m1, m0, m2, 9);
    quad<true, true>(s0, s1, m2, m1, m3, 10);
    quad<true, true>(s0, s1, m3, m2, m0, 11);
    quad<true, true>(s0, s1, m0, m3, m1, 12);
    quad<true, false>(s0, s1, m1, m0, m2, 13);
    quad<true, false>(s0, s1, m2, m1, m3, 14);
    quad<false, false>(s0, s1, m3, m2, m0, 15);
    s0 = _mm_add_epi32(s0, abef);
    s1 = _mm_add_epi32(s1, cdgh);
  }
  tmp = _mm_shuffle_epi32(s0, 0x1B);           // FEBA
  s1 = _mm_shuffle_epi32(s1, 0xB1);            // DCHG
  s0 = _mm_blend_epi16(tmp, s1, 0xF0);         // DCBA
  s1 = _mm_alignr_epi8(s1, tmp, 8);            // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[0]), s0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[4]), s1);
}

}  // namespace vv::sha256
