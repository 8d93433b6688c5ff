// The seven conversion tables, built at compile time from the named groups
// of rows below so that each group can be checked against the code charts.
#include <span>

#include "engine/code_pages.h"
#include "engine/convert.h"
#include "engine/kernels/group_masks.h"

namespace tavrik {
namespace {

struct Row {
  unsigned char from;
  std::int32_t to;
};

using Rows = std::span<const Row>;

// The 22 Serbian Latin letters that are plain ASCII letters, as CP1251
// Cyrillic. Q, W, X and Y are not among them.
constexpr Row kPlainLetterRows[] = {
    {0x41, 0xC0}, {0x61, 0xE0},  // A а
    {0x42, 0xC1}, {0x62, 0xE1},  // B б
    {0x43, 0xD6}, {0x63, 0xF6},  // C ц
    {0x44, 0xC4}, {0x64, 0xE4},  // D д
    {0x45, 0xC5}, {0x65, 0xE5},  // E е
    {0x46, 0xD4}, {0x66, 0xF4},  // F ф
    {0x47, 0xC3}, {0x67, 0xE3},  // G г
    {0x48, 0xD5}, {0x68, 0xF5},  // H х
    {0x49, 0xC8}, {0x69, 0xE8},  // I и
    {0x4A, 0xA3}, {0x6A, 0xBC},  // J ј
    {0x4B, 0xCA}, {0x6B, 0xEA},  // K к
    {0x4C, 0xCB}, {0x6C, 0xEB},  // L л
    {0x4D, 0xCC}, {0x6D, 0xEC},  // M м
    {0x4E, 0xCD}, {0x6E, 0xED},  // N н
    {0x4F, 0xCE}, {0x6F, 0xEE},  // O о
    {0x50, 0xCF}, {0x70, 0xEF},  // P п
    {0x52, 0xD0}, {0x72, 0xF0},  // R р
    {0x53, 0xD1}, {0x73, 0xF1},  // S с
    {0x54, 0xD2}, {0x74, 0xF2},  // T т
    {0x55, 0xD3}, {0x75, 0xF3},  // U у
    {0x56, 0xC2}, {0x76, 0xE2},  // V в
    {0x5A, 0xC7}, {0x7A, 0xE7},  // Z з
};

// The ten letters that 7-bit YUSCII puts on ASCII punctuation, as Latin
// CP1250 (Latin YUSCII) ...
constexpr Row kYusciiRowsLatin1250[] = {
    {0x40, 0x8E},  // @ Ž
    {0x5B, 0x8A},  // [ Š
    {0x5C, 0xD0},  // \ Đ
    {0x5D, 0xC6},  // ] Ć
    {0x5E, 0xC8},  // ^ Č
    {0x60, 0x9E},  // ` ž
    {0x7B, 0x9A},  // { š
    {0x7C, 0xF0},  // | đ
    {0x7D, 0xE6},  // } ć
    {0x7E, 0xE8},  // ~ č
};

// ... and as Cyrillic CP1251 (Latin or Cyrillic YUSCII).
constexpr Row kYusciiRowsCyrillic1251[] = {
    {0x40, 0xC6},  // @ Ж
    {0x5B, 0xD8},  // [ Ш
    {0x5C, 0x80},  // \ Ђ
    {0x5D, 0x8E},  // ] Ћ
    {0x5E, 0xD7},  // ^ Ч
    {0x60, 0xE6},  // ` ж
    {0x7B, 0xF8},  // { ш
    {0x7C, 0x90},  // | ђ
    {0x7D, 0x9E},  // } ћ
    {0x7E, 0xF7},  // ~ ч
};

// The upper half of a YUSCII source read as DOS code page 437.
constexpr Row kDosRows[] = {
    {0x80, 0xD6},  // Ç Ц
    {0x81, 0xF3},  // ü у
    {0x82, 0xE5},  // é е
    {0x83, 0xE0},  // â а
    {0x84, 0xE0},  // ä а
    {0x85, 0xE0},  // à а
    {0x86, 0xE0},  // å а
    {0x87, 0xF6},  // ç ц
    {0x88, 0xE5},  // ê е
    {0x89, 0xE5},  // ë е
    {0x8A, 0xE5},  // è е
    {0x8B, 0xBF},  // ï ї
    {0x8C, 0xE8},  // î и
    {0x8D, 0xE8},  // ì и
    {0x8E, 0xC0},  // Ä А
    {0x8F, 0xC0},  // Å А
    {0x90, 0xC5},  // É Е
    {0x93, 0xEE},  // ô о
    {0x94, 0xEE},  // ö о
    {0x95, 0xEE},  // ò о
    {0x96, 0xF3},  // û у
    {0x97, 0xF3},  // ù у
    {0x99, 0xCE},  // Ö О
    {0x9A, 0xD3},  // Ü У
    {0xA0, 0xE0},  // á а
    {0xA1, 0xE8},  // í и
    {0xA2, 0xEE},  // ó о
    {0xA3, 0xF3},  // ú у
    {0xAA, 0xAC},  // ¬ ¬
    {0xF1, 0xB1},  // ± ±
    {0xF7, 0x7E},  // ≈ ~
    {0xF8, 0xB0},  // ° °
    {0xFA, 0xB7},  // · ·
    {0xFF, 0xA0},  // no-break space
};

// Kind 0: the upper half of CP1250 as CP1251.
constexpr Row kLatin1250UpperRows[] = {
    // 0x80
    {0x80, 0x88},  // € €
    {0x81, 0x95},  // unassigned
    {0x83, 0x95},  // unassigned
    {0x88, 0x95},  // unassigned
    {0x89, 0x95},  // ‰ (kept out on purpose)
    {0x8A, 0xD8},  // Š Ш
    {0x8C, 0x53},  // Ś S
    {0x8D, 0x54},  // Ť T
    {0x8E, 0xC6},  // Ž Ж
    {0x8F, 0x5A},  // Ź Z
    // 0x90
    {0x90, 0x95},  // unassigned
    {0x9A, 0xF8},  // š ш
    {0x9C, 0x73},  // ś s
    {0x9D, 0x74},  // ť t
    {0x9E, 0xE6},  // ž ж
    {0x9F, 0x7A},  // ź z
    // 0xA0
    {0xA1, 0x95},  // ˇ
    {0xA2, 0x95},  // ˘
    {0xA3, 0x4C},  // Ł L
    {0xA5, 0x41},  // Ą A
    {0xA8, 0x95},  // ¨
    {0xAA, 0x53},  // Ş S
    {0xAC, 0x95},  // ¬ (kept out on purpose)
    {0xAF, 0x5A},  // Ż Z
    // 0xB0
    {0xB2, 0x95},  // ˛
    {0xB3, 0x6C},  // ł l
    {0xB4, 0x27},  // ´ '
    {0xB8, 0x95},  // ¸
    {0xB9, 0x61},  // ą a
    {0xBA, 0x73},  // ş s
    {0xBC, 0x4C},  // Ľ L
    {0xBD, 0x95},  // ˝
    {0xBE, 0x6C},  // ľ l
    {0xBF, 0x7A},  // ż z
    // 0xC0
    {0xC0, 0x52},  // Ŕ R
    {0xC1, 0xC0},  // Á А
    {0xC2, 0xC0},  // Â А
    {0xC3, 0xC0},  // Ă А
    {0xC4, 0xC0},  // Ä А
    {0xC5, 0x4C},  // Ĺ L
    {0xC6, 0x8E},  // Ć Ћ
    {0xC7, 0x43},  // Ç C
    {0xC8, 0xD7},  // Č Ч
    {0xC9, 0xC5},  // É Е
    {0xCA, 0xC5},  // Ę Е
    {0xCB, 0xC5},  // Ë Е
    {0xCC, 0xC5},  // Ě Е
    {0xCD, 0xC8},  // Í И
    {0xCE, 0xAF},  // Î Ї
    {0xCF, 0x44},  // Ď D
    // 0xD0
    {0xD0, 0x80},  // Đ Ђ
    {0xD1, 0x4E},  // Ń N
    {0xD2, 0x4E},  // Ň N
    {0xD3, 0xCE},  // Ó О
    {0xD4, 0xCE},  // Ô О
    {0xD5, 0xCE},  // Ő О
    {0xD6, 0xCE},  // Ö О
    {0xD7, 0x95},  // ×
    {0xD8, 0x52},  // Ř R
    {0xD9, 0xD3},  // Ů У
    {0xDA, 0xD3},  // Ú У
    {0xDB, 0xD3},  // Ű У
    {0xDC, 0xD3},  // Ü У
    {0xDD, 0x59},  // Ý Y
    {0xDE, 0x54},  // Ţ T
    {0xDF, 0x95},  // ß
    // 0xE0
    {0xE0, 0x72},  // ŕ r
    {0xE1, 0xE0},  // á а
    {0xE2, 0xE0},  // â а
    {0xE3, 0xE0},  // ă а
    {0xE4, 0xE0},  // ä а
    {0xE5, 0x6C},  // ĺ l
    {0xE6, 0x9E},  // ć ћ
    {0xE7, 0x63},  // ç c
    {0xE8, 0xF7},  // č ч
    {0xE9, 0xE5},  // é е
    {0xEA, 0xE5},  // ę е
    {0xEB, 0xE5},  // ë е
    {0xEC, 0xE5},  // ě е
    {0xED, 0xE8},  // í и
    {0xEE, 0xE8},  // î и
    {0xEF, 0x64},  // ď d
    // 0xF0
    {0xF0, 0x90},  // đ ђ
    {0xF1, 0x6E},  // ń n
    {0xF2, 0x6E},  // ň n
    {0xF3, 0xEE},  // ó о
    {0xF4, 0xEE},  // ô о
    {0xF5, 0xEE},  // ő о
    {0xF6, 0xEE},  // ö о
    {0xF7, 0x3A},  // ÷ :
    {0xF8, 0x72},  // ř r
    {0xF9, 0xF3},  // ů у
    {0xFA, 0xF3},  // ú у
    {0xFB, 0xF3},  // ű у
    {0xFC, 0xF3},  // ü у
    {0xFD, 0x79},  // ý y
    {0xFE, 0x74},  // ţ t
    {0xFF, 0xB7},  // ˙ ·
};

// Kind 1 beyond the DOS rows: guillemets carried over.
constexpr Row kLatinYusciiExtraRows[] = {
    {0xAE, 0xAB},  // « «
    {0xAF, 0xBB},  // » »
};

// Kind 1: the rest of code page 437 has no Serbian Cyrillic counterpart.
struct Range {
  unsigned char first;
  unsigned char last;
};
constexpr Range kLatinYusciiUnmappable[] = {
    {0x9B, 0x9F}, {0xA4, 0xA9}, {0xAB, 0xAD}, {0xB0, 0xF0},
    {0xF2, 0xF6}, {0xF9, 0xF9}, {0xFB, 0xFE},
};

// Kind 2 beyond the YUSCII rows.
constexpr Row kLatinYusciiTo1250Extra[] = {
    {0x8E, 0xC6},  // Ć
    {0x90, 0xF0},  // đ
    {0x9E, 0xE6},  // ć
    {0xA3, 0x3C},  // <
    {0xB8, 0xEB},  // ë
    {0xBC, 0x6A},  // j
};

// Kind 3 beyond the shared groups: Q W X for Љ Њ Џ, and three upper-half
// positions.
constexpr Row kCyrillicYusciiExtraRows[] = {
    {0x51, 0x8A},  // Q Љ
    {0x57, 0x8C},  // W Њ
    {0x58, 0x8F},  // X Џ
    {0x71, 0x9A},  // q љ
    {0x77, 0x9C},  // w њ
    {0x78, 0x9F},  // x џ
    {0x9E, 0xE6},  // ж
    {0xB8, 0xEB},  // л
    {0xBC, 0x6A},  // j
};

// Kind 4: CP1251 Cyrillic to CP1250 Latin; Љ Њ Џ become pair codes.
constexpr Row kCyrillic1251ToLatinRows[] = {
    {0x80, 0xD0},   {0x90, 0xF0},    // Ђ Đ   ђ đ
    {0x8A, 0x4C4A}, {0x9A, 0x6C6A},  // Љ LJ  љ lj
    {0x8C, 0x4E4A}, {0x9C, 0x6E6A},  // Њ NJ  њ nj
    {0x8E, 0xC6},   {0x9E, 0xE6},    // Ћ Ć   ћ ć
    {0x8F, 0x448E}, {0x9F, 0x649E},  // Џ DŽ  џ dž
    {0xA3, 0x4A},   {0xBC, 0x6A},    // Ј J   ј j
    {0xA8, 0xCB},   {0xB8, 0xEB},    // Ё Ë   ё ë
    {0xC0, 0x41},   {0xE0, 0x61},    // А A
    {0xC1, 0x42},   {0xE1, 0x62},    // Б B
    {0xC2, 0x56},   {0xE2, 0x76},    // В V
    {0xC3, 0x47},   {0xE3, 0x67},    // Г G
    {0xC4, 0x44},   {0xE4, 0x64},    // Д D
    {0xC5, 0x45},   {0xE5, 0x65},    // Е E
    {0xC6, 0x8E},   {0xE6, 0x9E},    // Ж Ž
    {0xC7, 0x5A},   {0xE7, 0x7A},    // З Z
    {0xC8, 0x49},   {0xE8, 0x69},    // И I
    {0xCA, 0x4B},   {0xEA, 0x6B},    // К K
    {0xCB, 0x4C},   {0xEB, 0x6C},    // Л L
    {0xCC, 0x4D},   {0xEC, 0x6D},    // М M
    {0xCD, 0x4E},   {0xED, 0x6E},    // Н N
    {0xCE, 0x4F},   {0xEE, 0x6F},    // О O
    {0xCF, 0x50},   {0xEF, 0x70},    // П P
    {0xD0, 0x52},   {0xF0, 0x72},    // Р R
    {0xD1, 0x53},   {0xF1, 0x73},    // С S
    {0xD2, 0x54},   {0xF2, 0x74},    // Т T
    {0xD3, 0x55},   {0xF3, 0x75},    // У U
    {0xD4, 0x46},   {0xF4, 0x66},    // Ф F
    {0xD5, 0x48},   {0xF5, 0x68},    // Х H
    {0xD6, 0x43},   {0xF6, 0x63},    // Ц C
    {0xD7, 0xC8},   {0xF7, 0xE8},    // Ч Č
    {0xD8, 0x8A},   {0xF8, 0x9A},    // Ш Š
};

// Kind 5: characters ISO-8859-5 lacks, given a look-alike.
constexpr Row kIso8859_5Substitutes[] = {
    {0x8B, 0x22},  // ‹ "
    {0x9B, 0x22},  // › "
    {0xA5, 0xB3},  // Ґ Г
    {0xA6, 0x7C},  // ¦ |
    {0xA9, 0x43},  // © C
    {0xAB, 0x22},  // « "
    {0xB4, 0xD3},  // ґ г
    {0xBB, 0x22},  // » "
};

constexpr ConversionTable Identity() {
  ConversionTable table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = i;
  }
  return table;
}

constexpr void Apply(ConversionTable& table, Rows rows) {
  for (const Row& row : rows) {
    table[row.from] = row.to;
  }
}

constexpr ConversionTable Build(std::initializer_list<Rows> groups) {
  ConversionTable table = Identity();
  for (Rows rows : groups) {
    Apply(table, rows);
  }
  return table;
}

// Where the character of a CP1251 byte sits in ISO-8859-5, or -1.
constexpr int Iso8859_5PositionOf(char16_t character) {
  for (int i = 0xA0; i < 0x100; ++i) {
    if (codepage::kIso8859_5[static_cast<std::size_t>(i - 0x80)] == character) {
      return i;
    }
  }
  return -1;
}

constexpr ConversionTable BuildCyrillic1251ToIso8859_5() {
  ConversionTable table = Identity();
  for (int b = 0x80; b < 0x100; ++b) {
    const char16_t character = codepage::kCp1251[static_cast<std::size_t>(b - 0x80)];
    const int position = character == 0 ? -1 : Iso8859_5PositionOf(character);
    if (position >= 0) {
      table[static_cast<std::size_t>(b)] = position;
    }
  }
  Apply(table, kIso8859_5Substitutes);
  return table;
}

constexpr ConversionTable BuildIso8859_5ToCyrillic1251() {
  ConversionTable table = Identity();
  for (int b = 0xA0; b < 0x100; ++b) {
    const char16_t character = codepage::kIso8859_5[static_cast<std::size_t>(b - 0x80)];
    for (int c = 0x80; c < 0x100; ++c) {
      if (codepage::kCp1251[static_cast<std::size_t>(c - 0x80)] == character) {
        table[static_cast<std::size_t>(b)] = c;
        break;
      }
    }
  }
  return table;
}

constexpr ConversionTable BuildLatinYusciiToCyrillic1251() {
  ConversionTable table =
      Build({kPlainLetterRows, kYusciiRowsCyrillic1251, kDosRows, kLatinYusciiExtraRows});
  for (const Range& range : kLatinYusciiUnmappable) {
    for (int b = range.first; b <= range.last; ++b) {
      table[static_cast<std::size_t>(b)] = kUnmappableMark;
    }
  }
  return table;
}

}  // namespace

