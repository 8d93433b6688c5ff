#include "document/one_step_conversion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <random>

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
    const auto backup = row.keepBackup ? std::optional<std::string>(row.before) : std::nullopt;
    EXPECT_EQ(ReadBytes(name + ".bak"), backup) << row.what;
    EXPECT_EQ(scratch.Names().size(), row.keepBackup ? 2u : 1u) << row.what;
  }
}

TEST(OneStepConversionTest, RefusedFilesStayUntouched) {
  struct Row {
    const char* what;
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
  };
  for (const Row& row : rows) {
    Scratch scratch;
    ::chmod(scratch.Folder().c_str(), 0777);
    const std::string name = scratch.Path("file.txt");
    WriteBytes(name, "Konj");
    WriteBytes(name + ".bak", "older");
    row.arrange(name);
    const auto names = scratch.Names();
    const auto before = std::filesystem::exists(name) ? std::filesystem::file_size(name) : 0;
    const int error = test::InChild([&] {
      row.inChild();
      ConvertFileInPlace(name, 0, false, true);
    });
    EXPECT_EQ(error, row.error) << row.what;
    EXPECT_EQ(scratch.Names(), names) << row.what;
    if (std::filesystem::exists(name)) {
      EXPECT_EQ(std::filesystem::file_size(name), before) << row.what;
    }
    EXPECT_EQ(ReadBytes(name + ".bak"), std::string("older")) << row.what;
  }
}

// A child converts the file back and forth without pause (kind 0 there,
// kind 4 back) and is killed at a random moment. Whatever the moment, the
// file holds one version whole, the backup another whole version, and the
// version before the last step is never lost.
TEST(OneStepConversionTest, KilledConversionLeavesWholeVersions) {
  std::string latin;
  while (latin.size() < 48 * 1024) latin += "konj ljubav njiva dzep ";
  const std::string cyrillic = [&] {
    Scratch scratch;
    WriteBytes(scratch.Path("f"), latin);
    ConvertFileInPlace(scratch.Path("f"), 0, false, false);
    return *ReadBytes(scratch.Path("f"));
  }();
  ASSERT_NE(cyrillic.size(), latin.size());
  const auto isVersion = [&](const std::optional<std::string>& bytes) {
    return bytes && (*bytes == latin || *bytes == cyrillic);
  };

  std::mt19937 random(12345);
  for (const bool keepBackup : {true, false}) {
    Scratch scratch;
    const std::string name = scratch.Path("text.txt");
    WriteBytes(name, latin);
    for (int round = 0; round < 30; ++round) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        try {
          while (true) {
            ConvertFileInPlace(name, ReadBytes(name) == latin ? 0 : 4, false, keepBackup);
          }
        } catch (...) {
        }
        ::_exit(1);
      }
      const timespec pause{0, std::uniform_int_distribution<long>(200'000, 8'000'000)(random)};
      ::nanosleep(&pause, nullptr);
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the converting child stopped by itself";

      const auto current = ReadBytes(name);
      ASSERT_TRUE(isVersion(current)) << "round " << round;
      std::set<std::string> versions{*current};
      const auto backup = ReadBytes(name + ".bak");
      if (keepBackup && backup) {
        ASSERT_TRUE(isVersion(backup)) << "round " << round;
        versions.insert(*backup);
      }
      if (!keepBackup) {
        EXPECT_FALSE(backup) << "round " << round;
      }
      // Between the two renames the old version lives under a temporary
      // name; it must be whole too, and is cleared away for the next round.
      for (const std::string& entry : scratch.Names()) {
        if (entry.rfind(".tavrik-", 0) != 0) continue;
        const auto left = ReadBytes(scratch.Path(entry));
        if (left && isVersion(left)) versions.insert(*left);
        ::unlink(scratch.Path(entry).c_str());
      }
      if (keepBackup && backup) {
        EXPECT_EQ(versions.size(), 2u) << "round " << round << ": a version was lost";
      }
    }
  }
}

}  // namespace
}  // namespace tavrik
