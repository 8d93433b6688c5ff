// Latin to Cyrillic two blocks of 32 bytes a step, with AVX2: the Cyrillic
// of each block as the literal blocks write it, then which bytes the plain
// steps would take worked out on the bit masks of the step (a bit a byte,
// the bytes before and after a shift away), and the words with a pair
// asked of the rules only where the letters before the pair are those of
// a rule.
#include <cstdint>
#include <cstring>

#include "engine/accurate/char_class.h"
#include "engine/accurate/pair_rules.h"
#include "engine/accurate/plain_blocks.h"
#include "engine/accurate/stays_latin.h"
#include "engine/script_letters.h"

#if defined(__x86_64__) || defined(__i386__)

#include "engine/simd_bytes.h"
#include "engine/simd_pack.h"

#define TAVRIK_AVX2 __attribute__((target("avx2,bmi,popcnt")))

namespace tavrik::accurate {
namespace {

using namespace tavrik::simd;

// What a byte is, by its two nibbles: a class's bit is set in both
// tables' entries (each class has its high nibbles). In pairs from the
// top, so that a shift and an or join the spaces and then the spaces and
// the punctuation.
enum : unsigned char {
  kBlankTwo = 1 << 7,          // space
  kBlankZero = 1 << 6,         // tab, line breaks
  kPunctuationTwo = 1 << 5,    // ! " ( ) , -
  kPunctuationThree = 1 << 4,  // ; ?
  kNumber = 1 << 3,            // 0-9
  kFullStop = 1 << 2,          // .
  kForeignLetter = 1 << 1,     // q w x y Q W X Y
};

// č ć đ š ž and their capitals in their slot ((second & 0x0F) ^ (lead & 1)
// << 2), the ten slots all different.
constexpr unsigned char kWide[10][2] = {{0xC4, 0x8D}, {0xC4, 0x87}, {0xC4, 0x91}, {0xC5, 0xA1},
                                        {0xC5, 0xBE}, {0xC4, 0x8C}, {0xC4, 0x86}, {0xC4, 0x90},
                                        {0xC5, 0xA0}, {0xC5, 0xBD}};

constexpr int SlotOf(unsigned char lead, unsigned char second) {
  return (second & 0x0F) ^ ((lead & 1) << 2);
}

struct Tables {
  alignas(16) unsigned char classLow[16], classHigh[16];
  // The Cyrillic of a letter as 0x80 | its offset from U+0400 (below
  // 0x80): its second byte in UTF-8 with bit 6 the lead's low bit. ASCII
  // 0x40-0x7F by bits 4 and 5 and the low nibble.
  alignas(16) unsigned char ascii[4][16];
  // L l N n D d by bit 5 and the low nibble: the letter of the pair.
  alignas(16) unsigned char fold[2][16];
  // By slot: lead and second byte (lead 0: none), Cyrillic, 0x80 for a
  // capital.
  alignas(16) unsigned char wideLead[16], wideSecond[16], wideOffset[16], wideCapital[16];
  // c p t g (their low nibbles differ) by the low nibble, else 0.
  alignas(16) unsigned char beforeH[16];
};

const Tables& TablesOf() {
  static const Tables tables = [] {
    Tables t{};
    auto add = [&](unsigned char c, unsigned char flag) {
      t.classLow[c & 0x0F] |= flag;
      t.classHigh[c >> 4] |= flag;
    };
    for (const unsigned char c : {'!', '"', '(', ')', ',', '-'}) add(c, kPunctuationTwo);
    for (const unsigned char c : {';', '?'}) add(c, kPunctuationThree);
    for (unsigned char c = '0'; c <= '9'; ++c) add(c, kNumber);
    add('.', kFullStop);
    for (const unsigned char c : {'c', 'p', 't', 'g'}) t.beforeH[c & 0x0F] = c;
    for (unsigned char c = 0x09; c <= 0x0D; ++c) add(c, kBlankZero);
    add(' ', kBlankTwo);
    for (const unsigned char c : {'q', 'w', 'x', 'y', 'Q', 'W', 'X', 'Y'}) add(c, kForeignLetter);
    const CClassTable& classes = ClassTable();
    for (int c = 0x40; c < 0x80; ++c) {
      const char32_t cyrillic = classes.cyrillic[c];
      t.ascii[(c >> 4) & 3][c & 0x0F] = cyrillic >= 0x400 && cyrillic < 0x480
                                            ? static_cast<unsigned char>(cyrillic - 0x380)
                                            : 0x80;
    }
    for (const unsigned char first : {'L', 'l', 'N', 'n', 'D', 'd'}) {
      const char32_t second = (first | 0x20) == 'd' ? U'ž' : U'j';
      t.fold[(first >> 5) & 1][first & 0x0F] =
          static_cast<unsigned char>(FoldLatinDigraph(first, second) - 0x380);
    }
    for (const auto& wide : kWide) {
      const int slot = SlotOf(wide[0], wide[1]);
      const char32_t latin = ((wide[0] & 0x1Fu) << 6) | (wide[1] & 0x3Fu);
      t.wideLead[slot] = wide[0];
      t.wideSecond[slot] = wide[1];
      t.wideOffset[slot] = static_cast<unsigned char>(classes.cyrillic[latin] - 0x380);
      t.wideCapital[slot] = IsUpperLetter(latin) ? 0x80 : 0;
    }
    return t;
  }();
  return tables;
}

// Bit k of each byte, as a bit a byte.
template <int k>
TAVRIK_AVX2 inline std::uint32_t BitOf(__m256i x) {
  return Bits(_mm256_slli_epi16(x, 7 - k));
}
// Each byte of x the one before it, the first the last of before.
TAVRIK_AVX2 inline __m256i ByteBefore(__m256i x, __m256i before) {
  return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(before, x, 0x21), 15);
}

struct Vectors {
  __m256i classLow, classHigh, ascii[4], fold[2], wideLead, wideSecond, wideOffset, wideCapital,
      beforeH;
};

TAVRIK_AVX2 inline Vectors VectorsOf(const Tables& t) {
  return {Table(t.classLow),
          Table(t.classHigh),
          {Table(t.ascii[0]), Table(t.ascii[1]), Table(t.ascii[2]), Table(t.ascii[3])},
          {Table(t.fold[0]), Table(t.fold[1])},
          Table(t.wideLead),
          Table(t.wideSecond),
          Table(t.wideOffset),
          Table(t.wideCapital),
          Table(t.beforeH)};
}

// The blocks end before runs without spaces longer than this.
constexpr std::size_t kLongRun = 256;

bool IsRomanLetter(unsigned char c) {
  return c == 'I' || c == 'V' || c == 'L' || c == 'C' || c == 'D' || c == 'M';
}

// Where a word in capitals that starts at s[from] ends, if the steps
// convert it letter by letter where acronyms convert: two letters or more
// of A-Z and Č Ć Đ Š Ž, without Q W X Y (a foreign word) or LJ NJ DŽ (the
// pairs' rules), one of them a letter no Roman numeral has (NOB, USD, ŠTA),
// and no letter after it. 0 for any other word.
std::size_t CapitalsEnd(const unsigned char* s, std::size_t n, std::size_t from) {
  std::size_t q = from;
  bool numeral = true;
  unsigned char before = 0;
  while (q < n && q - from <= kLongRun) {
    const unsigned char c = s[q];
    if (c >= 'A' && c <= 'Z') {
      if (c == 'Q' || c == 'W' || c == 'X' || c == 'Y') return 0;
      if (c == 'J' && (before == 'L' || before == 'N')) return 0;
      numeral = numeral && IsRomanLetter(c);
      before = c;
      ++q;
    } else if ((c == 0xC4 || c == 0xC5) && q + 1 < n) {
      const unsigned char d = s[q + 1];
      const bool capital = c == 0xC4 ? d == 0x8C || d == 0x86 || d == 0x90 : d == 0xA0 || d == 0xBD;
      if (!capital) return 0;
      if (d == 0xBD && before == 'D') return 0;
      numeral = false;
      before = d;
      q += 2;
    } else {
      break;
    }
  }
  if (numeral || q >= n || q - from < 2 || q - from > kLongRun) return 0;
  const unsigned char after = s[q];
  if (((after | 0x20) >= 'a' && (after | 0x20) <= 'z') || after >= 0x80) return 0;
  // Č alone is two bytes.
  if (q - from == 2 && s[from] >= 0x80) return 0;
  return q;
}

// The masks of the loop: a bit for each byte of a step of two blocks.
using Mask = std::uint64_t;
constexpr std::size_t kStep = 2 * kPlainBlock;

// Bits of a step's bytes from `from` to `to` (step offsets, to above).
inline Mask BytesBetween(std::size_t from, std::size_t to) {
  const Mask below = to >= 64 ? ~Mask{0} : (Mask{1} << to) - 1;
  return below & ~((Mask{1} << from) - 1);
}

// For the pair keys: the second byte of Č Ć Đ Š Ž to that of č ć đ š ž.
struct KeyTables {
  unsigned char up[256];
};

constexpr KeyTables kKeyTables = [] {
  KeyTables t{};
  for (const unsigned char b : {0x8C, 0x86, 0x90, 0xA0, 0xBD}) t.up[b] = 1;
  return t;
}();

// Whether a rule may keep the pair with its second letter at s[j] apart,
// by the key of the word's letters up to it (s[-1] is no letter).
bool MayKeepApart(const unsigned char* s, std::size_t j, const CPairRules& rules) {
  // The letter bytes from j back, to eight: where the word starts, if there.
  std::size_t run = 1;
  while (run < 8 && run <= j && IsLatinRunsLetterByte(s, j - run)) ++run;
  // The eight bytes up to j (from the text's start, shifted up, where j is
  // nearer), j lowest, ASCII small, as far back as the word goes.
  const std::size_t from = j >= 7 ? j - 7 : 0;
  std::uint64_t bytes;
  std::memcpy(&bytes, s + from, 8);
  std::uint64_t key = __builtin_bswap64(bytes << (8 * (7 - (j - from))));
  key |= (~key & 0x8080808080808080ULL) >> 2;
  key &= (std::uint64_t{1} << (8 * (run < kPairKeyBytes ? run : kPairKeyBytes))) - 1;
  // The word's first letter may be a capital.
  const std::size_t at = run < 8 ? run - 2 : 7;
  key += std::uint64_t{kKeyTables.up[(key >> (8 * at)) & 0xFF]} << (8 * at);
  // The two bytes after j, as far as the word goes (s[j + 2] is there).
  std::uint32_t after = 0;
  if (IsLatinRunsLetterByte(s, j + 1)) {
    after = s[j + 1] < 0x80 ? s[j + 1] | 0x20u : s[j + 1];
    if (IsLatinRunsLetterByte(s, j + 2))
      after |= (s[j + 2] < 0x80 ? s[j + 2] | 0x20u : s[j + 2]) << 8;
  }
  return rules.MaySplit(key, after);
}

// Whether the rules keep a pair of the word around s[j], the second letter
// of a pair, apart; where the word starts goes to start. The word's
// letters are read from the bytes (s[-1] is no letter), to n at most; a
// word too long for the rules counts as kept apart: the steps decide.
bool KeepsAPairApart(const unsigned char* s, std::size_t n, std::size_t j, std::size_t& start,
                     const CPairRules& rules) {
  start = j;
  while (start > 0 && IsLatinRunsLetterByte(s, start - 1)) --start;
  std::uint8_t letters[kRuleWordMax] = {};
  bool pairAfter[kRuleWordMax] = {};  // a folding pair of letters k, k + 1
  std::size_t count = 0;
  char32_t before = 0;
  for (std::size_t q = start; q < n && IsLatinRunsLetterByte(s, q);) {
    if (count == kRuleWordMax) return true;
    char32_t c = s[q];
    if (c >= 0x80) {
      if (q + 1 >= n) return true;
      c = ((c & 0x1Fu) << 6) | (s[q + 1] & 0x3Fu);
      q += 2;
    } else {
      ++q;
    }
    if (count > 0 && FoldLatinDigraph(before, c) != 0) pairAfter[count - 1] = true;
    letters[count++] = RuleLetter(c);
    before = c;
  }
  bool split[kRuleWordMax] = {};
  rules.Mark(letters, count, split);
  for (std::size_t k = 0; k + 1 < count; ++k) {
    if (split[k] && pairAfter[k]) return true;
  }
  return false;
}

// The bit masks of a block and the vectors its Cyrillic is made of.
struct Block {
  __m256i v, slot, letterVector, wideVector, foldVector;
  std::uint32_t letter, small, foreign, digit, stop, space, passOrSpace, high;
  std::uint32_t wide, wideCapital, folds, dzh, three;
};

// The bytes of b[0, 32) that IsForeignMark pairs with the byte after: a
// letter twice, or c p t g s before h, in any case (letters or not; the
// caller keeps the letters). Read from memory again where they are used,
// so that the block's vectors need not stay for them.
TAVRIK_AVX2 inline std::uint32_t ForeignMarks(const Vectors& t, const unsigned char* b) {
  const __m256i caseless = Or(Load(b), Set(0x20));
  const __m256i caselessAfter = Or(Load(b + 1), Set(0x20));
  // s shares its low nibble with c.
  const __m256i beforeH =
      Or(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(t.beforeH, And(caseless, Set(0x0F))), caseless),
         Is(caseless, 's'));
  return Bits(Or(_mm256_cmpeq_epi8(caseless, caselessAfter), And(beforeH, Is(caselessAfter, 'h'))));
}

