/*
 * Exercises file access against real files in a scratch folder: opening, reading, writing,
 * attributes and times, temporary files, folders, links and the standard descriptors. Failures are
 * mostly checked through the raised exception, which carries the operation, the file name and the
 * error number. Tests that change something process-wide, such as the size limit, the user or
 * descriptors 0-2, run that part in a child and compare the number it hands back. A failed open is
 * remembered by the file object and raised by its next use, which the permission test relies on.
 */
#include "platform/file/file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file/file_system.h"
#include "platform/file/standard_descriptors.h"
#include "tests/platform_file/scratch.h"

namespace tavrik {
namespace {

using test::ReadBytes;
using test::Scratch;
using test::WriteBytes;

TEST(CFileTest, FailedOpenRaisesNothingAndReportsItsErrorOnNextUse) {
  Scratch scratch;
  WriteBytes(scratch.Path("plain"), "x");
  struct Row {
    std::string name;
    unsigned flags;
    int error;
  };
  // None of these rows rests on permission bits, so they fail for a privileged user too. The
  // 300-character name passes the usual 255-byte limit for one path component.
  const Row rows[] = {
      {scratch.Path("missing"), CFile::modeRead, ENOENT},
      {scratch.Path("missing"), CFile::modeWrite, ENOENT},  // no create without modeCreate
      {scratch.Path("plain/inside"), CFile::modeCreate | CFile::modeWrite, ENOTDIR},
      {scratch.Path(std::string(300, 'n')), CFile::modeCreate | CFile::modeWrite, ENAMETOOLONG},
      {scratch.Folder(), CFile::modeReadWrite, EISDIR},
  };
  // Each service used after the failed open raises the open's error.
  const std::function<void(CFile&)> uses[] = {
      [](CFile& f) { f.GetLength(); },
      [](CFile& f) { char b[4]; f.Read(b, 4); },
      [](CFile& f) { f.Write("ab", 2); },
      [](CFile& f) { f.SetLength(0); },
      [](CFile& f) { f.Close(); },
  };
  for (const Row& row : rows) {
    for (const auto& use : uses) {
      // A fresh object for each of the 25 pairings makes the use the first one after the failed
      // open.
      CFile file;
      ASSERT_FALSE(file.Open(row.name, row.flags)) << row.name;
      try {
        use(file);
        ADD_FAILURE() << "no error for " << row.name;
      } catch (const CFileException& error) {
        EXPECT_EQ(error.Error(), row.error) << row.name;
        EXPECT_EQ(error.Operation(), FileOperation::open);
        EXPECT_EQ(error.FileName(), row.name);
      }
    }
  }
}

TEST(CFileTest, ReadWriteAndSetLengthWorkOnTheBytes) {
  Scratch scratch;
  const std::string name = scratch.Path("data");
  {
    CFile file;
    ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeWrite));
    // The length is given, not found from a terminator, so the zero byte in the middle counts: 5 +
    // 1 + 5 = 11.
    file.Write("hello\0world", 11);
    EXPECT_EQ(file.GetLength(), 11u);
    // The position was 11; had it stayed there, "p!" would end a 13-byte file with a gap of zeros.
    // Moved to 3, it turns "hel" into "help!".
    file.SetLength(3);  // the next write lands at the new end
    file.Write("p!", 2);
    file.Flush();
    file.Close();
  }
  EXPECT_EQ(ReadBytes(name), std::string("help!"));

  CFile file;
  ASSERT_TRUE(file.Open(name, CFile::modeReadWrite));
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);  // fewer only at the end
  EXPECT_EQ(std::string(buffer, 5), "help!");
  // Reading left the position at 5, so this cut must also bring it back to 0 for the file to hold
  // just "new".
  file.SetLength(0);
  file.Write("new", 3);
  file.Close();
  EXPECT_EQ(ReadBytes(name), std::string("new"));

  ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeWrite));  // cuts to zero
  file.Close();
  EXPECT_EQ(ReadBytes(name), std::string());
}

TEST(CFileTest, WriteBeyondTheFileSizeLimitRaises) {
  Scratch scratch;
  const std::string name = scratch.Path("limited");
  // The limit would stay on the whole process, hence the child. Exit codes 250 and 251 mark a
  // wrong course and cannot be mistaken for EFBIG.
  const int error = test::InChild([&] {
    test::LimitFileSize(4);
    CFile file;
    if (!file.Open(name, CFile::modeCreate | CFile::modeWrite)) ::_exit(250);
    try {
      file.Write("0123456789", 10);
    } catch (const CFileException& e) {
      if (e.Operation() != FileOperation::write || e.FileName() != name) ::_exit(251);
      // Thrown on so that the error number reaches the parent as the child's result.
      throw;
    }
  });
  EXPECT_EQ(error, EFBIG);
}

