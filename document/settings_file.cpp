/*
 * Turns the window's settings into a small byte record and back, and works out where that record
 * lives. Reading checks the opened descriptor before taking any bytes, gathers the file whole and
 * then decodes it by position, so both functions must agree on the layout. Writing prepares the
 * folder and the file's attributes first, then hands the complete record to the safe replacement.
 * No state is kept between calls.
 */
#include "document/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "document/file_store.h"
#include "document/safe_replace.h"
#include "platform/file/file.h"
#include "platform/file/file_system.h"

namespace tavrik {

namespace {

// Reading tests only for this value, so a flag byte other than "1" counts as off.
constexpr unsigned char kSet = 0x31;    // "1"
constexpr unsigned char kClear = 0x30;  // "0"
constexpr int kKindOffset = 0x30;

std::string ConfigFolder() {
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  // An empty HOME counts as unset; otherwise the folder would come out as "/.config" at the root.
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : "/";
  }
  return std::string(home) + "/.config";
}

std::string ProgramName() {
  char buffer[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path = length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : "tavrik";
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole string is kept.
  std::string name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  // A dot in first place is part of the name, not the start of an extension: "Tool.bin" gives
  // "tool", ".tool" stays whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::string SettingsPath() { return ConfigFolder() + "/tavrik/" + ProgramName() + ".prefs"; }

Settings ReadSettingsFile(const std::string& path) {
  Settings settings;
  // Without blocking: a pipe under the name must not hold up the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because the stat below may overwrite errno.
    const int error = errno;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return settings;  // no file yet
    throw CFileException(FileOperation::open, path, error);
  }
  std::string record;
  int error = 0;
  struct stat info {};
  // Asks the open descriptor rather than the path, so the answer is about the very file that will
  // be read.
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = kNotRegularFile;
  } else if ((info.st_mode & S_IWUSR) == 0 && ::fchmod(fd, (info.st_mode & 07777) | S_IWUSR) != 0) {
    // The settings file has always been made writable by its owner first.
    ::close(fd);
    throw CFileException(FileOperation::setStatus, path, errno);
  }
  char chunk[4096];
  // An error found above skips the loop, so the descriptor is still closed before the exception is
  // raised.
  while (error == 0) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    record.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (error != 0) {
    throw CFileException(error == EISDIR || error == kNotRegularFile ? FileOperation::open
                                                                      : FileOperation::read,
                         path, error);
  }
  if (record.size() < 3) return settings;
  const auto byte = [&record](std::size_t i) { return static_cast<unsigned char>(record[i]); };
  settings.tagged = byte(0) == kSet;
  settings.keepBackup = byte(1) == kSet;
  // The kind is stored as an offset from 0x30: byte 0x32 reads back as 2.
  settings.kind = static_cast<ConversionKind>(byte(2)) - kKindOffset;
  // With exactly three bytes this points at the string's own terminator and gives an empty name.
  settings.fileName = record.c_str() + 3;  // up to the first 0 byte
  return settings;
}

void WriteSettingsFile(const std::string& path, const Settings& settings) {
  CreateFolders(FolderOf(path));
  // Only a regular file is made writable; anything else is refused below.
  CFileStatus status;
  if (CFile::GetStatus(path, status) && S_ISREG(status.m_mode)) ResetAttributes(path, status);
  std::string record;
  record.reserve(3 + settings.fileName.size());
  record += static_cast<char>(settings.tagged ? kSet : kClear);
  record += static_cast<char>(settings.keepBackup ? kSet : kClear);
  record += static_cast<char>((static_cast<unsigned>(settings.kind) + kKindOffset) & 0xffu);
  record += settings.fileName;
  // Default options: no backup copy is left, and a missing file is no error, as on the first save.
  ReplaceFileSafely(path, reinterpret_cast<const unsigned char*>(record.data()), record.size(),
                    ReplaceOptions{});
}

}  // namespace tavrik
