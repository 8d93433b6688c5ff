/*
 * Runs ConvertFileInPlace on real files in throwaway folders and compares the resulting bytes, the
 * .bak copy and the folder's contents with what they should be. Plain text comes first, then
 * refusals, whose error number is brought back from a child process. Two tests put the conversion
 * under pressure: one kills it at random moments, the other starts several at once and tells from
 * the final bytes how many got through. The rest covers documents, where the file's extension and
 * the tagged flag decide which parts count as text.
 */
#include "document/one_step_conversion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>
#include <random>

#include "document/safe_replace.h"
#include "tests/formats/fixtures.h"
#include "tests/platform_file/scratch.h"

namespace tavrik {
namespace {

using test::ReadBytes;
using test::Scratch;
using test::WriteBytes;

// "Konj" in CP1251: К о њ.
const std::string kKonjCyrillic = "\xca\xee\x9c";

TEST(OneStepConversionTest, ConvertsTheWholeFileInPlace) {
  struct Row {
    const char* what;
    std::string before;
    ConversionKind kind;
    bool tagged;
    bool keepBackup;
    std::string after;
  };
  // The NUL row gives its length, 6, because a string built from the bare literal would end after
  // the "a". The "grows" row turns the single byte 8C into the two bytes "NJ", so the output can
  // be longer than the input.
  const Row rows[] = {
      {"with backup", "Konj", 0, false, true, kKonjCyrillic},
      {"without backup", "Konj", 0, false, false, kKonjCyrillic},
      {"bytes after a NUL converted too", std::string("a\0Konj", 6), 0, false, true,
       std::string("\xe0\0", 2) + kKonjCyrillic},
      {"markup kept", "<b>Konj</b>", 0, true, false, "<b>" + kKonjCyrillic + "</b>"},
      {"grows", "\x8c", 4, false, true, "NJ"},
      {"empty file", "", 0, false, true, ""},
  };
  for (const Row& row : rows) {
    Scratch scratch;
    const std::string name = scratch.Path("file.txt");
    WriteBytes(name, row.before);
    ConvertFileInPlace(name, row.kind, row.tagged, row.keepBackup);
    EXPECT_EQ(ReadBytes(name), row.after) << row.what;
    // ReadBytes gives an empty optional for a file that is not there, so without a backup this
    // demands that no .bak exists, which an empty .bak would not satisfy.
    const auto backup = row.keepBackup ? std::optional<std::string>(row.before) : std::nullopt;
    EXPECT_EQ(ReadBytes(name + ".bak"), backup) << row.what;
    // Counting the names catches a temporary file left beside the result: the file alone, or the
    // file and its .bak.
    EXPECT_EQ(scratch.Names().size(), row.keepBackup ? 2u : 1u) << row.what;
  }
}

TEST(OneStepConversionTest, RefusedFilesStayUntouched) {
  int held = -1;  // a lock another run holds
  struct Row {
    const char* what;
    // Runs in the test process before the folder is recorded, whereas inChild runs in the child
    // just ahead of the conversion, so what it changes about the process ends with that child.
    std::function<void(const std::string&)> arrange;
    std::function<void()> inChild;
    int error;
  };
  const Row rows[] = {
      // Just past the largest length the engine's 32-bit counts allow; the
      // file is sparse, so it costs no disk space.
      {"too large for the engine",
       [](const std::string& name) {
         ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(kLargestConvertibleFile + 1)), 0);
       },
       [] {}, EFBIG},
      {"read-only", [](const std::string& name) { ::chmod(name.c_str(), 0444); },
       test::BecomeNobody, EACCES},
      {"missing", [](const std::string& name) { ::unlink(name.c_str()); }, [] {}, ENOENT},
      {"a named pipe",
       [](const std::string& name) {
         ::unlink(name.c_str());
         ASSERT_TRUE(test::MakeFifo(name));
       },
       [] {}, kNotRegularFile},
      {"held by another conversion",
       [&held](const std::string& name) {
         // The lock must outlive this lambda, so the descriptor goes to the outer variable and is
         // closed at the end of the loop body. flock ties the lock to this open file description;
         // a separate open of the same file conflicts with it, even in a child that inherited the
         // descriptor.
         held = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
         ASSERT_EQ(::flock(held, LOCK_EX), 0);
       },
       [] {}, EWOULDBLOCK},
  };
  for (const Row& row : rows) {
    // Folder mode 0777 lets any user create and rename files here, so the EACCES of the read-only
    // row has to come from the file's own mode 0444.
    Scratch scratch;
    ::chmod(scratch.Folder().c_str(), 0777);
    const std::string name = scratch.Path("file.txt");
    WriteBytes(name, "Konj");
    // An older backup is planted in each row, because a refused conversion must not have
    // overwritten or removed it on the way to finding the error.
    WriteBytes(name + ".bak", "older");
    row.arrange(name);
    // Recorded after arrange, since some rows remove or replace the file themselves; the
    // conversion must leave the folder as arrange left it.
    const auto names = scratch.Names();
    // Size stands in for content here, as comparing bytes would mean reading the oversized file
    // whole. The missing file and the pipe have no size to ask for and take 0.
    const auto before =
        std::filesystem::is_regular_file(name) ? std::filesystem::file_size(name) : 0;
    const int error = test::InChild([&] {
      row.inChild();
      ConvertFileInPlace(name, 0, false, true);
    });
    EXPECT_EQ(error, row.error) << row.what;
    EXPECT_EQ(scratch.Names(), names) << row.what;
    if (std::filesystem::is_regular_file(name)) {
      EXPECT_EQ(std::filesystem::file_size(name), before) << row.what;
    }
    EXPECT_EQ(ReadBytes(name + ".bak"), std::string("older")) << row.what;
    // Closing drops the lock. Resetting to -1 keeps a later row from closing a descriptor number
    // that may by then belong to something else.
    if (held >= 0) ::close(held);
    held = -1;
  }
}

