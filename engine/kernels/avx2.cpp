// The AVX2 kernels. A 256-entry table walk becomes, for each 16-entry group of
// the table that changes some byte, one shuffle of 32 bytes by their low
// nibble, and a tree of blends on the high nibble's bits. Tags are found by
// comparing 32 bytes at a time; blocks with a digraph or a pair code are
// packed or spread out 8 bytes at a time by shuffles. The ends of pieces go
// to the portable path.
//
// Functions carry a target attribute instead of the whole file being built
// for AVX2, so no inline function shared with other files is compiled with
// instructions the processor may lack.
#include "engine/kernels/kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

#include "engine/digraph.h"
#include "engine/kernels/group_masks.h"

#define TAVRIK_AVX2 __attribute__((target("avx2,bmi,popcnt,pclmul")))

namespace tavrik::detail {
namespace {

// A byte table as 16 groups of 16 entries, each twice (one copy per
// 128-bit lane).
struct GroupTables {
  alignas(32) unsigned char group[16][32];
};

GroupTables BuildGroups(const unsigned char* table) {
  GroupTables groups;
  for (int g = 0; g < 16; ++g) {
    for (int k = 0; k < 32; ++k) groups.group[g][k] = table[g * 16 + k % 16];
  }
  return groups;
}

struct Plans {
  GroupTables kinds[kKindCount];
  GroupTables pairHigh;  // kind 4: first byte of a pair code, else 0
};

const Plans& GetPlans() {
  static const Plans plans = [] {
    Plans built;
    const ByteTables& tables = Tables();
    for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
      built.kinds[kind] = BuildGroups(tables.low[kind]);
    }
    built.pairHigh = BuildGroups(tables.pairHigh);
    return built;
  }();
  return plans;
}

// A 256-entry table walk as a tree: each group's entries by a shuffle on the
// low nibble, then the high nibble's bits choose among the groups, bit 7
// first. kChanging, known when compiling, says which groups can differ from
// the base; the others cost nothing, and whole identical subtrees neither.
// A subtree whose groups all add the same number to the byte (kShifted) is
// one addition.
template <std::uint16_t kChanging, std::uint16_t kShifted, int kBits, int kPrefix>
TAVRIK_AVX2 inline __m256i TreeNode(const GroupTables& tables, __m256i x, __m256i low,
                                    const __m256i* splits, __m256i base, __m256i shift) {
  // The groups below this node: kPrefix followed by any kBits bits.
  constexpr std::uint32_t covered = ((std::uint32_t{1} << (1 << kBits)) - 1) << (kPrefix << kBits);
  if constexpr ((kChanging & covered) == 0) {
    return base;
  } else if constexpr ((covered & ~std::uint32_t{kShifted}) == 0) {
    return _mm256_add_epi8(x, shift);
  } else if constexpr (kBits == 0) {
    return _mm256_shuffle_epi8(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.group[kPrefix])), low);
  } else {
    const __m256i zero = TreeNode<kChanging, kShifted, kBits - 1, kPrefix * 2>(tables, x, low,
                                                                               splits, base, shift);
    const __m256i one = TreeNode<kChanging, kShifted, kBits - 1, kPrefix * 2 + 1>(
        tables, x, low, splits, base, shift);
    return _mm256_blendv_epi8(zero, one, splits[kBits - 1]);
  }
}

// kAsciiFirst: text of this kind is mostly ASCII, so a block with no byte
// above 0x7F is worth a branch to the lower half of the tree.
template <std::uint16_t kChanging, bool kZeroBase, std::uint16_t kShifted = 0,
          bool kAsciiFirst = false>
struct TreeLookup {
  const GroupTables& tables;
  std::int8_t shift = 0;  // what the kShifted groups add

