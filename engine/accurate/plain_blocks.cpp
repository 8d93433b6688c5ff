// The AVX2 blocks of the byte paths. Functions carry a target attribute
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

#define TAVRIK_AVX2 __attribute__((target("avx2,bmi,popcnt")))

namespace tavrik::accurate {
namespace {

// The Cyrillic of the ASCII letters in UTF-8, by the low nibble, for the
// letters 0x?0-0x?F and 0x?0+16-0x?F+16 of small and capital letters; and
// the shuffles that keep the second byte of the letters only.
struct LatinTables {
  alignas(16) unsigned char leadSmall[2][16], trailSmall[2][16];
  alignas(16) unsigned char leadCapital[2][16], trailCapital[2][16];
  // č ć đ š ž by the low nibble of their second byte, bit 3 turned after
  // C5: that second byte, and the trail byte of their Cyrillic.
  alignas(16) unsigned char wideSecond[16], wideTrail[16];
  alignas(16) unsigned char keep[256][16];
};

constexpr unsigned char kWideFirst[5] = {0xC4, 0xC4, 0xC4, 0xC5, 0xC5};
constexpr unsigned char kWideSecond[5] = {0x8D, 0x87, 0x91, 0xA1, 0xBE};  // č ć đ š ž

const LatinTables& Latin() {
  static const LatinTables tables = [] {
    LatinTables t{};
    const CClassTable& classes = ClassTable();
    for (int half = 0; half < 2; ++half) {
      for (int low = 0; low < 16; ++low) {
        const char32_t small = static_cast<char32_t>(0x60 + half * 16 + low);
        const char32_t capital = small - 0x20;
        const char32_t cs = classes.cyrillic[small];
        const char32_t cc = classes.cyrillic[capital];
        t.leadSmall[half][low] = static_cast<unsigned char>(0xC0 | (cs >> 6));
        t.trailSmall[half][low] = static_cast<unsigned char>(0x80 | (cs & 0x3F));
        t.leadCapital[half][low] = static_cast<unsigned char>(0xC0 | (cc >> 6));
        t.trailCapital[half][low] = static_cast<unsigned char>(0x80 | (cc & 0x3F));
      }
    }
    for (int w = 0; w < 5; ++w) {
      const char32_t latin = ((kWideFirst[w] & 0x1Fu) << 6) | (kWideSecond[w] & 0x3Fu);
      const char32_t cyrillic = classes.cyrillic[latin];
      const int index = (kWideSecond[w] & 0x0F) ^ (kWideFirst[w] == 0xC5 ? 8 : 0);
      t.wideSecond[index] = kWideSecond[w];
      t.wideTrail[index] = static_cast<unsigned char>(0x80 | (cyrillic & 0x3F));
    }
    for (int mask = 0; mask < 256; ++mask) {
      int at = 0;
      for (int i = 0; i < 8; ++i) {
        t.keep[mask][at++] = static_cast<unsigned char>(2 * i);
        if (mask & (1 << i)) t.keep[mask][at++] = static_cast<unsigned char>(2 * i + 1);
      }
      while (at < 16) t.keep[mask][at++] = 0x80;
    }
    return t;
  }();
  return tables;
}

TAVRIK_AVX2 inline __m256i Load(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TAVRIK_AVX2 inline __m256i Is(__m256i x, unsigned char c) {
  return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(c)));
}
// ASCII bytes from lo to hi (non-ASCII bytes are negative).
TAVRIK_AVX2 inline __m256i Within(__m256i x, char lo, char hi) {
  return _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(static_cast<char>(lo - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(hi + 1)), x));
}
TAVRIK_AVX2 inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
TAVRIK_AVX2 inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
TAVRIK_AVX2 inline __m256i AndNot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }
TAVRIK_AVX2 inline __m256i Table(const unsigned char* t) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}
TAVRIK_AVX2 inline __m256i SpaceOf(__m256i x) { return Or(Is(x, ' '), Is(x, '\n')); }
TAVRIK_AVX2 inline unsigned Bits(__m256i x) {
  return static_cast<unsigned>(_mm256_movemask_epi8(x));
}

