// UTF-8 bytes as text and back, losing nothing: a byte that starts no valid
// sequence reads as the private-use character U+F700 + byte, and so does
// each byte of a real U+F780..U+F7FF, so every byte string comes back byte
// for byte. Internal to the layer.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace tavrik {

void AppendUtf8AsText(std::string_view bytes, QString& out);
// Lone surrogates are written as '?'.
void AppendTextAsUtf8(QStringView text, std::string& out);

}  // namespace tavrik
