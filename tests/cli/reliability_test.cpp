// tavrikuj where files get lost easily: closed descriptors, devices and
// pipes, interruptions, files a rename would change, long names, messages.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "tests/cli/run_program.h"

namespace tavrik::test {
namespace {

// "Konj" in CP1250 and, converted by kind 0, in CP1251.
const std::string kLatin = "Konj";
const std::string kCyrillic = "\xCA\xEE\x9C";

bool HasHiddenNames(const CTemporaryFolder& folder) {
  for (const std::string& name : folder.Names()) {
    if (name.rfind(".tavrik", 0) == 0) return true;
  }
  return false;
}

mode_t TypeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

uid_t OwnerOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_uid;
}

// A program started without some of descriptors 0-2 must not take its own
// files for them: not read its output as input, not write messages into it.
TEST(TavrikujReliability, ClosedStandardDescriptorsNeverHoldAFile) {
  // UTF-8 given to an 8-bit conversion: a warning while the output is open.
  const std::string utf8 = "\xD0\x82\xD0\xBE\xD1\x80\xD1\x92\xD0\xB5 konj\n";
  struct Row {
    const char* what;
    int closed;
    bool toFile;
    std::string input;
    int exitCode;
  };
  const Row rows[] = {
      {"no standard input, -o", 0, true, "", 1},
      {"no standard input, to standard output", 0, false, "", 1},
      {"no standard output, -o", 1, true, kLatin, 0},
      {"no standard error, -o, a warning on the way", 2, true, utf8, 0},
  };
  for (const Row& row : rows) {
    CTemporaryFolder folder;
    const std::string out = folder.File("out");
    WriteFile(out, "old");
    std::vector<std::string> arguments = {"-k", "0"};
    if (row.toFile) arguments.insert(arguments.end(), {"-o", out});
    const RunResult result = RunTavrikuj(arguments, RunSetup().Input(row.input).Closed(row.closed));
    EXPECT_EQ(result.exitCode, row.exitCode) << row.what << ": " << result.err;
    if (row.exitCode != 0) {
      EXPECT_NE(result.err.find("Bad file descriptor"), std::string::npos) << row.what;
      EXPECT_EQ(ReadFile(out), "old") << row.what;
    } else {
      EXPECT_EQ(ReadFile(out), Convert(row.input, false, 0)) << row.what;
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out"}) << row.what;
  }
}

// -i replaces only regular files: a pipe, a device or a folder is refused
// and stays what it was, with no backup made of it.
TEST(TavrikujReliability, OnlyRegularFilesAreConvertedInPlace) {
  struct Row {
    const char* what;
    std::function<bool(const std::string&)> make;
    mode_t type;
    std::string reason;
  };
  const Row rows[] = {
      {"named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; }, S_IFIFO,
       "Not a regular file"},
      {"device", [](const std::string& p) {
         return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;  // /dev/zero's twin
       },
       S_IFCHR, "Not a regular file"},
      {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }, S_IFDIR,
       "Is a directory"},
  };
  for (const Row& row : rows) {
    for (const bool throughLink : {false, true}) {
      for (const bool backup : {false, true}) {
        CTemporaryFolder folder;
        const std::string node = folder.File("node");
        if (!row.make(node)) continue;  // no devices here
        std::string name = node;
        if (throughLink) {
          name = folder.File("link");
          ASSERT_EQ(::symlink("node", name.c_str()), 0);
        }
        const auto names = folder.Names();
        std::vector<std::string> arguments = {"-k", "0", "-i", name};
        if (backup) arguments.push_back("-b");
        const RunResult result = RunTavrikuj(arguments);
        EXPECT_EQ(result.exitCode, 1) << row.what;
        EXPECT_EQ(result.err, "tavrikuj: " + name + ": " + row.reason + "\n") << row.what;
        EXPECT_EQ(TypeOf(node), row.type) << row.what;
        EXPECT_EQ(folder.Names(), names) << row.what;
      }
    }
  }
}

// A big file whose conversion is byte for byte (kind 5), in blocks, so
// that it can be checked without holding it whole.
class CBigFile {
 public:
  explicit CBigFile(std::size_t blocks) : m_blocks(blocks) {
    while (m_block.size() < (1 << 16)) m_block += "\xCA\xEE\x9C \xEB\xFE\xE1\xE0\xE2 ";
    m_block.resize(1 << 16);
    m_converted = Convert(m_block, false, 5);
  }
  void Write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < m_blocks; ++i) out << m_block;
  }
  // Whether path holds the whole file, before (false) or after (true).
  bool Holds(const std::string& path, bool converted) const {
    const std::string& block = converted ? m_converted : m_block;
    std::ifstream in(path, std::ios::binary);
    std::string got(block.size(), '\0');
    for (std::size_t i = 0; i < m_blocks; ++i) {
      if (!in.read(got.data(), static_cast<std::streamsize>(got.size())) || got != block) {
        return false;
      }
    }
    return in.peek() == std::ifstream::traits_type::eof();
  }
  bool IsWhole(const std::string& path) const { return Holds(path, false) || Holds(path, true); }

 private:
  std::size_t m_blocks;
  std::string m_block;
  std::string m_converted;
};

