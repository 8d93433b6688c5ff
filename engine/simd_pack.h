// Packing of output slots for the AVX2 blocks: each source byte has two
// slots, and the ones that hold something are written out in order, eight
// source bytes at a time.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#define TAVRIK_PACK_SIMD __attribute__((target("avx2,bmi,popcnt")))

namespace tavrik::detail {

struct PackTable {
  // Eight bytes' slots (first, second, first, second ...) with every first
  // kept and the seconds whose bits are set.
  alignas(16) unsigned char spreadShuffle[256][16];
  alignas(16) std::uint64_t shuffle[256];
  unsigned char count[256];
  std::uint16_t spread[256];  // bit k as bit 2k
};

inline PackTable BuildPacks() {
  PackTable t{};
  for (int mask = 0; mask < 256; ++mask) {
    unsigned char order[8];
    int n = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (mask & (1 << bit)) order[n++] = static_cast<unsigned char>(bit);
    }
    for (int k = n; k < 8; ++k) order[k] = 0x80;
    std::memcpy(&t.shuffle[mask], order, 8);
    t.count[mask] = static_cast<unsigned char>(n);
    std::uint16_t spread = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (mask & (1 << bit)) spread = static_cast<std::uint16_t>(spread | (1u << (2 * bit)));
    }
    t.spread[mask] = spread;
    n = 0;
    for (int bit = 0; bit < 8; ++bit) {
      t.spreadShuffle[mask][n++] = static_cast<unsigned char>(2 * bit);
      if (mask & (1 << bit)) t.spreadShuffle[mask][n++] = static_cast<unsigned char>(2 * bit + 1);
    }
    for (; n < 16; ++n) t.spreadShuffle[mask][n] = 0x80;
  }
  return t;
}

inline const PackTable kPacks = BuildPacks();

// Writes the slots of a 16-slot half whose bits are set; returns the end.
TAVRIK_PACK_SIMD inline unsigned char* Pack(__m128i slots, std::uint32_t keep, unsigned char* out) {
  const unsigned lowMask = keep & 0xFF;
  const unsigned highMask = (keep >> 8) & 0xFF;
  // The high half's indexes point eight further; unused ones stay above 0x7F.
  const __m128i shuffle =
      _mm_set_epi64x(static_cast<long long>(kPacks.shuffle[highMask] + 0x0808080808080808ULL),
                     static_cast<long long>(kPacks.shuffle[lowMask]));
  const __m128i packed = _mm_shuffle_epi8(slots, shuffle);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  out += kPacks.count[lowMask];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_srli_si128(packed, 8));
  return out + kPacks.count[highMask];
}

// Writes the 16 slots of eight bytes, every first and the seconds whose
// bits are set; returns the end.
TAVRIK_PACK_SIMD inline unsigned char* Spread(__m128i slots, std::uint32_t seconds,
                                              unsigned char* out) {
  const unsigned mask = seconds & 0xFF;
  const __m128i shuffle =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kPacks.spreadShuffle[mask]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(slots, shuffle));
  return out + 8 + __builtin_popcount(mask);
}

inline std::uint32_t Interleave(std::uint32_t first, std::uint32_t second, int from) {
  return kPacks.spread[(first >> from) & 0xFF] |
         static_cast<std::uint32_t>(kPacks.spread[(second >> from) & 0xFF] << 1);
}

}  // namespace tavrik::detail
