// Helpers for writing byte strings in tests as hexadecimal text.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/convert.h"

namespace tavrik::test {

using Bytes = std::vector<unsigned char>;

// "4B 6F 6E 6A" -> {0x4B, 0x6F, 0x6E, 0x6A}
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(item, nullptr, 16)));
  }
  return bytes;
}

inline std::string ToHex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// Runs ConvertText with the callers' 2 * length + 1 destination and returns
// what it wrote.
inline Bytes Convert(const Bytes& source, bool tagged, ConversionKind kind) {
  Bytes destination(2 * source.size() + 1, 0xEE);
  const std::int32_t n = ConvertText(source.data(), destination.data(),
                                     static_cast<std::int32_t>(source.size()), tagged, kind);
  destination.resize(static_cast<std::size_t>(n));
  return destination;
}

}  // namespace tavrik::test
