/*
 * Checks reading and saving whole files against a real file system. Tests arrange files in a
 * Scratch folder, call the code, then compare bytes, modes, inodes and the list of names with what
 * they expect. Most saves go through Write, which hands the bytes to WriteWithBackup. Three tests
 * build a CSafeReplacement themselves, so that something can happen between its construction and
 * its end. Failures arrive as CFileException, and the tests check the error code and often the
 * file name in it. Steps that need another user or a lowered limit run through InChild, whose
 * result is 0 or the error code.
 */
#include "document/file_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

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
    // A search from the back that starts at position 0 can match only at the very start, so a name
    // with the prefix further in is not counted.
    if (name.rfind(".tavrik-", 0) == 0) found.insert(name);
  }
  return found;
}

// Passes the length separately, so zero bytes inside the text are saved too. The count has 32
// bits, so the text must be shorter than 4 GiB. A CFileException goes through to the caller.
void Write(const std::string& name, const std::string& bytes, bool keepBackup) {
  WriteWithBackup(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<std::uint32_t>(bytes.size()), keepBackup);
}

TEST(FileStoreTest, ReadingGivesEveryByte) {
  Scratch scratch;
  // The lengths are given where a text holds a zero byte, because a plain literal would end there:
  // "ab\0cd\0" would shrink to "ab" and "\0x" to nothing. The last entry is not valid UTF-8, so it
  // shows that bytes are not converted.
  const std::string contents[] = {
      "", "abc", std::string("ab\0cd\0", 6), std::string("\0x", 2), "\x8a\x9e\xe8\xff",
  };
  for (const std::string& content : contents) {
    const std::string name = scratch.Path("text");
    WriteBytes(name, content);
    EXPECT_EQ(ReadFileBytes(name), content);
  }
  try {
    ReadFileBytes(scratch.Path("missing"));
    // Reached only when nothing was thrown. Without it a read that wrongly succeeds would pass the
    // test.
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
  // Root may open a 0444 file for writing, so only an ordinary user shows that reading asks for no
  // write access. Exit code 250 lies above the errno values, which keeps wrong content apart from
  // a failed open.
  const int error = test::InChild([&] {
    test::BecomeNobody();
    if (ReadFileBytes(name) != "Konj") ::_exit(250);
  });
  EXPECT_EQ(error, 0);
}

TEST(FileStoreTest, FileTooLargeForTheReadBufferIsRefused) {
  Scratch scratch;
  const std::string name = scratch.Path("huge");
  WriteBytes(name, "");
  // 0x100000000 is one more than the largest 32-bit count. Cut to 32 bits, the size would be 0 and
  // the file would pass for an empty one.
  ASSERT_EQ(::truncate(name.c_str(), 0x100000000LL), 0);  // sparse, costs no space
  try {
    ReadFileBytes(name);
    ADD_FAILURE() << "4 GiB file read";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.Error(), EFBIG);
  }
}

// The backup changes only when there is an old version to save and a backup is wanted. In the
// second row the file is new, so "older" stays; in the fourth both hold, so "old" takes its place.
TEST(FileStoreTest, BackupRule) {
  struct Row {
    const char* what;
    bool fileExists;
    bool oldBackup;
    mode_t oldBackupMode;
    bool keepBackup;
    // Empty means that no backup file may exist afterwards, which differs from a backup with no
    // content.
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
    // A folder of its own for each row, so that no backup from an earlier row can satisfy a later
    // one.
    Scratch scratch;
    const std::string name = scratch.Path("x.txt");
    if (row.fileExists) WriteBytes(name, "old");
    if (row.oldBackup) WriteBytes(name + ".bak", "older", row.oldBackupMode);

    // 9 counts the three letters of "new", the zero byte and the five letters of "bytes".
    Write(name, std::string("new\0bytes", 9), row.keepBackup);

    EXPECT_EQ(ReadBytes(name), std::string("new\0bytes", 9)) << row.what;  // exactly count bytes
    EXPECT_EQ(ReadBytes(name + ".bak"), row.backupAfter) << row.what;
    EXPECT_TRUE(TemporaryNames(scratch).empty()) << row.what;
  }
}