  TAVRIK_AVX2 __m256i operator()(__m256i x) const {
    const __m256i low = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
    // A blend takes the top bit of each byte: shifting each 16-bit lane
    // left by 3, 2, 1 or 0 brings bit 4, 5, 6 or 7 of every byte there.
    const __m256i splits[4] = {_mm256_slli_epi16(x, 3), _mm256_slli_epi16(x, 2),
                               _mm256_slli_epi16(x, 1), x};
    const __m256i base = kZeroBase ? _mm256_setzero_si256() : x;
    const __m256i add = _mm256_set1_epi8(shift);
    if constexpr (kAsciiFirst) {
      if (_mm256_movemask_epi8(x) == 0) {
        return TreeNode<kChanging, kShifted, 3, 0>(tables, x, low, splits, base, add);
      }
    }
    return TreeNode<kChanging, kShifted, 4, 0>(tables, x, low, splits, base, add);
  }
};

// The low 32 one-bit flags of mask as 32 bytes of 0x00 or 0xFF.
TAVRIK_AVX2 inline __m256i ExpandMask(std::uint64_t mask) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                          2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  const __m256i bytes =
      _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(mask & 0xFFFFFFFF)), spread);
  return _mm256_cmpeq_epi8(_mm256_and_si256(bytes, bits), bits);
}

TAVRIK_AVX2 inline std::uint32_t Bits(__m256i flags) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
}

inline std::uint64_t Range(int from, int to) {  // bits from..to inclusive
  return (std::uint64_t{2} << to) - (std::uint64_t{1} << from);
}

// For each 8-bit mask over an 8-byte piece, shuffle patterns for the half
// of a lane the piece is in (low: bytes 0-7, high: bytes 8-15), zero in the
// other half, so that low[m0] | high[m1] serves a whole lane.
struct PackTables {
  // The bytes whose bits are set, packed to the start of the half.
  alignas(16) unsigned char packLow[256][16];
  alignas(16) unsigned char packHigh[256][16];
  // For h0 l0 h1 l1 ... h7 l7 (a lane of high and low bytes interleaved):
  // every low byte, and the high byte before it where the mask has a pair
  // code.
  alignas(16) unsigned char spread[256][16];
};

constexpr PackTables BuildPackTables() {
  PackTables tables{};
  for (int mask = 0; mask < 256; ++mask) {
    int n = 0;
    for (int j = 0; j < 8; ++j) {
      if (mask & (1 << j)) {
        tables.packLow[mask][n] = static_cast<unsigned char>(j);
        tables.packHigh[mask][8 + n] = static_cast<unsigned char>(8 + j);
        ++n;
      }
    }
    n = 0;
    for (int j = 0; j < 8; ++j) {
      if (mask & (1 << j)) tables.spread[mask][n++] = static_cast<unsigned char>(2 * j);
      tables.spread[mask][n++] = static_cast<unsigned char>(2 * j + 1);
    }
    for (; n < 16; ++n) tables.spread[mask][n] = 0x80;
  }
  return tables;
}

constexpr PackTables kPack = BuildPackTables();

TAVRIK_AVX2 inline __m128i Row(const unsigned char (*table)[16], std::uint64_t mask) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table[mask & 0xFF]));
}

TAVRIK_AVX2 inline std::size_t Count(std::uint64_t bits) {
  return static_cast<std::size_t>(__builtin_popcountll(bits));
}

// Writes the bytes of v whose bits are set in keep (32 bits); returns how
// many. One shuffle packs each 8-byte piece, which is then stored after
// the piece before it, 8 bytes at a time.
TAVRIK_AVX2 inline std::size_t PackBlock(__m256i v, std::uint64_t keep,
                                         unsigned char* destination) {
  const __m128i lane0 = _mm_or_si128(Row(kPack.packLow, keep), Row(kPack.packHigh, keep >> 8));
  const __m128i lane1 =
      _mm_or_si128(Row(kPack.packLow, keep >> 16), Row(kPack.packHigh, keep >> 24));
  const __m256i packed = _mm256_shuffle_epi8(v, _mm256_set_m128i(lane1, lane0));
  const __m128i first = _mm256_castsi256_si128(packed);
  const __m128i second = _mm256_extracti128_si256(packed, 1);
  const std::size_t n0 = Count(keep & 0xFF);
  const std::size_t n1 = Count(keep & 0xFFFF);
  const std::size_t n2 = Count(keep & 0xFFFFFF);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(destination), first);
  // The high halves go out through the unaligned 64-bit store as well.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + n0), _mm_unpackhi_epi64(first, first));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + n1), second);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + n2),
                   _mm_unpackhi_epi64(second, second));
  return Count(keep & 0xFFFFFFFF);
}

