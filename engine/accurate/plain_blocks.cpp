// The AVX2 blocks of the Cyrillic to Latin byte path, and whether the
// blocks of the byte paths run here. Functions carry a target attribute
// instead of the file being built for AVX2, so nothing shared with other
// files is compiled with instructions the processor may lack.
#include "engine/accurate/plain_blocks.h"

#include <cstdint>

#include "engine/accurate/char_class.h"
#include "engine/fast_paths.h"
#include "engine/script_letters.h"
#include "engine/utf8.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "engine/simd_bytes.h"

#define TAVRIK_AVX2 __attribute__((target("avx2,bmi,popcnt")))

namespace tavrik::accurate {
namespace {

using namespace tavrik::simd;

TAVRIK_AVX2 inline __m256i AndNot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }

// The Latin of U+0400-U+045F by 16-entry tables of the index (D1: 64 +)
// the low six bits of the second byte: the byte the lead gives (0 for a
// letter that goes the long way: the capitals of two Latin letters, щ),
// and the one or two bytes the second byte gives (0 for none).
struct CyrillicTables {
  alignas(16) unsigned char first[6][16], second[6][16], third[6][16];
  // For eight pairs of output bytes, by the mask of those kept: the
  // shuffle that packs four pairs, for each half of sixteen bytes.
  alignas(16) unsigned char keep[2][256][16];
};

const CyrillicTables& Cyrillic() {
  static const CyrillicTables tables = [] {
    CyrillicTables t{};
    for (int index = 0; index < 96; ++index) {
      const char32_t c = index < 64 ? 0x400 + index : 0x440 + (index - 64);
      char32_t latin[3];
      const int m = CyrillicToLatinLetter(c, latin);
      unsigned char bytes[12];
      unsigned char* o = bytes;
      for (int q = 0; q < m; ++q) o = PutUtf8(latin[q], o);
      const std::size_t n = static_cast<std::size_t>(o - bytes);
      const bool pair = m > 1 && IsUpperLetter(c);
      if (pair || n > 3 || n == 0 || bytes[0] == 0) continue;  // first stays 0: the long way
      t.first[index / 16][index % 16] = bytes[0];
      if (n > 1) t.second[index / 16][index % 16] = bytes[1];
      if (n > 2) t.third[index / 16][index % 16] = bytes[2];
    }
    for (int half = 0; half < 2; ++half) {
      for (int mask = 0; mask < 256; ++mask) {
        int at = 0;
        for (int i = 0; i < 8; ++i) {
          if (mask & (1 << i)) t.keep[half][mask][at++] = static_cast<unsigned char>(8 * half + i);
        }
        while (at < 16) t.keep[half][mask][at++] = 0x80;
      }
    }
    return t;
  }();
  return tables;
}

// A 96-entry table looked up by an index of 0-127 (96 and more give 0):
// each of its six 16-entry parts by the index turned so that only its own
// range keeps bit 7 clear.
struct Ranges {
  __m256i part[6];
};

TAVRIK_AVX2 inline Ranges RangesOf(__m256i index) {
  Ranges r;
  for (int j = 0; j < 6; ++j) {
    r.part[j] =
        _mm256_adds_epu8(_mm256_xor_si256(index, _mm256_set1_epi8(static_cast<char>(j << 4))),
                         _mm256_set1_epi8(0x70));
  }
  return r;
}

TAVRIK_AVX2 inline __m256i Lookup96(const Ranges& r, const unsigned char (&t)[6][16]) {
  __m256i out = _mm256_shuffle_epi8(Table(t[0]), r.part[0]);
  for (int j = 1; j < 6; ++j) out = Or(out, _mm256_shuffle_epi8(Table(t[j]), r.part[j]));
  return out;
}

TAVRIK_AVX2 BlockResult CyrillicAvx2(const unsigned char* s, unsigned char* o) {
  const CyrillicTables& t = Cyrillic();
  const __m256i v = Load(s);
  const __m256i after = Load(s + 1);
  const __m256i before = Load(s - 1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ascii = _mm256_cmpgt_epi8(v, zero);  // NUL goes the long way
  const __m256i d1 = _mm256_set1_epi8(static_cast<char>(0xD1));
  const __m256i lead = Or(Is(v, 0xD0), _mm256_cmpeq_epi8(v, d1));
  const __m256i cont = _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v);
  const __m256i afterCont = _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), after);
  const __m256i six = _mm256_set1_epi8(0x3F);
  const __m256i d1Bit = _mm256_set1_epi8(0x40);
  // The index of the letter at its lead and at its second byte.
  const __m256i leadIndex = Or(_mm256_and_si256(after, six), And(_mm256_cmpeq_epi8(v, d1), d1Bit));
  const __m256i contIndex = Or(_mm256_and_si256(v, six), And(_mm256_cmpeq_epi8(before, d1), d1Bit));
  const __m256i first = Lookup96(RangesOf(leadIndex), t.first);
  const Ranges contRanges = RangesOf(contIndex);
  const __m256i second = Lookup96(contRanges, t.second);
  const __m256i third = Lookup96(contRanges, t.third);
  // Every byte ASCII, a lead of a letter the table has, or a second byte;
  // each lead followed by a second byte, each second byte after a lead.
  const __m256i leadBefore = Or(Is(before, 0xD0), _mm256_cmpeq_epi8(before, d1));
  const __m256i known = Or(Or(ascii, lead), cont);
  const __m256i paired =
      And(_mm256_cmpeq_epi8(lead, afterCont), _mm256_cmpeq_epi8(cont, leadBefore));
  const __m256i unmapped = And(lead, _mm256_cmpeq_epi8(first, zero));
  const unsigned bad = ~Bits(And(known, paired)) | Bits(unmapped);
  const __m256i folded = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
  const __m256i letter = Within(folded, 'a', 'z');
  unsigned gaps = Bits(AndNot(letter, ascii));
  if (bad != 0) gaps &= (1u << __builtin_ctz(bad)) - 1;
  if (gaps == 0) return {};
  const std::size_t taken = 32 - static_cast<std::size_t>(__builtin_clz(gaps));

  // Each byte gives x and y: ASCII itself, a lead the letter's first
  // byte, a second byte the rest of the letter; zero is no byte.
  const __m256i x = _mm256_blendv_epi8(_mm256_blendv_epi8(v, first, lead), second, cont);
  const __m256i y = And(third, cont);
  const __m128i xs[2] = {_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)};
  const __m128i ys[2] = {_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1)};
  unsigned char* w = o;
  for (std::size_t g = 0; g * 8 < taken; ++g) {
    const __m128i pairs = (g & 1) == 0 ? _mm_unpacklo_epi8(xs[g / 2], ys[g / 2])
                                       : _mm_unpackhi_epi8(xs[g / 2], ys[g / 2]);
    const std::size_t count = taken - 8 * g < 8 ? taken - 8 * g : 8;
    const unsigned inGroup = (1u << (2 * count)) - 1;
    const unsigned present =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(pairs, _mm_setzero_si128()))) &
        inGroup;
    for (int half = 0; half < 2; ++half) {
      const unsigned mask = (present >> (8 * half)) & 0xFF;
      const __m128i packed = _mm_shuffle_epi8(
          pairs, _mm_load_si128(reinterpret_cast<const __m128i*>(t.keep[half][mask])));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(w), packed);
      w += __builtin_popcount(mask);
    }
  }
  return {taken, static_cast<std::size_t>(w - o)};
}

bool Avx2() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt");
  }();
  return supported;
}

}  // namespace

// TAVRIK_KERNELS=portable leaves them out too, as it does the kernels.
bool PlainBlocksSupported() { return Avx2() && BestPath() != ConvertPath::portable; }

BlockResult CyrillicBlock(const unsigned char* s, unsigned char* o) {
  return Avx2() ? CyrillicAvx2(s, o) : BlockResult{};
}

}  // namespace tavrik::accurate

#else

namespace tavrik::accurate {

bool PlainBlocksSupported() { return false; }
BlockResult CyrillicBlock(const unsigned char*, unsigned char*) { return {}; }

}  // namespace tavrik::accurate

#endif
