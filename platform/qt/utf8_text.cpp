/*
 * Reads UTF-8 into UTF-16 text and writes it back without losing a byte. Reading copies ASCII runs
 * whole and tries each other position with DecodeSequence; a byte that fails becomes a mark,
 * kRawByteBase plus its value. Writing turns each mark back into its single byte. The two
 * directions must agree on which characters are marks, so both ask IsRawByteChar.
 */
#include "platform/qt/utf8_text.h"

#include "platform/qt/text_encoding.h"

namespace tavrik {
namespace {

// Length of the valid UTF-8 sequence at i, with its code point; 0 if none.
int DecodeSequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  int length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is not valid; this also keeps the loop below inside
  // the buffer.
  if (i + length > s.size()) return 0;
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past U+10FFFF. C0 80 would give 0, below the
  // minimum of 0x80, and could not be written back as the same two bytes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString FileNameToText(std::string_view bytes) {
  QString text;
  AppendUtf8AsText(bytes, text);
  return text;
}

std::string TextToFileName(QStringView text) {
  std::string bytes;
  AppendTextAsUtf8(text, bytes);
  return bytes;
}

void AppendUtf8AsText(std::string_view bytes, QString& out) {
  // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
  out.reserve(out.size() + static_cast<qsizetype>(bytes.size()));
  std::size_t i = 0;
  const std::size_t size = bytes.size();
  while (i < size) {
    // Runs of ASCII in one go.
    std::size_t ascii = i;
    while (ascii < size && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out += QLatin1StringView(bytes.data() + i, static_cast<qsizetype>(ascii - i));
      i = ascii;
      if (i == size) break;
    }
    char32_t cp = 0;
    const int length = DecodeSequence(bytes, i, cp);
    // A real character in the mark range must be split too, or writing would shrink it to one
    // byte. EF 9E 80 (U+F780) reads as U+F7EF, U+F79E, U+F780.
    if (length == 0 || IsRawByteChar(cp)) {
      out += QChar(static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(bytes[i])));
      // Steps over one byte only, so E2 41 gives a mark and then a plain 'A'.
      ++i;
      continue;
    }
    if (cp < 0x10000) {
      out += QChar(static_cast<char16_t>(cp));
    } else {
      out += QChar(QChar::highSurrogate(cp));
      out += QChar(QChar::lowSurrogate(cp));
    }
    i += static_cast<std::size_t>(length);
  }
}

void AppendTextAsUtf8(QStringView text, std::string& out) {
  out.reserve(out.size() + static_cast<std::size_t>(text.size()));
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t unit = text[i].unicode();
    if (unit < 0x80) {
      out += static_cast<char>(unit);
      continue;
    }
    char32_t cp = unit;
    if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
      ++i;
    } else if (QChar::isSurrogate(unit)) {
      out += '?';
      continue;
    }
    // Must come before the general three-byte case, which would write a mark as three bytes.
    if (IsRawByteChar(cp)) {
      out += static_cast<char>(cp - kRawByteBase);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
}

}  // namespace tavrik
