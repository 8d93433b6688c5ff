// Text inside the general conversions: Unicode code points, plus the bytes
// of the source that are no text (invalid UTF-8), carried as values above
// the Unicode range so that they come out exactly as they went in.
#pragma once

#include <cstdint>

namespace tavrik {

inline constexpr char32_t kRawByteBase = 0x110000;

constexpr char32_t RawByte(unsigned char byte) { return kRawByteBase + byte; }
constexpr bool IsRawByte(char32_t c) { return c >= kRawByteBase; }
constexpr unsigned char RawByteValue(char32_t c) { return static_cast<unsigned char>(c - kRawByteBase); }

}  // namespace tavrik