TAVRIK_AVX2 inline Block BlockOf(const Vectors& t, const unsigned char* b) {
  Block k;
  const __m256i v = Load(b);
  const __m256i after = Load(b + 1);
  k.v = v;
  const __m256i classes =
      And(_mm256_shuffle_epi8(t.classLow, And(v, Set(0x0F))),
          _mm256_shuffle_epi8(t.classHigh, And(_mm256_srli_epi16(v, 4), Set(0x0F))));
  const __m256i blank = Or(classes, _mm256_slli_epi16(classes, 1));
  k.space = Bits(blank);
  k.passOrSpace = Bits(Or(blank, _mm256_slli_epi16(blank, 2)));
  k.digit = BitOf<3>(classes);
  k.stop = BitOf<2>(classes);
  const __m256i caseless = Or(v, Set(0x20));
  k.letterVector = Within(caseless, 'a', 'z');
  k.letter = Bits(k.letterVector);
  k.small = k.letter & BitOf<5>(v);
  k.foreign = BitOf<1>(classes);
  k.high = Bits(v);
  // č ć đ š ž Č Ć Đ Š Ž at their lead byte.
  k.slot = _mm256_xor_si256(And(after, Set(0x0F)), And(_mm256_slli_epi16(v, 2), Set(4)));
  k.wideVector = And(_mm256_cmpeq_epi8(v, _mm256_shuffle_epi8(t.wideLead, k.slot)),
                     _mm256_cmpeq_epi8(after, _mm256_shuffle_epi8(t.wideSecond, k.slot)));
  k.wide = Bits(k.wideVector) & k.high;
  k.wideCapital = k.wide & Bits(_mm256_shuffle_epi8(t.wideCapital, k.slot));
  // l n + j and d + ž at the first letter.
  const __m256i after2 = Load(b + 2);
  const __m256i lnj = And(Is(Or(caseless, Set(2)), 'n'), Is(after, 'j'));
  const __m256i dzh = And(Is(caseless, 'd'), And(Is(after, 0xC5), Is(after2, 0xBE)));
  k.foldVector = Or(lnj, dzh);
  k.dzh = Bits(dzh);
  k.folds = Bits(k.foldVector);
  k.three = 0;
  if ((k.high & ~(k.wide | (k.wide << 1))) != 0) {
    // „ “ ” – — … pass as they are: bits at their first byte.
    const __m256i mark = Or(Or(Is(after2, 0x93), Is(after2, 0x94)),
                            Or(Within(after2, 0x9C - 256, 0x9E - 256), Is(after2, 0xA6)));
    k.three = Bits(And(And(Is(v, 0xE2), Is(after, 0x80)), mark));
  }
  return k;
}

