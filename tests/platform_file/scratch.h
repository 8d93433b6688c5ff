// Real files in a fresh temporary folder, and faults that hold for root as
// well: resource limits and an unprivileged user, set in a child process.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

// Runs body in a forked child and returns the errno of the CFileException it
// raised, 0 when it raised none, or -1 when it died otherwise.
inline int InChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    try {
      body();
    } catch (const CFileException& error) {
      code = error.Error() > 0 && error.Error() < 255 ? error.Error() : 255;
    } catch (...) {
      code = 255;
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code == 255 ? -1 : code;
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

}  // namespace tavrik::test
