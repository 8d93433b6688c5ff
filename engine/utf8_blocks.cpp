// The blocks of the conversions from UTF-8 that have blocks of their own,
// 32 bytes at a time. Latin to Cyrillic: a letter's lead byte where it
// starts, its trail byte from the byte after it (a second byte, the j of
// Lj), so that only the ž of Dž gives nothing. Cyrillic to Latin: the first
// Latin byte at the lead, the rest at the second byte. Latin to a page: a
// byte a character. Blocks with markup are taken while the brackets
// alternate, the bytes inside a tag kept as they are.
#include "engine/utf8_blocks.h"

#include <immintrin.h>

#include "engine/simd_bytes.h"
#include "engine/simd_pack.h"

#define TAVRIK_SIMD __attribute__((target("avx2,bmi,popcnt")))

namespace tavrik::detail {
namespace {

using namespace tavrik::simd;

// Each byte the one before it, 0 before the first.
TAVRIK_SIMD inline __m256i ByteBefore(__m256i x) {
  const __m256i lanes =
      _mm256_inserti128_si256(_mm256_setzero_si256(), _mm256_castsi256_si128(x), 1);
  return _mm256_alignr_epi8(x, lanes, 15);
}

// Bit k set where bit k of bits is.
TAVRIK_SIMD inline __m256i MaskOf(std::uint32_t bits) {
  const __m256i spread =
      _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                          _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                           2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The letter L l N n D d fold into, by bit 5 and the low nibble.
TAVRIK_SIMD inline __m256i FoldOf(__m256i fold0, __m256i fold1, __m256i x) {
  const __m256i low = _mm256_and_si256(x, Set(0x0F));
  return _mm256_blendv_epi8(_mm256_shuffle_epi8(fold0, low), _mm256_shuffle_epi8(fold1, low),
                            _mm256_slli_epi16(x, 2));
}

// Bit k: an odd number of the bits up to and with bit k are set.
inline std::uint32_t PrefixParity(std::uint32_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  return x;
}

// „ “ – … (U+2000-U+203F), which pass as they are: bits at their first
// byte.
TAVRIK_SIMD inline std::uint32_t Punctuation(__m256i v, __m256i after, __m256i after2) {
  return Bits(And(And(Is(v, 0xE2), Is(after, 0x80)), Is(And(after2, Set(0xC0)), 0x80)));
}

// Where a block's bytes stand to markup, from the depth before it.
struct Markup {
  std::uint32_t outside = 0xFFFFFFFFu;  // bits of the bytes outside tags and brackets
  std::int64_t depthAfter = 0;
  bool alternates = true;  // else the scalar loop's
};

// Without a branch on whether a block has brackets: they come at random.
TAVRIK_SIMD inline Markup MarkupOf(__m256i v, std::int64_t depth) {
  const std::uint32_t opens = Bits(Is(v, '<'));
  const std::uint32_t closes = Bits(Is(v, '>'));
  const std::uint32_t brackets = opens | closes;
  // In a tag before each byte, where the brackets alternate.
  const std::uint32_t inside =
      (PrefixParity(brackets) ^ brackets) ^ (depth != 0 ? 0xFFFFFFFFu : 0u);
  Markup m;
  m.alternates = (opens & inside) == 0 && (closes & ~inside) == 0;
  m.outside = ~(inside | brackets);
  m.depthAfter = depth ^ (__builtin_popcount(brackets) & 1);
  return m;
}

// The tables of the Latin blocks, held in registers over the loop.
struct LatinVectors {
  __m256i ascii[4], fold[2], wideLead, wideSecond, wide;
};

TAVRIK_SIMD inline LatinVectors VectorsOf(const LatinTables& t) {
  return {{Table(t.ascii[0]), Table(t.ascii[1]), Table(t.ascii[2]), Table(t.ascii[3])},
          {Table(t.fold[0]), Table(t.fold[1])},
          Table(t.wideLead),
          Table(t.wideSecond),
          Table(t.wide)};
}

// č ć đ š ž and their capitals at their lead byte, and each byte's slot as
// a lead.
struct Wide {
  __m256i slot, mask;
  std::uint32_t bits;
};

TAVRIK_SIMD inline Wide WideOf(const LatinVectors& t, __m256i v, __m256i after, __m256i ascii) {
  const __m256i slot =
      _mm256_xor_si256(And(after, Set(0x0F)), And(_mm256_slli_epi16(v, 2), Set(4)));
  const __m256i mask = _mm256_andnot_si256(
      ascii, And(_mm256_cmpeq_epi8(v, _mm256_shuffle_epi8(t.wideLead, slot)),
                 _mm256_cmpeq_epi8(after, _mm256_shuffle_epi8(t.wideSecond, slot))));
  return {slot, mask, Bits(mask)};
}

// The value of ASCII 0x40-0x7F by bits 4 and 5 and the low nibble.
TAVRIK_SIMD inline __m256i AsciiValue(const LatinVectors& t, __m256i v) {
  const __m256i low = And(v, Set(0x0F));
  const __m256i bit4 = _mm256_slli_epi16(v, 3), bit5 = _mm256_slli_epi16(v, 2);
  return _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_shuffle_epi8(t.ascii[0], low),
                                               _mm256_shuffle_epi8(t.ascii[1], low), bit4),
                            _mm256_blendv_epi8(_mm256_shuffle_epi8(t.ascii[2], low),
                                               _mm256_shuffle_epi8(t.ascii[3], low), bit4),
                            bit5);
}

// l n + j J, d + ž Ž, any case of the first letter: all of them, and those
// with ž.
struct Folds {
  __m256i all, zh;
};

TAVRIK_SIMD inline Folds FoldsOf(__m256i v, __m256i after, __m256i after2) {
  const __m256i caseless = Or(v, Set(0x20));
  // l and n are the two bytes that give n with bit 1 set.
  const __m256i j = And(Is(Or(caseless, Set(2)), 'n'), Is(Or(after, Set(0x20)), 'j'));
  const __m256i zh =
      And(Is(caseless, 'd'), And(Is(after, 0xC5), Or(Is(after2, 0xBE), Is(after2, 0xBD))));
  return {Or(j, zh), zh};
}

// Whether a block must go to the scalar loop for what lies just beyond
// it: a mark that may compose with the last letter, or, where the script
// changes, z, a mark or ž that may fold with a last D or d.
inline bool EndsInDoubt(const unsigned char* p, bool changes) {
  const unsigned char beyond = p[32];
  if (beyond == 0xCC || beyond == 0xCD) return true;
  return changes && (p[31] | 0x20) == 'd' && (beyond == 'z' || beyond == 'Z' || beyond == 0xC5);
}

template <bool kTagged>
TAVRIK_SIMD std::size_t Blocks(const LatinTables& tables, const unsigned char* source,
                               std::size_t i, std::size_t length, unsigned char*& out,
                               std::int64_t& depth) {
  const LatinVectors t = VectorsOf(tables);
  unsigned char* o = out;
  // Two bytes after the block: the partner of a last letter, or the ž of
  // Dž.
  while (i + 34 <= length) {
    const unsigned char* p = source + i;
    const __m256i v = Load(p);
    const __m256i after = Load(p + 1);
    const __m256i after2 = Load(p + 2);
    const __m256i ascii = _mm256_cmpgt_epi8(v, Set(-1));
    const Wide wide = WideOf(t, v, after, ascii);
    const std::uint32_t wideBits = wide.bits;
    std::uint32_t covered = Bits(ascii) | wideBits | (wideBits << 1);
    if (covered != 0xFFFFFFFFu) {
      const std::uint32_t punctuation = Punctuation(v, after, after2);
      covered |= (punctuation << 1) | (punctuation << 2);
      if (covered != 0xFFFFFFFFu || (punctuation >> 30) != 0) break;
    }
    if (EndsInDoubt(p, true)) break;
    std::uint32_t outside = 0xFFFFFFFFu;
    __m256i outsideMask = Set(-1);
    std::int64_t depthAfter = depth;
    if (kTagged) {
      const Markup markup = MarkupOf(v, depth);
      if (!markup.alternates) break;
      outside = markup.outside;
      // A letter inside a tag whose second byte lies beyond the block.
      if ((wideBits & ~outside) >> 31) break;
      outsideMask = MaskOf(outside);
      depthAfter = markup.depthAfter;
    }

    // The Cyrillic's offset; 0x80 (negative) for a byte that stays.
    __m256i offset = AsciiValue(t, v);
    const __m256i letter = And(_mm256_cmpgt_epi8(v, Set(0x3F)), _mm256_cmpgt_epi8(offset, Set(-1)));
    const Folds found = FoldsOf(v, after, after2);
    __m256i folds = found.all;
    if (kTagged) folds = And(folds, outsideMask);
    const std::uint32_t foldBits = Bits(folds);
    const std::uint32_t zhBits = Bits(found.zh) & outside;
    const std::uint32_t wideOutside = wideBits & outside;
    offset = _mm256_blendv_epi8(offset, FoldOf(t.fold[0], t.fold[1], v), folds);
    offset = _mm256_blendv_epi8(offset, _mm256_shuffle_epi8(t.wide, wide.slot), wide.mask);
    // A letter's lead byte where it starts; the byte after a pair's first
    // letter, or after a lead, gives the trail byte of what starts before
    // it, so only the ž of Dž goes. A letter whose second byte lies beyond
    // writes both.
    const std::uint32_t partners = foldBits << 1;
    const std::uint32_t atEnd = (foldBits | wideOutside) & ~partners & 0x80000000u;
    const std::uint32_t twoBits = (Bits(letter) & outside & ~partners & ~foldBits) | atEnd;
    const std::uint32_t dropped = zhBits << 2;
    // U+0400 + offset: D0 or D1 by bit 6, then 80 + the low six bits.
    const __m256i lead = Or(Set(0xD0), And(_mm256_srli_epi16(offset, 6), Set(1)));
    const __m256i second = Or(And(offset, Set(0x3F)), Set(0x80));
    __m256i wideMask = wide.mask;
    __m256i leads = Or(Or(letter, wideMask), folds);
    if (kTagged) {
      wideMask = And(wideMask, outsideMask);
      leads = And(leads, outsideMask);
    }
    __m256i first = _mm256_blendv_epi8(v, lead, leads);
    first = _mm256_blendv_epi8(first, ByteBefore(second), ByteBefore(Or(folds, wideMask)));
    const __m256i slotsLow = _mm256_unpacklo_epi8(first, second);   // bytes 0-7 | 16-23
    const __m256i slotsHigh = _mm256_unpackhi_epi8(first, second);  // bytes 8-15 | 24-31
    if (dropped == 0) {
      o = Spread(_mm256_castsi256_si128(slotsLow), twoBits, o);
      o = Spread(_mm256_castsi256_si128(slotsHigh), twoBits >> 8, o);
      o = Spread(_mm256_extracti128_si256(slotsLow, 1), twoBits >> 16, o);
      o = Spread(_mm256_extracti128_si256(slotsHigh, 1), twoBits >> 24, o);
    } else {
      const std::uint32_t keep = ~dropped;
      o = Pack(_mm256_castsi256_si128(slotsLow), Interleave(keep, twoBits, 0), o);
      o = Pack(_mm256_castsi256_si128(slotsHigh), Interleave(keep, twoBits, 8), o);
      o = Pack(_mm256_extracti128_si256(slotsLow, 1), Interleave(keep, twoBits, 16), o);
      o = Pack(_mm256_extracti128_si256(slotsHigh, 1), Interleave(keep, twoBits, 24), o);
    }
    // The last letter's second byte or partner, or the ž of a Dž that ends
    // the block, is the next byte.
    i += 32 + ((((foldBits | wideOutside) >> 31) | (zhBits >> 30)) & 1);
    depth = depthAfter;
  }
  out = o;
  return i;
}

// The index of a letter of U+0400-U+047F, (lead & 1) << 6 | the low six
// bits of its second byte, as the lookups want it: the low four bits, and
// bits 4, 5 and 6 each at the top of its byte, where a blend looks.
struct Index {
  __m256i low, bit4, bit5, bit6;
};

TAVRIK_SIMD inline Index IndexOf(__m256i lead, __m256i second) {
  return {And(second, Set(0x0F)), _mm256_slli_epi16(second, 3), _mm256_slli_epi16(second, 2),
          _mm256_slli_epi16(lead, 7)};
}

// An entry of a 96-entry table (0 from 96 on).
TAVRIK_SIMD inline __m256i Lookup96(const unsigned char (&t)[6][16], const Index& x) {
  // Written out: a loop over the groups is kept as one, through memory.
  const __m256i group0 = _mm256_shuffle_epi8(Table(t[0]), x.low);
  const __m256i group1 = _mm256_shuffle_epi8(Table(t[1]), x.low);
  const __m256i group2 = _mm256_shuffle_epi8(Table(t[2]), x.low);
  const __m256i group3 = _mm256_shuffle_epi8(Table(t[3]), x.low);
  const __m256i group4 = _mm256_shuffle_epi8(Table(t[4]), x.low);
  const __m256i group5 = _mm256_shuffle_epi8(Table(t[5]), x.low);
  const __m256i below =
      BlendByTop(BlendByTop(group0, group1, x.bit4), BlendByTop(group2, group3, x.bit4), x.bit5);
  const __m256i above =
      BlendByTop(BlendByTop(group4, group5, x.bit4), _mm256_setzero_si256(), x.bit5);
  return BlendByTop(below, above, x.bit6);
}

// Cyrillic to Latin: a letter writes the first byte of its Latin at its
// lead and the rest at its second byte; with at most two bytes (all but a
// few letters) every byte has one slot. A lead that ends the block is left
// to the next.
template <bool kTagged>
TAVRIK_SIMD std::size_t CyrillicBlocks(const CyrillicLatinTables& t, const unsigned char* source,
                                       std::size_t i, std::size_t length, unsigned char*& out,
                                       std::int64_t& depth) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wideFirst = Table(t.wideFirst), wideSecond = Table(t.wideSecond);
  unsigned char* o = out;
  while (i + 34 <= length) {
    const unsigned char* p = source + i;
    const __m256i v = Load(p);
    const __m256i after = Load(p + 1);
    const __m256i lead = And(Is(And(v, Set(0xFE)), 0xD0), Is(And(after, Set(0xC0)), 0x80));
    const __m256i latin = Lookup96(t.latin, IndexOf(v, after));
    const std::uint32_t leadBits = Bits(_mm256_andnot_si256(_mm256_cmpeq_epi8(latin, zero), lead));
    std::uint32_t covered = ~Bits(v) | leadBits | (leadBits << 1);
    if (covered != 0xFFFFFFFFu) {
      const std::uint32_t punctuation = Punctuation(v, after, Load(p + 2));
      covered |= (punctuation << 1) | (punctuation << 2);
      if (covered != 0xFFFFFFFFu || (punctuation >> 30) != 0) break;
    }
    // A mark beyond may compose with a last c, s or z.
    if (p[32] == 0xCC || p[32] == 0xCD) break;
    std::uint32_t outside = 0xFFFFFFFFu;
    std::int64_t depthAfter = depth;
    if (kTagged) {
      const Markup markup = MarkupOf(v, depth);
      if (!markup.alternates) break;
      outside = markup.outside;
      depthAfter = markup.depthAfter;
    }
    const std::uint32_t ends = leadBits >> 31;
    const std::uint32_t seconds = (leadBits & outside & 0x7FFFFFFFu) << 1;
    // Every lead here is a letter of the tables; a last one, left to the
    // next block, is not kept.
    __m256i leadMask = lead;
    if (kTagged) leadMask = And(leadMask, MaskOf(outside));
    // A letter of more bytes by its place among them; 0x80 and up for one
    // byte, where the shuffles give 0.
    const __m256i wide = _mm256_xor_si256(latin, Set(0x80));
    const __m256i first = BlendByTop(latin, _mm256_shuffle_epi8(wideFirst, wide), latin);
    const __m256i second = ByteBefore(_mm256_shuffle_epi8(wideSecond, wide));
    __m256i bytes = _mm256_blendv_epi8(v, first, leadMask);
    bytes = _mm256_blendv_epi8(bytes, second, ByteBefore(leadMask));
    const std::uint32_t keep = ~((seconds & Bits(_mm256_cmpeq_epi8(second, zero))) | (ends << 31));
    // A second Latin byte that starts a character: the ž of Dž follows.
    const std::uint32_t thirds = seconds & Bits(Is(And(second, Set(0xC0)), 0xC0));
    if (thirds == 0) {
      o = Pack(_mm256_castsi256_si128(bytes), keep, o);
      o = Pack(_mm256_extracti128_si256(bytes, 1), keep >> 16, o);
    } else {
      const __m256i third = ByteBefore(_mm256_shuffle_epi8(Table(t.wideThird), wide));
      const __m256i slotsLow = _mm256_unpacklo_epi8(bytes, third);   // bytes 0-7 | 16-23
      const __m256i slotsHigh = _mm256_unpackhi_epi8(bytes, third);  // bytes 8-15 | 24-31
      o = Pack(_mm256_castsi256_si128(slotsLow), Interleave(keep, thirds, 0), o);
      o = Pack(_mm256_castsi256_si128(slotsHigh), Interleave(keep, thirds, 8), o);
      o = Pack(_mm256_extracti128_si256(slotsLow, 1), Interleave(keep, thirds, 16), o);
      o = Pack(_mm256_extracti128_si256(slotsHigh, 1), Interleave(keep, thirds, 24), o);
    }
    i += 32 - ends;
    depth = depthAfter;
  }
  out = o;
  return i;
}