// Appending keeps backups apart: if the extension were replaced, "pismo.txt" and "pismo" would
// both end up with "pismo.bak".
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
    // Only root can give a file away. As root the file goes to another user, so a new version
    // owned by the saver would be noticed; otherwise the owner is set to what it already is. The
    // group argument of -1 leaves the group alone.
    const uid_t owner = test::IsRoot() ? test::kNobody : ::getuid();
    ASSERT_EQ(::chown(name.c_str(), owner, static_cast<gid_t>(-1)), 0);
    Write(name, "new", keepBackup);
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    // The mask drops the file type from st_mode and leaves the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, owner);
  }
  // A new file gets the usual permissions of a new file.
  const mode_t mask = ::umask(022);
  // The mask is fixed at 022 so that the result does not depend on who runs the tests: 0666
  // without 022 is 0644. It belongs to the whole process, so it is put back right after the save.
  Write(scratch.Path("fresh.txt"), "x", true);
  ::umask(mask);
  EXPECT_EQ(test::ModeOf(scratch.Path("fresh.txt")), 0644u);
}

// The backup is named after the name the user gave, as the man page says.
TEST(FileStoreTest, SymbolicLinkIsKeptAndItsTargetReplaced) {
  Scratch scratch;
  std::filesystem::create_directory(scratch.Path("elsewhere"));
  // A relative target is resolved from the folder of the link. The second target lies in another
  // folder than the link, which shows that the new version goes to the target while the backup
  // appears beside the link.
  for (const std::string target : {"target.txt", "elsewhere/target.txt"}) {
    WriteBytes(scratch.Path(target), "old");
    std::filesystem::create_symlink(target, scratch.Path("link.txt"));
    Write(scratch.Path("link.txt"), "new", true);
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.Path("link.txt"))) << target;
    EXPECT_EQ(ReadBytes(scratch.Path(target)), std::string("new")) << target;
    EXPECT_EQ(ReadBytes(scratch.Path("link.txt.bak")), std::string("old")) << target;
    EXPECT_FALSE(ReadBytes(scratch.Path(target + ".bak"))) << target;
    EXPECT_TRUE(TemporaryNames(scratch).empty()) << target;
    // create_symlink fails on a name that exists, so the link must go before the next round. The
    // backup goes too, or the one from this round could hide a missing one.
    std::filesystem::remove(scratch.Path("link.txt"));
    std::filesystem::remove(scratch.Path("link.txt.bak"));
  }
  // A link without a target is not treated as a new file: the save fails with ENOENT and gone.txt
  // is not created.
  std::filesystem::create_symlink("gone.txt", scratch.Path("dangling.txt"));
  try {
    Write(scratch.Path("dangling.txt"), "new", false);
    ADD_FAILURE() << "wrote through a dangling link";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.Error(), ENOENT);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("gone.txt")));
}

