// tavrikuj run as a program: options, exit codes, messages, files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "tests/cli/run_program.h"

namespace tavrik::test {
namespace {

// A text that every kind changes, with a tag, digraphs and pair codes.
const std::string kSample =
    "Konj i ljubav <b class=\"Lj\">D\x9E"
    "ep</b> \x8A\x9A\x9F \xE0\xF0 [\\]^ @ \xC0\xC1 > 1<2";

// Indexed by kind number, so the order must be that of the program's listing: kIds[4] is the id
// for -k 4. The first test reads it for every kind below kKindCount and needs an entry for each.
const char* const kIds[] = {"lat1250-cyr1251", "latyu-cyr1251",   "latyu-lat1250",
                            "cyryu-cyr1251",   "cyr1251-lat1250", "cyr1251-iso88595",
                            "iso88595-cyr1251"};

// The engine's Convert, called in this process, supplies the expected bytes, so the test checks
// that the program passes options and data through unchanged, not that the conversion itself is
// right.
TEST(Tavrikuj, EveryKindByNumberAndByIdBothModes) {
  for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
    for (bool tagged : {false, true}) {
      const std::string expected = Convert(kSample, tagged, kind);
      // The four ways to give an option its value: apart or joined for the short form, apart or
      // after an equals sign for the long one.
      const std::vector<std::vector<std::string>> spellings = {
          {"-k", std::to_string(kind)},
          {"-k" + std::to_string(kind)},
          {"--kind", kIds[kind]},
          {"--kind=" + std::string(kIds[kind])},
      };
      // Taken by value, since the tag option is appended to the copy. Even kinds use the short
      // form and odd ones the long form, which covers both without doubling the runs.
      for (std::vector<std::string> arguments : spellings) {
        if (tagged) arguments.push_back(kind % 2 == 0 ? "-t" : "--tagged");
        const RunResult result = RunTavrikuj(arguments, RunSetup().Input(kSample));
        EXPECT_EQ(result.exitCode, 0) << arguments[0];
        EXPECT_EQ(result.out, expected) << "kind " << kind << " " << arguments[0];
        EXPECT_EQ(result.err, "");
      }
    }
  }
}

// Kind 3 turns the letter a into 0xE0. With -t only the a after the tag changes; without it the a
// between the brackets changes too, while the brackets themselves stay.
TEST(Tavrikuj, TaggedLeavesMarkupAlone) {
  EXPECT_EQ(RunTavrikuj({"-k", "3", "-t"}, RunSetup().Input("<a>a")).out, "<a>\xE0");
  EXPECT_EQ(RunTavrikuj({"-k", "3"}, RunSetup().Input("<a>a")).out, "<\xE0>\xE0");
}

struct UsageCase {
  std::vector<std::string> arguments;
  std::string message;  // the first line after "tavrikuj: "
  // Whether the list of kinds must follow the message. False is checked as well: the list must
  // then be absent.
  bool listsKinds;
};

// Exit code 2 is kept for a wrong command line, while files that cannot be read or written give 1
// in the tests below. Standard output must stay empty, so that a usage error never passes for
// converted text in a pipe.
TEST(Tavrikuj, UsageErrorsExitWith2AndSayWhy) {
  // Some rows fix finer points of the parsing. After -k the next argument is the value even when
  // it starts with a dash, as -1 does. A number must be spelled exactly, so 05 is not 5. In a
  // group of short options the bad letter alone is named: -tx complains about -x.
  const UsageCase cases[] = {
      {{}, "no conversion kind given (-k KIND)", true},
      {{"-t", "file"}, "no conversion kind given (-k KIND)", true},
      {{"-k", "99"}, "unknown conversion kind '99'", true},
      {{"-k", "0", "--from", "utf-8"}, "-k cannot be used with --from, --to or --script", false},
      {{"--from", "koi8-r"},
       "unknown encoding 'koi8-r' for --from (cp1250, cp1251, iso-8859-5, yuscii-lat, "
       "yuscii-cyr, utf-8)",
       false},
      {{"--from", "utf-8", "--script", "greek"},
       "unknown script 'greek' for --script (cyrillic, latin)", false},
      {{"-k", "7", "--literal", "--accurate"}, "--literal and --accurate cannot be used together",
       false},
      {{"-k", "7", "--replace=ab"}, "--replace takes one ASCII character", false},
      {{"--detect"}, "--detect needs at least one FILE", false},
      {{"-k", "-1"}, "unknown conversion kind '-1'", true},
      {{"-k", "cyr1251"}, "unknown conversion kind 'cyr1251'", true},
      {{"-k", "05"}, "unknown conversion kind '05'", true},
      {{"-k"}, "option '-k' needs a value", false},
      {{"--kind"}, "option '--kind' needs a value", false},
      {{"-k", "0", "-x"}, "unknown option '-x'", false},
      {{"-k", "0", "-tx"}, "unknown option '-x'", false},
      {{"-k", "0", "--tagged", "-xt"}, "unknown option '-x'", false},
      {{"-k", "0", "--tagged=1"}, "option '--tagged' takes no value", false},
      {{"-k", "0", "--bogus=1"}, "unknown option '--bogus'", false},
      {{"-k", "0", "-b", "f"}, "-b works only with -i", false},
      {{"-k", "0", "-i"}, "-i needs at least one FILE", false},
      {{"-k", "0", "-i", "-o", "x", "f"}, "-i and -o cannot be used together", false},
      {{"-k", "0", "-i", "-"}, "-i cannot convert standard input in place", false},
      {{"-k", "0", "-o", ""}, "-o needs a file name", false},
      {{"-l", "f"}, "-l takes no FILE", false},
  };
  for (const UsageCase& c : cases) {
    const RunResult result = RunTavrikuj(c.arguments);
    // Each argument gets its own brackets in failure messages, so that an empty one can be seen:
    // the row with an empty output name shows as [-k][0][-o][].
    std::string shown;
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    EXPECT_EQ(result.exitCode, 2) << shown;
    EXPECT_EQ(result.out, "") << shown;
    // Only the first line is compared in full. Without a line break find gives npos and substr
    // takes the whole text, so the comparison still works.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "tavrikuj: " + c.message) << shown;
    // One id from the list stands for the whole list. Comparing two bools makes the row fail both
    // when the list is missing and when it appears unasked.
    EXPECT_EQ(result.err.find("cyr1251-iso88595") != std::string::npos, c.listsKinds) << shown;
    EXPECT_NE(result.err.find("Try 'tavrikuj --help'"), std::string::npos) << shown;
  }
}

TEST(Tavrikuj, ListShowsEveryConversionInUtf8) {
  const RunResult result = RunTavrikuj({"-l"});
  EXPECT_EQ(result.exitCode, 0);
  // The text is cut before the row of kind 7, so the first seven rows must match byte for byte,
  // spacing included, while rows added after them do not disturb this check.
  EXPECT_EQ(result.out.substr(0, result.out.find(" 7 ")),
            " 0  lat1250-cyr1251   Latinica 1250 -> Ćirilica CP1251\n"
            " 1  latyu-cyr1251     Latinica YUSCII (DOS) -> Ćirilica CP1251\n"
            " 2  latyu-lat1250     Latinica YUSCII (DOS) -> Latinica 1250\n"
            " 3  cyryu-cyr1251     Ćirilica YUSCII (DOS) -> Ćirilica CP1251\n"
            " 4  cyr1251-lat1250   Ćirilica CP 1251 -> Latinica 1250\n"
            " 5  cyr1251-iso88595  Ćirilica CP 1251 -> Ćirilica ISO-8859-5\n"
            " 6  iso88595-cyr1251  Ćirilica ISO-8859-5 -> Ćirilica CP 1251\n");
  EXPECT_NE(result.out.find(" 7  lat-cyr-utf8      Latinica UTF-8 -> Ćirilica UTF-8\n"),
            std::string::npos);
  EXPECT_EQ(RunTavrikuj({"--list"}).out, result.out);
}

TEST(Tavrikuj, HelpAndVersionFollowGnuConventions) {
  for (const char* option : {"-h", "--help"}) {
    const RunResult result = RunTavrikuj({option});
    EXPECT_EQ(result.exitCode, 0);
    // With a start position of 0, rfind can match only at the beginning, which makes this a test
    // of the prefix.
    EXPECT_EQ(result.out.rfind("Usage: tavrikuj -k KIND", 0), 0u);
    for (const char* mentioned : {"--kind", "--tagged", "--output", "--in-place", "--backup",
                                  "--list", "--version", "iso88595-cyr1251"}) {
      EXPECT_NE(result.out.find(mentioned), std::string::npos) << mentioned;
    }
    EXPECT_EQ(result.err, "");
  }
  // Help wins over what else the line holds, even a usage error.
  EXPECT_EQ(RunTavrikuj({"-k", "9", "-h"}).exitCode, 0);
  const RunResult version = RunTavrikuj({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("tavrikuj (Tavrik) ", 0), 0u);
  // Writes to /dev/full fail with "no space left", so help that could not be printed must not end
  // with exit code 0.
  EXPECT_EQ(RunTavrikuj({"-h"}, RunSetup().Stdout("/dev/full")).exitCode, 1);
}

// Each file is a text of its own: an open tag or a first letter at the end
// of one does not reach into the next.
TEST(Tavrikuj, FilesAreConvertedOneByOneAsTextsOfTheirOwn) {
  // The two texts are cut at the worst places. With tags on, the first ends inside an open tag,
  // and carrying that state over would leave "jubav" unconverted. With tags off, the L at its end
  // would join the j that starts the second file into one letter.
  CTemporaryFolder folder;
  const std::string first = "ab<i L";
  const std::string second = "jubav> Lj";
  WriteFile(folder.File("a"), first);
  WriteFile(folder.File("b"), second);
  for (bool tagged : {false, true}) {
    std::vector<std::string> arguments = {"-k", "0", folder.File("a"), folder.File("b")};
    if (tagged) arguments.push_back("-t");
    const RunResult result = RunTavrikuj(arguments);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Convert(first, tagged, 0) + Convert(second, tagged, 0));
    // Guards the sample itself: if joining the texts made no difference, the check above could not
    // tell separate conversion from joined conversion.
    EXPECT_NE(result.out, Convert(first + second, tagged, 0));
  }
}

// Standard input is named between two mentions of the same file, so the order of the output shows
// that it is read at its place in the list and that a file may be given twice.
TEST(Tavrikuj, DashIsStandardInputAmongFiles) {
  CTemporaryFolder folder;
  WriteFile(folder.File("a"), "Nj");
  const RunResult result =
      RunTavrikuj({"-k", "0", folder.File("a"), "-", folder.File("a")}, RunSetup().Input("lj"));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "\x8C\x9A\x8C");  // Њ љ Њ
}

