// File names are bytes; the edit box shows them as text. UTF-8 sequences show
// as their characters; any other byte shows as a private-use character of
// its own (U+F700 + byte), so every name comes back byte for byte.
#pragma once

#include <string>

#include <QString>

namespace tavrik {

QString FileNameToText(const std::string& bytes);
std::string TextToFileName(const QString& text);

}  // namespace tavrik