// What the bytes after a block are, without branches: a small letter
// (ASCII, or the lead of č ć đ š ž as its second byte says), a space.
struct AfterTables {
  unsigned char lead[256];    // 1 ASCII small, 2 C4, 4 C5
  unsigned char second[256];  // 2 after C4, 4 after C5, for a small letter
  unsigned char space[256];
};

constexpr AfterTables kAfter = [] {
  AfterTables t{};
  for (int c = 'a'; c <= 'z'; ++c) t.lead[c] = 1;
  t.lead[0xC4] = 2;
  t.lead[0xC5] = 4;
  for (const int c : {0x8D, 0x87, 0x91}) t.second[c] = 2;
  for (const int c : {0xA1, 0xBE}) t.second[c] = 4;
  for (const int c : {' ', '\t', '\n', '\v', '\f', '\r'}) t.space[c] = 1;
  return t;
}();

// Whether the character at s is a small letter.
inline std::uint32_t SmallAt(const unsigned char* s) {
  const unsigned lead = kAfter.lead[s[0]];
  return (lead & 1) | (((lead & kAfter.second[s[1]]) != 0) ? 1u : 0u);
}

// A pair the blocks fold: where its second letter is.
using Pair = std::uint32_t;

// What the pass over the pairs needs of a step.
struct BlockRecord {
  unsigned char* out;  // where its output starts
  Mask spaces;         // its spaces
  Mask two;            // bytes that give two output bytes
  Mask dropped;        // and none
};

