// UTF-8 bytes as text and back, losing nothing: a byte that starts no valid
// sequence reads as the private-use character U+F700 + byte, and so does
// each byte of a real U+F780..U+F7FF, so every byte string comes back byte
// for byte. The preview pane's UTF-8 goes by it, and so does every file name
// the layer shows: the edit box, the file dialogs and the error messages.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace tavrik {

void AppendUtf8AsText(std::string_view bytes, QString& out);
// Lone surrogates are written as '?'.
void AppendTextAsUtf8(QStringView text, std::string& out);

// File names are bytes, shown and read back by the same scheme.
QString FileNameToText(std::string_view bytes);
std::string TextToFileName(QStringView text);

}  // namespace tavrik