// A child converts the file back and forth without pause (kind 0 there,
// kind 4 back) and is killed at a random moment; the file is replaced by
// rename, or rewritten in place when it has a second name. Whatever the
// moment, once the next replacement of the file has looked at it (here one
// that only opens it), the file holds one version whole, the backup the
// other one, the second name the file's own bytes, and nothing else is left
// in the folder.
TEST(OneStepConversionTest, KilledConversionLeavesWholeVersions) {
  // Each nj and lj becomes one Cyrillic letter, one byte in CP1251, so the two versions differ in
  // length and a rewrite in place has to change the file's size as well as its bytes.
  std::string latin;
  while (latin.size() < 48 * 1024) latin += "konj ljubav njiva dzep ";
  // The converter itself makes the second version, undisturbed and in its own folder. This test is
  // about whole versions; whether the letters are right is checked by the table above.
  const std::string cyrillic = [&] {
    Scratch scratch;
    WriteBytes(scratch.Path("f"), latin);
    ConvertFileInPlace(scratch.Path("f"), 0, false, false);
    return *ReadBytes(scratch.Path("f"));
  }();
  ASSERT_NE(cyrillic.size(), latin.size());
  // False for a missing file too, so a moment when the name points at nothing counts as a failure.
  const auto isVersion = [&](const std::optional<std::string>& bytes) {
    return bytes && (*bytes == latin || *bytes == cyrillic);
  };

  // The fixed seed repeats the same pauses on each run, though how far the child gets in that time
  // still depends on the scheduler.
  std::mt19937 random(12345);
  for (const bool secondName : {false, true}) {
    for (const bool keepBackup : {true, false}) {
      const std::string what =
          std::string(secondName ? "in place" : "by rename") + (keepBackup ? ", with backup" : "");
      Scratch scratch;
      const std::string name = scratch.Path("text.txt");
      WriteBytes(name, latin);
      std::set<std::string> names{"text.txt"};
      if (secondName) {
        // A hard link shares the file's inode. Renaming a new file over the first name would leave
        // the second with the old text, which is why this case goes through the rewrite in place.
        ASSERT_EQ(::link(name.c_str(), scratch.Path("second").c_str()), 0);
        names.insert("second");
      }
      // The first step here, so that a backup exists however little the
      // children get done.
      ConvertFileInPlace(name, 0, false, keepBackup);
      if (keepBackup) names.insert("text.txt.bak");
      for (int round = 0; round < 30; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          try {
            while (true) {
              // The direction is read from the file on each pass, so the child carries on
              // correctly from whichever version the previous round left.
              ConvertFileInPlace(name, ReadBytes(name) == latin ? 0 : 4, false, keepBackup);
            }
          } catch (...) {
          }
          ::_exit(1);
        }
        // Between 0.2 and 8 milliseconds, given in nanoseconds.
        const timespec pause{0, std::uniform_int_distribution<long>(200'000, 8'000'000)(random)};
        ::nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child whose conversion threw has left through _exit(1) and shows up here as a normal
        // exit, not as killed by a signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << what << ": the converting child stopped by itself";

        // The braces end the object's life before the checks, so both its constructor and its
        // destructor have run by the time the file is read. Checking earlier could catch the state
        // the kill left behind.
        ReplaceOptions options;
        options.mustExist = true;
        { CSafeReplacement next(name, options); }

        const auto current = ReadBytes(name);
        ASSERT_TRUE(isVersion(current)) << what << ", round " << round;
        EXPECT_EQ(scratch.Names(), names) << what << ", round " << round;
        if (keepBackup) {
          const auto backup = ReadBytes(name + ".bak");
          ASSERT_TRUE(isVersion(backup)) << what << ", round " << round;
          // With just two versions in play, a backup equal to the file would mean the other text
          // exists nowhere any more.
          EXPECT_NE(*backup, *current) << what << ", round " << round << ": a version was lost";
        }
        if (secondName) {
          // Equal bytes show that the second name was carried along and not cut off with an older
          // version.
          EXPECT_EQ(ReadBytes(scratch.Path("second")), current) << what << ", round " << round;
        }
      }
    }
  }
}

// Kind 5 again and again gives a new text each time: the count of
// conversions can be read off the result.
std::vector<std::string> Iterates(const std::string& text, int count) {
  // Entry 0 is the input and entry i the text after i conversions, so a count of 4 gives five
  // entries.
  std::vector<std::string> results{text};
  for (int i = 0; i < count; ++i) {
    Scratch scratch;
    WriteBytes(scratch.Path("f"), results.back());
    ConvertFileInPlace(scratch.Path("f"), 5, false, false);
    results.push_back(*ReadBytes(scratch.Path("f")));
  }
  return results;
}

// Two to four one-step conversions of one file at once (as in two windows):
// each either converts or is refused because another holds the file, and
// the file and its backup are what the successful ones give one after the
// other.
TEST(OneStepConversionTest, ConversionsAtOnceTakeTurns) {
  std::string text;
  while (text.size() < 256 * 1024) text += "\xe0\xf0\xc0 \xb0 ";  // CP1251 letters
  const std::vector<std::string> iterates = Iterates(text, 4);
  // If two entries were equal, the final bytes could not tell how many conversions had succeeded.
  ASSERT_EQ(std::set<std::string>(iterates.begin(), iterates.end()).size(), iterates.size());
  for (const bool keepBackup : {false, true}) {
    for (int round = 0; round < 12; ++round) {
      Scratch scratch;
      const std::string name = scratch.Path("f.txt");
      WriteBytes(name, text);
      // Rounds 0, 1, 2, 3 start 2, 3, 4 and again 2 children; four is also the highest index in
      // iterates.
      const int runs = 2 + round % 3;
      // Nothing is ever written to this pipe. The children block reading it until its last write
      // end is closed, and the resulting end of file releases them together. Each child therefore
      // has to close its inherited copy of start[1] first, or the read would never return.
      int start[2];
      ASSERT_EQ(::pipe(start), 0);
      std::vector<std::pair<pid_t, int>> children;  // pid, the pipe its result comes by
      for (int i = 0; i < runs; ++i) {
        int result[2];
        ASSERT_EQ(::pipe(result), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
          ::close(start[1]);
          char go;
          [[maybe_unused]] const ssize_t ignored = ::read(start[0], &go, 1);  // all at once
          int code = 0;
          // A refusal travels back as its error number, and 0 stands for success.
          try {
            ConvertFileInPlace(name, 5, false, keepBackup);
          } catch (const CFileException& error) {
            code = error.Error();
          }
          ::_exit(::write(result[1], &code, sizeof code) == sizeof code ? 0 : 1);
        }
        ::close(result[1]);
        children.emplace_back(pid, result[0]);
      }
      ::close(start[0]);
      ::close(start[1]);  // the children go
      int succeeded = 0;
      for (const auto& [pid, result] : children) {
        int code = -1;
        // A child that died before reporting gives end of file instead of an int, which fails here
        // and leaves code at -1.
        EXPECT_EQ(::read(result, &code, sizeof code), static_cast<ssize_t>(sizeof code));
        ::close(result);
        ::waitpid(pid, nullptr, 0);
        EXPECT_TRUE(code == 0 || code == EWOULDBLOCK) << "error " << code;
        if (code == 0) ++succeeded;
      }
      // Whoever holds the file is not refused, so at least one run must succeed. The index
      // succeeded - 1 below relies on this as well.
      ASSERT_GE(succeeded, 1);
      // After three successes the file must be iterates[3] and its backup iterates[2]. EXPECT_TRUE
      // keeps a failure from printing both long texts.
      EXPECT_TRUE(ReadBytes(name) == iterates[succeeded]) << "round " << round;
      if (keepBackup) {
        EXPECT_TRUE(ReadBytes(name + ".bak") == iterates[succeeded - 1]) << "round " << round;
      }
      EXPECT_EQ(scratch.Names().size(), keepBackup ? 2u : 1u) << "round " << round;
    }
  }
}

// Documents keep everything but their text; the kind, the encodings and the
// backup rule are the window's as for plain text.
TEST(OneStepConversionTest, DocumentsKeepAllButTheirText) {
  struct Row {
    const char* what;
    const char* name;
    std::string before;
    ConversionKind kind;
    bool tagged;
    std::string after;
    formats::DocumentFormat format;
  };
  // The extension picks the format: the catalogue rules apply to sr.po, while sr.txt has even its
  // msgid keywords converted. Subtitles keep their <i> with tagged off, but HTML needs tagged on;
  // without it the page is plain text and the tag name p becomes the byte EF.
  const Row rows[] = {
      {"a catalogue: msgid kept, header updated", "sr.po",
       "msgid \"\"\nmsgstr \"\"\n\"Language: sr@latin\\n\"\n"
       "\"Content-Type: text/plain; charset=CP1250\\n\"\n\n#, c-format\n"
       "msgid \"Konj %s\"\nmsgstr \"Konj %s\"\n",
       0, false,
       "msgid \"\"\nmsgstr \"\"\n\"Language: sr\\n\"\n"
       "\"Content-Type: text/plain; charset=CP1251\\n\"\n\n#, c-format\n"
       "msgid \"Konj %s\"\nmsgstr \"" +
           kKonjCyrillic + " %s\"\n",
       formats::DocumentFormat::po},
      {"subtitles: timing kept", "film.srt",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>Konj</i>\r\n", 0, false,
       "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>" + kKonjCyrillic + "</i>\r\n",
       formats::DocumentFormat::srt},
      {"MicroDVD: frames and control codes kept", "film.sub", "{0}{25}{y:i}Konj|Konj\n", 0, false,
       "{0}{25}{y:i}" + kKonjCyrillic + "|" + kKonjCyrillic + "\n", formats::DocumentFormat::sub},
      {"Markdown: code and link target kept", "beleske.md",
       "# Konj\n\n`konj` [njiva](http://njiva.rs)\n", 0, false,
       "# " + kKonjCyrillic + "\n\n`konj` [\x9C\xE8\xE2\xE0](http://njiva.rs)\n",
       formats::DocumentFormat::markdown},
      {"tagged HTML: the title too", "page.html", "<p title=\"Konj\">Konj</p>", 0, true,
       "<p title=\"" + kKonjCyrillic + "\">" + kKonjCyrillic + "</p>",
       formats::DocumentFormat::html},
      {"HTML without markup skipping: as ever", "page.html", "<p title=\"Konj\">Konj</p>", 0, false,
       "<\xEF \xF2\xE8\xF2\xEB\xE5=\"" + kKonjCyrillic + "\">" + kKonjCyrillic + "</\xEF>",
       formats::DocumentFormat::text},
      {"a catalogue named .txt is text", "sr.txt", "msgid \"Nj\"\nmsgstr \"Nj\"\n", 0, false,
       "\xEC\xF1\xE3\xE8\xE4 \"\x8C\"\n\xEC\xF1\xE3\xF1\xF2\xF0 \"\x8C\"\n",
       formats::DocumentFormat::text},
  };
  for (const Row& row : rows) {
    Scratch scratch;
    const std::string path = scratch.Path(row.name);
    WriteBytes(path, row.before);
    const InPlaceOutcome outcome = ConvertFileInPlace(path, row.kind, row.tagged, true);
    EXPECT_EQ(ReadBytes(path), row.after) << row.what;
    EXPECT_EQ(ReadBytes(path + ".bak"), row.before) << row.what;
    EXPECT_EQ(outcome.format, row.format) << row.what;
  }
}

TEST(OneStepConversionTest, CataloguesPassMsgfmtCheckAfterwards) {
  if (!test::HaveMsgfmt()) GTEST_SKIP() << "no msgfmt";
  const std::string catalogue =
      "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: tavrik 2.5\\n\"\n"
      "\"Language: sr@latin\\n\"\n\"MIME-Version: 1.0\\n\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Content-Transfer-Encoding: 8bit\\n\"\n"
      "\"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && "
      "n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n\n"
      "#, c-format\nmsgid \"Delete %s?\"\nmsgstr \"Obrisati %s iz \xC5\xA1ume?\"\n\n"
      "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\n"
      "msgstr[0] \"%d datoteka\"\nmsgstr[1] \"%d datoteke\"\nmsgstr[2] \"%d datoteka\"\n";
  std::string log;
  // The source catalogue has to pass first, so that a rejection after the conversion can be blamed
  // on the conversion.
  ASSERT_TRUE(test::MsgfmtAccepts(catalogue, log)) << log;
  // UTF-8 Latin to Cyrillic, and CP1250 to CP1251.
  for (const ConversionKind kind : {7, 0}) {
    Scratch scratch;
    const std::string path = scratch.Path("sr.po");
    std::string before = catalogue;
    // Kind 0 reads CP1250, so both the declared charset and the one non-ASCII letter change: the
    // UTF-8 pair C5 A1 becomes the single byte 9A.
    if (kind == 0) {
      before.replace(before.find("UTF-8"), 5, "CP1250");
      before.replace(before.find("\xC5\xA1"), 2, "\x9A");
    }
    WriteBytes(path, before);
    ConvertFileInPlace(path, kind, false, false);
    const std::string converted = *ReadBytes(path);
    // msgid is the key by which a program looks up its translation, so converting it would orphan
    // the entry.
    EXPECT_NE(converted.find("msgid \"Delete %s?\""), std::string::npos) << kind;
    EXPECT_TRUE(test::MsgfmtAccepts(converted, log)) << kind << "\n" << log << converted;
  }
}

TEST(OneStepConversionTest, PackagesChangeOnlyTheirText) {
  Scratch scratch;
  const std::string path = scratch.Path("pismo.docx");
  const std::string original = test::Docx("Ljubav i mir");
  WriteBytes(path, original);
  EXPECT_EQ(ConvertFileInPlace(path, 0, false, true).format, formats::DocumentFormat::docx);
  const std::string converted = *ReadBytes(path);
  // The expected letters are UTF-8 although kind 0 yields CP1251 for plain text: inside the
  // package the XML keeps its own encoding and only the script changes.
  EXPECT_NE(test::DocumentXmlOf(converted).find("<w:t>\xD0\x89\xD1\x83\xD0\xB1\xD0\xB0\xD0\xB2 "
                                                "\xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80</w:t>"),
            std::string::npos)
      << test::DocumentXmlOf(converted);
  // The length of 4 is needed because the member begins with a NUL; it must come through repacking
  // unchanged.
  EXPECT_EQ(test::MemberOf(converted, "word/media/a.bin"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(ReadBytes(path + ".bak"), original);
}

// Bad input: the error names the file and the place; the file, an older
// backup copy and the folder stay exactly as they were.
TEST(OneStepConversionTest, DocumentsThatCannotBeReadStayUntouched) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string failure;  // how the message starts after the file's name
  };
  // Sixty bytes cut off the zip directory, which sits at the end of a package. The second row
  // closes a tag that was never opened, the third puts a .docx package under an .odt name.
  const Row rows[] = {
      {"cut.docx", test::Docx("Ljubav").substr(0, 60), "not a readable zip package"},
      {"xml.docx", test::Docx("<b>x</w:t>"), "word/document.xml:2:"},
      {"named.odt", test::Docx("Ljubav"), "not an .odt package"},
      {"syntax.po", "msgid \"a\"\nmsgstr \"b\n", "line 2: string not closed"},
  };
  for (const Row& row : rows) {
    // Without an older backup, the comparison of names also proves that the failed run did not
    // create one.
    for (const bool olderBackup : {false, true}) {
      Scratch scratch;
      const std::string path = scratch.Path(row.name);
      WriteBytes(path, row.bytes);
      if (olderBackup) WriteBytes(path + ".bak", "older");
      const auto names = scratch.Names();
      try {
        ConvertFileInPlace(path, 0, false, true);
        ADD_FAILURE() << row.name << ": converted";
      } catch (const CDocumentNotConverted& error) {
        EXPECT_EQ(error.FileName(), path);
        // rfind with position 0 can match only at the very start, which makes this a prefix test;
        // the parser's wording after it may vary.
        EXPECT_EQ(error.Failure().rfind(row.failure, 0), 0u) << error.Failure();
        EXPECT_EQ(std::string(error.what()), path + ": " + error.Failure());
      }
      EXPECT_EQ(ReadBytes(path), row.bytes) << row.name;
      EXPECT_EQ(scratch.Names(), names) << row.name;
      if (olderBackup) {
        EXPECT_EQ(ReadBytes(path + ".bak"), std::string("older")) << row.name;
      }
    }
  }
}

}  // namespace
}  // namespace tavrik
