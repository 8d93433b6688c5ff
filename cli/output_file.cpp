#include "cli/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/error_report.h"

namespace tavrik::cli {
namespace {

// The one temporary file of the run, for the signal handler.
char pendingTemporary[PATH_MAX + 64] = {};

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

COutputFile::COutputFile(const std::string& name) : m_name(name), m_target(name) {
  struct stat status {};
  bool exists = ::stat(name.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) throw CSystemError{name, errno};
  if (exists && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) throw CSystemError{name, EISDIR};
    m_fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (m_fd < 0) throw CSystemError{name, errno};
    return;
  }
  // Through a symbolic link the link stays and its target gets the bytes.
  struct stat linkStatus {};
  if (::lstat(name.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode)) {
    char resolved[PATH_MAX];
    if (exists && ::realpath(name.c_str(), resolved) != nullptr) m_target = resolved;
    if (!exists) throw CSystemError{name, ENOENT};  // a dangling link: no guessing
  }
  // Refused where writing to it would be: the rename must not get round a
  // missing write permission.
  if (exists && ::access(m_target.c_str(), W_OK) != 0) throw CSystemError{name, errno};
  std::string pattern = FolderOf(m_target) + "/." + BaseOf(m_target) + ".tavrikuj-XXXXXX";
  if (pattern.size() >= sizeof pendingTemporary) throw CSystemError{name, ENAMETOOLONG};
  std::memcpy(pendingTemporary, pattern.c_str(), pattern.size() + 1);
  m_fd = ::mkostemp(pendingTemporary, O_CLOEXEC);
  if (m_fd < 0) {
    const int error = errno;
    pendingTemporary[0] = '\0';
    // Say which name failed: the output's, as the user knows it.
    throw CSystemError{name, error};
  }
  m_temporary = pendingTemporary;
  m_replacing = exists;
  const mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(m_fd, mode) != 0) {
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temporary.c_str());
    pendingTemporary[0] = '\0';
    throw CSystemError{name, error};
  }
  if (exists) {
    // Best effort: only a privileged process may give a file away.
    [[maybe_unused]] const int ignored = ::fchown(m_fd, status.st_uid, status.st_gid);
  }
}

COutputFile::~COutputFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temporary.empty()) {
    ::unlink(m_temporary.c_str());
    pendingTemporary[0] = '\0';
  }
}

void COutputFile::Commit() {
  if (m_temporary.empty()) {
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) throw CSystemError{m_name, errno};
    return;
  }
  // Old content is only given up once the new is on the disk; a new file
  // has nothing to lose and is left to the system's own write-back.
  if (m_replacing && ::fsync(m_fd) != 0) throw CSystemError{m_name, errno};
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) throw CSystemError{m_name, errno};
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) throw CSystemError{m_name, errno};
  m_temporary.clear();
  pendingTemporary[0] = '\0';
  if (!m_replacing) return;
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void RemoveTemporaryOnSignal() {
  if (pendingTemporary[0] != '\0') ::unlink(pendingTemporary);
}

}  // namespace tavrik::cli
