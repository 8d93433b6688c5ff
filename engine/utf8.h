// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>

namespace tavrik {

struct Utf8Step {
  char32_t codePoint = 0;
  std::size_t length = 0;  // bytes taken; 0: a sequence the text's end cuts
  bool valid = false;      // false: the first byte is no UTF-8 (length 1)
};

// Decodes the sequence at text (available > 0 bytes). A sequence that is
// valid so far but cut by the end gives length 0, or with final an invalid
// first byte.
constexpr Utf8Step DecodeUtf8Step(const unsigned char* text, std::size_t available, bool final) {
  const unsigned char b = text[0];
  if (b < 0x80) return {b, 1, true};
  std::size_t count;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  char32_t value;
  if (b >= 0xC2 && b <= 0xDF) {
    count = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    count = 3;
    value = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    count = 4;
    value = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (std::size_t k = 1; k < count; ++k) {
    if (k >= available) return final ? Utf8Step{0, 1, false} : Utf8Step{0, 0, false};
    const unsigned char c = text[k];
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (c < lo || c > hi) return {0, 1, false};
    value = (value << 6) | (c & 0x3F);
  }
  return {value, count, true};
}

// Writes c (below 0x110000) and returns the end.
inline unsigned char* PutUtf8(char32_t c, unsigned char* out) {
  if (c < 0x80) {
    *out++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace tavrik
