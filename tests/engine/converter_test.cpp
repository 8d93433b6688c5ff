// The general conversions: any encoding to any other, with and without a
// change of script, whole or in chunks.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/code_page_text.h"
#include "engine/converter.h"
#include "engine/registry.h"
#include "tests/engine/bytes.h"

namespace tavrik::test {
namespace {

// Runs text through ConvertString and checks both the bytes and the report that comes with them.
// The first tests compare it with known answers: round trips through UTF-8, the byte routine
// Convert, and rows of text. Others cover invalid and unmappable input, the byte order mark, and
// feeding CConverter in chunks, where Convert is called once per chunk and Finish comes last. The
// final two set the default path of ConvertString against its reference path, chosen by a fourth
// argument of true, on generated text. Seeds are fixed, so a failure repeats.
ConversionParams Params(Encoding from, Encoding to, ScriptChange change = ScriptChange::none,
                        bool tagged = false) {
  ConversionParams params;
  params.from = from;
  params.to = to;
  params.change = change;
  params.tagged = tagged;
  return params;
}

std::string Conv(const ConversionParams& params, const std::string& text,
                 ConversionReport* report = nullptr) {
  return ConvertString(params, text, report);
}

constexpr Encoding kEightBit[] = {Encoding::cp1250, Encoding::cp1251, Encoding::iso8859_5,
                                  Encoding::yusciiLatin, Encoding::yusciiCyrillic};

// Each page must give all 256 byte values a character of their own, even those that stand for no
// letter, since two bytes sharing one would come back as the same byte.
TEST(Converter, EveryByteOfEveryPageComesBackThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (Encoding page : kEightBit) {
    ConversionReport there, back;
    const std::string utf8 = Conv(Params(page, Encoding::utf8), all, &there);
    EXPECT_EQ(there.invalidBytes, 0u);
    EXPECT_EQ(Conv(Params(Encoding::utf8, page), utf8, &back), all) << EncodingName(page);
    EXPECT_FALSE(back.stopped);
    EXPECT_EQ(back.invalidBytes, 0u);
  }
}

TEST(Converter, TheSevenKeepTheirBytes) {
  std::mt19937 rng(7);
  Bytes source(3000);
  for (auto& b : source) b = static_cast<unsigned char>(rng());
  const std::string text(source.begin(), source.end());
  for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
    for (bool tagged : {false, true}) {
      const ConversionParams params = ParamsOf(*FindConversion(kind), tagged, false);
      const Bytes expected = Convert(source, tagged, kind);
      EXPECT_EQ(Conv(params, text), std::string(expected.begin(), expected.end())) << kind;
    }
  }
}

// Serbian Latin that CP1250 holds, through UTF-8 and back into CP1251
// Cyrillic, comes out as the direct CP1250 conversion gives it.
TEST(Converter, LatinThroughUtf8MatchesTheDirectConversion) {
  // Characters are drawn one by one, so digraphs arise only where two picks happen to fit; the run
  // of L, j, N, D and ž that opens the second line makes that more frequent. Each character must
  // exist in CP1250, because a negative result of EncodeChar would be cast to a wrong byte.
  const std::u16string letters =
      u"ABCČĆDĐEFGHIJKLMNOPRSŠTUVZŽabcčćdđefghijklmnoprsštuvzž ,.;:!?-()\"'0123456789\n"
      u"LjNjDžljnjdžLJNJDŽQWXYqwxyáéíóúäöüÁÉÍÓÚř";
  std::mt19937 rng(11);
  for (int round = 0; round < 50; ++round) {
    std::string cp1250;
    for (int i = 0; i < 400; ++i) {
      cp1250 += static_cast<char>(EncodeChar(CodePage::Cp1250, letters[rng() % letters.size()]));
    }
    const Bytes source(cp1250.begin(), cp1250.end());
    const Bytes direct = Convert(source, false, 0);
    const std::string utf8 = Conv(Params(Encoding::cp1250, Encoding::utf8), cp1250);
    EXPECT_EQ(Conv(Params(Encoding::utf8, Encoding::cp1251, ScriptChange::latinToCyrillic), utf8),
              std::string(direct.begin(), direct.end()));
  }
}

struct TextRow {
  const char* name;
  ConversionParams params;
  std::string in;
  std::string out;
};

void PrintTo(const TextRow& row, std::ostream* os) { *os << row.name; }

class ConverterText : public ::testing::TestWithParam<TextRow> {};

TEST_P(ConverterText, Converts) {
  const TextRow& row = GetParam();
  EXPECT_EQ(Conv(row.params, row.in), row.out);
}

const auto kLatToCyr = Params(Encoding::utf8, Encoding::utf8, ScriptChange::latinToCyrillic);
const auto kCyrToLat = Params(Encoding::utf8, Encoding::utf8, ScriptChange::cyrillicToLatin);

// In the tagged row the quoted Lj is copied, the Lj between tags folds into Љ, and in L<b>j the
// tag keeps the letters apart, giving Л and ј. A capital Љ becomes LJ with both letters capital
// even before small ones, hence LJubav. Letters without a Cyrillic counterpart, such as Q, w and
// y, stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConverterText,
    ::testing::Values(
        TextRow{"digraphs", kLatToCyr, "Džon i Ljubav, šećer, NJIVA", "Џон и Љубав, шећер, ЊИВА"},
        TextRow{"decomposed", kLatToCyr, "s\u030Ce\u0107er D\u017E dz\u030C c\u0301",
                "шећер Џ џ ћ"},
        TextRow{"digraph letters", kLatToCyr, "\u01C5ep \u01C8ubav \u01CCiva", "Џеп Љубав њива"},
        TextRow{"kept Latin letters", kLatToCyr, "Qwerty x", "Qwертy x"},
        TextRow{"cyrillic stays", kLatToCyr, "Ђак and Lj", "Ђак анд Љ"},
        TextRow{"literal capitals", kCyrToLat, "Љубав ЊЕГОШ џеп", "LJubav NJEGOŠ džep"},
        TextRow{"other cyrillic", kCyrToLat, "щука, объём, юг, Ѓорѓе, Ґанок",
                "ščuka, ob\"ëm, jug, Đorđe, Ganok"},
        TextRow{"latin stays", kCyrToLat, "Ćao Шта", "Ćao Šta"},
        TextRow{"tagged",
                Params(Encoding::utf8, Encoding::utf8, ScriptChange::latinToCyrillic, true),
                "<a title=\"Lj\">Lj</a> L<b>j", "<a title=\"Lj\">Љ</a> Л<b>ј"},
        TextRow{"cp1251 to utf-8", Params(Encoding::cp1251, Encoding::utf8), "\x8A\xF3\xE1\xE0\xE2",
                "Љубав"},
        TextRow{"yuscii latin folds dž",
                Params(Encoding::yusciiLatin, Encoding::utf8, ScriptChange::latinToCyrillic),
                "D`ep {ta", "Џеп шта"},
        TextRow{"utf-8 to yuscii", Params(Encoding::utf8, Encoding::yusciiCyrillic), "Љубав и чај",
                "Qubav i ~aj"},
        TextRow{"iso-8859-5 to cp1250 latin",
                Params(Encoding::iso8859_5, Encoding::cp1250, ScriptChange::cyrillicToLatin),
                "\xA2\xD0\xDA",
                "\xD0"
                "ak"}),
    [](const ::testing::TestParamInfo<TextRow>& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
      return name;
    });

