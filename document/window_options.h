// The window's choices that the settings record has no room for, kept in a
// small file of their own beside it, so that the record's three bytes and
// file name stay exactly as they always were.
#pragma once

#include <optional>
#include <string>

namespace tavrik {

struct WindowOptions {
  // Accurate transliteration instead of letter by letter, as the user chose;
  // unset, each conversion's own default (AccurateByDefault).
  std::optional<bool> accurate;
};

// The settings file's path with ".options" in place of ".prefs".
std::string WindowOptionsPath();

// The options stored at path; the defaults when there is no such file (or
// folder) or a line is not understood. Raises CFileException when it exists but cannot
// be read.
WindowOptions ReadWindowOptions(const std::string& path);

// Stores the options at path ("accurate=1" and so on, one to a line, the
// unset ones left out); the
// folder must exist (the settings file's save makes it). Replaced safely.
// Raises CFileException.
void WriteWindowOptions(const std::string& path, const WindowOptions& options);

}  // namespace tavrik