// Writes 32 bytes of converted with, where pairs (32 bits) says, the byte
// of high before each; returns how many.
TAVRIK_AVX2 inline std::size_t SpreadBlock(__m256i high, __m256i converted, std::uint64_t pairs,
                                           unsigned char* destination) {
  // Lane by lane: bytes 0-7 and 16-23 in lo, 8-15 and 24-31 in hi.
  const __m256i lo = _mm256_unpacklo_epi8(high, converted);
  const __m256i hi = _mm256_unpackhi_epi8(high, converted);
  const __m256i loPattern =
      _mm256_set_m128i(Row(kPack.spread, pairs >> 16), Row(kPack.spread, pairs));
  const __m256i hiPattern =
      _mm256_set_m128i(Row(kPack.spread, pairs >> 24), Row(kPack.spread, pairs >> 8));
  const __m256i a = _mm256_shuffle_epi8(lo, loPattern);
  const __m256i b = _mm256_shuffle_epi8(hi, hiPattern);
  const std::size_t n0 = 8 + Count(pairs & 0xFF);
  const std::size_t n1 = 16 + Count(pairs & 0xFFFF);
  const std::size_t n2 = 24 + Count(pairs & 0xFFFFFF);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm256_castsi256_si128(a));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + n0), _mm256_castsi256_si128(b));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + n1), _mm256_extracti128_si256(a, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + n2), _mm256_extracti128_si256(b, 1));
  return 32 + Count(pairs & 0xFFFFFFFF);
}

// Parity of the set bits at or below each position.
// A carry-less product with all ones.
TAVRIK_AVX2 inline std::uint64_t PrefixParity(std::uint64_t x) {
  const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(x)),
                                               _mm_set1_epi8(static_cast<char>(0xFF)), 0);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

// The bytes of 64 that markup skipping copies (a tag and its brackets),
// given where the "<" and ">" are, updating the depth as they say.
TAVRIK_AVX2 inline std::uint64_t InsideBits(std::uint64_t open, std::uint64_t close, std::int64_t& depth) {
  std::uint64_t brackets = open | close;
  if (depth <= 1) {
    // The usual case, tags that neither nest nor meet a stray ">": the
    // brackets alternate, and the parity of those seen so far is the depth.
    const std::uint64_t start = depth == 1 ? ~std::uint64_t{0} : 0;
    const std::uint64_t after = PrefixParity(brackets) ^ start;
    const std::uint64_t before = after ^ brackets;
    if ((open & before) == 0 && (close & ~before) == 0) {
      depth = static_cast<std::int64_t>(after >> 63);
      return after | close;
    }
  }
  std::uint64_t inside = 0;
  int start = 0;
  while (brackets != 0) {
    const int p = __builtin_ctzll(brackets);
    if (open & (std::uint64_t{1} << p)) {
      if (depth == 0) start = p;
      ++depth;
    } else if (depth > 0 && --depth == 0) {
      inside |= Range(start, p);
    }
    brackets &= brackets - 1;
  }
  if (depth > 0) inside |= Range(start, 63);
  return inside;
}

TAVRIK_AVX2 inline std::uint64_t Bits64(__m256i a, __m256i b) {
  return Bits(a) | std::uint64_t{Bits(b)} << 32;
}

TAVRIK_AVX2 inline __m256i Equals(__m256i x, char c) {
  return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(c));
}

// InsideBits of the 64 bytes a b.
TAVRIK_AVX2 inline std::uint64_t InsideMask(__m256i a, __m256i b, std::int64_t& depth) {
  return InsideBits(Bits64(Equals(a, kTagOpen), Equals(b, kTagOpen)),
                    Bits64(Equals(a, kTagClose), Equals(b, kTagClose)), depth);
}

