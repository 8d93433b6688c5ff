/*
 * Converts file names between bytes and text, each function appending to an empty result through
 * the UTF-8 helpers.
 */
#include "platform/qt/file_name_text.h"

#include "platform/qt/utf8_text.h"

namespace tavrik {

QString FileNameToText(const std::string& bytes) {
  QString text;
  AppendUtf8AsText(bytes, text);
  return text;
}

std::string TextToFileName(const QString& text) {
  std::string bytes;
  AppendTextAsUtf8(text, bytes);
  return bytes;
}

}  // namespace tavrik
