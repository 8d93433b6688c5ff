// The main window's working state: what the preview shows, which file it
// belongs to, and the three choices that drive converting and saving.
#pragma once

#include <string>

#include "engine/convert.h"

namespace tavrik {

struct Document {
  std::string previewText;  // bytes of the preview pane; never holds a 0 byte
  std::string fileName;     // full path of the current file
  // The defaults of a missing settings file, so the first transfer into the
  // controls already shows sensible values.
  bool keepBackup = true;
  bool tagged = false;
  bool accurate = false;    // accurate transliteration (for a script change)
  ConversionKind kind = 0;  // -1 when the conversion list has no selection
};

}  // namespace tavrik