// Interrupted by INT, TERM or HUP at any moment, a run leaves the file as
// it was or converted, whole, and no name of its own behind.
TEST(TavrikujReliability, InterruptedRunsLeaveNoNamesBehind) {
  const CBigFile big(512);  // 32 MiB
  std::mt19937 random(99);
  const std::vector<std::vector<std::string>> modes = {{"-i"}, {"-i", "-b"}, {"-o", "out"}};
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const auto& mode : modes) {
      for (int round = 0; round < 3; ++round) {
        CTemporaryFolder folder;
        const std::string file = folder.File("f");
        big.Write(file);
        std::vector<std::string> arguments = {"-k", "5", file};
        for (const std::string& option : mode) {
          arguments.push_back(option == "out" ? folder.File("out") : option);
        }
        const std::string what = "signal " + std::to_string(signal) + ", " + mode[0] +
                                 (mode.size() > 1 ? " " + mode[1] : "");
        RunResult result;
        {
          CStartedRun run(arguments);
          // Anywhere from the start to past the end of a run on a fast machine.
          const timespec pause{0, std::uniform_int_distribution<long>(0, 250'000'000)(random)};
          ::nanosleep(&pause, nullptr);
          ::kill(run.Pid(), signal);
          result = run.Wait();
        }
        EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 128 + signal)
            << what << ": exit " << result.exitCode << " " << result.err;
        // A signal that comes while the new version takes the name waits
        // for that step: the run may end by the signal with its work done.
        const bool inPlace = mode[0] == "-i";
        const bool done = inPlace ? big.Holds(file, true) : TypeOf(folder.File("out")) != 0;
        if (result.exitCode == 0) {
          EXPECT_TRUE(done) << what;
        }
        EXPECT_FALSE(HasHiddenNames(folder)) << what;
        std::vector<std::string> names = {"f"};
        if (done && mode.size() > 1) names.push_back(inPlace ? "f.bak" : "out");
        EXPECT_EQ(folder.Names(), names) << what;
        EXPECT_TRUE(big.IsWhole(file)) << what;
        if (!inPlace) {
          EXPECT_TRUE(big.Holds(file, false)) << what;
        }
        if (done && !inPlace) {
          EXPECT_TRUE(big.Holds(folder.File("out"), true)) << what;
        }
        if (done && mode.size() == 2 && inPlace) {
          EXPECT_TRUE(big.Holds(file + ".bak", false)) << what;
        }
      }
    }
  }
}

