// Thirty-two source bytes at a time: each byte gets two output slots (an
// ASCII or 8-bit byte its table's one or two bytes, a UTF-8 lead the one or
// two bytes of its pair, a continuation byte none), the tables are read by
// shuffles over groups of 16 and a tree of blends, and the slots that hold
// something are packed eight at a time by a shuffle.
#include "engine/direct_simd.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/fast_paths.h"
#include "engine/simd_pack.h"

#define TAVRIK_SIMD __attribute__((target("avx2,bmi,popcnt")))

namespace tavrik::detail {
namespace {

// A node of a table's tree over the lane values v: constant and shifted
// subtrees cost one instruction or none, the others blend their halves on
// bit kLevel + 3 of v, down to one shuffle per group on the low nibble. The
// shapes are the same on every call, so their branches are predicted; a
// table with nothing to prune takes no branch at all (kPlain).
template <bool kPlain, int kLevel, int kPrefix>
TAVRIK_SIMD inline __m256i LutNode(const SimdTables::Lut& lut, __m256i v, __m256i low,
                                   const __m256i* bits) {
  if constexpr (kLevel == 0) {
    return _mm256_shuffle_epi8(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(lut.group[kPrefix])), low);
  } else {
    if constexpr (!kPlain) {
      constexpr int node = (kLevel == 3 ? 0 : kLevel == 2 ? 1 : 3) + kPrefix;
      const __m256i value = _mm256_load_si256(reinterpret_cast<const __m256i*>(lut.value[node]));
      // Tests rather than a switch: a jump table's indirect jumps cost more.
      const unsigned char shape = lut.shape[node];
      if (__builtin_expect(shape != kShapeSplit, 0)) {
        if (shape == kShapeConstant) return value;
        if (shape == kShapeSame) return v;
        return _mm256_add_epi8(v, value);
      }
    }
    return _mm256_blendv_epi8(LutNode<kPlain, kLevel - 1, kPrefix * 2>(lut, v, low, bits),
                              LutNode<kPlain, kLevel - 1, kPrefix * 2 + 1>(lut, v, low, bits),
                              bits[kLevel - 1]);
  }
}

// 128 entries of a table by the low seven bits of each lane.
TAVRIK_SIMD inline __m256i Lookup(const SimdTables::Lut& lut, __m256i v) {
  const __m256i low = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
  // A blend takes the top bit of each byte: bits 4, 5 and 6 moved there.
  const __m256i bits[3] = {_mm256_slli_epi16(v, 3), _mm256_slli_epi16(v, 2),
                           _mm256_slli_epi16(v, 1)};
  return lut.plain ? LutNode<true, 3, 0>(lut, v, low, bits)
                   : LutNode<false, 3, 0>(lut, v, low, bits);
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
    // A block with markup goes before anything is looked up in it.
    if (t.tagged && Bits(_mm256_or_si256(Equal(x, '<'), Equal(x, '>'))) != 0) break;
    if (asciiBits == 0xFFFFFFFFu && t.asciiSame) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), x);
      o += 32;
      i += 32;
      continue;
    }
    if (t.utf8In) {
      const __m256i offset = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(t.leadBase)));
      const __m256i lead = _mm256_cmpeq_epi8(
          _mm256_and_si256(offset, _mm256_set1_epi8(static_cast<char>(0xFE))), zero);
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
      // Looked up whether or not the block has a lead: a branch on it is
      // mispredicted in Latin text, which has one every few dozen bytes.
      first = Lookup(t.firstLut, index);
      if ((Bits(_mm256_cmpeq_epi8(first, zero)) & leadBits) != 0) break;
      if (t.secondUsed) second = _mm256_and_si256(Lookup(t.secondLut, index), lead);
      keepFirst = asciiBits | leadBits;
    } else if (t.packedUtf8) {
      const __m256i packed = Lookup(t.packedLut, x);
      if ((Bits(Equal(packed, 0xFF)) & ~asciiBits) != 0) break;
      first = _mm256_shuffle_epi8(
          _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.leads))),
          _mm256_and_si256(_mm256_srli_epi16(packed, 6), _mm256_set1_epi8(3)));
      second = _mm256_andnot_si256(ascii,
                                   _mm256_or_si256(_mm256_and_si256(packed, _mm256_set1_epi8(0x3F)),
                                                   _mm256_set1_epi8(static_cast<char>(0x80))));
    } else {
      first = Lookup(t.firstLut, x);
      if ((Bits(_mm256_cmpeq_epi8(first, zero)) & ~asciiBits) != 0) break;
      if (t.secondUsed) second = _mm256_andnot_si256(ascii, Lookup(t.secondLut, x));
    }
    if (asciiBits != 0) {
      __m256i asciiFirst = x, asciiSecond = zero;
      if (!t.asciiSame) {
        __m256i folds = zero;
        std::uint32_t foldBits = 0;
        if (t.marksOnly) {
          // Inside the block a letter can only be followed by ASCII or a
          // taken lead or continuation; a mark can follow only the last.
          if (source[i + 32] == 0xCC || source[i + 32] == 0xCD) break;
        } else if (t.watchUsed) {
          const __m256i watch = _mm256_and_si256(Lookup(t.asciiWatchLut, x), ascii);
          if (Bits(Equal(watch, kWatchHandOver)) != 0) break;
          const std::uint32_t j = Bits(Equal(watch, kWatchJ));
          const std::uint32_t zh = Bits(Equal(watch, kWatchZh));
          const std::uint32_t mark = Bits(Equal(watch, kWatchMark));
          // Digraphs come at random places: found and folded in every
          // block, without a branch on whether there are any.
          {
            const std::uint32_t nextAscii = ~Bits(_mm256_cmpgt_epi8(zero, next));
            std::uint32_t jFolds = j & Bits(_mm256_or_si256(Equal(next, 'j'), Equal(next, 'J')));
            std::uint32_t zhFolds = 0;
            if (!t.utf8In) {
              // The 8-bit source's own ž and Ž, one byte each.
              if (t.zhBytes) {
                zhFolds =
                    zh & Bits(_mm256_or_si256(Equal(next, t.zhSmall), Equal(next, t.zhCapital)));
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
            if (t.foldUsed) {
              {
                // The partner's slot goes; a folded last letter takes the
                // next block's first byte.
                keepFirst &= ~(foldBits << 1);
                if (jFolds & 0x80000000u) consumed = 33;
                const __m256i bitIndex =
                    _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1,
                                     2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
                const __m256i spread = _mm256_shuffle_epi8(
                    _mm256_set1_epi32(static_cast<int>(foldBits)),
                    _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2,
                                     2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
                folds = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bitIndex), bitIndex);
              }
            }
          }
        }
        asciiFirst = Lookup(t.asciiFirstLut, x);
        if (t.asciiSecondUsed) asciiSecond = Lookup(t.asciiSecondLut, x);
        if (t.foldUsed) {
          asciiFirst = _mm256_blendv_epi8(asciiFirst, Lookup(t.foldFirstLut, x), folds);
          asciiSecond = _mm256_blendv_epi8(asciiSecond, Lookup(t.foldSecondLut, x), folds);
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
      if (!t.utf8In && !t.foldUsed) {
        // Every byte writes its first slot: one shuffle for each eight.
        o = Spread(_mm256_castsi256_si128(low), keepSecond, o);
        o = Spread(_mm256_castsi256_si128(high), keepSecond >> 8, o);
        o = Spread(_mm256_extracti128_si256(low, 1), keepSecond >> 16, o);
        o = Spread(_mm256_extracti128_si256(high, 1), keepSecond >> 24, o);
        i += consumed;
        continue;
      }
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
  // TAVRIK_KERNELS=portable leaves the blocks out too, as it does the kernels.
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt") && BestPath() != ConvertPath::portable;
  }();
  return supported;
}

namespace {

// Up to 255 vectors at a time add their matches up in bytes.
TAVRIK_SIMD std::size_t CountByteSimd(const unsigned char* text, std::size_t length,
                                      unsigned char b) {
  const __m256i wanted = _mm256_set1_epi8(static_cast<char>(b));
  std::size_t count = 0;
  std::size_t i = 0;
  while (i + 32 <= length) {
    __m256i sums = _mm256_setzero_si256();
    for (int n = 0; n < 255 && i + 32 <= length; ++n, i += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
      sums = _mm256_sub_epi8(sums, _mm256_cmpeq_epi8(x, wanted));
    }
    const __m256i wide = _mm256_sad_epu8(sums, _mm256_setzero_si256());
    count +=
        static_cast<std::size_t>(_mm256_extract_epi64(wide, 0) + _mm256_extract_epi64(wide, 1) +
                                 _mm256_extract_epi64(wide, 2) + _mm256_extract_epi64(wide, 3));
  }
  for (; i < length; ++i) count += text[i] == b;
  return count;
}

void BuildLut(const SimdGroups& groups, int half, SimdTables::Lut& lut) {
  const int base = half * 128;
  auto entry = [&](int e) { return groups[half * 8 + e / 16][e % 16]; };
  for (int g = 0; g < 8; ++g) std::memcpy(lut.group[g], groups[half * 8 + g], 32);
  lut.plain = true;
  // The groups themselves are shuffles whatever they hold.
  for (int level = 3, node = 0; level >= 1; --level) {
    for (int prefix = 0; prefix < (8 >> level); ++prefix, ++node) {
      const int from = (prefix << level) * 16, to = from + (16 << level);
      bool constant = true, shifted = true;
      const unsigned char shift = static_cast<unsigned char>(entry(from) - (base + from));
      for (int e = from; e < to; ++e) {
        constant = constant && entry(e) == entry(from);
        shifted = shifted && static_cast<unsigned char>(entry(e) - (base + e)) == shift;
      }
      unsigned char shape = kShapeSplit, value = 0;
      if (constant) {
        shape = kShapeConstant;
        value = entry(from);
      } else if (shifted) {
        shape = shift == 0 ? kShapeSame : kShapeShifted;
        value = shift;
      }
      lut.shape[node] = shape;
      if (shape != kShapeSplit) lut.plain = false;
      std::memset(lut.value[node], value, 32);
    }
  }
}

}  // namespace

std::size_t CountByte(const unsigned char* text, std::size_t length, unsigned char b) {
  if (SimdSupported()) return CountByteSimd(text, length, b);
  return static_cast<std::size_t>(std::count(text, text + length, b));
}

void PrepareSimdTables(SimdTables& t) {
  const int half = t.utf8In ? 0 : 1;
  BuildLut(t.first, half, t.firstLut);
  BuildLut(t.second, half, t.secondLut);
  BuildLut(t.asciiFirst, 0, t.asciiFirstLut);
  BuildLut(t.asciiSecond, 0, t.asciiSecondLut);
  BuildLut(t.asciiWatch, 0, t.asciiWatchLut);
  BuildLut(t.foldFirst, 0, t.foldFirstLut);
  BuildLut(t.foldSecond, 0, t.foldSecondLut);
  if (t.packedUtf8) BuildLut(t.packed, 1, t.packedLut);
  t.marksOnly = t.utf8In && t.watchUsed;
  for (int c = 0; c < 128; ++c) {
    const unsigned char watch = t.asciiWatch[c / 16][c % 16];
    if (watch != kWatchNothing && watch != kWatchMark) t.marksOnly = false;
  }
}

std::size_t SimdBlocks(const SimdTables& tables, const unsigned char* source, std::size_t i,
                       std::size_t length, unsigned char*& out) {
  return Blocks(tables, source, i, length, out);
}

}  // namespace tavrik::detail