TEST(Converter, InvalidUtf8PassesAndIsCounted) {
  ConversionReport report;
  // The literal is split after \xFF because the c that follows is a hex digit and would be read
  // into the escape.
  EXPECT_EQ(Conv(kLatToCyr,
                 "ab\xFF"
                 "c\xC3(\xE2\x82",
                 &report),
            "аб\xFF"
            "ц\xC3(\xE2\x82");
  // FF counts one, C3 one because a bracket follows it instead of a continuation byte, and the
  // cut-off E2 82 two; the first of them comes after a and b, at offset 2.
  EXPECT_EQ(report.invalidBytes, 4u);
  EXPECT_EQ(report.firstInvalidOffset, 2u);
  EXPECT_FALSE(report.stopped);
  // Into an 8-bit page the bytes pass as they are too.
  EXPECT_EQ(Conv(Params(Encoding::utf8, Encoding::cp1251), "\xFF\xD0\x96", &report), "\xFF\xC6");
  // One and not five: a report that is used again starts from zero.
  EXPECT_EQ(report.invalidBytes, 1u);
}

TEST(Converter, UnmappableStopsWithItsPlaceOrIsReplaced) {
  ConversionReport report;
  ConversionParams params = Params(Encoding::utf8, Encoding::cp1251);
  Conv(params, "ред\nсе ž и 😀", &report);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(report.unmappable, U'ž');
  // Line and column count from 1, and the column counts characters: с, е and a space come before
  // ž, which makes it the fourth, though it starts at the sixth byte of its line.
  EXPECT_EQ(report.line, 2u);
  EXPECT_EQ(report.column, 4u);
  params.unmappable = Unmappable::replace;
  // One question mark stands for a whole character, so the four bytes of the emoji give a single
  // one and replaced comes to 2.
  EXPECT_EQ(Conv(params, "ž и 😀", &report), "? \xE8 ?");
  EXPECT_FALSE(report.stopped);
  EXPECT_EQ(report.replaced, 2u);
}