// -i streams: the memory a run takes does not grow with the file.
TEST(TavrikujReliability, InPlaceMemoryStaysBoundedOnALargeFile) {
  const CBigFile big(1536);  // 96 MiB
  CTemporaryFolder folder;
  const std::string file = folder.File("f");
  big.Write(file);
  const RunResult result = RunTavrikuj({"-k", "5", "-i", "-b", file});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(big.Holds(file, true));
  EXPECT_TRUE(big.Holds(file + ".bak", false));
  EXPECT_GT(result.maxResidentKb, 0);
  EXPECT_LT(result.maxResidentKb, 64 * 1024) << "peak resident set in KiB";
}

// Where a rename would break hard links, hand the file to whoever converted
// it or be refused by the folder, the file is rewritten in place: same
// inode, owner and mode, every name sees the new version.
TEST(TavrikujReliability, FilesARenameWouldChangeAreRewrittenInPlace) {
  const bool root = ::geteuid() == 0;
  struct Row {
    const char* what;
    bool needsRoot;
    bool folderWritable;
    std::function<void(CTemporaryFolder&)> arrange;  // makes "f" with kLatin
    bool asNobody = true;  // when root, so that the permission bits count
  };
  const Row rows[] = {
      {"a second name", false, true,
       [](CTemporaryFolder& folder) {
         WriteFile(folder.File("f"), kLatin);
         ::chmod(folder.File("f").c_str(), 0640);
         ::link(folder.File("f").c_str(), folder.File("second").c_str());
       },
       false},
      {"another user's writable file", true, true,
       [](CTemporaryFolder& folder) {
         ::chmod(folder.Path().c_str(), 0777);
         WriteFile(folder.File("f"), kLatin);
         ::chmod(folder.File("f").c_str(), 0666);
       }},
      {"another user's file in a sticky folder", true, true,
       [](CTemporaryFolder& folder) {
         ::chmod(folder.Path().c_str(), 01777);
         WriteFile(folder.File("f"), kLatin);
         ::chmod(folder.File("f").c_str(), 0666);
       }},
      {"a folder we may not write", false, false,
       [root](CTemporaryFolder& folder) {
         WriteFile(folder.File("f"), kLatin);
         ::chmod(folder.File("f").c_str(), 0666);
         ::chmod(folder.Path().c_str(), root ? 0755 : 0555);
       }},
  };
  for (const Row& row : rows) {
    if (row.needsRoot && !root) continue;
    for (const bool backup : {false, true}) {
      if (backup && !row.folderWritable) continue;
      CTemporaryFolder folder;
      row.arrange(folder);
      const std::string file = folder.File("f");
      const ino_t inode = InodeOf(file);
      const uid_t owner = OwnerOf(file);
      struct stat before {};
      ::stat(file.c_str(), &before);
      std::vector<std::string> arguments = {"-k", "0", "-i", file};
      if (backup) arguments.push_back("-b");
      RunSetup setup;
      if (row.asNobody) setup.Unprivileged();
      const RunResult result = RunTavrikuj(arguments, setup);
      const std::string what = std::string(row.what) + (backup ? ", -b" : "");
      EXPECT_EQ(result.exitCode, 0) << what << ": " << result.err;
      EXPECT_EQ(ReadFile(file), kCyrillic) << what;
      EXPECT_EQ(InodeOf(file), inode) << what;
      EXPECT_EQ(OwnerOf(file), owner) << what;
      struct stat after {};
      ::stat(file.c_str(), &after);
      EXPECT_EQ(after.st_mode, before.st_mode) << what;
      if (TypeOf(folder.File("second")) != 0) {
        EXPECT_EQ(ReadFile(folder.File("second")), kCyrillic) << what;
      }
      if (backup) {
        EXPECT_EQ(ReadFile(file + ".bak"), kLatin) << what;
      }
      EXPECT_FALSE(HasHiddenNames(folder)) << what;
      ::chmod(folder.Path().c_str(), 0755);
    }
  }
}