TAVRIK_AVX2 inline __m256i Load(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

TAVRIK_AVX2 inline void Store(unsigned char* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The loops take 64 bytes at a time, so that the scalar work on masks is
// shared by two vectors; the portable kernels finish each piece.

// A piece at least this long is written past the caches, as memcpy does:
// it would not stay in them, and stores that bypass them need not read
// each line in first.
constexpr std::size_t kStreamFrom = 4u << 20;

// kStream: destination is 32-byte aligned, and the stores bypass the caches.
template <bool kTagged, bool kStream, typename Lookup>
TAVRIK_AVX2 std::size_t MapBlocks(const Lookup& lookup, const unsigned char* source,
                                  unsigned char* destination, std::size_t length,
                                  std::int64_t& depth) {
  std::size_t i = 0;
  // A local depth, which the stores through destination cannot alias.
  std::int64_t d = depth;
  const auto put = [](unsigned char* p, __m256i v) TAVRIK_AVX2 {
    if constexpr (kStream) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    } else {
      Store(p, v);
    }
  };
  for (; i + 64 <= length; i += 64) {
    const __m256i a = Load(source + i);
    const __m256i b = Load(source + i + 32);
    if constexpr (kTagged) {
      const std::uint64_t inside = InsideMask(a, b, d);
      put(destination + i, _mm256_blendv_epi8(lookup(a), a, ExpandMask(inside)));
      put(destination + i + 32, _mm256_blendv_epi8(lookup(b), b, ExpandMask(inside >> 32)));
    } else {
      put(destination + i, lookup(a));
      put(destination + i + 32, lookup(b));
    }
  }
  // Streamed stores are ordered before whatever hands the bytes on.
  if constexpr (kStream) _mm_sfence();
  depth = d;
  return i;
}

// Blocks write whole vectors a little past the bytes they settle; the
// caller keeps enough text after them that those bytes are written again
// before the piece ends, so nothing is left beyond the written count.
constexpr std::size_t kPairSlack = 128;
constexpr std::size_t kDigraphSlack = 160;

// Converts and writes 32 bytes x, of which inside are in tags.
template <bool kTagged, typename Lookup, typename HighLookup>
TAVRIK_AVX2 inline std::size_t PairBlock(const Lookup& lookup, const HighLookup& highLookup,
                                         __m256i x, std::uint64_t inside,
                                         unsigned char* destination) {
  __m256i converted = lookup(x);
  const __m256i high = highLookup(x);
  std::uint64_t pairs = ~Bits(_mm256_cmpeq_epi8(high, _mm256_setzero_si256()));
  if constexpr (kTagged) {
    converted = _mm256_blendv_epi8(converted, x, ExpandMask(inside));
    pairs &= ~inside;
  }
  return SpreadBlock(high, converted, pairs, destination);
}

template <bool kTagged, typename Lookup, typename HighLookup>
TAVRIK_AVX2 PieceResult PairBlocks(const Lookup& lookup, const HighLookup& highLookup,
                                   const unsigned char* source, unsigned char* destination,
                                   std::size_t length, std::int64_t& depth) {
  std::size_t i = 0;
  std::size_t out = 0;
  std::int64_t d = depth;
  if constexpr (kTagged) {
    for (; i + kPairSlack <= length; i += 64) {
      const __m256i a = Load(source + i);
      const __m256i b = Load(source + i + 32);
      const std::uint64_t inside = InsideMask(a, b, d);
      out += PairBlock<true>(lookup, highLookup, a, inside, destination + out);
      out += PairBlock<true>(lookup, highLookup, b, inside >> 32, destination + out);
    }
  } else {
    for (; i + kPairSlack <= length; i += 64) {
      const __m256i a = Load(source + i);
      const __m256i b = Load(source + i + 32);
      out += PairBlock<false>(lookup, highLookup, a, 0, destination + out);
      out += PairBlock<false>(lookup, highLookup, b, 0, destination + out);
    }
  }
  depth = d;
  return {i, out};
}

// Where a first letter is followed by its second: L l N n + j J, D d + ž Ž.
TAVRIK_AVX2 inline __m256i FoldMask(__m256i x, __m256i next) {
  const __m256i lowerCase = _mm256_set1_epi8(0x20);
  const __m256i first = _mm256_or_si256(x, lowerCase);
  const __m256i second = _mm256_or_si256(next, lowerCase);
  const __m256i lnj = _mm256_and_si256(_mm256_or_si256(Equals(first, 'l'), Equals(first, 'n')),
                                       Equals(second, 'j'));
  const __m256i dzh = _mm256_and_si256(
      Equals(first, 'd'), Equals(_mm256_and_si256(next, _mm256_set1_epi8(static_cast<char>(0xEF))),
                                 static_cast<char>(0x8E)));
  return _mm256_or_si256(lnj, dzh);
}

// The letter each first letter folds into: L l N n D d give Љ љ Њ њ Џ џ;
// the small letter is the capital plus 0x10, as "l" is "L" plus 0x20.
TAVRIK_AVX2 inline __m256i FoldedLetters(__m256i x) {
  const __m256i byLowNibble =
      _mm256_setr_epi8(0, 0, 0, 0, static_cast<char>(0x8F), 0, 0, 0, 0, 0, 0, 0,
                       static_cast<char>(0x8A), 0, static_cast<char>(0x8C), 0,  //
                       0, 0, 0, 0, static_cast<char>(0x8F), 0, 0, 0, 0, 0, 0, 0,
                       static_cast<char>(0x8A), 0, static_cast<char>(0x8C), 0);
  const __m256i capital =
      _mm256_shuffle_epi8(byLowNibble, _mm256_and_si256(x, _mm256_set1_epi8(0x0F)));
  const __m256i small = _mm256_srli_epi16(_mm256_and_si256(x, _mm256_set1_epi8(0x20)), 1);
  return _mm256_or_si256(capital, small);
}

// x converted, with each first letter of a fold (foldAt) as its folded
// letter.
template <typename Lookup>
TAVRIK_AVX2 inline __m256i WithFolds(const Lookup& lookup, __m256i x, __m256i foldAt) {
  return _mm256_blendv_epi8(lookup(x), FoldedLetters(x), foldAt);
}

// Converts and packs 32 bytes x, followed by next, of which inside are in
// tags; carried says the first is the second letter of a fold, and is
// updated for the next block.
template <bool kTagged, typename Lookup>
TAVRIK_AVX2 inline std::size_t DigraphBlock(const Lookup& lookup, __m256i x, __m256i next,
                                            std::uint64_t inside, std::uint64_t& carried,
                                            unsigned char* destination) {
  const __m256i foldAt = FoldMask(x, next);
  // Folded letters first, so that the bytes of a tag then override them.
  __m256i converted = _mm256_blendv_epi8(lookup(x), FoldedLetters(x), foldAt);
  std::uint64_t folds = Bits(foldAt);
  if constexpr (kTagged) {
    converted = _mm256_blendv_epi8(converted, x, ExpandMask(inside));
    folds &= ~inside;
  }
  const std::uint64_t dropped = (folds << 1) | carried;
  carried = (folds >> 31) & 1;
  // Packing every block costs less than guessing wrong which need it.
  return PackBlock(converted, ~dropped, destination);
}

template <bool kTagged, typename Lookup>
TAVRIK_AVX2 PieceResult DigraphBlocks(const Lookup& lookup, const unsigned char* source,
                                      unsigned char* destination, std::size_t length,
                                      std::int64_t& depth) {
  std::size_t i = 0;
  std::size_t out = 0;
  std::int64_t d = depth;
  std::uint64_t carried = 0;
  if constexpr (kTagged) {
    for (; i + kDigraphSlack <= length; i += 64) {
      const __m256i a = Load(source + i);
      const __m256i b = Load(source + i + 32);
      const std::uint64_t inside = InsideMask(a, b, d);
      out +=
          DigraphBlock<true>(lookup, a, Load(source + i + 1), inside, carried, destination + out);
      out += DigraphBlock<true>(lookup, b, Load(source + i + 33), inside >> 32, carried,
                                destination + out);
    }
  } else {
    for (; i + kDigraphSlack <= length; i += 32) {
      out += DigraphBlock<false>(lookup, Load(source + i), Load(source + i + 1), 0, carried,
                                 destination + out);
    }
  }
  depth = d;
  return {i + carried, out};
}

bool Avx2Supported() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul");
  }();
  return supported;
}

