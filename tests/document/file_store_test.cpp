#include "document/file_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "document/safe_replace.h"
#include "tests/platform_file/scratch.h"

namespace tavrik {
namespace {

using test::ReadBytes;
using test::Scratch;
using test::WriteBytes;

// Names left in the folder by the replacement itself.
std::set<std::string> TemporaryNames(const Scratch& scratch) {
  std::set<std::string> found;
  for (const std::string& name : scratch.Names()) {
    if (name.rfind(".tavrik-", 0) == 0) found.insert(name);
  }
  return found;
}

void Write(const std::string& name, const std::string& bytes, bool keepBackup) {
  WriteWithBackup(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<std::uint32_t>(bytes.size()), keepBackup);
}

TEST(FileStoreTest, ReadingKeepsTheBytesBeforeTheFirstNul) {
  Scratch scratch;
  struct Row {
    std::string content;
    std::string whole;
  };
  const Row rows[] = {
      {"", ""},
      {"abc", "abc"},
      {std::string("ab\0cd\0", 6), "ab"},
      {std::string("\0x", 2), ""},
      {"\x8a\x9e\xe8\xff", "\x8a\x9e\xe8\xff"},
  };
  for (const Row& row : rows) {
    const std::string name = scratch.Path("text");
    WriteBytes(name, row.content);
    EXPECT_EQ(ReadWholeFile(name), row.whole);
    EXPECT_EQ(ReadFileBytes(name), row.content);
  }
  try {
    ReadWholeFile(scratch.Path("missing"));
    ADD_FAILURE() << "missing file read";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.Error(), ENOENT);
    EXPECT_EQ(error.FileName(), scratch.Path("missing"));
  }
}

TEST(FileStoreTest, ReadOnlyFileCanBeReadIntoThePreview) {
  Scratch scratch;
  ::chmod(scratch.Folder().c_str(), 0755);
  const std::string name = scratch.Path("read-only.txt");
  WriteBytes(name, "Konj", 0444);
  const int error = test::InChild([&] {
    test::BecomeNobody();
    if (ReadWholeFile(name) != "Konj") ::_exit(250);
  });
  EXPECT_EQ(error, 0);
}

TEST(FileStoreTest, FileTooLargeForTheReadBufferIsRefused) {
  Scratch scratch;
  const std::string name = scratch.Path("huge");
  WriteBytes(name, "");
  ASSERT_EQ(::truncate(name.c_str(), 0x100000000LL), 0);  // sparse, costs no space
  try {
    ReadWholeFile(name);
    ADD_FAILURE() << "4 GiB file read";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.Error(), EFBIG);
  }
}

TEST(FileStoreTest, BackupRule) {
  struct Row {
    const char* what;
    bool fileExists;
    bool oldBackup;
    mode_t oldBackupMode;
    bool keepBackup;
    std::optional<std::string> backupAfter;
  };
  const Row rows[] = {
      {"new file, keep backup", false, false, 0644, true, std::nullopt},
      {"new file, old backup kept", false, true, 0644, true, "older"},
      {"existing file becomes the backup", true, false, 0644, true, "old"},
      {"old backup replaced", true, true, 0644, true, "old"},
      {"read-only old backup replaced", true, true, 0444, true, "old"},
      {"no backup wanted", true, false, 0644, false, std::nullopt},
      {"no backup wanted, old backup untouched", true, true, 0444, false, "older"},
  };
  for (const Row& row : rows) {
    Scratch scratch;
    const std::string name = scratch.Path("x.txt");
    if (row.fileExists) WriteBytes(name, "old");
    if (row.oldBackup) WriteBytes(name + ".bak", "older", row.oldBackupMode);

    Write(name, std::string("new\0bytes", 9), row.keepBackup);

    EXPECT_EQ(ReadBytes(name), std::string("new\0bytes", 9)) << row.what;  // exactly count bytes
    EXPECT_EQ(ReadBytes(name + ".bak"), row.backupAfter) << row.what;
    EXPECT_TRUE(TemporaryNames(scratch).empty()) << row.what;
  }
}

TEST(FileStoreTest, BackupNameAppendsToTheWholeName) {
  Scratch scratch;
  for (const std::string base : {"pismo.txt", "pismo", "a.b.c"}) {
    const std::string name = scratch.Path(base);
    WriteBytes(name, "old");
    Write(name, "new", true);
    EXPECT_EQ(ReadBytes(scratch.Path(base + ".bak")), std::string("old")) << base;
  }
  EXPECT_EQ(BackupName("C:/Tekst/pismo.txt"), "C:/Tekst/pismo.txt.bak");
}