TEST(Tavrikuj, AMissingFileIsReportedAndTheOthersStillConverted) {
  CTemporaryFolder folder;
  WriteFile(folder.File("a"), "a");
  const std::string missing = folder.File("missing");
  const RunResult result = RunTavrikuj({"-k", "0", folder.File("a"), missing, folder.File("a")});
  // The exit code reports the failure although both readable files were converted, so a script can
  // notice that the output is incomplete.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "\xE0\xE0");
  EXPECT_EQ(result.err, "tavrikuj: " + missing + ": No such file or directory\n");
}

// Linux lets a directory be opened for reading and fails only the read, so checking the open alone
// would not be enough to get this error.
TEST(Tavrikuj, AFolderAsInputIsAReadError) {
  CTemporaryFolder folder;
  const RunResult result = RunTavrikuj({"-k", "0", folder.Path()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tavrikuj: " + folder.Path() + ": Is a directory\n");
}

// The error has no file name to show, so the message says "standard output" in its place.
TEST(Tavrikuj, AFailingStandardOutputIsReported) {
  const RunResult result = RunTavrikuj({"-k", "5"}, RunSetup().Input("abc").Stdout("/dev/full"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tavrikuj: standard output: No space left on device\n");
}

TEST(Tavrikuj, OutputFileIsWrittenAndAnOldOneReplacedWithItsPermissions) {
  CTemporaryFolder folder;
  WriteFile(folder.File("in"), kSample);
  const std::string out = folder.File("out");
  ASSERT_EQ(RunTavrikuj({"-k", "4", folder.File("in"), "-o", out}).exitCode, 0);
  EXPECT_EQ(ReadFile(out), Convert(kSample, false, 4));

  ::chmod(out.c_str(), 0640);
  // The second run meets an existing output whose mode, 0640, differs from the 0644 a new file
  // gets under the common umask of 022. The mode must therefore be carried over from the old file.
  const RunResult again = RunTavrikuj({"-k", "5", "--output=" + out, folder.File("in")});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(ReadFile(out), Convert(kSample, false, 5));
  struct stat status {};
  ASSERT_EQ(::stat(out.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also holds and leaves the permissions with the
  // set-id and sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // The complete list of names also proves that no temporary file stays behind.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "out"}));
}

// The file is input twice and output once. Had the old content been overwritten or replaced before
// the second reading, the result could not be two conversions of the original text.
TEST(Tavrikuj, OutputMayBeOneOfTheInputs) {
  CTemporaryFolder folder;
  const std::string file = folder.File("text");
  WriteFile(file, kSample);
  const RunResult result = RunTavrikuj({"-k", "5", file, file, "-o", file});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadFile(file), Convert(kSample, false, 5) + Convert(kSample, false, 5));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"text"}));
}

// Whatever fails, the old output file stays whole and no temporary file is
// left beside it.
TEST(Tavrikuj, AFailedRunLeavesTheOutputFileAsItWas) {
  CTemporaryFolder folder;
  const std::string out = folder.File("out");
  const std::string old = "old content";
  // One MiB, well past the 4096 bytes allowed in the second case. In the first case it gives the
  // program a good input to work on before it comes to the missing one.
  const std::string big(1 << 20, 'a');
  WriteFile(folder.File("big"), big);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    RunSetup setup;
    // Only the start of the error output, because the line saying that the output was left as it
    // was is looked for separately.
    std::string messageStart;
  };
  const Case cases[] = {
      {"missing input",
       {"-k", "0", folder.File("big"), folder.File("nothing"), "-o", out},
       {},
       "tavrikuj: " + folder.File("nothing") + ": No such file or directory\n"},
      {"write fails (file size limit)",
       {"-k", "0", folder.File("big"), "-o", out},
       RunSetup().FileSizeLimit(4096),
       "tavrikuj: " + out + ": File too large\n"},
  };
  for (const Case& c : cases) {
    // Written anew for each case, so that no case depends on what the one before it left.
    WriteFile(out, old);
    const RunResult result = RunTavrikuj(c.arguments, c.setup);
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.err.rfind(c.messageStart, 0), 0u) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find("tavrikuj: " + out + ": left as it was\n"), std::string::npos);
    EXPECT_EQ(ReadFile(out), old) << c.what;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"big", "out"})) << c.what;
  }
}