TAVRIK_AVX2 std::int64_t TagDepthAfter(const unsigned char* text, std::size_t length,
                                       std::int64_t depth) {
  std::size_t i = 0;
  for (; i + 64 <= length; i += 64) InsideMask(Load(text + i), Load(text + i + 32), depth);
  return PortableTagDepthAfter(text + i, length - i, depth);
}

TAVRIK_AVX2 std::int64_t BracketBalance(const unsigned char* text, std::size_t length) {
  std::int64_t balance = 0;
  std::size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    const __m256i x = Load(text + i);
    balance += __builtin_popcount(Bits(Equals(x, kTagOpen))) -
               __builtin_popcount(Bits(Equals(x, kTagClose)));
  }
  return balance + PortableBracketBalance(text + i, length - i);
}

template <ConversionKind kKind, bool kTagged>
TAVRIK_AVX2 PieceResult KindBlocks(const Plans& plans, const unsigned char* source,
                                   unsigned char* destination, std::size_t length,
                                   std::int64_t& depth) {
  // Kinds 0-3 read Latin text or 7-bit YUSCII: many blocks, or all, have no
  // byte above 0x7F.
  const TreeLookup<kChangingGroups[kKind], false, kShiftedGroups[kKind], kKind <= 3>
      lookup{plans.kinds[kKind], static_cast<std::int8_t>(kShifts[kKind])};
  if constexpr (MethodOf(kKind) == Method::digraphs) {
    return DigraphBlocks<kTagged>(lookup, source, destination, length, depth);
  } else if constexpr (MethodOf(kKind) == Method::pairs) {
    return PairBlocks<kTagged>(lookup, TreeLookup<kPairCodeGroups, true>{plans.pairHigh}, source,
                               destination, length, depth);
  } else {
    const bool stream =
        length >= kStreamFrom && reinterpret_cast<std::uintptr_t>(destination) % 32 == 0;
    const std::size_t done =
        stream ? MapBlocks<kTagged, true>(lookup, source, destination, length, depth)
               : MapBlocks<kTagged, false>(lookup, source, destination, length, depth);
    return {done, done};
  }
}

