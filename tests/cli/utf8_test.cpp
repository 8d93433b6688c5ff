// tavrikuj with UTF-8: the presets, the general form, detection and the
// messages for text that is not plain sailing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "engine/converter.h"
#include "engine/registry.h"
#include "tests/cli/run_program.h"

namespace tavrik::test {
namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Row {
  std::vector<std::string> arguments;
  std::string in;
  std::string out;
};

TEST(TavrikujUtf8, ConvertsAsAReaderExpects) {
  const Row rows[] = {
      {{"-k", "lat-cyr-utf8"}, "Džon i Ljubav, šećer\n", "Џон и Љубав, шећер\n"},
      {{"-k", "7", "--literal"}, "Džon i Ljubav, šećer\n", "Џон и Љубав, шећер\n"},
      {{"-k", "cyr-lat-utf8", "--literal"}, "ЉУБАВ\n", "LJUBAV\n"},
      {{"--from", "utf-8", "--script", "cyrillic"}, "Njiva", "Њива"},
      {{"--from", "cp1251", "--to", "utf-8"}, "\x8A\xF3\xE1\xE0\xE2", "Љубав"},
      {{"--from", "utf8", "--to", "windows-1251"}, "Љубав", "\x8A\xF3\xE1\xE0\xE2"},
      {{"--to", "utf-8"}, "\x8A\xF3\xE1\xE0\xE2 \xE8 \xF1\xEC\xF0\xF2", "Љубав и смрт"},
      {{"-k", "cyr1251-lat-utf8", "--literal", "-t"}, "<\x8A>\x8A", "<Љ>LJ"},
      {{"-k", "0"}, "Konj", "\xCA\xEE\x9C"},
      // Two bytes of an 8-bit page that read as a UTF-8 letter are no UTF-8
      // text: С and њ in CP1251 (ќ), а and a no-break space in ISO-8859-5 (Р).
      {{"-k", "4"}, "\xD1\x9C\xE5\xE3 \xD1\x9C\xE5\xE3 \xD1\x9C\xE5\xE3", "Snjeg Snjeg Snjeg"},
      {{"--from", "iso-8859-5", "--to", "utf-8"},
       "\xDF\xD0\xA0\xD7\xD0\xA0\xDD\xD0\xA0",
       "па\u00A0за\u00A0на\u00A0"},
  };
  for (const Row& row : rows) {
    const RunResult result = RunTavrikuj(row.arguments, RunSetup().Input(row.in));
    EXPECT_EQ(result.exitCode, 0) << row.arguments[1] << result.err;
    EXPECT_EQ(result.out, row.out) << row.arguments[1];
    EXPECT_EQ(result.err, "") << row.arguments[1];
  }
}

// Text plainly in another encoding than the conversion reads is converted
// as asked, and the user hears which conversion fits; UTF-8 with a stray
// byte is still UTF-8.
TEST(TavrikujUtf8, TextInAnotherEncodingWarnsButConverts) {
  // "Šećer i džem, čaša i kašika žita, ljubav i đak." in CP1250.
  const std::string latin1250 =
      "\x8A"
      "e\xE6"
      "er i d\x9E"
      "em, \xE8"
      "a\x9A"
      "a i ka\x9A"
      "ika \x9E"
      "ita, ljubav i \xF0"
      "ak.\n";
  const struct {
    std::vector<std::string> arguments;
    std::string in;
    std::string err;
  } rows[] = {
      {{"-k", "0"}, "Džon i Ljubav\n", "looks like UTF-8 (Latin); try -k lat-utf8-cyr1251\n"},
      {{"-k", "lat-cyr-utf8"},
       latin1250,
       "looks like cp1250 (Latin); try -k lat1250-cyr-utf8\n"
       "tavrikuj: standard input: 8 bytes are not UTF-8 (the first at byte 0); passed through "
       "unchanged\n"},
      {{"-k", "lat-cyr-utf8"},
       "Šećer i \xE8"
       "a\x9A"
       "a\n",
       "2 bytes are not UTF-8 (the first at byte 10); passed through unchanged\n"},
      // A line pasted from a UTF-8 text into a CP1250 one.
      {{"-k", "0"},
       "Ne mogu, moram da u\xE8im.\nIdemo u šetnju, važi? Čekam.\n",
       "has letters in UTF-8 (the first at byte 32), converted as cp1250 all the same\n"},
  };
  for (const auto& row : rows) {
    const RunResult result = RunTavrikuj(row.arguments, RunSetup().Input(row.in));
    EXPECT_EQ(result.exitCode, 0) << row.arguments[1];
    EXPECT_EQ(result.err, "tavrikuj: standard input: " + row.err) << row.arguments[1];
  }
  EXPECT_EQ(RunTavrikuj({"-k", "0"}, RunSetup().Input("Džon\n")).out, Convert("Džon\n", false, 0));
}

TEST(TavrikujUtf8, InvalidBytesPassThroughWithOneWarning) {
  CTemporaryFolder folder;
  Write(folder.File("a"), "Lj\xFFubav \xC3(");
  const RunResult result = RunTavrikuj({"-k", "lat-cyr-utf8", folder.File("a")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "Љ\xFFубав \xC3(");
  EXPECT_EQ(result.err, "tavrikuj: " + folder.File("a") +
                            ": 2 bytes are not UTF-8 (the first at byte 2); passed through "
                            "unchanged\n");
}

TEST(TavrikujUtf8, AnUnmappableCharacterStopsAndLeavesTheOutputAsItWas) {
  CTemporaryFolder folder;
  Write(folder.File("in"), "ред\nсе ž\n");
  Write(folder.File("out"), "old");
  const RunResult stopped =
      RunTavrikuj({"-k", "utf8-cyr1251", "-o", folder.File("out"), folder.File("in")});
  EXPECT_EQ(stopped.exitCode, 1);
  EXPECT_NE(
      stopped.err.find(folder.File("in") + ":2:4: U+017E 'ž' cannot be written in cp1251; stopped"),
      std::string::npos)
      << stopped.err;
  EXPECT_EQ(Read(folder.File("out")), "old");

  const RunResult replaced =
      RunTavrikuj({"-k", "utf8-cyr1251", "--replace", "-o", folder.File("out"), folder.File("in")});
  EXPECT_EQ(replaced.exitCode, 0);
  EXPECT_EQ(Read(folder.File("out")), "\xF0\xE5\xE4\n\xF1\xE5 ?\n");
  EXPECT_NE(replaced.err.find("1 character not in cp1251 written as '?'"), std::string::npos);
}

TEST(TavrikujUtf8, DetectNamesEncodingAndScript) {
  CTemporaryFolder folder;
  Write(folder.File("cyr"), "\x8A\xF3\xE1\xE0\xE2 \xE8 \xF1\xEC\xF0\xF2 \xF3 \xE3\xF0\xE0\xE4\xF3");
  Write(folder.File("utf"), "Šta je to, Ljubo?");
  const RunResult result =
      RunTavrikuj({"--detect", folder.File("cyr"), folder.File("utf"), folder.File("none")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            folder.File("cyr") + ": cp1251 cyrillic\n" + folder.File("utf") + ": utf-8 latin\n");
  EXPECT_NE(result.err.find(folder.File("none")), std::string::npos);
}

// A UTF-8 text of several chunks, cut anywhere by the pipe, comes out as one
// conversion of the whole.
TEST(TavrikujUtf8, LargeStreamsMatchTheWholeConversion) {
  std::mt19937 rng(5);
  static const char* const kPieces[] = {"Lj", "nj", "D",    "ž",         "Љ",  "у", " ",
                                        "<",  ">",  "\xFF", "z\xCC\x8C", "\n", "a", "ш"};
  std::string text;
  while (text.size() < (3u << 20)) text += kPieces[rng() % std::size(kPieces)];
  ConversionParams params;
  params.from = params.to = Encoding::utf8;
  params.change = ScriptChange::latinToCyrillic;
  params.tagged = true;
  const std::string expected = ConvertString(params, text);
  std::size_t at = 0;
  std::string received;
  const RunResult piped = RunTavrikujStreaming(
      {"-k", "lat-cyr-utf8", "--literal", "-t"},
      [&](std::string& piece) {
        if (at == text.size()) return false;
        const std::size_t size = std::min<std::size_t>(1 + rng() % 100000, text.size() - at);
        piece = text.substr(at, size);
        at += size;
        return true;
      },
      [&](const char* bytes, std::size_t count) { received.append(bytes, count); });
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_TRUE(received == expected);
}

}  // namespace
}  // namespace tavrik::test

namespace tavrik::test {
namespace {

// Hundreds of megabytes of UTF-8 through pipes: right, and in the memory of
// a few buffers.
TEST(TavrikujUtf8, MemoryStaysBoundedOnALargeStream) {
  std::string block;
  while (block.size() < (1 << 16)) block += "Љубав и <b>ЊЕГОШ</b>, џеп \xFF шећер.\n";
  ConversionParams params;
  params.from = params.to = Encoding::utf8;
  params.change = ScriptChange::cyrillicToLatin;
  const std::string expected = ConvertString(params, block);
  constexpr std::size_t kBlocks = 6000;  // about 400 MB
  std::size_t given = 0;
  std::size_t received = 0;
  bool same = true;
  const RunResult result = RunTavrikujStreaming(
      {"-k", "cyr-lat-utf8", "--literal"},
      [&](std::string& piece) {
        if (given == kBlocks) return false;
        piece = block;
        ++given;
        return true;
      },
      [&](const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count && same; ++i) {
          same = bytes[i] == expected[(received + i) % expected.size()];
        }
        received += count;
      });
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(same);
  EXPECT_EQ(received, kBlocks * expected.size());
  EXPECT_GT(result.maxResidentKb, 0);
  EXPECT_LT(result.maxResidentKb, 64 * 1024) << "peak resident set in KiB";
}

}  // namespace
}  // namespace tavrik::test

