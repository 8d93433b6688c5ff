// Thirty-two source bytes at a time: each byte gets two output slots (an
// ASCII or 8-bit byte its table's one or two bytes, a UTF-8 lead the one or
// two bytes of its pair, a continuation byte none), the tables are read by
// shuffles over groups of 16 and a tree of blends, and the slots that hold
// something are packed eight at a time by a shuffle.
#include "engine/direct_simd.h"

#include <immintrin.h>

#include <array>
#include <cstring>

#define TAVRIK_SIMD __attribute__((target("avx2,bmi,popcnt")))

namespace tavrik::detail {
namespace {

struct PackTable {
  alignas(16) std::uint64_t shuffle[256];
  unsigned char count[256];
  std::uint16_t spread[256];  // bit k as bit 2k
};

PackTable BuildPacks() {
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
  }
  return t;
}

const PackTable kPacks = BuildPacks();

// 128 entries of a table (as 8 groups of 16, twice each) by the low seven
// bits of each index byte.
TAVRIK_SIMD inline __m256i Lookup128(const unsigned char (*groups)[32], __m256i index) {
  const __m256i low = _mm256_and_si256(index, _mm256_set1_epi8(0x0F));
  const __m256i bit4 = _mm256_slli_epi16(index, 3);
  const __m256i bit5 = _mm256_slli_epi16(index, 2);
  const __m256i bit6 = _mm256_slli_epi16(index, 1);
  __m256i r[8];
  for (int g = 0; g < 8; ++g) {
    r[g] = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(groups[g])), low);
  }
  const __m256i a0 = _mm256_blendv_epi8(r[0], r[1], bit4);
  const __m256i a1 = _mm256_blendv_epi8(r[2], r[3], bit4);
  const __m256i a2 = _mm256_blendv_epi8(r[4], r[5], bit4);
  const __m256i a3 = _mm256_blendv_epi8(r[6], r[7], bit4);
  const __m256i b0 = _mm256_blendv_epi8(a0, a1, bit5);
  const __m256i b1 = _mm256_blendv_epi8(a2, a3, bit5);
  return _mm256_blendv_epi8(b0, b1, bit6);
}

// The upper 64 of 128 entries (groups 4-7) for bytes 0x40-0x7F; below that
// fallback's byte.
TAVRIK_SIMD inline __m256i LookupUpper64(const unsigned char (*groups)[32], __m256i index,
                                         __m256i fallback) {
  const __m256i low = _mm256_and_si256(index, _mm256_set1_epi8(0x0F));
  const __m256i bit4 = _mm256_slli_epi16(index, 3);
  const __m256i bit5 = _mm256_slli_epi16(index, 2);
  const __m256i bit6 = _mm256_slli_epi16(index, 1);
  __m256i r[4];
  for (int g = 0; g < 4; ++g) {
    r[g] = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(groups[4 + g])),
                               low);
  }
  const __m256i a0 = _mm256_blendv_epi8(r[0], r[1], bit4);
  const __m256i a1 = _mm256_blendv_epi8(r[2], r[3], bit4);
  return _mm256_blendv_epi8(fallback, _mm256_blendv_epi8(a0, a1, bit5), bit6);
}

// Writes the slots of a 16-slot half whose bits are set; returns the end.
TAVRIK_SIMD inline unsigned char* Pack(__m128i slots, std::uint32_t keep, unsigned char* out) {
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

inline std::uint32_t Interleave(std::uint32_t first, std::uint32_t second, int from) {
  return kPacks.spread[(first >> from) & 0xFF] |
         static_cast<std::uint32_t>(kPacks.spread[(second >> from) & 0xFF] << 1);
}

TAVRIK_SIMD inline std::uint32_t Bits(__m256i mask) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

TAVRIK_SIMD inline __m256i Equal(__m256i x, int value) {
  return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(value)));
}

