/*
 * Writes and reads settings records in scratch folders and checks both the exact bytes on disk and
 * the values that come back. A record is two flag characters, one byte for the kind and then the
 * file name up to the end. The tests go from the format and its tolerance for short or odd records
 * to file modes, failed saves and paths that are not regular files, and end with how SettingsPath
 * is put together from the environment and the program's name.
 */
#include "document/settings_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/platform_file/scratch.h"

namespace tavrik {
namespace {

using test::ReadBytes;
using test::Scratch;
using test::WriteBytes;

// Compares field by field without stopping, so one bad record shows all its differences. A field
// added to Settings goes unchecked until it gets a line here.
void ExpectSettings(const Settings& actual, const Settings& expected, const std::string& what) {
  EXPECT_EQ(actual.tagged, expected.tagged) << what;
  EXPECT_EQ(actual.keepBackup, expected.keepBackup) << what;
  EXPECT_EQ(actual.kind, expected.kind) << what;
  EXPECT_EQ(actual.fileName, expected.fileName) << what;
}

TEST(SettingsFileTest, RecordIsThreeBytesThenTheName) {
  Scratch scratch;
  const std::string path = scratch.Path("tavrik.prefs");
  struct Row {
    Settings settings;
    std::string record;
  };
  // The kind is stored as the byte 48 + kind: 4 gives '4', -1 gives 2F, -48 gives NUL and 207
  // gives FF. The literal "11\x2f" "a" is split because the hex escape would otherwise take the a
  // as a further digit.
  const Row rows[] = {
      {{false, true, 4, "C:\\tekst.txt"}, "014C:\\tekst.txt"},
      {{true, false, 0, ""}, "100"},
      {{false, false, 6, "/home/\x8a\x9e\xe8.txt"}, "006/home/\x8a\x9e\xe8.txt"},
      {{true, true, -1, "a"}, "11\x2f" "a"},
      {{false, false, -48, ""}, std::string("00\0", 3)},
      {{false, false, 207, ""}, "00\xff"},
  };
  for (const Row& row : rows) {
    WriteSettingsFile(path, row.settings);
    EXPECT_EQ(ReadBytes(path), row.record);
    ExpectSettings(ReadSettingsFile(path), row.settings, row.record);
  }
}

TEST(SettingsFileTest, EveryKindRoundTrips) {
  Scratch scratch;
  const std::string path = scratch.Path("kinds.prefs");
  // The 256 kinds from -48 to 207 cover each value of the stored byte once.
  for (ConversionKind kind = -48; kind <= 207; ++kind) {
    WriteSettingsFile(path, {true, false, kind, "x"});
    ASSERT_EQ(ReadSettingsFile(path).kind, kind);
  }
}

TEST(SettingsFileTest, ReadRules) {
  Scratch scratch;
  const std::string path = scratch.Path("read.prefs");
  const Settings defaults;
  struct Row {
    std::string record;
    Settings expected;
  };
  // Fewer than three bytes give the defaults as a whole, even when the flags are there. A flag is
  // true for '1' and false for another character such as 'x', and a NUL ends the name, so
  // "001ab\0cd" reads as "ab".
  const Row rows[] = {
      {"", defaults},
      {"1", defaults},
      {"10", defaults},
      {"000", {false, false, 0, ""}},
      {"1x2", {true, false, 2, ""}},
      {"x1" "6name", {false, true, 6, "name"}},
      {std::string("001ab\0cd", 8), {false, false, 1, "ab"}},
      {"\x31\x31\x2f", {true, true, -1, ""}},
      {"00\xff\xc8\xe8", {false, false, 207, "\xc8\xe8"}},
  };
  for (const Row& row : rows) {
    WriteBytes(path, row.record);
    ExpectSettings(ReadSettingsFile(path), row.expected, "record of " + std::to_string(row.record.size()) + " bytes: " + row.record);
  }
  ExpectSettings(ReadSettingsFile(scratch.Path("missing.prefs")), defaults, "missing");
}

TEST(SettingsFileTest, ReadOnlySettingsFileIsMadeWritableOnLoadAndSave) {
  Scratch scratch;
  const std::string path = scratch.Path("locked.prefs");
  WriteBytes(path, "104", 0444);
  // Loading alone already turns mode 0444 into 0644, so the mode is set back before the save is
  // tried.
  EXPECT_EQ(ReadSettingsFile(path).kind, 4);
  EXPECT_EQ(test::ModeOf(path), 0644u);
  ::chmod(path.c_str(), 0444);
  WriteSettingsFile(path, {false, true, 1, "f"});
  EXPECT_EQ(ReadBytes(path), std::string("011f"));
  EXPECT_EQ(test::ModeOf(path), 0644u);
}

TEST(SettingsFileTest, SaveCreatesTheFolderAndAFailedSaveKeepsTheOldSettings) {
  Scratch scratch;
  // Neither config nor config/tavrik exists yet; the save has to create both.
  const std::string path = scratch.Path("config/tavrik/app.prefs");
  WriteSettingsFile(path, {false, true, 2, "old"});
  EXPECT_EQ(ReadBytes(path), std::string("012old"));

  // The size limit applies to a whole process, so it is set in a child. The new record needs 3 +
  // 18 = 21 bytes and cannot fit into 5.
  const int error = test::InChild([&] {
    test::LimitFileSize(5);
    WriteSettingsFile(path, {true, true, 3, "a much longer name"});
  });
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(ReadBytes(path), std::string("012old"));
  EXPECT_EQ(scratch.Names(), std::set<std::string>{"config"});
  EXPECT_EQ(std::filesystem::directory_iterator(scratch.Path("config/tavrik"))->path(), path);

  // A regular file stands where the path needs a folder, so creating the folders fails with
  // ENOTDIR.
  WriteBytes(scratch.Path("plain"), "p");
  try {
    WriteSettingsFile(scratch.Path("plain/tavrik/app.prefs"), {});
    ADD_FAILURE() << "saved below a regular file";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.Error(), ENOTDIR);
  }
}

// A settings path that names a pipe, a device or a folder (itself or through
// a link) is refused on reading, without waiting for a writer, and on
// saving, and stays what it was.
TEST(SettingsFileTest, OnlyARegularFileIsReadOrReplaced) {
  struct Row {
    const char* what;
    // Returns false where the node cannot be made, for instance without the right to create
    // devices, and the row is then skipped.
    std::function<bool(const std::string&)> make;
    std::function<bool(const std::string&)> still;
    int error;
  };
  const auto isFolder = [](const std::string& p) { return std::filesystem::is_directory(p); };
  const Row rows[] = {
      {"named pipe", test::MakeFifo, test::IsFifo, kNotRegularFile},
      {"device", test::MakeDeviceTwin, test::IsCharacterDevice, kNotRegularFile},
      {"folder", [](const std::string& p) { return std::filesystem::create_directory(p); },
       isFolder, EISDIR},
  };
  for (const Row& row : rows) {
    for (const bool throughLink : {false, true}) {
      Scratch scratch;
      const std::string node = scratch.Path("node");
      if (!row.make(node)) continue;  // no devices here
      std::string path = node;
      if (throughLink) {
        path = scratch.Path("tavrik.prefs");
        // The target is relative and resolves from the link's own folder, so it reaches the node
        // beside it.
        std::filesystem::create_symlink("node", path);
      }
      const auto names = scratch.Names();
      // A read that waited for a writer would end here by the alarm.
      EXPECT_EQ(test::InChild([&] {
                  ::alarm(60);
                  ReadSettingsFile(path);
                }),
                row.error)
          << row.what;
      EXPECT_EQ(test::InChild([&] { WriteSettingsFile(path, {true, true, 1, "x"}); }), row.error)
          << row.what;
      // Looks at the node itself, not the path, so a save that went through the link and replaced
      // its target would show.
      EXPECT_TRUE(row.still(node)) << row.what;
      EXPECT_EQ(scratch.Names(), names) << row.what;
    }
  }
}

// Sets an environment variable for the length of a scope, or removes it when value is null, and
// puts the earlier state back on destruction.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : m_name(name) {
    // Copied before the change, because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvironmentVariable() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  // Borrowed, not copied: the name must outlive the object, as the string literals used below do.
  const char* m_name;
  // Empty means the variable was not set at all, which is restored by removing it; a variable set
  // to "" is kept apart from that.
  std::optional<std::string> m_old;
};

TEST(SettingsFileTest, PathFollowsTheConfigFolderAndTheProgramName) {
  // This test program is called Store_Tests.bin.
  struct Row {
    const char* xdg;
    const char* home;
    std::string path;
  };
  // XDG_CONFIG_HOME counts only as an absolute path; unset, empty or relative, it gives way to
  // .config under HOME. The program's name is lowercased and .prefs takes the place of its
  // extension.
  const Row rows[] = {
      {"/cfg", "/home/u", "/cfg/tavrik/store_tests.prefs"},
      {nullptr, "/home/u", "/home/u/.config/tavrik/store_tests.prefs"},
      {"", "/home/u", "/home/u/.config/tavrik/store_tests.prefs"},
      {"relative/cfg", "/home/u", "/home/u/.config/tavrik/store_tests.prefs"},
  };
  for (const Row& row : rows) {
    EnvironmentVariable xdg("XDG_CONFIG_HOME", row.xdg);
    EnvironmentVariable home("HOME", row.home);
    EXPECT_EQ(SettingsPath(), row.path);
  }
}

}  // namespace
}  // namespace tavrik