namespace tavrik::test {
namespace {

// A file is cut where nothing is held and its pieces converted side by
// side: the bytes, the warnings and the place of a stop are those of one
// conversion of the whole, also across a stretch with nowhere to cut.
TEST(TavrikujUtf8, FilesConvertedInPiecesMatchTheWholeConversion) {
  std::mt19937 rng(8);
  static const char* const kPieces[] = {"Lj", "nj", "D",         "ž", "Љ",    "у", " ",  "\n",
                                        "a",  "ш",  "z\xCC\x8C", ".", "\xFF", "Њ", "dž", "€"};
  std::string text;
  while (text.size() < (5u << 20)) text += kPieces[rng() % std::size(kPieces)];
  // Two megabytes of letters only: no place to cut.
  std::string letters;
  while (letters.size() < (2u << 20)) letters += rng() % 2 ? "Lj" : "aN";
  text.insert(text.size() / 2, letters);
  CTemporaryFolder folder;
  Write(folder.File("big"), text);
  for (const char* preset : {"lat-cyr-utf8", "cyr-lat-utf8", "utf8-lat1250",
                             "lat-cyr-utf8 accurate", "cyr-lat-utf8 accurate"}) {
    const std::string name(preset, std::strcspn(preset, " "));
    const bool accurate = name.size() < std::strlen(preset);
    ConversionParams params = ParamsOf(*FindConversion(std::string_view(name)), false, accurate);
    params.unmappable = Unmappable::replace;
    ConversionReport report;
    const std::string expected = ConvertString(params, text, &report);
    const RunResult result = RunTavrikuj(
        {"-k", name, accurate ? "--accurate" : "--literal", "--replace", folder.File("big")});
    EXPECT_EQ(result.exitCode, 0) << preset;
    EXPECT_TRUE(result.out == expected) << preset;
    EXPECT_NE(result.err.find(std::to_string(report.invalidBytes) +
                              " bytes are not UTF-8 (the "
                              "first at byte " +
                              std::to_string(report.firstInvalidOffset) + ")"),
              std::string::npos)
        << result.err;
  }
  // A character the target cannot hold, far into the file.
  text += "\nкрај ☃\n";
  Write(folder.File("big"), text);
  ConversionParams params =
      ParamsOf(*FindConversion(std::string_view("utf8-cyr1251")), false, false);
  ConversionReport report;
  ConvertString(params, text, &report);
  ASSERT_TRUE(report.stopped);
  const RunResult stopped = RunTavrikuj({"-k", "utf8-cyr1251", folder.File("big")});
  EXPECT_EQ(stopped.exitCode, 1);
  EXPECT_NE(stopped.err.find(":" + std::to_string(report.line) + ":" +
                             std::to_string(report.column) + ": U+"),
            std::string::npos)
      << stopped.err;
}

}  // namespace
}  // namespace tavrik::test