// Each row makes one step of the replacement fail, in a child process where
// resource limits and an unprivileged user can be set. The file, its old
// backup copy and the folder must come out as they went in.
TEST(FileStoreTest, FailureAtAnyStepLeavesFileAndBackupAsTheyWere) {
  // A copy of these 65536 bytes goes over the limit of 1000 bytes set in some rows, while the new
  // text "new" fits under it. The failing write in those rows is therefore the copy of the old
  // version.
  const std::string big(64 * 1024, 'o');
  struct Row {
    const char* what;
    bool keepBackup;
    std::string newContent;
    std::function<std::string(Scratch&)> arrange;  // returns the name to write
    // Runs in the child just before the save, whereas arrange runs in the parent with its full
    // rights.
    std::function<void()> inChild;
    int error;
  };
  const auto standard = [&](Scratch& s) {
    WriteBytes(s.Path("x.txt"), big);
    WriteBytes(s.Path("x.txt.bak"), "older", 0444);
    return s.Path("x.txt");
  };
  // A second name makes the file one that is rewritten in place.
  const auto linked = [&](const std::string& content) {
    // The content is captured by value because the returned function runs later, when the argument
    // given to linked may be gone.
    return [content](Scratch& s) {
      WriteBytes(s.Path("x.txt"), content);
      WriteBytes(s.Path("x.txt.bak"), "older", 0444);
      ::link(s.Path("x.txt").c_str(), s.Path("other name").c_str());
      return s.Path("x.txt");
    };
  };
  // The sizes choose the step that fails. With an old version of 100 bytes and a new one of 5000
  // under a limit of 1000, the copy of the old version succeeds and the rewrite breaks off, so the
  // old bytes have to be put back.
  const Row rows[] = {
      {"folder refuses a new file", true, "new",
       [&](Scratch& s) {
         // The files must be made before the folder is closed. With root as parent, 0755 is enough
         // to shut out the child's user; without root the child owns the folder as well, so the
         // owner's write bit has to go too.
         const std::string name = standard(s);
         ::chmod(s.Folder().c_str(), test::IsRoot() ? 0755 : 0555);
         return name;
       },
       test::BecomeNobody, EACCES},
      {"write of the new version fails", true, std::string(100, 'n'), standard,
       [] { test::LimitFileSize(10); }, EFBIG},
      {"write fails without backup", false, std::string(100, 'n'), standard,
       [] { test::LimitFileSize(10); }, EFBIG},
      {"copy of the old version fails", true, "new", linked(big), [] { test::LimitFileSize(1000); },
       EFBIG},
      {"copy of the old version fails without backup", false, "new", linked(big),
       [] { test::LimitFileSize(1000); }, EFBIG},
      {"rewrite in place fails and the old version goes back", true, std::string(5000, 'n'),
       linked(std::string(100, 'o')), [] { test::LimitFileSize(1000); }, EFBIG},
      {"rewrite in place fails without backup", false, std::string(5000, 'n'),
       linked(std::string(100, 'o')), [] { test::LimitFileSize(1000); }, EFBIG},
      {"folder refuses the backup of a file rewritten in place", true, "new",
       [&](Scratch& s) {
         // The file is opened to everybody with 0666 while the folder is closed, so rewriting
         // x.txt would be possible and only the new name for the backup is refused. The save must
         // then stop before it touches the file.
         const std::string name = linked("old")(s);
         ::chmod(s.Folder().c_str(), test::IsRoot() ? 0755 : 0555);
         ::chmod(name.c_str(), 0666);
         return name;
       },
       test::BecomeNobody, EACCES},
      {"old backup is a folder", true, "new",
       [&](Scratch& s) {
         WriteBytes(s.Path("x.txt"), big);
         // A file cannot be renamed over a folder, which gives EISDIR. The file itself must still
         // hold its old content after that.
         std::filesystem::create_directory(s.Path("x.txt.bak"));
         WriteBytes(s.Path("x.txt.bak/inside"), "older");
         return s.Path("x.txt");
       },
       [] {}, EISDIR},
      {"read-only file without backup", false, "new",
       [&](Scratch& s) {
         // The folder has mode 0777 and would allow a rename over x.txt, so the EACCES has to come
         // from the file's own read-only mode.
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
         // Nothing can exist below a regular file. The error is ENOTDIR, not the ENOENT of a file
         // that is still to be made.
         WriteBytes(s.Path("plain"), "p");
         return s.Path("plain/x.txt");
       },
       [] {}, ENOTDIR},
  };
  for (const Row& row : rows) {
    Scratch scratch;
    ::chmod(scratch.Folder().c_str(), 0777);
    const std::string name = row.arrange(scratch);
    // The state is taken after arrange and before the child runs. A missing file reads as an empty
    // optional, so a file that appears is noticed as well as one that changes.
    const auto namesBefore = scratch.Names();
    const auto fileBefore = ReadBytes(name);
    const auto backupBefore = ReadBytes(name + ".bak");
    const mode_t backupMode = test::ModeOf(name + ".bak");
    const auto otherBefore = ReadBytes(scratch.Path("other name"));

    // Limits and a changed user end with the child, so the parent can still inspect and clear the
    // folder, and the next row starts with full rights.
    const int error = test::InChild([&] {
      row.inChild();
      try {
        Write(name, row.newContent, row.keepBackup);
      } catch (const CFileException& e) {
        // The error must name the file or its backup, not a temporary name the user has never
        // seen. 253 is none of the expected codes, so a wrong name fails the comparison below;
        // otherwise the exception goes on and its code is reported.
        if (e.FileName() != name && e.FileName() != name + ".bak") ::_exit(253);
        throw;
      }
    });

    EXPECT_EQ(error, row.error) << row.what;
    EXPECT_EQ(scratch.Names(), namesBefore) << row.what;  // no temporary file left
    EXPECT_EQ(ReadBytes(name), fileBefore) << row.what;
    EXPECT_EQ(ReadBytes(name + ".bak"), backupBefore) << row.what;
    EXPECT_EQ(test::ModeOf(name + ".bak"), backupMode) << row.what;
    // Only the rows with a second name have this file. In the others both readings are empty and
    // equal.
    EXPECT_EQ(ReadBytes(scratch.Path("other name")), otherBefore) << row.what;
  }
}

