/*
 * Wraps one POSIX file descriptor and adds static services that work on names alone. Open or
 * CreateTemporary sets the descriptor, and the services on an open file fetch it through
 * Descriptor, which raises when there is none. Open, SetOwner and GetStatus return false when
 * their system call fails; the other services report failure by CFileException. A replacement can
 * thus be written to a temporary file, flushed, closed and renamed over the old name. The
 * destructor closes the descriptor but leaves a temporary file on the disk.
 */
#include "platform/file/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tavrik {

namespace {

int PosixFlags(unsigned flags) {
  int result = O_CLOEXEC;
  // modeRead is 0 and cannot be tested, so it is what remains; modeReadWrite wins over modeWrite.
  if (flags & CFile::modeReadWrite) {
    result |= O_RDWR;
  } else if (flags & CFile::modeWrite) {
    result |= O_WRONLY;
  } else {
    result |= O_RDONLY;
  }
  if (flags & CFile::modeCreate) result |= O_CREAT | O_TRUNC;
  return result;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);
}

bool CFile::Open(const std::string& fileName, unsigned flags) {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  // Kept even if the open fails, since the error Descriptor raises later names this file.
  m_fileName = fileName;
  int fd;
  do {
    fd = ::open(fileName.c_str(), PosixFlags(flags), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    m_openError = errno;
    return false;
  }
  m_fd = fd;
  m_openError = 0;
  return true;
}

void CFile::CreateTemporary(const std::string& folder) {
  if (m_fd >= 0) Close();
  std::string pattern = folder + "/.tavrik-XXXXXX";
  // mkostemp writes the unique name over the X's in place, so pattern must be a writable string.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    m_openError = errno;
    m_fileName = folder;
    Raise(FileOperation::open, m_openError);
  }
  m_fd = fd;
  m_openError = 0;
  m_fileName = pattern;
}

int CFile::Descriptor(FileOperation operation) const {
  if (m_fd < 0) {
    // A failed Open reports its own error here, as the framework did.
    if (m_openError != 0) Raise(FileOperation::open, m_openError);
    Raise(operation, EBADF);
  }
  return m_fd;
}

void CFile::Raise(FileOperation operation, int error) const {
  throw CFileException(operation, m_fileName, error);
}

std::uint64_t CFile::GetLength() const {
  struct stat info {};
  if (::fstat(Descriptor(FileOperation::getLength), &info) != 0) {
    Raise(FileOperation::getLength, errno);
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint32_t CFile::Read(void* buffer, std::uint32_t count) {
  const int fd = Descriptor(FileOperation::read);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      Raise(FileOperation::read, errno);
    }
    // End of file. Asked for 10 bytes with 6 left, the loop reads 6, then 0, and returns 6.
    if (got == 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  return done;
}

void CFile::Write(const void* buffer, std::uint32_t count) {
  const int fd = Descriptor(FileOperation::write);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      Raise(FileOperation::write, errno);
    }
    // Without progress the loop would never end, so a write of 0 bytes counts as an I/O error.
    if (put == 0) Raise(FileOperation::write, EIO);
    done += static_cast<std::uint32_t>(put);
  }
}

void CFile::SetLength(std::uint64_t length) {
  const int fd = Descriptor(FileOperation::setLength);
  const auto offset = static_cast<off_t>(length);
  if (::ftruncate(fd, offset) != 0) Raise(FileOperation::setLength, errno);
  // ftruncate leaves the position alone. After cutting to 0 from position 100, a write without
  // this seek would start at 100, behind a gap of zeros.
  if (::lseek(fd, offset, SEEK_SET) < 0) Raise(FileOperation::setLength, errno);
}

void CFile::Flush() {
  const int fd = Descriptor(FileOperation::flush);
  if (::fsync(fd) != 0) Raise(FileOperation::flush, errno);
}

void CFile::Close() {
  const int fd = Descriptor(FileOperation::close);
  // Cleared first: after a raise the destructor must not close the number again, as another open
  // may have received it by then.
  m_fd = -1;
  // The descriptor is gone even when close reports an error (Linux).
  if (::close(fd) != 0 && errno != EINTR) Raise(FileOperation::close, errno);
}

void CFile::SetPermissions(mode_t mode) {
  if (::fchmod(Descriptor(FileOperation::setStatus), mode) != 0) {
    Raise(FileOperation::setStatus, errno);
  }
}

// Changing the owner can clear the set-user-ID and set-group-ID bits, so a caller that wants them
// calls SetPermissions afterwards.
bool CFile::SetOwner(uid_t uid, gid_t gid) {
  return ::fchown(Descriptor(FileOperation::setStatus), uid, gid) == 0;
}

bool CFile::GetStatus(const std::string& fileName, CFileStatus& status) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) return false;
  status.m_ctime = info.st_ctim;
  status.m_mtime = info.st_mtim;
  status.m_atime = info.st_atim;
  status.m_size = static_cast<std::uint64_t>(info.st_size);
  status.m_mode = info.st_mode;
  status.m_uid = info.st_uid;
  status.m_gid = info.st_gid;
  // Only the owner's bit counts: 0464 reads as readOnly although the group may write.
  status.m_attribute = (info.st_mode & S_IWUSR) ? normal : readOnly;
  return true;
}

void CFile::SetStatus(const std::string& fileName, const CFileStatus& status) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    throw CFileException(FileOperation::setStatus, fileName, errno);
  }
  // Read-only takes every write permission from a file its owner may write
  // (one that is read-only already keeps its bits, so a status goes back as
  // read); anything else makes the file writable by its owner. Other bits stay.
  mode_t mode = info.st_mode & 07777;
  if (status.m_attribute & readOnly) {
    // For example 0664 becomes 0444 here, and the other branch turns 0444 into 0644.
    if (mode & S_IWUSR) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // Only what differs is changed, so a file that needs nothing is never
  // refused for belonging to someone else.
  if (mode != (info.st_mode & 07777) && ::chmod(fileName.c_str(), mode) != 0) {
    throw CFileException(FileOperation::setStatus, fileName, errno);
  }
  if (!SameTime(info.st_atim, status.m_atime) || !SameTime(info.st_mtim, status.m_mtime)) {
    const timespec times[2] = {status.m_atime, status.m_mtime};
    if (::utimensat(AT_FDCWD, fileName.c_str(), times, 0) != 0) {
      throw CFileException(FileOperation::setStatus, fileName, errno);
    }
  }
}

// An existing newName is replaced in one step. Both names must be on the same file system, or
// EXDEV is raised.
void CFile::Rename(const std::string& oldName, const std::string& newName) {
  if (::rename(oldName.c_str(), newName.c_str()) != 0) {
    throw CFileException(FileOperation::rename, oldName, errno);
  }
}

void CFile::Remove(const std::string& fileName) {
  if (::unlink(fileName.c_str()) != 0) {
    throw CFileException(FileOperation::remove, fileName, errno);
  }
}

// Unlike Rename, this fails with EEXIST when newName is taken, so it cannot overwrite a file.
void CFile::Link(const std::string& existingName, const std::string& newName) {
  if (::link(existingName.c_str(), newName.c_str()) != 0) {
    throw CFileException(FileOperation::link, existingName, errno);
  }
}

}  // namespace tavrik
