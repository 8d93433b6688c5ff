/*
 * Keeps the options as lines of text in a file beside the settings record. The path is derived
 * from the settings path, and reading and writing share nothing but the line format.
 */
#include "document/window_options.h"

#include <cerrno>
#include <sstream>

#include "document/file_store.h"
#include "document/settings_file.h"
#include "platform/file/file_exception.h"

namespace tavrik {
namespace {

constexpr const char* kRecordExtension = ".prefs";
constexpr std::size_t kLargestOptionsFile = 4096;

}  // namespace

std::string WindowOptionsPath() {
  std::string path = SettingsPath();
  const std::string extension = kRecordExtension;
  // The size is compared first, since the subtraction would wrap round for a shorter path.
  if (path.size() >= extension.size() &&
      path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
    path.resize(path.size() - extension.size());
  return path + ".options";
}

WindowOptions ReadWindowOptions(const std::string& path) {
  WindowOptions options;
  std::string text;
  try {
    text = ReadFileBytes(path, CFile::modeRead, kLargestOptionsFile);
  } catch (const CFileException& error) {
    // Not saved yet (or no settings folder at all).
    if (error.Error() == ENOENT || error.Error() == ENOTDIR) return options;
    throw;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only an exact match counts, and the last matching line wins.
    if (line == "accurate=1") options.accurate = true;
    if (line == "accurate=0") options.accurate = false;
  }
  return options;
}

void WriteWindowOptions(const std::string& path, const WindowOptions& options) {
  std::string text;
  // An unset choice leaves the text empty, which reads back as unset.
  if (options.accurate) text += std::string("accurate=") + (*options.accurate ? "1" : "0") + "\n";
  WriteWithBackup(path, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<std::uint32_t>(text.size()), false);
}

}  // namespace tavrik
