// Real files in a fresh temporary folder, and faults that hold for root as
// well: resource limits and an unprivileged user, set in a child process.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/file/file_exception.h"

namespace tavrik::test {

inline constexpr uid_t kNobody = 65534;

class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] ? base : "/tmp") + "/tavrik-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    MakeWritable(m_folder);
    std::filesystem::remove_all(m_folder, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& Folder() const { return m_folder; }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  // Every name in the folder (not below it).
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 private:
  static void MakeWritable(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
  }

  std::string m_folder;
};

inline void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(path.c_str(), mode);
}

// The file's bytes, or nothing when there is no regular file under path.
inline std::optional<std::string> ReadBytes(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

inline bool IsRoot() { return ::geteuid() == 0; }

// Runs body in a forked child and returns the errno (or the file services'
// own reason) of the CFileException it raised, 0 when it raised none, -1
// when it raised something else or was killed, 1000 + its status when it
// exited by itself.
inline int InChild(const std::function<void()>& body) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    int code = 0;
    try {
      body();
    } catch (const CFileException& error) {
      code = error.Error();
    } catch (...) {
      code = -1;
    }
    const bool told = ::write(report[1], &code, sizeof code) == sizeof code;
    ::_exit(told ? 0 : 1);
  }
  ::close(report[1]);
  int code = -1;
  const bool told = pid > 0 && ::read(report[0], &code, sizeof code) == sizeof code;
  ::close(report[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return told ? code : 1000 + WEXITSTATUS(status);
}

// A named pipe at path.
inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

// A second node of /dev/zero at path, where this machine lets us make one.
inline bool MakeDeviceTwin(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}

inline bool IsFifo(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

inline bool IsCharacterDevice(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

inline ino_t InodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

inline uid_t OwnerOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_uid;
}

// In a child: makes a write beyond bytes fail with EFBIG instead of a signal.
inline void LimitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// In a child run as root: becomes the unprivileged user nobody, whom the
// permission bits do stop.
inline void BecomeNobody() {
  if (!IsRoot()) return;
  ::setgroups(0, nullptr);
  if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(254);
}

// Switches this process to a Serbian Cyrillic locale (sr_RS.UTF-8), built
// into scratch with localedef where the system has none installed (LOCPATH
// then names it, for children too). False when neither can be had.
inline bool UseSerbianLocale(const Scratch& scratch) {
  if (std::setlocale(LC_ALL, "sr_RS.UTF-8") != nullptr) return true;
  const std::string command = "localedef -i sr_RS -f UTF-8 '" + scratch.Path("sr_RS.UTF-8") +
                              "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  ::setenv("LOCPATH", scratch.Folder().c_str(), 1);
  return std::setlocale(LC_ALL, "sr_RS.UTF-8") != nullptr;
}

}  // namespace tavrik::test
