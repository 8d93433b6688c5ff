// The worked examples of the conversion routine and the digraph pass, as rows.
#include <gtest/gtest.h>

#include "engine/digraph.h"
#include "tests/engine/bytes.h"

namespace tavrik::test {
namespace {

// Feeds short byte strings written in hex through Convert and compares the hex of what comes back,
// one test case per table row, in the modes the row names. Two separate tests follow. One gives
// ConvertText lengths of zero and below and expects an untouched destination; the other calls the
// two digraph functions directly and expects the bytes Convert gives for kind 0.
enum class Mode { Plain, Tagged, Both };

struct Example {
  const char* name;
  ConversionKind kind;
  Mode mode;
  const char* source;
  const char* expected;
};

// Pairs are taken from the left and used up: 4C 6A 6A gives 8A for the first two bytes and BC for
// the j left over, while 4C 4C 6A gives CB for the lone L and then 8A. Kinds 0 and 1 can shorten
// the text, kind 4 can double it.
const Example kExamples[] = {
    {"Konj folds at the very end", 0, Mode::Both, "4B 6F 6E 6A", "CA EE 9C"},
    {"Ljubav", 0, Mode::Both, "4C 6A 75 62 61 76", "8A F3 E1 E0 E2"},
    {"LJUBAV", 0, Mode::Both, "4C 4A 55 42 41 56", "8A D3 C1 C0 C2"},
    {"lJ takes the case of the first letter", 0, Mode::Both, "6C 4A", "9A"},
    {"NJ", 0, Mode::Both, "4E 4A", "8C"},
    {"nj", 0, Mode::Both, "6E 6A", "9C"},
    {"Dzem with CP1250 z-caron", 0, Mode::Both, "44 9E 65 6D", "8F E5 EC"},
    {"dZ", 0, Mode::Both, "64 8E", "9F"},
    {"Ljj: the second letter is consumed", 0, Mode::Both, "4C 6A 6A", "8A BC"},
    {"LLj: greedy from the left", 0, Mode::Both, "4C 4C 6A", "CB 8A"},
    {"one byte L", 0, Mode::Both, "4C", "CB"},
    {"one byte j", 0, Mode::Both, "6A", "BC"},
    {"kind 1 Njiva", 1, Mode::Both, "4E 6A 69 76 61", "8C E8 E2 E0"},
    {"kind 1 YUSCII z forms no pair", 1, Mode::Both, "44 60 65 6D", "C4 E6 E5 EC"},
    {"kind 1 still folds CP1250 z-caron", 1, Mode::Both, "44 9E", "8F"},
    {"digraph inside a tag is copied", 0, Mode::Tagged, "3C 4C 6A 3E 4C 6A", "3C 4C 6A 3E 8A"},
    {"a tag between the letters breaks the pair", 0, Mode::Tagged, "4C 3C 6A 3E", "CB 3C 6A 3E"},
    {"fold right before an unclosed tag", 0, Mode::Tagged, "4C 6A 3C", "8A 3C"},
    {"kind 2 Sampa", 2, Mode::Both, "5B 61 6D 70 61", "8A 61 6D 70 61"},
    {"kind 4 ljubav", 4, Mode::Both, "9A F3 E1 E0 E2", "6C 6A 75 62 61 76"},
    {"kind 4 worst case doubles", 4, Mode::Both, "8A 8C 8F 9A 9C 9F",
     "4C 4A 4E 4A 44 8E 6C 6A 6E 6A 64 9E"},
    {"kind 4 pair code inside a tag stays one byte", 4, Mode::Tagged, "3C 9A 3E 9A",
     "3C 9A 3E 6C 6A"},
    {"kind 5 Djak", 5, Mode::Both, "80 E0 EA", "A2 D0 DA"},
    {"kind 6 Djak back", 6, Mode::Both, "A2 D0 DA", "80 E0 EA"},
    {"kind 3 nested tags", 3, Mode::Tagged, "3C 61 3C 62 3E 63 3E 64",
     "3C 61 3C 62 3E 63 3E E4"},
    {"kind 3 tag skipped", 3, Mode::Tagged, "3C 61 3E 61", "3C 61 3E E0"},
    {"kind 3 plain converts inside brackets", 3, Mode::Plain, "3C 61 3E 61", "3C E0 3E E0"},
    {"kind 3 unclosed tag", 3, Mode::Tagged, "61 3C 61", "E0 3C 61"},
    {"kind 3 stray closing bracket", 3, Mode::Tagged, "61 3E 61", "E0 3E E0"},
    {"a 0 byte passes and counts", 4, Mode::Both, "00 9A 00", "00 6C 6A 00"},
    {"unknown kind copies", -1, Mode::Both, "9A 3C 00 FF", "9A 3C 00 FF"},
    {"kind 7 copies too", 7, Mode::Both, "4C 6A", "4C 6A"},
};

class ConvertExample : public ::testing::TestWithParam<Example> {};

TEST_P(ConvertExample, GivesItsBytesAndCount) {
  const Example& example = GetParam();
  const Bytes source = Hex(example.source);
  for (bool tagged : {false, true}) {
    // Brackets can make the modes differ: for kind 3, 3C 61 3E 61 gives 3C 61 3E E0 tagged but 3C
    // E0 3E E0 plain, so each has its own row.
    if ((example.mode == Mode::Plain && tagged) || (example.mode == Mode::Tagged && !tagged)) {
      continue;
    }
    EXPECT_EQ(ToHex(Convert(source, tagged, example.kind)), example.expected)
        << (tagged ? "tagged" : "plain");
  }
}

// Row numbers serve as test names because GoogleTest takes only letters, digits and underscores
// there, and the row names have spaces and colons.
INSTANTIATE_TEST_SUITE_P(Examples, ConvertExample, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

TEST(ConvertText, NothingPositiveLengthWritesNothing) {
  unsigned char source[4] = {0x4C, 0x6A, 0x3C, 0x9A};
  // Runs from one below the known kinds to one past them, so unknown kinds are held to the same
  // rule.
  for (ConversionKind kind = -1; kind <= kKindCount; ++kind) {
    for (bool tagged : {false, true}) {
      for (std::int32_t length : {0, -1, -1000}) {
        unsigned char destination[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(ConvertText(source, destination, length, tagged, kind), 0);
        for (unsigned char b : destination) ASSERT_EQ(b, 0xEE);
      }
    }
  }
}

TEST(DigraphTransliterate, DirectCallsMatchTheDispatch) {
  const Bytes source = Hex("3C 4C 6A 3E 4C 6A 44 9E");
  for (bool tagged : {false, true}) {
    // Room for the source length is enough because folding never lengthens the text: plain mode
    // folds all three pairs and turns 8 bytes into 5, tagged mode copies the bracketed pair and
    // gives 6.
    Bytes destination(source.size(), 0xEE);
    const auto fn = tagged ? DigraphTransliterateTagged : DigraphTransliterate;
    const std::int32_t n = fn(Latin1250ToCyrillic1251, source.data(), destination.data(),
                              static_cast<std::int32_t>(source.size()));
    destination.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(destination, Convert(source, tagged, 0));
  }
}

}  // namespace
}  // namespace tavrik::test