// From UTF-8 to UTF-8 a leading mark is kept, and into an 8-bit page it is dropped. From such a
// page it appears only with addBom, and even then not for empty text, which stays empty.
TEST(Converter, ByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(Conv(kLatToCyr, bom + "Lj"), bom + "Љ");
  EXPECT_EQ(Conv(Params(Encoding::utf8, Encoding::cp1251), bom + "Љ"), "\x8A");
  ConversionParams params = Params(Encoding::cp1251, Encoding::utf8);
  EXPECT_EQ(Conv(params, "\x8A"), "Љ");
  params.addBom = true;
  EXPECT_EQ(Conv(params, "\x8A"), bom + "Љ");
  EXPECT_EQ(Conv(params, ""), "");
}

// Chunks cut anywhere — inside a UTF-8 sequence, a digraph, a combining
// mark or a tag — give the bytes of the whole text at once.
TEST(Converter, ChunksGiveTheWholeTextsBytes) {
  const std::string text =
      "<p class=\"Nj\">Njegoš i Ljubav, dz\u030Cem, \u01C5ep</p>\xFF Lj <b>LJ\xE2\x82";
  const std::vector<ConversionParams> paramSets = {
      Params(Encoding::utf8, Encoding::utf8, ScriptChange::latinToCyrillic, true),
      Params(Encoding::utf8, Encoding::utf8, ScriptChange::latinToCyrillic, false),
      Params(Encoding::utf8, Encoding::cp1250, ScriptChange::none, true),
      Params(Encoding::utf8, Encoding::utf8, ScriptChange::cyrillicToLatin, true),
  };
  for (const ConversionParams& params : paramSets) {
    const std::string whole = Conv(params, text);
    // The first cut tries every byte position, the second every third position from there on;
    // equal cuts and cuts at the ends also pass empty chunks.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      for (std::size_t cut2 = cut; cut2 <= text.size(); cut2 += 3) {
        // A converter carries state from chunk to chunk, so each pair of cuts starts with a new
        // one.
        CConverter converter(params);
        std::string out(CConverter::OutputRoom(text.size()) * 3, '\0');
        auto* o = reinterpret_cast<unsigned char*>(out.data());
        const auto* in = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t n = converter.Convert(in, cut, o);
        // Each call writes after the output of the earlier ones, because it returns just the count
        // of bytes it wrote itself.
        n += converter.Convert(in + cut, cut2 - cut, o + n);
        n += converter.Convert(in + cut2, text.size() - cut2, o + n);
        // What the end of a chunk leaves undecided has to be held back, such as an L that may
        // still meet its j. Finish gives out what remains, such as the E2 82 that ends the text
        // unfinished.
        n += converter.Finish(o + n);
        out.resize(n);
        ASSERT_EQ(out, whole) << "cut at " << cut << ", " << cut2;
      }
    }
  }
}