TEST(FileStoreTest, NewVersionKeepsOwnerAndPermissionBits) {
  Scratch scratch;
  const std::string name = scratch.Path("shared.txt");
  for (const bool keepBackup : {false, true}) {
    WriteBytes(name, "old", 0640);
    const uid_t owner = test::IsRoot() ? test::kNobody : ::getuid();
    ASSERT_EQ(::chown(name.c_str(), owner, static_cast<gid_t>(-1)), 0);
    Write(name, "new", keepBackup);
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, owner);
  }
  // A new file gets the usual permissions of a new file.
  const mode_t mask = ::umask(022);
  Write(scratch.Path("fresh.txt"), "x", true);
  ::umask(mask);
  EXPECT_EQ(test::ModeOf(scratch.Path("fresh.txt")), 0644u);
}

TEST(FileStoreTest, SymbolicLinkIsKeptAndItsTargetReplaced) {
  Scratch scratch;
  WriteBytes(scratch.Path("target.txt"), "old");
  std::filesystem::create_symlink("target.txt", scratch.Path("link.txt"));
  Write(scratch.Path("link.txt"), "new", true);
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.Path("link.txt")));
  EXPECT_EQ(ReadBytes(scratch.Path("target.txt")), std::string("new"));
  EXPECT_EQ(ReadBytes(scratch.Path("target.txt.bak")), std::string("old"));
}

// Each row makes one step of the replacement fail, in a child process where
// resource limits and an unprivileged user can be set. The file, its old
// backup copy and the folder must come out as they went in.
TEST(FileStoreTest, FailureAtAnyStepLeavesFileAndBackupAsTheyWere) {
  const std::string big(64 * 1024, 'o');
  struct Row {
    const char* what;
    bool keepBackup;
    std::string newContent;
    std::function<std::string(Scratch&)> arrange;  // returns the name to write
    std::function<void()> inChild;
    int error;
    bool needsHardLinkProtection = false;
  };
  const auto standard = [&](Scratch& s) {
    WriteBytes(s.Path("x.txt"), big);
    WriteBytes(s.Path("x.txt.bak"), "older", 0444);
    return s.Path("x.txt");
  };
  const Row rows[] = {
      {"folder refuses a new file", true, "new",
       [&](Scratch& s) {
         const std::string name = standard(s);
         ::chmod(s.Folder().c_str(), test::IsRoot() ? 0755 : 0555);
         return name;
       },
       test::BecomeNobody, EACCES},
      {"write of the new version fails", true, std::string(100, 'n'), standard,
       [] { test::LimitFileSize(10); }, EFBIG},
      {"write fails without backup", false, std::string(100, 'n'), standard,
       [] { test::LimitFileSize(10); }, EFBIG},
      {"copy standing in for a refused hard link fails", true, "new", standard,
       [] {
         test::LimitFileSize(1000);
         test::BecomeNobody();
       },
       EFBIG, true},
      {"old backup is a folder", true, "new",
       [&](Scratch& s) {
         WriteBytes(s.Path("x.txt"), big);
         std::filesystem::create_directory(s.Path("x.txt.bak"));
         WriteBytes(s.Path("x.txt.bak/inside"), "older");
         return s.Path("x.txt");
       },
       [] {}, EISDIR},
      {"read-only file without backup", false, "new",
       [&](Scratch& s) {
         WriteBytes(s.Path("x.txt"), big, 0444);
         WriteBytes(s.Path("x.txt.bak"), "older");
         return s.Path("x.txt");
       },
       test::BecomeNobody, EACCES},
      {"name is a folder", false, "new",
       [](Scratch& s) {
         std::filesystem::create_directory(s.Path("x.txt"));
         return s.Path("x.txt");
       },
       [] {}, EISDIR},
      {"name too long", true, "new", [](Scratch& s) { return s.Path(std::string(300, 'x')); },
       [] {}, ENAMETOOLONG},
      {"path through a regular file", true, "new",
       [](Scratch& s) {
         WriteBytes(s.Path("plain"), "p");
         return s.Path("plain/x.txt");
       },
       [] {}, ENOTDIR},
  };
  const bool hardLinksProtected = ReadBytes("/proc/sys/fs/protected_hardlinks") == "1\n";
  for (const Row& row : rows) {
    if (row.needsHardLinkProtection && !(test::IsRoot() && hardLinksProtected)) continue;
    Scratch scratch;
    ::chmod(scratch.Folder().c_str(), 0777);
    const std::string name = row.arrange(scratch);
    const auto namesBefore = scratch.Names();
    const auto fileBefore = ReadBytes(name);
    const auto backupBefore = ReadBytes(name + ".bak");
    const mode_t backupMode = test::ModeOf(name + ".bak");

    const int error = test::InChild([&] {
      row.inChild();
      try {
        Write(name, row.newContent, row.keepBackup);
      } catch (const CFileException& e) {
        if (e.FileName() != name && e.FileName() != name + ".bak") ::_exit(253);
        throw;
      }
    });

    EXPECT_EQ(error, row.error) << row.what;
    EXPECT_EQ(scratch.Names(), namesBefore) << row.what;  // no temporary file left
    EXPECT_EQ(ReadBytes(name), fileBefore) << row.what;
    EXPECT_EQ(ReadBytes(name + ".bak"), backupBefore) << row.what;
    EXPECT_EQ(test::ModeOf(name + ".bak"), backupMode) << row.what;
  }
}