// Through a symbolic link the link stays, its target gets the new version,
// and the backup is named after the link, as the man page says.
TEST(TavrikujReliability, ABackupThroughALinkIsNamedAfterTheLink) {
  CTemporaryFolder folder;
  ASSERT_EQ(::mkdir(folder.File("elsewhere").c_str(), 0755), 0);
  WriteFile(folder.File("elsewhere/target.txt"), kLatin);
  ASSERT_EQ(::symlink("elsewhere/target.txt", folder.File("link.txt").c_str()), 0);
  const RunResult result = RunTavrikuj({"-k", "0", "-i", "-b", folder.File("link.txt")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(TypeOf(folder.File("link.txt")), static_cast<mode_t>(S_IFLNK));
  EXPECT_EQ(ReadFile(folder.File("elsewhere/target.txt")), kCyrillic);
  EXPECT_EQ(ReadFile(folder.File("link.txt.bak")), kLatin);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"elsewhere", "link.txt", "link.txt.bak"}));
}

// Temporary names do not lengthen the name: any name the file system takes
// works, with -o, -i and a backup copy.
TEST(TavrikujReliability, TheLongestLegalNamesWork) {
  for (const std::size_t length : {239u, 251u, 255u}) {
    CTemporaryFolder folder;
    const std::string name(length, 'n');
    const RunResult output =
        RunTavrikuj({"-k", "0", "-o", folder.File(name)}, RunSetup().Input(kLatin));
    EXPECT_EQ(output.exitCode, 0) << length << ": " << output.err;
    EXPECT_EQ(ReadFile(folder.File(name)), kCyrillic) << length;
    WriteFile(folder.File(name), kLatin);
    const RunResult inPlace = RunTavrikuj({"-k", "0", "-i", folder.File(name)});
    EXPECT_EQ(inPlace.exitCode, 0) << length << ": " << inPlace.err;
    EXPECT_EQ(ReadFile(folder.File(name)), kCyrillic) << length;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{name}) << length;
  }
  CTemporaryFolder folder;
  const std::string name(251, 'b');  // its backup's name is 255 bytes long
  WriteFile(folder.File(name), kLatin);
  const RunResult backup = RunTavrikuj({"-k", "0", "-i", "-b", folder.File(name)});
  EXPECT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_EQ(ReadFile(folder.File(name + ".bak")), kLatin);
}

// "left as it was" is said of an output that was there; the reasons are
// the system's English ones even under a Serbian locale.
TEST(TavrikujReliability, MessagesSayOnlyWhatIsSo) {
  CTemporaryFolder folder;
  const std::string missing = folder.File("missing");
  const std::string out = folder.File("out");
  const RunResult fresh = RunTavrikuj({"-k", "0", missing, "-o", out});
  EXPECT_EQ(fresh.exitCode, 1);
  EXPECT_EQ(fresh.err, "tavrikuj: " + missing + ": No such file or directory\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});

  WriteFile(out, "old");
  const RunResult existing = RunTavrikuj({"-k", "0", missing, "-o", out});
  EXPECT_EQ(existing.err, "tavrikuj: " + missing + ": No such file or directory\n" +
                              "tavrikuj: " + out + ": left as it was\n");

  // localedef builds the locale where none is installed; LOCPATH names it.
  const std::string command = "localedef -i sr_RS -f UTF-8 '" + folder.File("sr_RS.UTF-8") +
                              "' >/dev/null 2>&1";
  const bool serbian = std::system(command.c_str()) == 0;
  const RunSetup setup = RunSetup()
                             .Environment("LOCPATH", folder.Path())
                             .Environment("LC_ALL", "sr_RS.UTF-8")
                             .Environment("LANGUAGE", "sr");
  const RunResult translated = RunTavrikuj({"-k", "0", missing, "-i", out}, setup);
  EXPECT_EQ(translated.err, "tavrikuj: " + missing + ": No such file or directory\n");
  if (!serbian) GTEST_SKIP() << "no Serbian locale to be had here";
}

}  // namespace
}  // namespace tavrik::test