// The output of a step's bytes below count.
TAVRIK_AVX2 inline std::size_t WrittenBelow(const BlockRecord& r, std::size_t count) {
  const Mask in = count >= 64 ? ~Mask{0} : (Mask{1} << count) - 1;
  return count + static_cast<std::size_t>(__builtin_popcountll(r.two & in)) -
         static_cast<std::size_t>(__builtin_popcountll(r.dropped & in));
}

// Steps between the looks at their pairs: few enough that a word the rules
// keep apart wastes little, many enough that the looks run apart from the
// blocks' steps.
constexpr std::size_t kBatch = 32;

// Where the blocks end: after a space, and where the output is there.
struct End {
  std::size_t taken = 0;
  unsigned char* out = nullptr;
};

// The end at the last space before limit in the records of the blocks
// from first on (or before them, at end).
TAVRIK_AVX2 End LastSpaceBefore(const BlockRecord* records, std::size_t count, std::size_t first,
                                std::size_t limit, End end) {
  for (std::size_t k = count; k-- > 0;) {
    const BlockRecord& r = records[k];
    const std::size_t at = first + k * kStep;
    if (at >= limit) continue;
    const std::size_t below = limit - at;
    const Mask spaces = below >= 64 ? r.spaces : r.spaces & ((Mask{1} << below) - 1);
    if (spaces == 0) continue;
    const std::size_t t = 64 - static_cast<std::size_t>(__builtin_clzll(spaces));
    return {at + t, r.out + WrittenBelow(r, t)};
  }
  return end;
}