TEST(FileStoreTest, CopyStandsInWhereHardLinksAreRefused) {
  // Protected hard links refuse nobody a link to root's file: the backup is
  // then a copy with the old times.
  if (!test::IsRoot() || ReadBytes("/proc/sys/fs/protected_hardlinks") != "1\n") {
    GTEST_SKIP() << "needs root and protected hard links";
  }
  Scratch scratch;
  ::chmod(scratch.Folder().c_str(), 0777);
  const std::string name = scratch.Path("x.txt");
  WriteBytes(name, "old", 0666);
  const timespec times[2] = {{1000000, 0}, {2000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  WriteBytes(name + ".bak", "older", 0444);

  EXPECT_EQ(test::InChild([&] {
              test::BecomeNobody();
              Write(name, "new", true);
            }),
            0);
  EXPECT_EQ(ReadBytes(name), std::string("new"));
  EXPECT_EQ(ReadBytes(name + ".bak"), std::string("old"));
  struct stat info {};
  ASSERT_EQ(::stat((name + ".bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 2000000);
  EXPECT_TRUE(TemporaryNames(scratch).empty());
}

TEST(FileStoreTest, MakeBackupCopyKeepsTheFileAndReplacesTheOldCopy) {
  Scratch scratch;
  const std::string name = scratch.Path("x.txt");
  WriteBytes(name, "current");
  WriteBytes(name + ".bak", "older", 0444);
  MakeBackupCopy(name);
  EXPECT_EQ(ReadBytes(name), std::string("current"));
  EXPECT_EQ(ReadBytes(name + ".bak"), std::string("current"));

  const std::string missing = scratch.Path("missing.txt");
  WriteBytes(missing + ".bak", "older");
  EXPECT_THROW(MakeBackupCopy(missing), CFileException);
  EXPECT_EQ(ReadBytes(missing + ".bak"), std::string("older"));
  EXPECT_TRUE(TemporaryNames(scratch).empty());
}

TEST(FileStoreTest, MakeBackupCopyIsASeparateFile) {
  Scratch scratch;
  const std::string name = scratch.Path("x.txt");
  WriteBytes(name, "current");
  MakeBackupCopy(name);
  std::ofstream(name, std::ios::binary | std::ios::trunc) << "edited in place";
  EXPECT_EQ(ReadBytes(name + ".bak"), std::string("current"));
}

// rename() between two names of one file does nothing; the temporary name
// of the old version must not stay behind.
TEST(FileStoreTest, BackupThatIsAHardLinkOfTheFileLeavesNoTemporaryName) {
  Scratch scratch;
  const std::string name = scratch.Path("x.txt");
  WriteBytes(name, "old");
  ASSERT_EQ(::link(name.c_str(), (name + ".bak").c_str()), 0);
  Write(name, "new", true);
  EXPECT_EQ(ReadBytes(name), std::string("new"));
  EXPECT_EQ(ReadBytes(name + ".bak"), std::string("old"));
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"x.txt", "x.txt.bak"}));
}

TEST(FileStoreTest, ResetAttributesMakesTheFileWritableAndKeepsItsTimes) {
  Scratch scratch;
  const std::string name = scratch.Path("settings");
  WriteBytes(name, "abc", 0444);
  const timespec times[2] = {{1000000, 0}, {2000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(name, status));
  ResetAttributes(name, status);
  EXPECT_EQ(status.m_attribute, CFile::archive);
  EXPECT_EQ(test::ModeOf(name), 0644u);
  CFileStatus after;
  ASSERT_TRUE(CFile::GetStatus(name, after));
  EXPECT_EQ(after.m_mtime.tv_sec, 2000000);
  EXPECT_EQ(after.m_attribute, CFile::normal);
}

}  // namespace
}  // namespace tavrik
