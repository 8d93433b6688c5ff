// Content of the seven tables: counts, the shared ground, the round trips
// between them, and kinds 5 and 6 checked against glibc's own charts.
#include <iconv.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "engine/convert.h"

namespace tavrik {
namespace {

int ChangedEntries(const ConversionTable& table) {
  int changed = 0;
  for (int b = 0; b < 256; ++b) changed += table[static_cast<std::size_t>(b)] != b;
  return changed;
}

TEST(Tables, EachKindChangesItsNumberOfEntries) {
  const int expected[kKindCount] = {142, 179, 16, 97, 62, 102, 94};
  for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
    EXPECT_EQ(ChangedEntries(*TableForKind(kind)), expected[kind]) << "kind " << kind;
  }
  EXPECT_EQ(TableForKind(-1), nullptr);
  EXPECT_EQ(TableForKind(kKindCount), nullptr);
}

TEST(Tables, SharedGround) {
  for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
    const ConversionTable& table = *TableForKind(kind);
    for (int b = 0; b < 0x40; ++b) EXPECT_EQ(table[b], b) << "kind " << kind << " byte " << b;
    for (int b : {0x59, 0x5F, 0x79, 0x7F, 0x91, 0x92, 0x98}) {
      EXPECT_EQ(table[b], b) << "kind " << kind << " byte " << b;
    }
    for (int b = 1; b < 256; ++b) {
      const std::int32_t entry = table[static_cast<std::size_t>(b)];
      EXPECT_GT(entry, 0) << "only 0 gives 0; kind " << kind << " byte " << b;
      const bool bracket = entry == 0x3C || entry == 0x3E;
      const bool allowed = (b == 0x3C || b == 0x3E) || (kind == 2 && b == 0xA3);
      EXPECT_TRUE(!bracket || allowed) << "kind " << kind << " byte " << b;
      EXPECT_TRUE(kind == 4 || entry <= 0xFF) << "pair code outside kind 4";
    }
  }
}

TEST(Tables, OnlyTheSixCyrillicPairLettersHavePairCodes) {
  std::set<int> pairs;
  for (int b = 0; b < 256; ++b) {
    if (Cyrillic1251ToLatin1250[static_cast<std::size_t>(b)] > 0xFF) pairs.insert(b);
  }
  EXPECT_EQ(pairs, (std::set<int>{0x8A, 0x8C, 0x8F, 0x9A, 0x9C, 0x9F}));
  EXPECT_EQ(Cyrillic1251ToLatin1250[0x8A], 0x4C4A);
  EXPECT_EQ(Cyrillic1251ToLatin1250[0x9A], 0x6C6A);
  EXPECT_EQ(Cyrillic1251ToLatin1250[0x8F], 0x448E);
  EXPECT_EQ(Cyrillic1251ToLatin1250[0xDF], 0xDF);  // Я stays, reads ß in CP1250
  EXPECT_EQ(Cyrillic1251ToLatin1250[0xA8], 0xCB);  // Ё -> Ë
}

struct Spot {
  ConversionKind kind;
  int from;
  int to;
};

// Entries that the rules single out, where a slip in a row would show.
const Spot kSpots[] = {
    {0, 0x51, 0x51}, {0, 0x57, 0x57}, {0, 0x58, 0x58}, {0, 0x59, 0x59},  // Q W X Y stay Latin
    {0, 0xF8, 0x72}, {0, 0xE9, 0xE5},                                    // ř -> r, é -> е
    {0, 0xCE, 0xAF}, {0, 0xEE, 0xE8},                                    // Î -> Ї, î -> и
    {0, 0x89, 0x95}, {0, 0xAC, 0x95}, {0, 0x80, 0x88},                   // ‰ ¬ out, € moves
    {0, 0xA5, 0x41}, {0, 0xB9, 0x61}, {0, 0xFF, 0xB7}, {0, 0xB4, 0x27},
    {1, 0xC4, 0x95}, {3, 0xC4, 0xC4},  // box drawing: unmappable vs kept
    {1, 0x51, 0x51}, {1, 0xAE, 0xAB}, {1, 0xAF, 0xBB}, {1, 0xF0, 0x95}, {1, 0xF1, 0xB1},
    {1, 0xF7, 0x7E}, {1, 0xFF, 0xA0}, {1, 0x8B, 0xBF},
    {3, 0xB8, 0xEB}, {3, 0xBC, 0x6A}, {3, 0x9E, 0xE6}, {3, 0x51, 0x8A}, {3, 0x78, 0x9F},
    {3, 0x59, 0x59}, {3, 0x79, 0x79},
    {2, 0xA3, 0x3C}, {2, 0x8E, 0xC6}, {2, 0xBC, 0x6A},
    {5, 0xD4, 0xC4}, {5, 0xD5, 0xC5}, {5, 0xB9, 0xF0}, {5, 0xA7, 0xFD}, {5, 0x98, 0x98},
    {5, 0xA5, 0xB3}, {5, 0xB4, 0xD3}, {5, 0xA0, 0xA0}, {5, 0xAD, 0xAD},
    {6, 0x80, 0x80}, {6, 0x9F, 0x9F}, {6, 0xF0, 0xB9}, {6, 0xFD, 0xA7},
};

