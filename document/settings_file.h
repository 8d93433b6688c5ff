// The settings file: the two check boxes, the conversion and the last file
// name, kept between runs as three bytes followed by the name.
#pragma once

#include <string>

#include "engine/convert.h"

namespace tavrik {

struct Settings {
  bool tagged = false;
  bool keepBackup = true;
  ConversionKind kind = 0;
  std::string fileName;
};

// $XDG_CONFIG_HOME/tavrik/ (default ~/.config/tavrik/) plus the program
// file's name, lower-cased and without extension, plus ".prefs". Computed
// afresh on each call.
std::string SettingsPath();

// The settings stored at path; the defaults when there is no file or it is
// shorter than three bytes. Makes the file writable by its owner first, as
// the settings file always has been. Raises CFileException when the file
// exists but cannot be read, and kNotRegularFile (EISDIR for a folder) for
// anything but a regular file, without waiting on a pipe.
Settings ReadSettingsFile(const std::string& path);

// Stores the record at path, creating its folder; the old file is replaced
// safely, so a failed save keeps the old settings. Raises CFileException,
// kNotRegularFile when something else than a regular file has the name.
void WriteSettingsFile(const std::string& path, const Settings& settings);

}  // namespace tavrik
