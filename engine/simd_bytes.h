// The steps on 32 bytes that the AVX2 blocks share. Each carries the target
// attribute instead of its file being built for AVX2, so that nothing
// shared with other files has instructions the processor may lack.
#pragma once

#include <immintrin.h>

#include <cstdint>

#define TAVRIK_SIMD_BYTES __attribute__((target("avx2,bmi,popcnt")))

namespace tavrik::simd {

TAVRIK_SIMD_BYTES inline __m256i Load(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
// A table of 16 bytes in both lanes.
TAVRIK_SIMD_BYTES inline __m256i Table(const unsigned char* t) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}
TAVRIK_SIMD_BYTES inline __m256i Set(int c) { return _mm256_set1_epi8(static_cast<char>(c)); }
TAVRIK_SIMD_BYTES inline __m256i Is(__m256i x, int c) { return _mm256_cmpeq_epi8(x, Set(c)); }
TAVRIK_SIMD_BYTES inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
TAVRIK_SIMD_BYTES inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
// ASCII bytes from lo to hi (bytes past ASCII are negative, below both).
TAVRIK_SIMD_BYTES inline __m256i Within(__m256i x, int lo, int hi) {
  return And(_mm256_cmpgt_epi8(x, Set(lo - 1)), _mm256_cmpgt_epi8(Set(hi + 1), x));
}
// A bit a byte: its top bit.
TAVRIK_SIMD_BYTES inline std::uint32_t Bits(__m256i x) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
}

}  // namespace tavrik::simd