// The rename must not get round a read-only output file.
TEST(Tavrikuj, AReadOnlyOutputFileIsRefused) {
  CTemporaryFolder folder;
  // Anyone may create and rename files in the folder, so nothing but the mode of the output file
  // itself can be the reason for the refusal.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  const std::string out = folder.File("out");
  WriteFile(out, "old");
  ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
  // Run without privileges because root is not held back by permission bits and would be able to
  // write the file.
  const RunResult result =
      RunTavrikuj({"-k", "0", "-o", out}, RunSetup().Input("a").Unprivileged());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tavrikuj: " + out + ": Permission denied\n");
  EXPECT_EQ(ReadFile(out), "old");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out"}));
}

TEST(Tavrikuj, AnOutputThatCannotBeCreatedIsAFileError) {
  CTemporaryFolder folder;
  WriteFile(folder.File("plain"), "x");
  // The parent of this path is a regular file, which fails for every user, root included, unlike a
  // folder without write permission.
  const std::string inside = folder.File("plain") + "/out";  // a path through a file
  const RunResult result = RunTavrikuj({"-k", "0", "-o", inside}, RunSetup().Input("a"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tavrikuj: " + inside + ": Not a directory\n");
  const RunResult folderAsOutput =
      RunTavrikuj({"-k", "0", "-o", folder.Path()}, RunSetup().Input("a"));
  EXPECT_EQ(folderAsOutput.exitCode, 1);
  EXPECT_EQ(folderAsOutput.err, "tavrikuj: " + folder.Path() + ": Is a directory\n");
}

// A device is written, never replaced by a regular file.
TEST(Tavrikuj, OutputToADeviceWritesIt) {
  const RunResult result = RunTavrikuj({"-k", "0", "-o", "/dev/null"}, RunSetup().Input("abc"));
  EXPECT_EQ(result.exitCode, 0);
  // The exit code alone would not show the damage: a rename over the device also succeeds when the
  // user may write to /dev. The type is therefore looked at afterwards.
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(Tavrikuj, OutputThroughASymbolicLinkKeepsTheLink) {
  CTemporaryFolder folder;
  WriteFile(folder.File("target"), "old");
  // The link holds a relative name, which counts from the link's own folder and not from the
  // working directory of the program.
  ASSERT_EQ(::symlink("target", folder.File("link").c_str()), 0);
  ASSERT_EQ(RunTavrikuj({"-k", "0", "-o", folder.File("link")}, RunSetup().Input("a")).exitCode, 0);
  struct stat status {};
  // lstat describes the link itself; stat would follow it to the target and S_ISLNK could not be
  // true.
  ASSERT_EQ(::lstat(folder.File("link").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadFile(folder.File("target")), "\xE0");
}

TEST(Tavrikuj, NoProgressLineWhenStandardErrorIsNoTerminal) {
  CTemporaryFolder folder;
  const std::string big = folder.File("big");
  WriteFile(big, "");
  // Extends the empty file to 80 MiB of zero bytes, which on most file systems takes hardly any
  // disk space. The next test shows that this size is enough for a progress line on a terminal, so
  // the silence here comes from the missing terminal.
  ASSERT_EQ(::truncate(big.c_str(), 80 << 20), 0);
  const RunResult result = RunTavrikuj({"-k", "5", big, "-o", folder.File("out")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

TEST(Tavrikuj, ProgressLineOnATerminalForALargeInput) {
  if (!PseudoTerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal here";
  CTemporaryFolder folder;
  const std::string big = folder.File("big");
  WriteFile(big, "");
  ASSERT_EQ(::truncate(big.c_str(), 80 << 20), 0);
  const RunResult result =
      RunTavrikuj({"-k", "5", big, "-o", folder.File("out")}, RunSetup().Terminal());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.err.find("tavrikuj: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("MB/s"), std::string::npos) << result.err;
  // The line must return to its start and be drawn over; a line break would fill the terminal with
  // old states.
  EXPECT_EQ(result.err.find('\n'), std::string::npos) << "redraws in place";

  // A short input must leave the terminal untouched, so progress depends on the size of the work
  // and not on the terminal alone.
  WriteFile(folder.File("small"), "abc");
  EXPECT_EQ(RunTavrikuj({"-k", "5", folder.File("small"), "-o", folder.File("out")},
                        RunSetup().Terminal())
                .err,
            "");
}

// Inputs of several chunks, from a file and through a pipe in uneven
// pieces: tags and digraphs cross chunk edges and still come out as one
// ConvertText over the whole.
TEST(Tavrikuj, LargeInputsMatchConvertTextAcrossChunks) {
  // The fixed seed gives the same text and the same piece sizes on each run, so a failure can be
  // repeated.
  std::mt19937 rng(11);
  static const char kPieces[] = "LlNnDdjJ\x9E\x8E<>< >a \x8A\x9F\xE0";
  std::string text(5u << 19, ' ');
  for (char& c : text) {
    // Of the 64 values the first 8 give an arbitrary byte and the rest pick from the 20 pieces by
    // remainder: 45 gives index 5, the letter d. Parts of digraphs and tag brackets are thus
    // frequent enough to fall on chunk edges. The size less one leaves out the terminating zero.
    const unsigned pick = rng() % 64;
    c = pick < 8 ? static_cast<char>(rng()) : kPieces[pick % (sizeof kPieces - 1)];
  }
  CTemporaryFolder folder;
  WriteFile(folder.File("big"), text);
  for (ConversionKind kind : {0, 1, 4, 5}) {
    for (bool tagged : {false, true}) {
      const std::string expected = Convert(text, tagged, kind);
      std::vector<std::string> arguments = {"-k", std::to_string(kind)};
      if (tagged) arguments.push_back("-t");
      std::vector<std::string> fromFile = arguments;
      fromFile.push_back(folder.File("big"));
      const RunResult result = RunTavrikuj(fromFile);
      EXPECT_EQ(result.exitCode, 0);
      // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of binary text on a
      // mismatch.
      EXPECT_TRUE(result.out == expected) << "file, kind " << kind << " tagged " << tagged;

      std::size_t at = 0;
      std::string received;
      const RunResult piped = RunTavrikujStreaming(
          arguments,
          [&](std::string& piece) {
            if (at == text.size()) return false;
            // Between 1 and 100000 bytes, never more than what remains. No piece is empty, so the
            // position always moves on and the source comes to its end.
            const std::size_t size = std::min<std::size_t>(1 + rng() % 100000, text.size() - at);
            piece = text.substr(at, size);
            at += size;
            return true;
          },
          [&](const char* bytes, std::size_t count) { received.append(bytes, count); });
      EXPECT_EQ(piped.exitCode, 0);
      EXPECT_TRUE(received == expected) << "pipe, kind " << kind << " tagged " << tagged;
    }
  }
}

// Many files in one run, empty ones and ones of a chunk and a byte among
// them, each still a text of its own.
TEST(Tavrikuj, ManyFilesOfEverySizeInOneRun) {
  std::mt19937 rng(12);
  CTemporaryFolder folder;
  const std::size_t chunk = 1u << 20;
  // Sizes around the edge of a chunk, where an off-by-one would show, mixed with empty and tiny
  // files. Three rounds of these 11 sizes give 33 files, so a large file is also followed by an
  // empty one.
  const std::size_t sizes[] = {0,         1, 2,     31,           0, chunk, chunk + 1,
                               chunk - 1, 3, 70000, 2 * chunk + 5};
  std::vector<std::string> files;
  std::vector<std::string> texts;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : sizes) {
      std::string text(size, ' ');
      static const char kLetters[] = "L<j>nJ d\x9E a";
      for (char& c : text) c = kLetters[rng() % (sizeof kLetters - 1)];
      files.push_back(folder.File("f" + std::to_string(files.size())));
      WriteFile(files.back(), text);
      texts.push_back(text);
    }
  }
  for (bool tagged : {false, true}) {
    std::string expected;
    // Each text is converted alone and the results are joined, so state carried from one file to
    // the next would show as a difference.
    for (const std::string& text : texts) expected += Convert(text, tagged, 0);
    std::vector<std::string> arguments = {"-k", "0"};
    if (tagged) arguments.push_back("-t");
    arguments.insert(arguments.end(), files.begin(), files.end());
    const RunResult result = RunTavrikuj(arguments);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out == expected) << "tagged " << tagged;
  }
}

// Hundreds of megabytes through pipes: the output is right and the memory
// stays that of a few buffers.
TEST(Tavrikuj, MemoryStaysBoundedOnALargeStream) {
  std::string block;
  while (block.size() < (1 << 16)) block += "\x8A\xF3\xE1\xE0\xE2 <\xE8> \x9F\xE5\xEC\n";
  // The block is made of whole lines with closed tags, so converting it alone gives the same bytes
  // as converting it within the stream. The expected output is then this one result repeated, and
  // the test itself need not hold 400 MB.
  const std::string expected = Convert(block, true, 4);
  constexpr std::size_t kBlocks = 6000;  // about 400 MB
  std::size_t given = 0;
  std::size_t received = 0;
  bool same = true;
  const RunResult result = RunTavrikujStreaming(
      {"-k", "4", "-t"},
      [&](std::string& piece) {
        if (given == kBlocks) return false;
        piece = block;
        ++given;
        return true;
      },
      [&](const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count && same; ++i) {
          // The received count holds the bytes of earlier calls, so the sum is the position in the
          // whole output. It wraps at the size of the converted block, which can differ from that
          // of the input block because one Cyrillic letter may become two Latin ones.
          same = bytes[i] == expected[(received + i) % expected.size()];
        }
        received += count;
      });
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(same);
  // The comparison above sees only bytes that arrived, so output that stopped early would pass
  // without this count.
  EXPECT_EQ(received, kBlocks * expected.size());
  // Zero would mean that nothing was measured, and the limit below would then hold without proving
  // anything.
  EXPECT_GT(result.maxResidentKb, 0);
  EXPECT_LT(result.maxResidentKb, 64 * 1024) << "peak resident set in KiB";
}

}  // namespace
}  // namespace tavrik::test
