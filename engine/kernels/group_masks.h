// Internal to the engine: which 16-entry groups of a table (entries g*16 to
// g*16+15, bit g) change a byte. The vector kernels build their lookups for
// these groups only, so they are fixed when compiling; tables.cpp checks
// them against the tables themselves.
#pragma once

#include <cstdint>

#include "engine/convert.h"

namespace tavrik::detail {

// The groups where some entry's low byte is not the byte itself.
constexpr std::uint16_t ChangingGroups(const ConversionTable& table) {
  std::uint16_t groups = 0;
  for (int b = 0; b < 256; ++b) {
    if ((table[static_cast<std::size_t>(b)] & 0xFF) != b) {
      groups = static_cast<std::uint16_t>(groups | (1u << (b / 16)));
    }
  }
  return groups;
}

// The groups that hold a pair code.
constexpr std::uint16_t PairCodeGroups(const ConversionTable& table) {
  std::uint16_t groups = 0;
  for (int b = 0; b < 256; ++b) {
    if (table[static_cast<std::size_t>(b)] > 0xFF) {
      groups = static_cast<std::uint16_t>(groups | (1u << (b / 16)));
    }
  }
  return groups;
}

// The groups where every entry's low byte is the byte plus shift (mod 256).
constexpr std::uint16_t ShiftedGroups(const ConversionTable& table, int shift) {
  std::uint16_t groups = 0;
  for (int g = 0; g < 16; ++g) {
    bool shifted = true;
    for (int b = g * 16; b < g * 16 + 16; ++b) {
      if ((table[static_cast<std::size_t>(b)] & 0xFF) != ((b + shift) & 0xFF)) shifted = false;
    }
    if (shifted) groups = static_cast<std::uint16_t>(groups | (1u << g));
  }
  return groups;
}

// Each kind's ChangingGroups, and PairCodeGroups of kind 4.
inline constexpr std::uint16_t kChangingGroups[kKindCount] = {0xFFF0, 0xFFF0, 0x0FF0, 0x8FF0,
                                                              0xFF00, 0xFF00, 0xFC00};
inline constexpr std::uint16_t kPairCodeGroups = 0x0300;

// Groups of each kind that one addition of kShifts serves (the Cyrillic
// letters А-я of CP1251 and ISO-8859-5 lie in the same order).
inline constexpr std::uint16_t kShiftedGroups[kKindCount] = {0, 0, 0, 0, 0, 0xF000, 0x7800};
inline constexpr int kShifts[kKindCount] = {0, 0, 0, 0, 0, -16, 16};

}  // namespace tavrik::detail