TEST(CFileTest, StatusAttributesFollowTheOwnersWritePermission) {
  Scratch scratch;
  struct Row {
    mode_t before;
    unsigned char set;
    unsigned char readBefore;
    mode_t after;
  };
  // A file counts as read-only when its owner lacks write permission. Clearing the attribute adds
  // the owner's bit alone, 0444 | 0200 = 0644; setting it takes write from everyone, 0664 & ~0222
  // = 0444. When the attribute already agrees with the mode nothing changes, so 0464 keeps its
  // group write bit.
  const Row rows[] = {
      {0444, CFile::archive, CFile::readOnly, 0644},
      {0440, CFile::archive, CFile::readOnly, 0640},
      {04555, CFile::archive, CFile::readOnly, 04755},  // other bits kept
      {0664, CFile::readOnly, CFile::normal, 0444},
      {0464, CFile::readOnly, CFile::readOnly, 0464},  // already read-only: bits kept
      {0600, CFile::archive | CFile::hidden | CFile::system, CFile::normal, 0600},
  };
  for (const Row& row : rows) {
    // The rows share this file, so the loop's closing chmod makes it writable again after a row
    // that ends at 0444.
    const std::string name = scratch.Path("status");
    WriteBytes(name, "abc", row.before);
    // utimensat takes the access time first, then the modification time. Both lie far in the past,
    // so a stamp with the current time would show.
    const timespec times[2] = {{1000000, 5}, {2000000, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(name, status));
    EXPECT_EQ(status.m_attribute, row.readBefore) << std::oct << row.before;
    EXPECT_EQ(status.m_size, 3u);
    status.m_attribute = row.set;
    CFile::SetStatus(name, status);
    EXPECT_EQ(test::ModeOf(name), row.after) << std::oct << row.before;

    CFileStatus again;
    ASSERT_TRUE(CFile::GetStatus(name, again));
    EXPECT_EQ(again.m_mtime.tv_sec, 2000000);
    EXPECT_EQ(again.m_mtime.tv_nsec, 7);
    EXPECT_EQ(again.m_atime.tv_sec, 1000000);
    ::chmod(name.c_str(), 0644);
  }
  CFileStatus none;
  EXPECT_FALSE(CFile::GetStatus(scratch.Path("missing"), none));
  // Here the path runs through a regular file; that too gives false, not an exception.
  EXPECT_FALSE(CFile::GetStatus(scratch.Path("status/x"), none));
}

TEST(CFileTest, SetStatusPutsTheTimesBack) {
  Scratch scratch;
  const std::string name = scratch.Path("times");
  WriteBytes(name, "abc");
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(name, status));
  status.m_mtime = {1234567, 89};
  status.m_atime = {7654321, 0};
  CFile::SetStatus(name, status);
  CFileStatus again;
  ASSERT_TRUE(CFile::GetStatus(name, again));
  EXPECT_EQ(again.m_mtime.tv_sec, 1234567);
  EXPECT_EQ(again.m_mtime.tv_nsec, 89);
  EXPECT_EQ(again.m_atime.tv_sec, 7654321);
}

TEST(CFileTest, StaticServicesRaiseWithOperationNameAndReason) {
  Scratch scratch;
  WriteBytes(scratch.Path("plain"), "x");
  struct Row {
    std::function<void()> call;
    FileOperation operation;
    std::string name;
    int error;
  };
  const std::string missing = scratch.Path("missing");
  const std::string plain = scratch.Path("plain");
  // For a rename the exception names the source, even when the target is at fault as in the third
  // row.
  const Row rows[] = {
      {[&] { CFile::Remove(missing); }, FileOperation::remove, missing, ENOENT},
      {[&] { CFile::Rename(missing, plain); }, FileOperation::rename, missing, ENOENT},
      {[&] { CFile::Rename(plain, plain + "/x"); }, FileOperation::rename, plain, ENOTDIR},
      {[&] { CFile::Link(plain, plain); }, FileOperation::link, plain, EEXIST},
      {[&] { CFile::SetStatus(missing, CFileStatus{}); }, FileOperation::setStatus, missing, ENOENT},
      {[&] { CreateFolders(plain + "/sub"); }, FileOperation::createFolder, plain + "/sub", ENOTDIR},
  };
  for (const Row& row : rows) {
    try {
      row.call();
      ADD_FAILURE() << "no error for " << row.name;
    } catch (const CFileException& error) {
      EXPECT_EQ(error.Operation(), row.operation) << row.name;
      EXPECT_EQ(error.FileName(), row.name);
      EXPECT_EQ(error.Error(), row.error) << row.name;
      // strerror follows the locale and Reason does not, so they match only while the process runs
      // under an untranslated one.
      EXPECT_EQ(error.Reason(), std::strerror(row.error));
      EXPECT_EQ(std::string(error.what()), row.name + ": " + std::strerror(row.error));
    }
  }
  EXPECT_STREQ(CFileException::OperationName(FileOperation::rename), "rename");
  EXPECT_EQ(ReadBytes(plain), std::string("x"));
}