using BlocksFunction = PieceResult (*)(const Plans&, const unsigned char*, unsigned char*,
                                       std::size_t, std::int64_t&);

template <bool kTagged>
constexpr BlocksFunction kBlocks[kKindCount] = {
    KindBlocks<0, kTagged>, KindBlocks<1, kTagged>, KindBlocks<2, kTagged>, KindBlocks<3, kTagged>,
    KindBlocks<4, kTagged>, KindBlocks<5, kTagged>, KindBlocks<6, kTagged>};

PieceResult Piece(const unsigned char* source, unsigned char* destination, std::size_t length,
                  bool tagged, ConversionKind kind, std::int64_t& depth, bool last) {
  if (length == 0) return {0, 0};
  if (kind < 0 || kind >= kKindCount) {
    std::memcpy(destination, source, length);
    return {length, length};
  }
  // A long piece of a byte-for-byte kind starts with the bytes before an
  // aligned destination, so that the rest can be streamed.
  std::size_t start = 0;
  if (MethodOf(kind) == Method::bytes && length >= kStreamFrom) {
    start = (32 - reinterpret_cast<std::uintptr_t>(destination) % 32) % 32;
    PortablePiece(source, destination, start, tagged, kind, depth, last);
  }
  const PieceResult head = (tagged ? kBlocks<true> : kBlocks<false>)[kind](
      GetPlans(), source + start, destination + start, length - start, depth);
  const std::size_t consumed = start + head.consumed, written = start + head.written;
  // The vector blocks stop short of the end; the portable kernels finish.
  const PieceResult tail = PortablePiece(source + consumed, destination + written,
                                         length - consumed, tagged, kind, depth, last);
  return {consumed + tail.consumed, written + tail.written};
}

const KernelSet kSet = {ConvertPath::avx2, Avx2Supported, Piece, TagDepthAfter, BracketBalance};

}  // namespace

const KernelSet* const kAvx2Kernels = &kSet;

}  // namespace tavrik::detail

#else

namespace tavrik::detail {
const KernelSet* const kAvx2Kernels = nullptr;
}  // namespace tavrik::detail

#endif