constexpr ConversionTable kLatin1250ToCyrillic1251 = Build({kPlainLetterRows, kLatin1250UpperRows});
constexpr ConversionTable kLatinYusciiToCyrillic1251 = BuildLatinYusciiToCyrillic1251();
constexpr ConversionTable kLatinYusciiToLatin1250 =
    Build({kYusciiRowsLatin1250, kLatinYusciiTo1250Extra});
constexpr ConversionTable kCyrillicYusciiToCyrillic1251 =
    Build({kPlainLetterRows, kYusciiRowsCyrillic1251, kDosRows, kCyrillicYusciiExtraRows});
constexpr ConversionTable kCyrillic1251ToLatin1250 = Build({kCyrillic1251ToLatinRows});
constexpr ConversionTable kCyrillic1251ToIso8859_5 = BuildCyrillic1251ToIso8859_5();
constexpr ConversionTable kIso8859_5ToCyrillic1251 = BuildIso8859_5ToCyrillic1251();

// What markup skipping relies on, checked where the tables are made.
constexpr bool KeepsMarkupBrackets(const ConversionTable& table) {
  return table[0x3C] == 0x3C && table[0x3E] == 0x3E;
}
static_assert(KeepsMarkupBrackets(kLatin1250ToCyrillic1251));
static_assert(KeepsMarkupBrackets(kLatinYusciiToCyrillic1251));
static_assert(KeepsMarkupBrackets(kLatinYusciiToLatin1250));
static_assert(KeepsMarkupBrackets(kCyrillicYusciiToCyrillic1251));
static_assert(KeepsMarkupBrackets(kCyrillic1251ToLatin1250));
static_assert(KeepsMarkupBrackets(kCyrillic1251ToIso8859_5));
static_assert(KeepsMarkupBrackets(kIso8859_5ToCyrillic1251));