// A byte of 32 looked up in two tables of 16 by its low nibble, the one
// chosen by bit 4.
TAVRIK_AVX2 inline __m256i Lookup32(__m256i x, const unsigned char (&t)[2][16]) {
  const __m256i low = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
  const __m256i high = Is(_mm256_and_si256(x, _mm256_set1_epi8(0x10)), 0x10);
  return _mm256_blendv_epi8(_mm256_shuffle_epi8(Table(t[0]), low),
                            _mm256_shuffle_epi8(Table(t[1]), low), high);
}

TAVRIK_AVX2 BlockResult LatinAvx2(const unsigned char* s, unsigned char* o, std::size_t limit) {
  const LatinTables& t = Latin();
  const __m256i v = Load(s);
  const __m256i before = Load(s - 1);
  const __m256i after = Load(s + 1);
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  const __m256i caseless = _mm256_or_si256(v, caseBit);
  const __m256i foreign =
      Or(Or(Is(caseless, 'q'), Is(caseless, 'w')), Or(Is(caseless, 'x'), Is(caseless, 'y')));
  const __m256i small = AndNot(foreign, Within(v, 'a', 'z'));
  const __m256i capital = AndNot(foreign, Within(v, 'A', 'Z'));
  const __m256i space = SpaceOf(v);
  const __m256i beforeCaseless = _mm256_or_si256(before, caseBit);
  const __m256i beforeD = Is(beforeCaseless, 'd');
  const __m256i beforeN = Is(beforeCaseless, 'n');
  // A small letter, j not after d; j after l or n folds with it.
  const __m256i isJ = Is(v, 'j');
  const __m256i okSmall = AndNot(And(isJ, beforeD), small);
  const __m256i pairJ = And(isJ, Or(Is(beforeCaseless, 'l'), beforeN));
  const __m256i pairFirst = And(Or(Is(caseless, 'l'), Is(caseless, 'n')), Is(after, 'j'));
  // A capital starts a word and a small letter follows it (one that needs
  // a look is looked at where it stands).
  const __m256i okCapital = And(capital, And(SpaceOf(before), Within(after, 'a', 'z')));
  const __m256i okPunctuation = Or(Is(v, ','), And(Is(v, '.'), SpaceOf(after)));
  // č ć đ š ž: by the low nibble of the second byte, turned by bit 3 after
  // C5 (đ and š share nibble 1), the second byte expected and the trail
  // byte of the Cyrillic letter; ž not after d.
  const __m256i c4 = _mm256_set1_epi8(static_cast<char>(0xC4));
  const __m256i c5 = _mm256_set1_epi8(static_cast<char>(0xC5));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i eight = _mm256_set1_epi8(0x08);
  const __m256i expected = Table(t.wideSecond);
  const __m256i leadC5 = _mm256_cmpeq_epi8(v, c5);
  const __m256i lead = Or(_mm256_cmpeq_epi8(v, c4), leadC5);
  const __m256i leadIndex =
      _mm256_xor_si256(_mm256_and_si256(after, nibble), _mm256_and_si256(leadC5, eight));
  const __m256i zhe = And(leadC5, Is(after, 0xBE));
  const __m256i wideLead =
      AndNot(And(zhe, beforeD),
             And(lead, _mm256_cmpeq_epi8(after, _mm256_shuffle_epi8(expected, leadIndex))));
  const __m256i secondC5 = _mm256_cmpeq_epi8(before, c5);
  const __m256i second = Or(_mm256_cmpeq_epi8(before, c4), secondC5);
  const __m256i secondIndex =
      _mm256_xor_si256(_mm256_and_si256(v, nibble), _mm256_and_si256(secondC5, eight));
  const __m256i wideSecond =
      And(second, _mm256_cmpeq_epi8(v, _mm256_shuffle_epi8(expected, secondIndex)));
  const __m256i ok =
      Or(Or(Or(okSmall, okCapital), Or(okPunctuation, space)), Or(wideLead, wideSecond));
  unsigned bad = ~Bits(ok);
  if (limit < 32) bad |= ~0u << limit;
  unsigned spaces = Bits(space);
  if (bad != 0) spaces &= (1u << __builtin_ctz(bad)) - 1;
  if (spaces == 0) return {};
  const std::size_t taken = 32 - static_cast<std::size_t>(__builtin_clz(spaces));

  // Each letter gives a lead and a trail byte, the rest one byte. A small
  // letter's lead is D1 where its trail is below B0, a capital's D0.
  const __m256i letterTrail =
      _mm256_blendv_epi8(Lookup32(v, t.trailSmall), Lookup32(v, t.trailCapital), capital);
  const __m256i d0 = _mm256_set1_epi8(static_cast<char>(0xD0));
  const __m256i d1 = _mm256_set1_epi8(static_cast<char>(0xD1));
  const __m256i letterLead = _mm256_blendv_epi8(
      d0, d1,
      AndNot(capital, _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xB0)), letterTrail)));
  const __m256i letter = AndNot(Or(pairJ, pairFirst), Or(okSmall, okCapital));
  __m256i first = _mm256_blendv_epi8(v, letterLead, letter);
  // č ć đ š ž: the lead byte gives D1 (D0 for ж), the second the trail.
  first = _mm256_blendv_epi8(first, _mm256_blendv_epi8(d1, d0, zhe), wideLead);
  first =
      _mm256_blendv_epi8(first, _mm256_shuffle_epi8(Table(t.wideTrail), secondIndex), wideSecond);
  // A pair: its first letter gives the lead byte (D1 small, D0 capital),
  // the j the trail: 89 for Љ, 8A for Њ, 0x10 more for љ њ.
  first = _mm256_blendv_epi8(first, _mm256_blendv_epi8(d0, d1, Within(v, 'a', 'z')), pairFirst);
  const __m256i pairTrail =
      _mm256_add_epi8(_mm256_add_epi8(_mm256_set1_epi8(static_cast<char>(0x89)),
                                      _mm256_and_si256(beforeN, _mm256_set1_epi8(1))),
                      _mm256_and_si256(Within(before, 'a', 'z'), _mm256_set1_epi8(0x10)));
  first = _mm256_blendv_epi8(first, pairTrail, pairJ);
  const unsigned two = Bits(letter);
  // Eight bytes at a time, each with its trail byte after it, the trail
  // bytes of what is no letter taken out.
  const __m128i firstLow = _mm256_castsi256_si128(first);
  const __m128i firstHigh = _mm256_extracti128_si256(first, 1);
  const __m128i trailLow = _mm256_castsi256_si128(letterTrail);
  const __m128i trailHigh = _mm256_extracti128_si256(letterTrail, 1);
  const __m128i groups[4] = {
      _mm_unpacklo_epi8(firstLow, trailLow), _mm_unpackhi_epi8(firstLow, trailLow),
      _mm_unpacklo_epi8(firstHigh, trailHigh), _mm_unpackhi_epi8(firstHigh, trailHigh)};
  unsigned char* w = o;
  for (std::size_t g = 0; g * 8 < taken; ++g) {
    const unsigned mask = (two >> (8 * g)) & 0xFF;
    const __m128i packed =
        _mm_shuffle_epi8(groups[g], _mm_load_si128(reinterpret_cast<const __m128i*>(t.keep[mask])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), packed);
    const std::size_t count = taken - 8 * g < 8 ? taken - 8 * g : 8;
    w += count + static_cast<std::size_t>(__builtin_popcount(mask & ((1u << count) - 1)));
  }
  const unsigned inTaken = taken == 32 ? ~0u : (1u << taken) - 1;
  return {taken, static_cast<std::size_t>(w - o), Bits(pairJ) & inTaken, (Bits(v) & inTaken) != 0,
          Bits(Or(Or(small, capital), Or(wideLead, wideSecond))) & inTaken};
}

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
  return {taken, static_cast<std::size_t>(w - o), 0, false, 0};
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

BlockResult LatinBlock(const unsigned char* s, unsigned char* o, std::size_t limit) {
  return Avx2() ? LatinAvx2(s, o, limit) : BlockResult{};
}

BlockResult CyrillicBlock(const unsigned char* s, unsigned char* o) {
  return Avx2() ? CyrillicAvx2(s, o) : BlockResult{};
}

}  // namespace tavrik::accurate

#else

namespace tavrik::accurate {

bool PlainBlocksSupported() { return false; }
BlockResult LatinBlock(const unsigned char*, unsigned char*, std::size_t) { return {}; }
BlockResult CyrillicBlock(const unsigned char*, unsigned char*) { return {}; }

}  // namespace tavrik::accurate

#endif
