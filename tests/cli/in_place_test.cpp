// tavrikuj -i: files converted in place, with or without backup copies.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/convert.h"
#include "tests/cli/run_program.h"

namespace tavrik::test {
namespace {

// A NUL byte included: in place, every byte of the file counts.
const std::string kText = std::string("Ljubav <b>Nj</b>\0 d\x9E", 20);

// The NUL is the 17th of the 20 bytes of kText, so a conversion that stopped there would lose the
// last three bytes and fail the comparison.
TEST(TavrikujInPlace, ConvertsEachFileWithoutBackupCopies) {
  CTemporaryFolder folder;
  WriteFile(folder.File("a"), kText);
  WriteFile(folder.File("b"), "konj");
  for (bool tagged : {false, true}) {
    // The pass before has converted a, so each pass needs fresh text in it. File b is converted
    // twice, and only its name is checked afterwards.
    WriteFile(folder.File("a"), kText);
    std::vector<std::string> arguments = {"-k", "0", "-i", folder.File("a"), folder.File("b")};
    if (tagged) arguments.push_back("-t");
    const RunResult result = RunTavrikuj(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(folder.File("a")), Convert(kText, tagged, 0));
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a", "b"}));
}

// Long option names and a kind given by name are used here: lat1250-cyr1251 must give what Convert
// gives for kind 0.
TEST(TavrikujInPlace, BackupKeepsThePreviousVersion) {
  CTemporaryFolder folder;
  WriteFile(folder.File("a"), kText);
  WriteFile(folder.File("a.bak"), "older backup");
  const RunResult result =
      RunTavrikuj({"-k", "lat1250-cyr1251", "--in-place", "--backup", folder.File("a")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(folder.File("a")), Convert(kText, false, 0));
  EXPECT_EQ(ReadFile(folder.File("a.bak")), kText);
}

TEST(TavrikujInPlace, AFailingFileIsReportedAndTheNextOneStillConverted) {
  CTemporaryFolder folder;
  WriteFile(folder.File("b"), "konj");
  const std::string missing = folder.File("missing");
  // The missing file comes first, so a converted b shows that the run went on after the error. The
  // exit code is still 1, and no missing.bak may appear.
  const RunResult result = RunTavrikuj({"-k", "0", "-i", "-b", missing, folder.File("b")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tavrikuj: " + missing + ": No such file or directory\n");
  EXPECT_EQ(ReadFile(folder.File("b")), "\xEA\xEE\x9C");  // коњ
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"b", "b.bak"}));
}

// A write that fails half-way leaves the file and its old backup whole.
TEST(TavrikujInPlace, AFailedWriteLeavesTheFileAndItsBackupAsTheyWere) {
  CTemporaryFolder folder;
  const std::string text(64 * 1024, 'a');
  WriteFile(folder.File("a"), text);
  WriteFile(folder.File("a.bak"), "older backup");
  // The text is 65536 bytes and the limit 4096, so the new version cannot be written whole. The
  // child starts with SIGXFSZ at its default, which would kill it; exit code 1 and a message
  // therefore show that the program handled the failed write itself.
  const RunResult result =
      RunTavrikuj({"-k", "0", "-i", "-b", folder.File("a")}, RunSetup().FileSizeLimit(4096));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("tavrikuj: ", 0), 0u);
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(folder.File("a")), text);
  EXPECT_EQ(ReadFile(folder.File("a.bak")), "older backup");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a", "a.bak"}));
}

TEST(TavrikujInPlace, NoFileCountOnAFileOrWhenNotATerminal) {
  CTemporaryFolder folder;
  WriteFile(folder.File("a"), "a");
  WriteFile(folder.File("b"), "b");
  // Standard error is a plain file in this run. The second run gets a pseudo-terminal, and there
  // the count must show; that the files are already converted by then does not matter.
  EXPECT_EQ(RunTavrikuj({"-k", "0", "-i", folder.File("a"), folder.File("b")}).err, "");
  if (!PseudoTerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal here";
  const RunResult shown =
      RunTavrikuj({"-k", "0", "-i", folder.File("a"), folder.File("b")}, RunSetup().Terminal());
  EXPECT_NE(shown.err.find("2/2 files"), std::string::npos) << shown.err;
}

}  // namespace
}  // namespace tavrik::test