// rename() between two names of one file does nothing; the temporary name
// of the old version must not stay behind.
TEST(FileStoreTest, BackupThatIsAHardLinkOfTheFileLeavesNoTemporaryName) {
  Scratch scratch;
  const std::string name = scratch.Path("x.txt");
  WriteBytes(name, "old");
  // Both names share one inode here, as with any second name. Rewriting that inode alone would put
  // "new" under both, so the old version has to get an inode of its own.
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
  // The first entry is the access time and the second the modification time. A date far in the
  // past shows whether the reset touched the file.
  const timespec times[2] = {{1000000, 0}, {2000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(name, status));
  // The status passed in is changed as well: it comes back with archive, while a fresh GetStatus
  // reports normal. Only the owner's write bit is added to the mode, 0444 to 0644.
  ResetAttributes(name, status);
  EXPECT_EQ(status.m_attribute, CFile::archive);
  EXPECT_EQ(test::ModeOf(name), 0644u);
  CFileStatus after;
  ASSERT_TRUE(CFile::GetStatus(name, after));
  EXPECT_EQ(after.m_mtime.tv_sec, 2000000);
  EXPECT_EQ(after.m_attribute, CFile::normal);
}

// Where a rename would break a hard link, give the file to whoever saved
// it, or be refused by the folder, the file is rewritten in place like
// trusted editors do: same inode, owner, mode and links; the backup a copy.
TEST(FileStoreTest, FilesARenameWouldChangeAreRewrittenInPlace) {
  struct Row {
    const char* what;
    // Set where the file must belong to someone other than the user who saves it, which takes root
    // to arrange.
    bool needsRoot;
    // Makes x.txt (content "old", mode 0666 unless it says) and its folder.
    std::function<void(Scratch&)> arrange;
    std::function<void()> inChild;
  };
  const Row rows[] = {
      {"a second name sees the new version", false,
       [](Scratch& s) {
         WriteBytes(s.Path("x.txt"), "old", 0640);
         ASSERT_EQ(::link(s.Path("x.txt").c_str(), s.Path("second").c_str()), 0);
       },
       [] {}},
      {"another user's writable file keeps its owner", true,
       [](Scratch& s) {
         ::chmod(s.Folder().c_str(), 0777);
         // The folder would allow a rename here, but the new file would then belong to the child's
         // user. The owner check below tells the two ways apart.
         WriteBytes(s.Path("x.txt"), "old", 0666);
       },
       test::BecomeNobody},
      {"another user's file in a sticky shared folder", true,
       [](Scratch& s) {
         ::chmod(s.Folder().c_str(), 01777);
         // In a sticky folder only the owner of the file, the owner of the folder or root may
         // rename over a file, although everybody may create new ones. That leaves room for a
         // backup.
         WriteBytes(s.Path("x.txt"), "old", 0666);
       },
       test::BecomeNobody},
      {"a writable file in a folder we may not write", false,
       [](Scratch& s) {
         // Written before the folder is closed, as afterwards a parent without root could not
         // create it.
         WriteBytes(s.Path("x.txt"), "old", 0666);
         ::chmod(s.Folder().c_str(), test::IsRoot() ? 0755 : 0555);
       },
       test::BecomeNobody},
  };
  for (const Row& row : rows) {
    if (row.needsRoot && !test::IsRoot()) continue;
    // No backup copy where the folder refuses new names.
    const bool folderWritable = std::string(row.what).find("may not write") == std::string::npos;
    for (const bool keepBackup : {false, true}) {
      // The wording of a row decides this: a row whose text contains "may not write" runs without
      // a backup only, so changing that text changes what is tested.
      if (keepBackup && !folderWritable) continue;
      Scratch scratch;
      row.arrange(scratch);
      const std::string name = scratch.Path("x.txt");
      // An unchanged inode proves the rewrite in place, since a rename would bring the inode of
      // the new file.
      const ino_t inode = test::InodeOf(name);
      const uid_t owner = test::OwnerOf(name);
      const mode_t mode = test::ModeOf(name);
      const auto namesBefore = scratch.Names();

      EXPECT_EQ(test::InChild([&] {
                  row.inChild();
                  Write(name, "new version", keepBackup);
                }),
                0)
          << row.what;

      EXPECT_EQ(ReadBytes(name), std::string("new version")) << row.what;
      EXPECT_EQ(test::InodeOf(name), inode) << row.what;
      EXPECT_EQ(test::OwnerOf(name), owner) << row.what;
      EXPECT_EQ(test::ModeOf(name), mode) << row.what;
      if (namesBefore.count("second")) {
        EXPECT_EQ(ReadBytes(scratch.Path("second")), std::string("new version")) << row.what;
      }
      // The one name that may be added is the backup. Anything else in the folder, such as a
      // temporary name, fails the comparison.
      auto namesAfter = namesBefore;
      if (keepBackup) namesAfter.insert("x.txt.bak");
      EXPECT_EQ(scratch.Names(), namesAfter) << row.what;
      if (keepBackup) {
        EXPECT_EQ(ReadBytes(name + ".bak"), std::string("old")) << row.what;
        EXPECT_NE(test::InodeOf(name + ".bak"), inode) << row.what;  // a copy, not a link
      }
    }
  }
}

// The backup made by copying keeps the old version's times and bits.
TEST(FileStoreTest, BackupCopyOfAFileRewrittenInPlaceKeepsItsTimes) {
  Scratch scratch;
  const std::string name = scratch.Path("x.txt");
  WriteBytes(name, "old", 0640);
  // The second name forces the rewrite in place, and with it a backup made by copying. A plain
  // copy would carry the present time, so the date set below has to be carried over on purpose.
  ASSERT_EQ(::link(name.c_str(), scratch.Path("second").c_str()), 0);
  const timespec times[2] = {{1000000, 0}, {2000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  // The earlier backup has other content and another mode, so the 0640 found at the end can only
  // come from the old version of x.txt.
  WriteBytes(name + ".bak", "older", 0444);
  Write(name, "new", true);
  EXPECT_EQ(ReadBytes(name + ".bak"), std::string("old"));
  struct stat info {};
  ASSERT_EQ(::stat((name + ".bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 2000000);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"second", "x.txt", "x.txt.bak"}));
}

// Only regular files are replaced: a pipe or a device stays what it is.
TEST(FileStoreTest, NotRegularFilesAreRefusedUntouched) {
  struct Row {
    const char* what;
    // Returns false where the node cannot be made, and that case is then skipped.
    std::function<bool(const std::string&)> make;
    std::function<bool(const std::string&)> still;
  };
  const Row rows[] = {
      {"named pipe", test::MakeFifo, test::IsFifo},
      {"device", test::MakeDeviceTwin, test::IsCharacterDevice},
  };
  for (const Row& row : rows) {
    for (const bool throughLink : {false, true}) {
      for (const bool keepBackup : {false, true}) {
        Scratch scratch;
        const std::string node = scratch.Path("node");
        if (!row.make(node)) continue;  // no devices here
        std::string name = node;
        if (throughLink) {
          name = scratch.Path("link");
          std::filesystem::create_symlink("node", name);
        }
        const auto names = scratch.Names();
        try {
          // A plain open of a pipe for writing waits for a reader, and there is none here. The
          // kind of file has to be found out before such an open, or the save would hang.
          Write(name, "new", keepBackup);
          ADD_FAILURE() << row.what << " replaced";
        } catch (const CFileException& error) {
          EXPECT_EQ(error.Error(), kNotRegularFile) << row.what;
          // The error carries the name as given, so through the link it says "link" and not
          // "node".
          EXPECT_EQ(error.FileName(), name) << row.what;
        }
        EXPECT_TRUE(row.still(node)) << row.what;
        EXPECT_EQ(scratch.Names(), names) << row.what;
      }
    }
  }
}

// Another program changes the file between reading and replacing: nothing
// is replaced, and what the other program left stays as it left it.
TEST(FileStoreTest, AFileChangedMeanwhileIsNotReplaced) {
  struct Change {
    const char* what;
    std::function<void(const std::string&)> make;
    // Empty where the other program removed the file: the save must not bring it back.
    std::optional<std::string> left;
  };
  const Change changes[] = {
      {"an editor saves by rename",
       [](const std::string& name) {
         WriteBytes(name + ".editor", "edited");
         // ASSERT_EQ returns from the function it stands in, here only the lambda, so the test
         // itself runs on after a failure.
         ASSERT_EQ(::rename((name + ".editor").c_str(), name.c_str()), 0);
       },
       "edited"},
      {"a line appended",
       [](const std::string& name) {
         std::ofstream(name, std::ios::binary | std::ios::app) << "more\n";
       },
       "old\nmore\n"},
      {"cut short", [](const std::string& name) { ASSERT_EQ(::truncate(name.c_str(), 1), 0); },
       "o"},
      {"removed", [](const std::string& name) { ASSERT_EQ(::unlink(name.c_str()), 0); },
       std::nullopt},
  };
  for (const Change& change : changes) {
    for (const bool inPlace : {false, true}) {
      for (const bool keepBackup : {false, true}) {
        Scratch scratch;
        const std::string name = scratch.Path("x.txt");
        WriteBytes(name, "old\n");
        WriteBytes(name + ".bak", "older");
        // The second name selects the rewrite in place, so the check for changes is tried on both
        // ways of replacing.
        if (inPlace) ::link(name.c_str(), scratch.Path("second").c_str());
        const std::string what = std::string(change.what) + (inPlace ? ", in place" : "") +
                                 (keepBackup ? ", with backup" : "");
        ReplaceOptions options;
        options.keepBackup = keepBackup;
        // The state found at construction is what Commit has to compare with. The change must
        // therefore come after this line and before Commit.
        CSafeReplacement replacement(name, options);
        const std::string bytes = "new version";
        ASSERT_EQ(::write(replacement.NewDescriptor(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
        change.make(name);
        auto names = scratch.Names();
        // The list is taken after the change, so it holds what the other program left, and the
        // replacement's own temporary names are struck out. As the replacement still exists when
        // the lists are compared, a failed Commit must clear them itself and not leave them to the
        // destructor.
        for (const std::string& hidden : TemporaryNames(scratch)) names.erase(hidden);
        try {
          replacement.Commit();
          ADD_FAILURE() << what << ": replaced";
        } catch (const CFileException& error) {
          EXPECT_EQ(error.Error(), kChangedMeanwhile) << what;
          EXPECT_EQ(error.FileName(), name) << what;
          EXPECT_EQ(error.KeptAt(), "") << what;
        }
        EXPECT_EQ(ReadBytes(name), change.left) << what;
        EXPECT_EQ(ReadBytes(name + ".bak"), std::string("older")) << what;
        EXPECT_EQ(scratch.Names(), names) << what;
      }
    }
  }
}

// A new file that someone else creates meanwhile is not overwritten either.
TEST(FileStoreTest, ANewFileCreatedMeanwhileIsNotReplaced) {
  Scratch scratch;
  const std::string name = scratch.Path("new.txt");
  // The name is free at this point. Commit must remember that, and not take the file that turns up
  // later for the old version.
  CSafeReplacement replacement(name, ReplaceOptions{});
  ASSERT_EQ(::write(replacement.NewDescriptor(), "mine", 4), 4);
  WriteBytes(name, "theirs");
  try {
    replacement.Commit();
    ADD_FAILURE() << "replaced";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.Error(), kChangedMeanwhile);
  }
  EXPECT_EQ(ReadBytes(name), std::string("theirs"));
  EXPECT_EQ(scratch.Names(), std::set<std::string>{"new.txt"});
}

// While a replacement holds the file, another one is refused at once (the
// window) or waits its turn (the command line).
TEST(FileStoreTest, AFileHeldByAnotherRunIsRefusedOrWaitedFor) {
  Scratch scratch;
  const std::string name = scratch.Path("x.txt");
  WriteBytes(name, "old");
  {
    CSafeReplacement holder(name, ReplaceOptions{});
    // The holder lives in this process and the second save in the child, so the two compete as
    // separate runs would.
    EXPECT_EQ(test::InChild([&] { Write(name, "second", true); }), EWOULDBLOCK);
    EXPECT_EQ(ReadBytes(name), std::string("old"));
    // The holder has been given no bytes yet and shows no temporary name, and the refused save
    // must leave neither a backup nor a temporary name.
    EXPECT_EQ(scratch.Names(), std::set<std::string>{"x.txt"});
    holder.Replace(reinterpret_cast<const unsigned char*>("first"), 5);
  }
  // The holder was destroyed at the end of the block, which frees the file. The backup then holds
  // "first", so the second save started from what the holder had written.
  Write(name, "second", true);
  EXPECT_EQ(ReadBytes(name), std::string("second"));
  EXPECT_EQ(ReadBytes(name + ".bak"), std::string("first"));
}

// With a backup wanted, an empty name would lead to a file called just ".bak" in the current
// folder. Both settings must be refused at the open step, with a message of its own and not one
// from the system.
TEST(FileStoreTest, AnEmptyNameIsRefusedBeforeAnythingIsMade) {
  for (const bool keepBackup : {false, true}) {
    try {
      Write("", "text", keepBackup);
      ADD_FAILURE() << "saved under no name";
    } catch (const CFileException& error) {
      EXPECT_EQ(error.Error(), kNoFileName);
      EXPECT_EQ(error.Operation(), FileOperation::open);
      EXPECT_EQ(error.Reason(), "No file name given");
    }
  }
}

}  // namespace
}  // namespace tavrik