TEST(CFileTest, TemporaryFileIsNewPrivateAndInTheFolder) {
  Scratch scratch;
  CFile first;
  CFile second;
  first.CreateTemporary(scratch.Folder());
  second.CreateTemporary(scratch.Folder());
  EXPECT_NE(first.GetFilePath(), second.GetFilePath());
  EXPECT_EQ(FolderOf(first.GetFilePath()), scratch.Folder());
  EXPECT_EQ(test::ModeOf(first.GetFilePath()), 0600u);
  first.Write("ab", 2);
  first.Close();
  EXPECT_EQ(ReadBytes(first.GetFilePath()), std::string("ab"));

  CFile failed;
  WriteBytes(scratch.Path("plain"), "x");
  try {
    failed.CreateTemporary(scratch.Path("plain"));
    ADD_FAILURE() << "created inside a regular file";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.Error(), ENOTDIR);
  }
}

TEST(CFileTest, FolderServices) {
  Scratch scratch;
  const std::string nested = scratch.Path("a/b/c");
  CreateFolders(nested);
  CreateFolders(nested);  // existing folders are fine
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_EQ(test::ModeOf(nested) & 0077, 0u);
  EXPECT_TRUE(SyncFolder(nested));
  EXPECT_FALSE(SyncFolder(scratch.Path("missing")));

  struct Row {
    std::string name;
    std::string folder;
  };
  // A bare name gives the current folder, and a file in the root gives "/", not an empty string.
  const Row rows[] = {{"a.txt", "."}, {"/a.txt", "/"}, {"/x/y/a.txt", "/x/y"}, {"x/a", "x"}};
  for (const Row& row : rows) EXPECT_EQ(FolderOf(row.name), row.folder) << row.name;
}

TEST(CFileTest, SymbolicLinksResolveToTheirTarget) {
  Scratch scratch;
  WriteBytes(scratch.Path("target"), "t");
  std::filesystem::create_symlink(scratch.Path("target"), scratch.Path("link"));
  std::filesystem::create_symlink(scratch.Path("link"), scratch.Path("link2"));
  std::filesystem::create_symlink(scratch.Path("gone"), scratch.Path("dangling"));
  // canonical also resolves links in the path of the scratch folder itself, which the expected
  // target must reflect. A path that is no link, or a link that leads nowhere, comes back
  // unchanged.
  const std::string target = std::filesystem::canonical(scratch.Path("target")).string();
  EXPECT_EQ(ResolveSymbolicLink(scratch.Path("link2")), target);
  EXPECT_EQ(ResolveSymbolicLink(scratch.Path("target")), scratch.Path("target"));
  EXPECT_EQ(ResolveSymbolicLink(scratch.Path("dangling")), scratch.Path("dangling"));
}

TEST(CFileTest, PermissionBitsStopAnUnprivilegedUser) {
  Scratch scratch;
  ::chmod(scratch.Folder().c_str(), 0755);
  // Others may now search the folder, so the refusal comes from the file's own mode 0444.
  const std::string name = scratch.Path("locked");
  WriteBytes(name, "secret", 0444);
  const int error = test::InChild([&] {
    test::BecomeNobody();
    CFile file;
    if (file.Open(name, CFile::modeReadWrite)) ::_exit(0);
    // Raises the error kept from the failed open; exit code 0 above would mean the open succeeded.
    file.GetLength();
  });
  EXPECT_EQ(error, EACCES);
}

// A program started with some of descriptors 0-2 closed gets them back on
// /dev/null, so its first file cannot land there; using them still fails.
TEST(StandardDescriptors, ClosedOnesAreOpenedOnTheNullDevice) {
  Scratch scratch;
  // Bit n stands for descriptor n, so 5 closes 0 and 2.
  for (int closed = 1; closed < 8; ++closed) {  // each set of the three
    const int error = test::InChild([&] {
      for (int fd = 0; fd < 3; ++fd) {
        if (closed & (1 << fd)) ::close(fd);
      }
      if (!EnsureStandardDescriptors()) ::_exit(240);
      for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) ::_exit(241);
      }
      CFile file;
      if (!file.Open(scratch.Path("f"), CFile::modeCreate | CFile::modeWrite)) ::_exit(242);
      char byte;
      // A null device opened for the usual direction would give end of file on reading and swallow
      // writes; EBADF shows that the descriptor was opened for the opposite one.
      if ((closed & 1) && (::read(0, &byte, 1) != -1 || errno != EBADF)) ::_exit(243);
      if ((closed & 2) && (::write(1, "x", 1) != -1 || errno != EBADF)) ::_exit(244);
      file.Write("ok", 2);
      file.Close();
    });
    EXPECT_EQ(error, 0) << "closed set " << closed;
    EXPECT_EQ(ReadBytes(scratch.Path("f")), std::string("ok")) << "closed set " << closed;
  }
  EXPECT_TRUE(EnsureStandardDescriptors());  // open ones stay as they are
}

}  // namespace
}  // namespace tavrik