TEST(Tables, SingledOutEntries) {
  for (const Spot& spot : kSpots) {
    EXPECT_EQ((*TableForKind(spot.kind))[static_cast<std::size_t>(spot.from)], spot.to)
        << "kind " << spot.kind << " byte " << std::hex << spot.from;
  }
}

// Applies a table whose entries are single bytes.
int Through(const ConversionTable& table, int b) {
  return table[static_cast<std::size_t>(b)];
}

TEST(Tables, LatinToCyrillicAndBackGivesEverySerbianLetter) {
  // The 22 plain letters and Š Ž Ć Č Đ, capital and small, in CP1250.
  std::vector<int> letters = {0x8A, 0x8E, 0xC6, 0xC8, 0xD0, 0x9A, 0x9E, 0xE6, 0xE8, 0xF0};
  for (const char* plain = "ABCDEFGHIJKLMNOPRSTUVZ"; *plain; ++plain) {
    letters.push_back(*plain);
    letters.push_back(*plain + 0x20);
  }
  ASSERT_EQ(letters.size(), 54u);
  for (int letter : letters) {
    EXPECT_EQ(Through(Cyrillic1251ToLatin1250, Through(Latin1250ToCyrillic1251, letter)), letter)
        << std::hex << letter;
  }
}

TEST(Tables, LatinYusciiToCyrillicAndBackEqualsLatinYusciiToLatin) {
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(Through(Cyrillic1251ToLatin1250, Through(LatinYusciiToCyrillic1251, b)),
              Through(LatinYusciiToLatin1250, b))
        << std::hex << b;
  }
}

TEST(Tables, Cp1251ToIsoAndBack) {
  // Bytes without an ISO-8859-5 counterpart that come back as another byte.
  const std::pair<int, int> changed[] = {
      {0x8B, 0x22}, {0x9B, 0x22}, {0xAB, 0x22}, {0xBB, 0x22}, {0xA5, 0xC3}, {0xB4, 0xE3},
      {0xA6, 0x7C}, {0xA9, 0x43}, {0xA4, 0xAA}, {0xAC, 0x8D}, {0xAE, 0xA1}, {0xB0, 0xC0},
      {0xB1, 0xC1}, {0xB5, 0xC5}, {0xB6, 0xC6}, {0xB7, 0xC7},
  };
  for (int b = 0; b < 256; ++b) {
    int expected = b;
    for (auto [from, to] : changed) {
      if (from == b) expected = to;
    }
    EXPECT_EQ(Through(Iso8859_5ToCyrillic1251, Through(Cyrillic1251ToIso8859_5, b)), expected)
        << std::hex << b;
  }
  // Each Cyrillic letter of both code pages gets an output byte of its own.
  std::set<int> outputs;
  for (int b = 0xC0; b < 0x100; ++b) outputs.insert(Through(Cyrillic1251ToIso8859_5, b));
  EXPECT_EQ(outputs.size(), 64u);
}

// One byte through glibc's converter, or nothing when the target lacks it.
std::optional<int> Iconv(const char* from, const char* to, int b) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in = static_cast<char>(b);
  char out[8];
  char* inp = &in;
  char* outp = out;
  size_t inleft = 1;
  size_t outleft = sizeof out;
  const size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || outp - out != 1) return std::nullopt;
  return static_cast<unsigned char>(out[0]);
}

// The charts typed into the engine agree with an independent copy of them.
TEST(Tables, KindsFiveAndSixAgreeWithGlibc) {
  if (!Iconv("CP1251", "ISO-8859-5", 0xC0)) GTEST_SKIP() << "glibc lacks CP1251";
  for (int b = 0x80; b < 0x100; ++b) {
    if (auto iso = Iconv("CP1251", "ISO-8859-5", b)) {
      EXPECT_EQ(Through(Cyrillic1251ToIso8859_5, b), *iso) << std::hex << b;
    }
    if (b >= 0xA0) {
      auto cp = Iconv("ISO-8859-5", "CP1251", b);
      ASSERT_TRUE(cp.has_value()) << std::hex << b;
      EXPECT_EQ(Through(Iso8859_5ToCyrillic1251, b), *cp) << std::hex << b;
    }
  }
}

}  // namespace
}  // namespace tavrik
