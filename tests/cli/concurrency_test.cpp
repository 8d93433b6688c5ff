// tavrikuj runs at once on one file, and other programs changing a file
// while a run converts it: every outcome is one that the runs and the other
// program give one after the other, and no version is lost.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "tests/cli/run_program.h"

namespace tavrik::test {
namespace {

// Kind 5 applied again and again gives a new text each time, so the count
// of runs that converted the file can be read off the result.
std::vector<std::string> Iterates(const std::string& text, int count) {
  std::vector<std::string> results{text};
  while (static_cast<int>(results.size()) <= count) {
    results.push_back(Convert(results.back(), false, 5));
  }
  return results;
}

TEST(TavrikujConcurrency, RunsAtOnceActAsIfOneAfterTheOther) {
  std::string text;
  while (text.size() < (2u << 20)) text += "\xE0\xF0\xC0 \xB0 konj ";
  const std::vector<std::string> iterates = Iterates(text, 4);
  ASSERT_EQ(std::set<std::string>(iterates.begin(), iterates.end()).size(), iterates.size());
  for (const bool secondName : {false, true}) {
    for (const bool backup : {false, true}) {
      for (int round = 0; round < 10; ++round) {
        const int count = 2 + round % 3;
        const std::string what = std::to_string(count) + " runs" +
                                 (backup ? ", -b" : "") + (secondName ? ", in place" : "");
        CTemporaryFolder folder;
        const std::string file = folder.File("f");
        WriteFile(file, text);
        std::vector<std::string> names = {"f"};
        if (backup) names.push_back("f.bak");
        if (secondName) {
          ASSERT_EQ(::link(file.c_str(), folder.File("second").c_str()), 0);
          names.push_back("second");
        }
        std::vector<std::string> arguments = {"-k", "5", "-i", file};
        if (backup) arguments.push_back("-b");
        std::vector<std::unique_ptr<CStartedRun>> runs;
        for (int i = 0; i < count; ++i) runs.push_back(std::make_unique<CStartedRun>(arguments));
        for (auto& run : runs) {
          const RunResult result = run->Wait();
          EXPECT_EQ(result.exitCode, 0) << what << ": " << result.err;
        }
        // Each run waited its turn, so each converted the one before's result.
        EXPECT_TRUE(ReadFile(file) == iterates[count]) << what;
        if (backup) {
          EXPECT_TRUE(ReadFile(file + ".bak") == iterates[count - 1]) << what;
        }
        if (secondName) {
          EXPECT_TRUE(ReadFile(folder.File("second")) == ReadFile(file)) << what;
        }
        EXPECT_EQ(folder.Names(), names) << what;
      }
    }
  }
}

struct Edit {
  const char* what;
  bool byRename;  // a new file takes the name; otherwise the file grows
  std::function<void(const std::string&)> make;
};

const Edit kEdits[] = {
    {"an editor saves by rename", true,
     [](const std::string& file) {
       WriteFile(file + ".edit", "edited by hand\n");
       ::rename((file + ".edit").c_str(), file.c_str());
     }},
    {"a line appended", false,
     [](const std::string& file) {
       std::ofstream(file, std::ios::binary | std::ios::app) << "appended line\n";
     }},
};

// Another program saves the file while a run converts it, at a random
// moment: before the run reads it, while it converts, or after it is done.
// The other program's version is never lost.
TEST(TavrikujConcurrency, AFileChangedDuringARunIsNotOverwritten) {
  std::string text;
  while (text.size() < (32u << 20)) text += "konj ljubav njiva ";
  const std::string converted = Convert(text, false, 0);
  std::mt19937 random(5);
  for (const Edit& edit : kEdits) {
    const bool byRename = edit.byRename;
    const std::string edited = byRename ? "edited by hand\n" : text + "appended line\n";
    // Acceptable ends: refused (the edit stays), the run first, the edit first.
    const std::set<std::string> serial =
        byRename ? std::set<std::string>{edited, Convert(edited, false, 0)}
                 : std::set<std::string>{edited, converted + "appended line\n",
                                         Convert(edited, false, 0)};
    for (int round = 0; round < 8; ++round) {
      CTemporaryFolder folder;
      const std::string file = folder.File("f");
      WriteFile(file, text);
      RunResult result;
      {
        CStartedRun run({"-k", "0", "-i", file});
        const timespec pause{0, std::uniform_int_distribution<long>(0, 80'000'000)(random)};
        ::nanosleep(&pause, nullptr);
        edit.make(file);
        result = run.Wait();
      }
      const std::string left = ReadFile(file);
      EXPECT_TRUE(serial.count(left) == 1)
          << edit.what << ", round " << round << ": the edit was lost (" << left.size()
          << " bytes), exit " << result.exitCode;
      if (result.exitCode != 0) {
        EXPECT_EQ(result.err, "tavrikuj: " + file +
                                  ": Changed by another program meanwhile; not replaced\n")
            << edit.what;
        EXPECT_TRUE(left == edited) << edit.what;
      }
      EXPECT_EQ(folder.Names(), std::vector<std::string>{"f"}) << edit.what;
    }
  }
}

// Whether the kernel lists pid as waiting for a lock.
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos &&
        line.find(" " + std::to_string(pid) + " ") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A run that finds the file held waits; when its turn comes it converts
// what the name holds then, whatever happened to the file meanwhile.
TEST(TavrikujConcurrency, ARunThatWaitedConvertsWhatTheNameThenHolds) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks here";
  for (const Edit& edit : kEdits) {
    CTemporaryFolder folder;
    const std::string file = folder.File("f");
    WriteFile(file, "konj\n");
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    CStartedRun run({"-k", "0", "-i", "-b", file});
    // Waiting for a state, not for a time: the run is blocked on the lock.
    bool waiting = false;
    for (int i = 0; i < 600000 && !(waiting = WaitsForALock(run.Pid())); ++i) ::usleep(100);
    ASSERT_TRUE(waiting) << edit.what;
    edit.make(file);
    const std::string edited = ReadFile(file);
    ::close(held);
    const RunResult result = run.Wait();
    EXPECT_EQ(result.exitCode, 0) << edit.what << ": " << result.err;
    EXPECT_EQ(ReadFile(file), Convert(edited, false, 0)) << edit.what;
    EXPECT_EQ(ReadFile(file + ".bak"), edited) << edit.what;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"f", "f.bak"})) << edit.what;
  }
}

}  // namespace
}  // namespace tavrik::test
