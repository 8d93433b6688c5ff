// tavrikuj on documents: --format, the choice by name and content, -o and
// -i with packages, and bad input leaving every file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/document.h"
#include "tests/cli/run_program.h"
#include "tests/formats/fixtures.h"

namespace tavrik::test {
namespace {

using formats::DocumentFormat;

// No --to is given here, and Expected() builds its UTF-8 result to match. A test that wants
// another output encoding appends its own --to through Args.
const std::vector<std::string> kToCyrillic = {"--from", "utf-8", "--script", "cyrillic",
                                              "--literal"};

// The options above come first and the test's own arguments follow, so file names end up last. A
// test that needs another --from cannot use this, because utf-8 is already set.
std::vector<std::string> Args(std::vector<std::string> more) {
  std::vector<std::string> all = kToCyrillic;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Calls the document converter in process, without the program. Comparing with it shows which
// format the program chose, not whether the conversion itself is right.
std::string Expected(DocumentFormat format, const std::string& text) {
  ConversionParams params;
  params.from = params.to = Encoding::utf8;
  params.change = ScriptChange::latinToCyrillic;
  return formats::ConvertDocumentText(format, params, text).output;
}

const std::string kCatalogue =
    "msgid \"\"\nmsgstr \"\"\n\"Language: sr@latin\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
    "#, c-format\nmsgid \"Delete %s?\"\nmsgstr \"Obrisati %s?\"\n";

TEST(TavrikujFormats, ChosenByNameByContentOrForced) {
  CTemporaryFolder folder;
  // The same bytes go under three names, so a difference in output can only come from the name or
  // from --format. "prevod" has no extension, which leaves only its content to go by.
  WriteFile(folder.File("sr.po"), kCatalogue);
  WriteFile(folder.File("prevod"), kCatalogue);
  WriteFile(folder.File("beleske.txt"), kCatalogue);
  const std::string asPo = Expected(DocumentFormat::po, kCatalogue);
  const std::string asText = Expected(DocumentFormat::text, kCatalogue);
  // If both formats gave the same output, the cases below would pass whichever one was chosen.
  ASSERT_NE(asPo, asText);
  const struct {
    std::vector<std::string> arguments;
    // Given to the program as standard input. Without a name or --format it comes out as plain
    // text, though the same catalogue in "prevod" is taken for po. In the last case each file
    // keeps its own format, and the outputs follow in argument order.
    std::string input;
    std::string out;
  } cases[] = {
      {{folder.File("sr.po")}, "", asPo},
      {{folder.File("prevod")}, "", asPo},
      {{folder.File("beleske.txt")}, "", asText},
      {{"--format=po", folder.File("beleske.txt")}, "", asPo},
      {{"--format", "text", folder.File("sr.po")}, "", asText},
      {{"--format=auto", folder.File("sr.po")}, "", asPo},
      {{}, kCatalogue, asText},
      {{"--format=po"}, kCatalogue, asPo},
      {{"--format=po", "-"}, kCatalogue, asPo},
      {{folder.File("sr.po"), folder.File("beleske.txt")}, "", asPo + asText},
  };
  for (const auto& c : cases) {
    const RunResult result = RunTavrikuj(Args(c.arguments), RunSetup().Input(c.input));
    EXPECT_EQ(result.exitCode, 0) << c.arguments.size() << result.err;
    EXPECT_EQ(result.out, c.out) << (c.arguments.empty() ? "stdin" : c.arguments.back());
    EXPECT_EQ(result.err, "");
  }
}

TEST(TavrikujFormats, UnknownFormatIsAUsageError) {
  const RunResult result = RunTavrikuj(Args({"--format=rtf", "a.rtf"}));
  EXPECT_EQ(result.exitCode, 2);
  // Only the first line of the message is compared, so further lines may follow it. The exit code
  // is 2 here, while input that cannot be converted gives 1 in the tests below.
  EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
            "tavrikuj: unknown format 'rtf' for --format (auto, text, html, po, srt, vtt, sub, "
            "md, docx, odt)");
}

TEST(TavrikujFormats, PackagesWithOutputFileAndInPlace) {
  CTemporaryFolder folder;
  const std::string original = Docx("Ljubav i mir");
  WriteFile(folder.File("pismo.docx"), original);
  RunResult result = RunTavrikuj(Args({"-o", folder.File("novo.docx"), folder.File("pismo.docx")}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The member is unpacked first, because Docx() stores it deflated and the text would not be
  // found in the raw package.
  EXPECT_NE(DocumentXmlOf(ReadFile(folder.File("novo.docx"))).find("<w:t>Љубав и мир</w:t>"),
            std::string::npos);
  EXPECT_EQ(ReadFile(folder.File("pismo.docx")), original);

  result = RunTavrikuj(Args({"-i", "-b", folder.File("pismo.docx")}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Byte equality needs both runs to write the same package from the same input, so anything that
  // varies between runs, such as a current time in a member, would break this.
  EXPECT_EQ(ReadFile(folder.File("pismo.docx")), ReadFile(folder.File("novo.docx")));
  EXPECT_EQ(ReadFile(folder.File("pismo.docx.bak")), original);

  // Not by its name: by its members.
  WriteFile(folder.File("pismo"), original);
  result = RunTavrikuj(Args({"-i", folder.File("pismo")}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(folder.File("pismo")), ReadFile(folder.File("novo.docx")));
}

TEST(TavrikujFormats, TwoPackagesInOneOutputAreRefused) {
  CTemporaryFolder folder;
  WriteFile(folder.File("a.docx"), Docx("a"));
  WriteFile(folder.File("b.docx"), Docx("b"));
  const RunResult result = RunTavrikuj(
      Args({"-o", folder.File("ab.docx"), folder.File("a.docx"), folder.File("b.docx")}));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("a.docx: a .docx package is converted on its own"), std::string::npos)
      << result.err;
  // Neither ab.docx nor any leftover may appear beside the two inputs.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.docx", "b.docx"}));
}

TEST(TavrikujFormats, BadInputNamesFileAndPlaceAndChangesNothing) {
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"los.po", "msgid \"a\"\nmsgstr \"b\n", "los.po: line 2: string not closed"},
      {"los.docx", Docx("Ljubav").substr(0, 60), "los.docx: not a readable zip package"},
      {"los.odt", Docx("Ljubav"), "los.odt: not an .odt package"},
      {"zlo.docx", Docx("<b>x</w:t>"), "zlo.docx: word/document.xml:2:"},
  };
  for (const auto& c : cases) {
    for (const bool inPlace : {false, true}) {
      // A new folder for each run, so that the listing below shows only what this run left: no
      // izlaz, and no .bak even though -b was given.
      CTemporaryFolder folder;
      const std::string file = folder.File(c.name);
      WriteFile(file, c.bytes);
      const RunResult result = inPlace ? RunTavrikuj(Args({"-i", "-b", file}))
                                       : RunTavrikuj(Args({"-o", folder.File("izlaz"), file}));
      EXPECT_EQ(result.exitCode, 1) << c.name;
      EXPECT_NE(result.err.find("tavrikuj: " + folder.Path() + "/" + c.message), std::string::npos)
          << c.name << ": " << result.err;
      EXPECT_EQ(ReadFile(file), c.bytes) << c.name;
      EXPECT_EQ(folder.Names(), std::vector<std::string>{c.name}) << c.name;
    }
  }
}

TEST(TavrikujFormats, CharacterTheTargetCannotHoldStopsOrIsReplaced) {
  CTemporaryFolder folder;
  // The msgid's "ž" has no place in CP1251, and a msgid does not change.
  const std::string catalogue =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; "
      "charset=UTF-8\\n\"\n\nmsgid \"Než\"\nmsgstr \"Pre\"\n";
  WriteFile(folder.File("sr.po"), catalogue);
  RunResult result =
      RunTavrikuj(Args({"--to", "cp1251", "-o", folder.File("sr-1251.po"), folder.File("sr.po")}));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("sr.po:5:10: U+017E 'ž' cannot be written in cp1251; stopped"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"sr.po"});
  result = RunTavrikuj(Args({"--to", "cp1251", "--replace", folder.File("sr.po")}));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("charset=CP1251"), std::string::npos);
  // The msgid is only re-encoded, with ž replaced, while the msgstr also changes script: the three
  // bytes are "Пре" in CP1251.
  EXPECT_NE(result.out.find("msgid \"Ne?\"\nmsgstr \"\xCF\xF0\xE5\"\n"), std::string::npos);
  EXPECT_NE(result.err.find("1 character not in cp1251 written as '?'"), std::string::npos)
      << result.err;
}

// A subtitle file said to be CP1250 that has UTF-8 lines in it: converted
// as said, with a word on the lines and on --from auto.
TEST(TavrikujFormats, Utf8LinesInSubtitlesSaidToBeEightBitAreReported) {
  CTemporaryFolder folder;
  // Byte 8A is Š in CP1250, so the first cue becomes "Шума". The Ž of the second cue is two bytes
  // of UTF-8, and the lines of pure ASCII are not counted, which gives the 1 line in the message.
  WriteFile(folder.File("film.srt"),
            "1\n00:00:01,000 --> 00:00:02,000\n\x8A"
            "uma\n\n2\n00:00:03,000 --> 00:00:04,000\nŽao mi je.\n");
  const RunResult result = RunTavrikuj({"--from", "cp1250", "--to", "utf-8", "--script", "cyrillic",
                                        "--literal", folder.File("film.srt")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Шума"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "tavrikuj: " + folder.File("film.srt") +
                            ": 1 line is UTF-8, converted as cp1250 all the same; --from auto "
                            "reads each line in the encoding it is written in\n");
}

}  // namespace
}  // namespace tavrik::test