TEST(Registry, NumbersIdsAndPairsAreUnique) {
  const auto all = Conversions();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Addresses are compared, not contents: if an id were used twice, the search could return just
    // one of the two entries, and the check on the other would fail. This also needs Conversions
    // to show the same storage that FindConversion points into, not a copy.
    EXPECT_EQ(FindConversion(all[i].id), &all[i]);
    EXPECT_EQ(FindConversion(all[i].from, all[i].to, all[i].change), &all[i]);
  }
  EXPECT_EQ(FindConversion(ConversionCount()), nullptr);
  EXPECT_EQ(FindConversion(-1), nullptr);
}

}  // namespace
}  // namespace tavrik::test

namespace tavrik::test {
namespace {

// Text weighted toward what the fast path must hand over: digraphs, marks,
// invalid bytes, characters some pages lack, tags, marks at the start.
std::string Tricky(std::mt19937& rng, std::size_t size) {
  static const char* const kPieces[] = {"L",         "j",
                                        "N",         "D",
                                        "ž",         "Ž",
                                        "d",         "n",
                                        "l",         "J",
                                        "z",         "c",
                                        "s\xCC\x8C", "c\xCC\x81",
                                        "<",         ">",
                                        " ",         "\n",
                                        "a",         "Љ",
                                        "ш",         "Џ",
                                        "щ",         "\xFF",
                                        "\xC3",      "\xE2\x82\xAC",
                                        "😀",         "\xEF\xBB\xBF",
                                        "č",         "ß",
                                        "é",         "Ǆ",
                                        "@",         "[",
                                        "{",         "~",
                                        "Q",         "x",
                                        "ь",         "\xC2\xA0"};
  std::string text;
  // Stops once size is reached, so the text can run up to three bytes over, when the four-byte
  // emoji starts at the last place; size 0 gives an empty text.
  while (text.size() < size) {
    if (rng() % 4 == 0) {
      text += static_cast<char>(rng());
    } else {
      text += kPieces[rng() % std::size(kPieces)];
    }
  }
  return text;
}

// Mostly plain running text in both scripts, the blocks a fast path takes
// whole, with now and then something it must hand over.
std::string Plain(std::mt19937& rng, std::size_t size) {
  static const char* const kWords[] = {
      "ljubav", "Њива", "čovek", "шећер",      "Džep",    "kuća ",   "и ",        "na ",
      "reč",    "дан",  ", ",    ".\n",        "  ",      "NJIVA",   "Ђурђевдан", "žaba",
      "šta",    "ћу",   "Ljubo", "dz\xCC\x8C", "„Nje“ –", "Џорџ џеп"};
  std::string text;
  while (text.size() < size) {
    text += kWords[rng() % std::size(kWords)];
    // About once in forty words a tricky piece takes the place of the space, which leaves long
    // plain runs between the interruptions.
    text += rng() % 40 == 0 ? Tricky(rng, 1) : " ";
  }
  return text;
}

// Every pair of encodings, every change of script, both modes, both ways of
// handling what the target cannot hold: the fast path gives the bytes and
// the report of the plain one, at every length and at every cut.
TEST(ConverterPaths, FastPathMatchesTheReference) {
  std::mt19937 rng(99);
  constexpr Encoding kAll[] = {Encoding::cp1250,      Encoding::cp1251,         Encoding::iso8859_5,
                               Encoding::yusciiLatin, Encoding::yusciiCyrillic, Encoding::utf8};
  for (Encoding from : kAll) {
    for (Encoding to : kAll) {
      for (ScriptChange change :
           {ScriptChange::none, ScriptChange::latinToCyrillic, ScriptChange::cyrillicToLatin}) {
        for (int variant = 0; variant < 4; ++variant) {
          // Bit 0 of variant sets tagged and bit 1 replacement, so variant 3 has both and variant
          // 0 neither.
          ConversionParams params = Params(from, to, change, variant & 1);
          if (variant & 2) params.unmappable = Unmappable::replace;
          // Combinations that LegacyKindOf gives a kind number are left out here; the numbered
          // kinds are compared with Convert in a test above.
          if (LegacyKindOf(params) >= 0) continue;
          for (int round = 0; round < 12; ++round) {
            // The text is built from UTF-8 pieces whatever the source encoding is; an 8-bit page
            // reads the same bytes as other characters, and both paths must still agree.
            const std::string text = round % 2 ? Tricky(rng, rng() % 300) : Plain(rng, rng() % 700);
            ConversionReport fast, plain;
            const std::string expected = ConvertString(params, text, &plain, true);
            ASSERT_EQ(ConvertString(params, text, &fast), expected)
                << EncodingName(from) << " -> " << EncodingName(to) << " " << int(change)
                << " variant " << variant;
            EXPECT_EQ(fast.stopped, plain.stopped);
            if (plain.stopped) continue;  // what lies beyond the stop is not looked at
            EXPECT_EQ(fast.invalidBytes, plain.invalidBytes);
            EXPECT_EQ(fast.firstInvalidOffset, plain.firstInvalidOffset);
            EXPECT_EQ(fast.replaced, plain.replaced);
            EXPECT_EQ(fast.line, plain.line);
            EXPECT_EQ(fast.column, plain.column);
          }
        }
      }
    }
  }
}

// Running text of both scripts with markup now and then, in the source
// encoding of a conversion.
std::string RunningText(std::mt19937& rng, Encoding encoding, std::size_t size) {
  static const char* const kTags[] = {"<b>", "</b>", "<i class=\"lj\">", "</i>", "<a href=x>"};
  std::string text;
  while (text.size() < size) {
    text += Plain(rng, 40 + rng() % 60);
    text += kTags[rng() % std::size(kTags)];
  }
  ConversionParams toSource = Params(Encoding::utf8, encoding);
  // The words come in both scripts, and CP1250, for one, holds no Cyrillic: without replacement
  // the conversion would stop at the first such letter, while with it the letter becomes a
  // question mark and the text goes on.
  toSource.unmappable = Unmappable::replace;
  return ConvertString(toSource, text);
}

// Each conversion of the registry on its own kind of text, cut at every
// length up to 300 and started at each of 64 places, so that every letter,
// digraph, mark and tag meets every place in the fast path's blocks.
TEST(ConverterPaths, FastPathAtEveryLengthAndStart) {
  std::mt19937 rng(1250);
  for (const ConversionEntry& entry : Conversions()) {
    if (entry.method != ConversionMethod::general) continue;
    for (bool tagged : {false, true}) {
      const ConversionParams params = ParamsOf(entry, tagged, false);
      const std::string text = RunningText(rng, entry.from, 400);
      // A failed ASSERT leaves just this lambda, so the loops below go on with the next piece.
      // Pieces are cut by bytes and may begin or end inside a UTF-8 sequence, a digraph or a tag.
      auto expectSame = [&](std::size_t from, std::size_t length) {
        const std::string piece = text.substr(from, length);
        ConversionReport fast, plain;
        ASSERT_EQ(ConvertString(params, piece, &fast), ConvertString(params, piece, &plain, true))
            << entry.id << (tagged ? " tagged" : "") << " from " << from << " length " << length;
        EXPECT_EQ(fast.stopped, plain.stopped) << entry.id;
        if (plain.stopped) return;  // what lies beyond the stop is not looked at
        EXPECT_EQ(fast.invalidBytes, plain.invalidBytes) << entry.id;
        EXPECT_EQ(fast.replaced, plain.replaced) << entry.id;
      };
      for (std::size_t length = 0; length <= 300; ++length) expectSame(0, length);
      // Start 0 is covered by the loop above. substr throws for a start beyond the end, so the
      // text must still have at least 63 bytes in its source encoding, where a Cyrillic letter may
      // shrink from two bytes to one.
      for (std::size_t from = 1; from < 64; ++from) expectSame(from, 333);
    }
  }
}

}  // namespace
}  // namespace tavrik::test