// The pairs before stopAt, apart from the blocks' steps: stopAt moves to
// the start of the first word whose pair the rules keep apart. Most pairs
// are told by the bytes around them, without a branch, most of the rest by
// the key. The pairs are reordered.
void FirstSplit(const unsigned char* s, std::size_t n, Pair* pairs, std::size_t count,
                const CPairRules& rules, std::size_t& stopAt) {
  std::size_t asked = 0;
  for (std::size_t q = 0; q < count && pairs[q] < stopAt; ++q) {
    const std::size_t j = pairs[q];
    // Before a pair at 1 there is only the space at s[-1]; after j one
    // byte, after ž (C5 BE) two.
    const unsigned char c3 = j >= 2 ? s[j - 3] : ' ';
    const unsigned char after = s[j + 1 + (s[j] >> 7)];
    pairs[asked] = pairs[q];
    asked += rules.MaySplitAround(c3, s[j - 2], s[j - 1], after);
  }
  for (std::size_t q = 0; q < asked; ++q) {
    const std::size_t j = pairs[q];
    if (!MayKeepApart(s, j, rules)) continue;
    std::size_t start = 0;
    if (KeepsAPairApart(s, n, j, start, rules)) {
      stopAt = start;
      return;
    }
  }
}

// The Cyrillic of a block, written at o (returned moved on): the lead byte
// of a letter where it starts, its trail byte after it or from the byte
// after it (the j of Lj, the second byte of č), the ž of Dž nothing; the
// rest as it is. What the next block's first byte needs is carried.
TAVRIK_AVX2 inline unsigned char* WriteBlock(const Vectors& t, const Block& k,
                                             std::uint32_t twoBits, std::uint32_t dropped,
                                             __m256i& previousSecond, __m256i& previousStarts,
                                             unsigned char* o) {
  const __m256i v = k.v;
  const __m256i low = And(v, Set(0x0F));
  const __m256i bit4 = _mm256_slli_epi16(v, 3), bit5 = _mm256_slli_epi16(v, 2);
  __m256i offset =
      _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_shuffle_epi8(t.ascii[0], low),
                                            _mm256_shuffle_epi8(t.ascii[1], low), bit4),
                         _mm256_blendv_epi8(_mm256_shuffle_epi8(t.ascii[2], low),
                                            _mm256_shuffle_epi8(t.ascii[3], low), bit4),
                         bit5);
  offset = _mm256_blendv_epi8(offset,
                              _mm256_blendv_epi8(_mm256_shuffle_epi8(t.fold[0], low),
                                                 _mm256_shuffle_epi8(t.fold[1], low), bit5),
                              k.foldVector);
  offset = _mm256_blendv_epi8(offset, _mm256_shuffle_epi8(t.wideOffset, k.slot), k.wideVector);
  // D1 where bit 6 is set (signed, above 0xBF), D0 below.
  const __m256i lead = _mm256_sub_epi8(Set(0xD0), _mm256_cmpgt_epi8(offset, Set(0xBF - 256)));
  const __m256i second = And(offset, Set(0xBF));
  __m256i first = _mm256_blendv_epi8(v, lead, Or(k.letterVector, k.wideVector));
  // The byte after a pair's first letter or a lead writes its trail.
  const __m256i starts = Or(k.foldVector, k.wideVector);
  first = _mm256_blendv_epi8(first, ByteBefore(second, previousSecond),
                             ByteBefore(starts, previousStarts));
  previousSecond = second;
  previousStarts = starts;
  const __m256i slotsLow = _mm256_unpacklo_epi8(first, second);   // bytes 0-7 | 16-23
  const __m256i slotsHigh = _mm256_unpackhi_epi8(first, second);  // bytes 8-15 | 24-31
  if (dropped == 0) {
    o = detail::Spread(_mm256_castsi256_si128(slotsLow), twoBits, o);
    o = detail::Spread(_mm256_castsi256_si128(slotsHigh), twoBits >> 8, o);
    o = detail::Spread(_mm256_extracti128_si256(slotsLow, 1), twoBits >> 16, o);
    return detail::Spread(_mm256_extracti128_si256(slotsHigh, 1), twoBits >> 24, o);
  }
  const std::uint32_t keep = ~dropped;
  o = detail::Pack(_mm256_castsi256_si128(slotsLow), detail::Interleave(keep, twoBits, 0), o);
  o = detail::Pack(_mm256_castsi256_si128(slotsHigh), detail::Interleave(keep, twoBits, 8), o);
  o = detail::Pack(_mm256_extracti128_si256(slotsLow, 1), detail::Interleave(keep, twoBits, 16), o);
  return detail::Pack(_mm256_extracti128_si256(slotsHigh, 1), detail::Interleave(keep, twoBits, 24),
                      o);
}