// UTF-8 Latin to one byte a character: ASCII and the letters of the
// wide tables through tables, Lj Nj Dž folded where the script changes; a
// letter's second byte and a pair's partner give nothing.
template <bool kTagged>
TAVRIK_SIMD std::size_t ByteBlocks(const LatinTables& tables, const unsigned char* source,
                                   std::size_t i, std::size_t length, unsigned char*& out,
                                   std::int64_t& depth) {
  const LatinVectors t = VectorsOf(tables);
  unsigned char* o = out;
  while (i + 34 <= length) {
    const unsigned char* p = source + i;
    const __m256i v = Load(p);
    const __m256i after = Load(p + 1);
    const __m256i ascii = _mm256_cmpgt_epi8(v, Set(-1));
    const Wide wide = WideOf(t, v, after, ascii);
    if ((Bits(ascii) | wide.bits | (wide.bits << 1)) != 0xFFFFFFFFu) break;
    if (EndsInDoubt(p, tables.changes)) break;
    std::uint32_t outside = 0xFFFFFFFFu;
    __m256i outsideMask = Set(-1);
    std::int64_t depthAfter = depth;
    if (kTagged) {
      const Markup markup = MarkupOf(v, depth);
      // A letter inside a tag keeps its script, which the tables do not
      // hold.
      if (!markup.alternates || (wide.bits & ~markup.outside) != 0) break;
      outside = markup.outside;
      outsideMask = MaskOf(outside);
      depthAfter = markup.depthAfter;
    }
    __m256i bytes = _mm256_blendv_epi8(v, _mm256_shuffle_epi8(t.wide, wide.slot), wide.mask);
    std::uint32_t dropped = wide.bits << 1;
    std::uint32_t ends = wide.bits >> 31;  // the last second byte is the next byte
    if (tables.changes) {
      const Folds found = FoldsOf(v, after, Load(p + 2));
      __m256i folds = found.all;
      if (kTagged) folds = And(folds, outsideMask);
      const std::uint32_t foldBits = Bits(folds);
      const __m256i letter =
          _mm256_blendv_epi8(AsciiValue(t, v), FoldOf(t.fold[0], t.fold[1], v), folds);
      // A letter 0x40-0x7F outside tags; below 0x40 and inside, the byte.
      __m256i letters = And(ascii, _mm256_cmpgt_epi8(v, Set(0x3F)));
      if (kTagged) letters = And(letters, outsideMask);
      bytes = _mm256_blendv_epi8(bytes, letter, letters);
      // The partner goes: a j, or the lead of a ž, whose second byte goes
      // as every letter's does.
      dropped |= foldBits << 1;
      ends |= foldBits >> 31;
    }
    const std::uint32_t keep = ~dropped;
    o = Pack(_mm256_castsi256_si128(bytes), keep, o);
    o = Pack(_mm256_extracti128_si256(bytes, 1), keep >> 16, o);
    i += 32 + (ends & 1);
    depth = depthAfter;
  }
  out = o;
  return i;
}

}  // namespace

std::size_t LatinCyrillicBlocks(const LatinTables& tables, const unsigned char* source,
                                std::size_t i, std::size_t length, unsigned char*& out,
                                std::int64_t& depth) {
  return tables.tagged ? Blocks<true>(tables, source, i, length, out, depth)
                       : Blocks<false>(tables, source, i, length, out, depth);
}

std::size_t CyrillicLatinBlocks(const CyrillicLatinTables& tables, const unsigned char* source,
                                std::size_t i, std::size_t length, unsigned char*& out,
                                std::int64_t& depth) {
  return tables.tagged ? CyrillicBlocks<true>(tables, source, i, length, out, depth)
                       : CyrillicBlocks<false>(tables, source, i, length, out, depth);
}

std::size_t LatinBytesBlocks(const LatinTables& tables, const unsigned char* source, std::size_t i,
                             std::size_t length, unsigned char*& out, std::int64_t& depth) {
  return tables.tagged ? ByteBlocks<true>(tables, source, i, length, out, depth)
                       : ByteBlocks<false>(tables, source, i, length, out, depth);
}

}  // namespace tavrik::detail