// The vector kernels' lookups cover the groups each table changes, and no
// more, or they would convert wrongly or pay for nothing.
static_assert(detail::ChangingGroups(kLatin1250ToCyrillic1251) == detail::kChangingGroups[0]);
static_assert(detail::ChangingGroups(kLatinYusciiToCyrillic1251) == detail::kChangingGroups[1]);
static_assert(detail::ChangingGroups(kLatinYusciiToLatin1250) == detail::kChangingGroups[2]);
static_assert(detail::ChangingGroups(kCyrillicYusciiToCyrillic1251) ==
              detail::kChangingGroups[3]);
static_assert(detail::ChangingGroups(kCyrillic1251ToLatin1250) == detail::kChangingGroups[4]);
static_assert(detail::ChangingGroups(kCyrillic1251ToIso8859_5) == detail::kChangingGroups[5]);
static_assert(detail::ChangingGroups(kIso8859_5ToCyrillic1251) == detail::kChangingGroups[6]);
static_assert(detail::PairCodeGroups(kCyrillic1251ToLatin1250) == detail::kPairCodeGroups);
// Only kind 4 writes pair codes.
static_assert(detail::PairCodeGroups(kLatin1250ToCyrillic1251) == 0);
static_assert(detail::PairCodeGroups(kLatinYusciiToCyrillic1251) == 0);
static_assert(detail::PairCodeGroups(kLatinYusciiToLatin1250) == 0);
static_assert(detail::PairCodeGroups(kCyrillicYusciiToCyrillic1251) == 0);
static_assert(detail::PairCodeGroups(kCyrillic1251ToIso8859_5) == 0);
static_assert(detail::PairCodeGroups(kIso8859_5ToCyrillic1251) == 0);

const ConversionTable Latin1250ToCyrillic1251 = kLatin1250ToCyrillic1251;
const ConversionTable LatinYusciiToCyrillic1251 = kLatinYusciiToCyrillic1251;
const ConversionTable LatinYusciiToLatin1250 = kLatinYusciiToLatin1250;
const ConversionTable CyrillicYusciiToCyrillic1251 = kCyrillicYusciiToCyrillic1251;
const ConversionTable Cyrillic1251ToLatin1250 = kCyrillic1251ToLatin1250;
const ConversionTable Cyrillic1251ToIso8859_5 = kCyrillic1251ToIso8859_5;
const ConversionTable Iso8859_5ToCyrillic1251 = kIso8859_5ToCyrillic1251;

}  // namespace tavrik
