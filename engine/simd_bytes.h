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
// Every byte value in all 32 places. A constant read from here is an
// operand of the instruction that uses it; one the compiler knows it builds
// again from an immediate, three instructions, at each use in a loop short
// of registers.
struct SplatTable {
  alignas(32) unsigned char bytes[256][32];
};
constexpr SplatTable MakeSplats() {
  SplatTable t{};
  for (int c = 0; c < 256; ++c) {
    for (unsigned char& b : t.bytes[c]) b = static_cast<unsigned char>(c);
  }
  return t;
}
// Written when the program is loaded, and not const, so that the compiler
// does not take its values for constants.
constinit inline SplatTable kSplats = MakeSplats();
TAVRIK_SIMD_BYTES inline __m256i Set(int c) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kSplats.bytes[c & 0xFF]));
}
TAVRIK_SIMD_BYTES inline __m256i Is(__m256i x, int c) { return _mm256_cmpeq_epi8(x, Set(c)); }
TAVRIK_SIMD_BYTES inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
TAVRIK_SIMD_BYTES inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
// ASCII bytes from lo to hi (bytes past ASCII are negative, below both).
TAVRIK_SIMD_BYTES inline __m256i Within(__m256i x, int lo, int hi) {
  return And(_mm256_cmpgt_epi8(x, Set(lo - 1)), _mm256_cmpgt_epi8(Set(hi + 1), x));
}
// b where the top bit of mask's byte is set, else a, as the instruction
// does: the compiler's own blend first compares a mask that no comparison
// made, an instruction more.
TAVRIK_SIMD_BYTES inline __m256i BlendByTop(__m256i a, __m256i b, __m256i mask) {
  __m256i r;
  asm("vpblendvb %3, %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b), "x"(mask));
  return r;
}
// A bit a byte: its top bit.
TAVRIK_SIMD_BYTES inline std::uint32_t Bits(__m256i x) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
}

}  // namespace tavrik::simd
