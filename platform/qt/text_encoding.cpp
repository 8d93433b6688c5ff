/*
 * Converts between bytes and UTF-16 text under one encoding, either a code page or UTF-8. A code
 * page works by two tables built once in EightBit, one for each direction; UTF-8 goes to the
 * functions of utf8_text. Copies of an encoding share one constant Data.
 */
#include "platform/qt/text_encoding.h"

#include <vector>

#include "platform/qt/utf8_text.h"

namespace tavrik {

struct TextEncoding::Data {
  QString name;
  bool utf8 = false;
  std::array<char16_t, 256> chars{};
  std::vector<std::int16_t> bytes;  // by UTF-16 unit; -1: not held
};

// Each call makes its own Data, so two encodings built from equal tables still compare unequal;
// only copies compare equal.
TextEncoding TextEncoding::EightBit(const QString& name, const std::array<char16_t, 256>& chars) {
  auto data = std::make_shared<Data>();
  data->name = name;
  data->chars = chars;
  data->bytes.assign(0x10000, -1);
  // Byte 0 gets no entry, so Encode and Holds can take any value above 0 as held.
  for (int b = 255; b >= 1; --b) data->bytes[chars[b]] = static_cast<std::int16_t>(b);
  return TextEncoding(std::move(data));
}

TextEncoding TextEncoding::Utf8(const QString& name) {
  auto data = std::make_shared<Data>();
  data->name = name;
  data->utf8 = true;
  return TextEncoding(std::move(data));
}

const QString& TextEncoding::name() const { return m_data->name; }

bool TextEncoding::isUtf8() const { return m_data->utf8; }

void TextEncoding::Decode(std::string_view bytes, QString& out) const {
  if (m_data->utf8) {
    AppendUtf8AsText(bytes, out);
    return;
  }
  const qsizetype start = out.size();
  out.resize(start + static_cast<qsizetype>(bytes.size()));
  // Taken after the resize, which may move the buffer.
  char16_t* to = reinterpret_cast<char16_t*>(out.data()) + start;
  const auto& chars = m_data->chars;
  for (char byte : bytes) *to++ = chars[static_cast<unsigned char>(byte)];
}

void TextEncoding::Encode(QStringView text, std::string& out) const {
  if (m_data->utf8) {
    AppendTextAsUtf8(text, out);
    return;
  }
  const auto& bytes = m_data->bytes;
  const qsizetype size = text.size();
  const QChar* chars = text.data();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t ch = chars[i].unicode();
    int byte = bytes[ch];
    // A surrogate pair is one character, so it gives one '?', not two.
    if (QChar::isHighSurrogate(ch) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
      ++i;
      byte = -1;
    }
    out += byte > 0 ? static_cast<char>(byte) : '?';
  }
}

bool TextEncoding::Holds(char32_t ch) const {
  if (ch == 0) return false;
  if (m_data->utf8) return !IsRawByteChar(ch) && !(ch >= 0xD800 && ch <= 0xDFFF) && ch <= 0x10FFFF;
  // The range test comes first because the table ends at 0xFFFF.
  return ch < 0x10000 && m_data->bytes[ch] > 0;
}

}  // namespace tavrik