inline Mask Join(std::uint32_t low, std::uint32_t high) { return Mask{low} | Mask{high} << 32; }

}  // namespace

TAVRIK_AVX2 LatinRunsResult LatinRuns(const unsigned char* s, std::size_t n, unsigned char* o,
                                      const CPairRules& rules, const CLatinRunsWords& words) {
  const Vectors t = VectorsOf(TablesOf());
  unsigned char* const o0 = o;
  // Two blocks of 32 bytes a step, their masks joined. What a step's first
  // bytes follow is carried from the step before (nothing before s: s[-1]
  // is a space), what its last are followed by read from the three bytes
  // after it.
  Mask previousLetters = 0, previousDigits = 0, previousWide = 0;
  Mask previousFolds = 0, previousDzh = 0, previousThree = 0;
  // Of the block before: each byte's trail byte, and where a letter starts
  // whose trail the next byte writes.
  __m256i previousSecond = _mm256_setzero_si256(), previousStarts = _mm256_setzero_si256();
  End batchStart{0, o};    // after the last space before the batch
  std::size_t stopAt = n;  // the first byte the blocks do not take
  BlockRecord records[kBatch];
  std::size_t count = 0;
  // Up to 32 pairs a step, and room for two written at once.
  Pair pairs[kBatch * kStep / 2 + 2];
  std::size_t pairCount = 0;
  // The capitals I alone, taken as the conjunction until the words around
  // them are asked.
  std::uint32_t alones[kBatch * kStep / 2];
  std::size_t aloneCount = 0;
  std::size_t spaceStep = 0;  // the last step with a space
  alignas(32) unsigned char tailBytes[kStep + 3 + kPlainBlock];
  // A word in capitals that converts as it is, where acronyms convert.
  const bool takesCapitals = words.ConvertsCapitals();
  std::size_t capitalsTo = 0;  // where the last one ends
  // Only pairs after a letter, unless a rule keeps a pair that starts a
  // word apart.
  const Mask anyPair = rules.SplitsAtWordStart() ? ~Mask{0} : 0;
  std::size_t p = 0;
  // A batch of steps at a time, with no calls in their loop (a call would
  // take the registers the loop keeps its masks and tables in): what needs
  // one, the pairs and the I's, waits for the batch's end.
  std::size_t batchAt = 0;  // where the batch's first step is
  for (bool done = false; !done;) {
    count = pairCount = aloneCount = 0;
    batchAt = p;
    // The steps of the batch that have their three bytes after them.
    const std::size_t room = n >= p + kStep + 3 ? (n - p - 3) / kStep : 0;
    // And one more from a copy, where the text ends with a block and its
    // three bytes but not a step: a short text between tags is taken too.
    const bool tail = room < kBatch && n >= p + room * kStep + kPlainBlock + 3;
    const std::size_t steps = room < kBatch ? room + tail : kBatch;
    for (; count < steps; p += kStep) {
      const unsigned char* b = s + p;
      if (count == room) {
        // Its bytes, then NULs, which no step takes: it ends where the text
        // does, short of the last bytes a pair's look reads after it.
        std::memset(tailBytes, 0, sizeof tailBytes);
        std::memcpy(tailBytes, b, n - p);
        b = tailBytes;
        stopAt = n - 3;
      }
      // The Cyrillic first, a block at a time: what the steps take below
      // says how much of it stays.
      unsigned char* const oStep = o;
      const Block k0 = BlockOf(t, b);
      const std::uint32_t seconds0 =
          (k0.folds << 1) | static_cast<std::uint32_t>(previousFolds >> 63);
      const std::uint32_t two0 = k0.letter & ~k0.folds & ~seconds0;
      const std::uint32_t dropped0 = (k0.dzh << 2) | static_cast<std::uint32_t>(previousDzh >> 62);
      o = WriteBlock(t, k0, two0, dropped0, previousSecond, previousStarts, o);
      const Block k1 = BlockOf(t, b + kPlainBlock);
      const std::uint32_t seconds1 = (k1.folds << 1) | (k0.folds >> 31);
      const std::uint32_t two1 = k1.letter & ~k1.folds & ~seconds1;
      const std::uint32_t dropped1 = (k1.dzh << 2) | (k0.dzh >> 30);
      o = WriteBlock(t, k1, two1, dropped1, previousSecond, previousStarts, o);
      const Mask letter = Join(k0.letter, k1.letter), small = Join(k0.small, k1.small);
      const Mask wide = Join(k0.wide, k1.wide), wideCapital = Join(k0.wideCapital, k1.wideCapital);
      const Mask digit = Join(k0.digit, k1.digit), space = Join(k0.space, k1.space);
      const Mask folds = Join(k0.folds, k1.folds), dzh = Join(k0.dzh, k1.dzh);

      // What the plain steps take: letters of a word in small letters after
      // an optional capital, q w x y aside; a capital alone (U, A) unless it
      // may be a Roman numeral; digits apart from letters; spaces and the
      // punctuation that needs no look. x << 1 is "the byte before is", x >> 1
      // "the byte after is".
      const Mask secondOfWide = (wide << 1) | (previousWide >> 63);
      const Mask letterBytes = letter | wide | secondOfWide;
      const Mask smallOrWide = small | (wide & ~wideCapital);
      // Whether the bytes after the step start small letters, where a
      // capital at its end needs it.
      Mask small64 = 0, small65 = 0;
      if ((((letter & ~small) >> 63) | (wideCapital >> 62)) != 0) {
        small64 = SmallAt(b + kStep);
        small65 = SmallAt(b + kStep + 1);
      }
      // Small letters (the second byte of a letter goes with its lead, which
      // comes first), spaces, punctuation, and a full stop before a space.
      Mask ok = smallOrWide | secondOfWide | Join(k0.passOrSpace, k1.passOrSpace) |
                (Join(k0.stop, k1.stop) & ((space >> 1) | (Mask{kAfter.space[b[kStep]]} << 63)));
      // A capital starts a word and small letters follow it, or it is a word
      // alone that is no Roman numeral.
      const Mask wordStart =
          ~(((letterBytes | digit) << 1) | ((previousLetters | previousDigits) >> 63));
      const Mask capital = letter & ~small & wordStart;
      const Mask smallNext = (smallOrWide >> 1) | (small64 << 63);
      ok |= capital & smallNext;
      // The rest of a word in capitals from the step before.
      if (capitalsTo > p) ok |= BytesBetween(0, capitalsTo - p);
      for (Mask a = capital & ~smallNext; a != 0; a &= a - 1) {
        const std::size_t at = static_cast<std::size_t>(__builtin_ctzll(a));
        const unsigned char after = b[at + 1];
        const bool letterAfter = ((after | 0x20) >= 'a' && (after | 0x20) <= 'z') || after >= 0x80;
        if (!letterAfter && (!IsRomanLetter(b[at]) || b[at] == 'I')) {
          ok |= a & -a;
          if (b[at] == 'I') alones[aloneCount++] = static_cast<std::uint32_t>(p + at);
        } else if (letterAfter && takesCapitals) {
          if (const std::size_t end = CapitalsEnd(s, n, p + at)) {
            ok |= BytesBetween(at, end - p);
            capitalsTo = end;
          }
        }
      }
      if (wideCapital != 0) {
        const Mask atStart = wideCapital & wordStart;
        const Mask smallAfter = (smallOrWide >> 2) | (small64 << 62) | (small65 << 63);
        ok |= atStart & smallAfter;
        for (Mask a = takesCapitals ? atStart & ~smallAfter : 0; a != 0; a &= a - 1) {
          const std::size_t at = static_cast<std::size_t>(__builtin_ctzll(a));
          if (const std::size_t end = CapitalsEnd(s, n, p + at)) {
            ok |= BytesBetween(at, end - p);
            capitalsTo = end;
          }
        }
      }
      const Mask foreign = Join(k0.foreign, k1.foreign), three = Join(k0.three, k1.three);
      if ((digit | (previousDigits >> 63) | foreign | three | (previousThree >> 62)) != 0) {
        // Digits apart from letters; no q w x y; „ “ ” – — … as they are.
        const Mask afterDigit = (digit << 1) | (previousDigits >> 63);
        ok &= ~(afterDigit & letterBytes) & ~foreign;
        ok |= digit & ~((letterBytes << 1) | (previousLetters >> 63));
        ok |= three | (three << 1) | (previousThree >> 63) | (three << 2) | (previousThree >> 62);
      }
      // A word kept as its language spells it (Google, Chrome) is left to
      // the closer look.
      const Mask marks = Join(ForeignMarks(t, b), ForeignMarks(t, b + 32)) & letter;
      for (Mask a = marks; a != 0; a &= a - 1) {
        const std::size_t at = static_cast<std::size_t>(__builtin_ctzll(a));
        if (MayBeKeptForeignWord(s, n, p + at)) ok &= ~(a & -a);
      }
      // So is a run that may be a command-line option (--help, -h,).
      const Mask dashes =
          Join(Bits(_mm256_cmpeq_epi8(k0.v, Set('-'))), Bits(_mm256_cmpeq_epi8(k1.v, Set('-'))));
      for (Mask a = dashes & ok; a != 0; a &= a - 1) {
        const std::size_t at = static_cast<std::size_t>(__builtin_ctzll(a));
        if (MayStartCommandOption(s, n, p + at)) ok &= ~(a & -a);
      }
      if (~ok != 0) {
        const std::size_t first = p + static_cast<std::size_t>(__builtin_ctzll(~ok));
        if (first < stopAt) stopAt = first;  // the copied last step stops early already
      }
      // A long run without spaces goes the steps' way, in pieces.
      spaceStep = space != 0 ? p : spaceStep;
      if (p - spaceStep > kLongRun && stopAt > p) stopAt = p;

      const Mask seconds = Join(seconds0, seconds1);
      records[count] = {oStep, space, Join(two0, two1), Join(dropped0, dropped1)};
      {
        // The pairs the rules may be asked of, two without a branch (most
        // steps have no more).
        const Mask asked = seconds & ((letterBytes << 2) | (previousLetters >> 62) | anyPair);
        Mask rest = asked;
        Pair* w = pairs + pairCount;
        for (int q = 0; q < 2; ++q) {
          const std::size_t bit = _tzcnt_u64(rest);
          w[q] = static_cast<Pair>(p + bit);
          rest &= rest - 1;
        }
        for (Pair* more = w + 2; rest != 0; rest &= rest - 1) {
          const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(rest));
          *more++ = static_cast<Pair>(p + bit);
        }
        pairCount += static_cast<std::size_t>(__builtin_popcountll(asked));
      }
      ++count;
      if (stopAt < n) {
        done = true;
        break;
      }
      previousLetters = letterBytes;
      previousDigits = digit;
      previousWide = wide;
      previousFolds = folds;
      previousDzh = dzh;
      previousThree = three;
    }
    if (!done && steps < kBatch) {
      stopAt = p;
      done = true;
    }
    for (std::size_t q = 0; q < aloneCount && alones[q] < stopAt; ++q) {
      if (!words.ConvertsAloneI(s, n, alones[q])) stopAt = alones[q];
    }
    FirstSplit(s, n, pairs, pairCount, rules, stopAt);
    if (stopAt < n) done = true;
    if (!done) batchStart = LastSpaceBefore(records, count, batchAt, n, batchStart);
  }
  const End end = LastSpaceBefore(records, count, batchAt, stopAt, batchStart);
  return {end.taken, static_cast<std::size_t>(end.out - o0)};
}

}  // namespace tavrik::accurate

#else

namespace tavrik::accurate {

LatinRunsResult LatinRuns(const unsigned char*, std::size_t, unsigned char*, const CPairRules&,
                          const CLatinRunsWords&) {
  return {};
}

}  // namespace tavrik::accurate

#endif