TAVRIK_SIMD std::size_t Blocks(const SimdTables& t, const unsigned char* source, std::size_t i,
                               std::size_t length, unsigned char*& out) {
  const __m256i zero = _mm256_setzero_si256();
  unsigned char* o = out;
  // Two bytes of look-ahead past the block: a last lead's continuation, or
  // the partner of a letter that may fold with it.
  while (i + 34 <= length) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 1));
    const __m256i ascii = _mm256_cmpgt_epi8(x, _mm256_set1_epi8(-1));
    const std::uint32_t asciiBits = Bits(ascii);
    std::size_t consumed = 32;
    __m256i first, second = zero;
    std::uint32_t keepFirst = 0xFFFFFFFFu;
    if (asciiBits == 0xFFFFFFFFu && t.asciiSame) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), x);
      o += 32;
      i += 32;
      continue;
    }
    if (t.utf8In) {
      const __m256i offset = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(t.leadBase)));
      const __m256i lead =
          _mm256_cmpeq_epi8(_mm256_and_si256(offset, _mm256_set1_epi8(static_cast<char>(0xFE))),
                            zero);
      const __m256i contMask = _mm256_set1_epi8(static_cast<char>(0xC0));
      const std::uint32_t leadBits = Bits(lead);
      const std::uint32_t contBits = Bits(Equal(_mm256_and_si256(x, contMask), 0x80));
      const std::uint32_t nextContBits = Bits(Equal(_mm256_and_si256(next, contMask), 0x80));
      // Every byte ASCII, a taken lead with its continuation after it, or
      // that continuation; the block starts on a character.
      if ((asciiBits | leadBits | contBits) != 0xFFFFFFFFu || (leadBits & ~nextContBits) != 0 ||
          (leadBits << 1) != contBits) {
        break;
      }
      if (leadBits & 0x80000000u) consumed = 33;
      const __m256i index =
          _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(offset, 6), _mm256_set1_epi8(0x40)),
                          _mm256_and_si256(next, _mm256_set1_epi8(0x3F)));
      if (leadBits != 0) {
        first = Lookup128(t.first, index);
        if ((Bits(_mm256_cmpeq_epi8(first, zero)) & leadBits) != 0) break;
        if (t.secondUsed) second = _mm256_and_si256(Lookup128(t.second, index), lead);
      } else {
        first = zero;
      }
      keepFirst = asciiBits | leadBits;
    } else {
      first = Lookup128(t.first + 8, x);
      if ((Bits(_mm256_cmpeq_epi8(first, zero)) & ~asciiBits) != 0) break;
      if (t.secondUsed) second = _mm256_andnot_si256(ascii, Lookup128(t.second + 8, x));
    }
    if (asciiBits != 0) {
      __m256i asciiFirst = x, asciiSecond = zero;
      if (!t.asciiSame) {
        __m256i folds = zero;
        std::uint32_t foldBits = 0;
        if (t.watchUsed) {
          const __m256i watch = _mm256_and_si256(
              t.lowAsciiSame ? LookupUpper64(t.asciiWatch, x, zero) : Lookup128(t.asciiWatch, x),
              ascii);
          if (Bits(Equal(watch, kWatchHandOver)) != 0) break;
          const std::uint32_t j = Bits(Equal(watch, kWatchJ));
          const std::uint32_t zh = Bits(Equal(watch, kWatchZh));
          const std::uint32_t mark = Bits(Equal(watch, kWatchMark));
          if ((j | zh | mark) != 0) {
            const std::uint32_t nextAscii = ~Bits(_mm256_cmpgt_epi8(zero, next));
            std::uint32_t jFolds =
                j & Bits(_mm256_or_si256(Equal(next, 'j'), Equal(next, 'J')));
            std::uint32_t zhFolds = 0;
            if (!t.utf8In) {
              // The 8-bit source's own ž and Ž, one byte each.
              if (t.zhBytes) {
                zhFolds = zh & Bits(_mm256_or_si256(Equal(next, t.zhSmall),
                                                    Equal(next, t.zhCapital)));
              }
              if (zhFolds & 0x80000000u) consumed = 33;
            } else {
              // A mark after c, s or z, and D + z (perhaps z and a mark) at
              // the block's end, are the scalar loop's.
              if ((mark & ~nextAscii) != 0 || (zh & 0x80000000u) != 0) break;
              const __m256i next2 =
                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 2));
              zhFolds = zh & Bits(Equal(next, 0xC5)) &
                        Bits(_mm256_or_si256(Equal(next2, 0xBE), Equal(next2, 0xBD)));
            }
            foldBits = jFolds | zhFolds;
            if (foldBits != 0) {
              {
                // The partner's slot goes; a folded last letter takes the
                // next block's first byte.
                keepFirst &= ~(foldBits << 1);
                if (jFolds & 0x80000000u) consumed = 33;
                const __m256i bitIndex = _mm256_setr_epi8(
                    1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                    32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
                const __m256i spread = _mm256_shuffle_epi8(
                    _mm256_set1_epi32(static_cast<int>(foldBits)),
                    _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                     2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
                folds = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bitIndex), bitIndex);
              }
            }
          }
        }
        if (t.lowAsciiSame) {
          // Only letters (0x40-0x7F) change; digits and signs stay.
          asciiFirst = LookupUpper64(t.asciiFirst, x, x);
          if (t.asciiSecondUsed) asciiSecond = LookupUpper64(t.asciiSecond, x, zero);
        } else {
          asciiFirst = Lookup128(t.asciiFirst, x);
          if (t.asciiSecondUsed) asciiSecond = Lookup128(t.asciiSecond, x);
        }
        if (foldBits != 0) {
          asciiFirst = _mm256_blendv_epi8(asciiFirst, Lookup128(t.foldFirst, x), folds);
          asciiSecond = _mm256_blendv_epi8(asciiSecond, Lookup128(t.foldSecond, x), folds);
        }
      }
      first = _mm256_blendv_epi8(first, asciiFirst, ascii);
      second = _mm256_blendv_epi8(second, asciiSecond, ascii);
    }
    if (!t.secondUsed && !t.asciiSecondUsed && !t.foldUsed) {
      o = Pack(_mm256_castsi256_si128(first), keepFirst & 0xFFFF, o);
      o = Pack(_mm256_extracti128_si256(first, 1), keepFirst >> 16, o);
    } else {
      const std::uint32_t keepSecond = ~Bits(_mm256_cmpeq_epi8(second, zero)) & keepFirst;
      // Slots in order: first and second of each byte.
      const __m256i low = _mm256_unpacklo_epi8(first, second);   // bytes 0-7 | 16-23
      const __m256i high = _mm256_unpackhi_epi8(first, second);  // bytes 8-15 | 24-31
      o = Pack(_mm256_castsi256_si128(low), Interleave(keepFirst, keepSecond, 0), o);
      o = Pack(_mm256_castsi256_si128(high), Interleave(keepFirst, keepSecond, 8), o);
      o = Pack(_mm256_extracti128_si256(low, 1), Interleave(keepFirst, keepSecond, 16), o);
      o = Pack(_mm256_extracti128_si256(high, 1), Interleave(keepFirst, keepSecond, 24), o);
    }
    i += consumed;  // 33 when the last lead's continuation was the next byte
  }
  out = o;
  return i;
}

}  // namespace

bool SimdSupported() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt");
  }();
  return supported;
}

std::size_t SimdBlocks(const SimdTables& tables, const unsigned char* source, std::size_t i,
                       std::size_t length, unsigned char*& out) {
  return Blocks(tables, source, i, length, out);
}

}  // namespace tavrik::detail
