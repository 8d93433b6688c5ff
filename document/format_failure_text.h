// The window's Serbian for why a document could not be converted. The
// document layer words its reasons in English for tavrikuj; the window puts
// them inside Serbian sentences, so its own phrases are put into Serbian
// here. What comes from the zip and XML libraries stays as they word it.
#pragma once

#include <string>

namespace tavrik {

// "line 4: msgstr without msgid" -> "red 4: msgstr bez msgid".
std::string SerbianFailureText(const std::string& failure);

}  // namespace tavrik
