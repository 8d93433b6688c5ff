// Pieces of text converted as one text and cut back into the pieces.
#include "formats/flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/formats/fixtures.h"

namespace tavrik::formats {
namespace {

using test::Params;

// A piece of text, or a point where words stop (the whitespace the rules see).
struct Step {
  std::string text;
  char separator = 0;
};

std::vector<std::string> Pieces(const ConversionParams& params, const std::vector<Step>& steps) {
  CFlow flow(params);
  std::vector<std::size_t> numbers;
  std::uint64_t offset = 0;
  for (const Step& step : steps) {
    if (step.separator != 0) {
      flow.Separate(step.separator);
    } else {
      numbers.push_back(flow.Add(step.text, offset));
      offset += step.text.size();
    }
  }
  EXPECT_TRUE(flow.Run());
  EXPECT_FALSE(flow.WentPieceByPiece());
  std::vector<std::string> out;
  for (std::size_t n : numbers) out.emplace_back(flow.Output(n));
  return out;
}

struct FlowCase {
  const char* what;
  ScriptChange change;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

TEST(FormatFlow, WordsGoOnAcrossPiecesAndStopAtSeparators) {
  const ScriptChange toCyr = ScriptChange::latinToCyrillic;
  const ScriptChange toLat = ScriptChange::cyrillicToLatin;
  const FlowCase cases[] = {
      {"digraph cut after its first letter", toCyr, {{"L"}, {"jubav"}}, {"Љ", "убав"}},
      {"digraph whole in the first piece", toCyr, {{"Lj"}, {"ubav"}}, {"Љ", "убав"}},
      {"digraph cut, capitals", toCyr, {{"N"}, {"J"}, {"EGOŠ"}}, {"Њ", "", "ЕГОШ"}},
      {"dž cut in the middle of a word", toCyr, {{"sve"}, {"d"}, {"žem"}}, {"све", "џ", "ем"}},
      {"pieces at spaces", toCyr, {{"Konj "}, {"i"}, {" ljubav"}}, {"Коњ ", "и", " љубав"}},
      {"a separator stops the digraph", toCyr, {{"L"}, {"", ' '}, {"j"}}, {"Л", "ј"}},
      {"a line end stops it too", toCyr, {{"n"}, {"", '\n'}, {"j"}}, {"н", "ј"}},
      {"empty pieces", toCyr, {{""}, {"nj"}, {""}}, {"", "њ", ""}},
      {"Cyrillic letter that becomes two", toLat, {{"Љ"}, {"убав"}}, {"LJ", "ubav"}},
      {"many pieces in one word",
       toLat,
       {{"ђ"}, {"у"}, {"р"}, {"ђ"}, {"ев"}, {"дан"}},
       {"đ", "u", "r", "đ", "ev", "dan"}},
      {"whitespace inside pieces kept", toLat, {{" \tа\n"}, {"  б  "}}, {" \ta\n", "  b  "}},
      {"nothing to change", ScriptChange::none, {{"L"}, {"j"}}, {"L", "j"}},
  };
  for (const FlowCase& c : cases) {
    EXPECT_EQ(Pieces(Params(c.change), c.steps), c.expected) << c.what;
  }
}

TEST(FormatFlow, EightBitEncodingsOnBothSides) {
  // CP1250 Latin in, CP1251 Cyrillic out: "Lj" "ubav" "Đ".
  EXPECT_EQ(Pieces(Params(ScriptChange::latinToCyrillic, Encoding::cp1250, Encoding::cp1251),
                   {{"L"}, {"jubav "}, {"\xD0"}}),
            (std::vector<std::string>{"\x8A", "\xF3\xE1\xE0\xE2 ", "\x80"}));
  // UTF-8 Cyrillic to CP1250 Latin.
  EXPECT_EQ(Pieces(Params(ScriptChange::cyrillicToLatin, Encoding::utf8, Encoding::cp1250),
                   {{"Ша"}, {"ћ"}}),
            (std::vector<std::string>{"\x8A"
                                      "a",
                                      "\xE6"}));
}

TEST(FormatFlow, ThePiecesTogetherAreTheWholeTextConverted) {
  const std::string text =
      "Ljubav, njega i džem. NJIVA Đorđe: lj-nj-dž; Konj\tmoj\nnajbolji šljunak.";
  const ConversionParams params = Params(ScriptChange::latinToCyrillic);
  const std::string whole = ConvertString(params, text);
  // Cut at every place, so that every boundary lands inside a word, at a
  // space, or between the letters of a digraph.
  for (std::size_t step = 1; step <= 7; ++step) {
    CFlow flow(params);
    std::vector<std::size_t> numbers;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = std::min(text.size(), at + step);
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      numbers.push_back(flow.Add(text.substr(at, end - at), at));
      at = end;
    }
    ASSERT_TRUE(flow.Run());
    std::string joined;
    for (std::size_t n : numbers) joined += flow.Output(n);
    EXPECT_EQ(joined, whole) << "pieces of " << step << " bytes";
  }
}

// Words are found many bytes at a time: words of every length up to past
// two such steps, every kind of whitespace, control characters inside a
// word, and boundaries cut at every few bytes must still line up.
TEST(FormatFlow, WordsOfEveryLengthLineUp) {
  const char* const spaces[] = {" ", "\t", "\n", "\r\n", "\v", "\f", "  "};
  std::string text;
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string word;
    while (word.size() < length) word += length % 3 == 0 ? "lj" : length % 3 == 1 ? "nj" : "ž";
    if (length % 7 == 0) word[length / 2] = '\x01';  // not whitespace
    text += word + spaces[length % 7];
  }
  const ConversionParams params = Params(ScriptChange::latinToCyrillic);
  const std::string whole = ConvertString(params, text);
  for (std::size_t step : {5u, 13u, 31u, 1000u}) {
    CFlow flow(params);
    std::vector<std::size_t> numbers;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = std::min(text.size(), at + step);
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      numbers.push_back(flow.Add(text.substr(at, end - at), at));
      at = end;
    }
    ASSERT_TRUE(flow.Run());
    EXPECT_FALSE(flow.WentPieceByPiece()) << "pieces of " << step << " bytes";
    std::string joined;
    for (std::size_t n : numbers) joined += flow.Output(n);
    EXPECT_EQ(joined, whole) << "pieces of " << step << " bytes";
  }
}

TEST(FormatFlow, AStopSaysWhereInTheSource) {
  // "Ω" has no place in CP1251; it is the third character of the second
  // line, in the second piece, which starts at source offset 100.
  CFlow flow(Params(ScriptChange::latinToCyrillic, Encoding::utf8, Encoding::cp1251));
  flow.Add("Konj\n", 0);
  flow.Separate('\n');
  flow.Add("lj\xCE\xA9", 100);
  EXPECT_FALSE(flow.Run());
  EXPECT_TRUE(flow.Report().stopped);
  EXPECT_EQ(flow.Report().unmappable, U'Ω');
  EXPECT_EQ(flow.StopOffset(), 102u);
}

TEST(FormatFlow, InvalidBytesAreCountedAtTheirSourceOffset) {
  CFlow flow(Params(ScriptChange::latinToCyrillic));
  flow.Add("abc", 10);
  flow.Separate(' ');
  flow.Add("d\xFF", 50);
  ASSERT_TRUE(flow.Run());
  EXPECT_EQ(flow.Report().invalidBytes, 1u);
  EXPECT_EQ(flow.Report().firstInvalidOffset, 51u);
  EXPECT_EQ(flow.Output(1), "д\xFF");
}

}  // namespace
}  // namespace tavrik::formats
