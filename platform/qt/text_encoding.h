// How the preview pane reads bytes as text and writes text back as bytes:
// an 8-bit code page given by the character of each byte, or UTF-8. Both
// lose nothing: in UTF-8 a byte that starts no valid sequence shows as a
// marked character of its own (U+F700 + byte) and is written back as that
// byte.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <QString>

namespace tavrik {

// The private-use characters that stand for bytes that are not UTF-8.
inline constexpr char16_t kRawByteBase = 0xF700;
constexpr bool IsRawByteChar(char32_t ch) {
  return ch >= kRawByteBase + 0x80 && ch <= kRawByteBase + 0xFF;
}

class TextEncoding {
 public:
  // Byte b reads as chars[b]; chars must give distinct characters to the
  // bytes 1..255, none of them a line break (CR and LF are kept apart).
  static TextEncoding EightBit(const QString& name, const std::array<char16_t, 256>& chars);
  static TextEncoding Utf8(const QString& name);

  // The name the window shows for it, e.g. "Ćirilica CP1251".
  const QString& name() const;
  bool isUtf8() const;

  // Text of bytes that hold no line break and no 0 byte.
  void Decode(std::string_view bytes, QString& out) const;
  // Bytes of text, appended to out. Characters the encoding cannot hold
  // are written as '?'; Holds() tells them in advance.
  void Encode(QStringView text, std::string& out) const;
  // Whether typing ch stores it: in UTF-8 every character but the marks
  // of raw bytes and lone surrogates; in a code page, what it holds.
  bool Holds(char32_t ch) const;

  bool operator==(const TextEncoding& other) const { return m_data == other.m_data; }

 private:
  struct Data;
  explicit TextEncoding(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
  std::shared_ptr<const Data> m_data;
};

}  // namespace tavrik
