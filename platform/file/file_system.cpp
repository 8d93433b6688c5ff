/*
 * Prepares folders, paths and permission bits for files about to be written, using direct system
 * calls. ResolveSymbolicLink gives the real target, FolderOf its folder, and SyncFolder makes a
 * change of names there durable. CreateFolders raises on failure, while the others answer with a
 * result or a fallback.
 */
#include "platform/file/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/file/file_exception.h"

namespace tavrik {

void CreateFolders(const std::string& path) {
  if (path.empty()) return;
  std::string::size_type pos = 0;
  while (true) {
    // Starting at pos + 1 skips a leading slash: /a/b gives /a, then /a/b.
    pos = path.find('/', pos + 1);
    const std::string prefix = path.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      throw CFileException(FileOperation::createFolder, prefix, errno);
    }
    if (pos == std::string::npos) break;
  }
  // EEXIST above may have meant a plain file, so the path must still prove to be a folder.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw CFileException(FileOperation::createFolder, path, errno);
  }
  if (!S_ISDIR(info.st_mode)) throw CFileException(FileOperation::createFolder, path, ENOTDIR);
}

bool SyncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

std::string FolderOf(const std::string& fileName) {
  const auto slash = fileName.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return fileName.substr(0, slash);
}

std::string ResolveSymbolicLink(const std::string& fileName) {
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it.
  if (::lstat(fileName.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return fileName;
  char* resolved = ::realpath(fileName.c_str(), nullptr);
  if (resolved == nullptr) return fileName;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

mode_t NewFilePermissions() {
  // Read the umask without changing it: umask(2) can only swap it, which
  // would race with other threads creating files.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
      return static_cast<mode_t>(0666 & ~mask);
    }
  }
  // Without the /proc line the umask has to be swapped and put back; a mask of 022 gives 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace tavrik
