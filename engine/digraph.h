// Internal to the engine: the digraph rules shared by the whole-buffer pass,
// the kernels and the streaming converter, and the plain digraph passes.
#pragma once

#include <cstdint>

#include "engine/convert.h"

namespace tavrik {

inline constexpr unsigned char kTagOpen = 0x3C;   // "<"
inline constexpr unsigned char kTagClose = 0x3E;  // ">"

// A byte that can start a folded pair: L l N n D d.
constexpr bool CanStartDigraph(unsigned char first) {
  return first == 0x4C || first == 0x6C || first == 0x4E || first == 0x6E || first == 0x44 ||
         first == 0x64;
}

// The CP1251 letter that first + second fold into, or -1 when they form no
// pair. The case of the result follows the first letter only; the second
// letter of Dž is recognised only as CP1250 ž/Ž, for YUSCII input too.
constexpr int FoldDigraph(unsigned char first, unsigned char second) {
  const bool j = second == 0x6A || second == 0x4A;   // j J
  const bool zh = second == 0x9E || second == 0x8E;  // ž Ž (CP1250)
  switch (first) {
    case 0x4C: return j ? 0x8A : -1;   // L  -> Љ
    case 0x6C: return j ? 0x9A : -1;   // l  -> љ
    case 0x4E: return j ? 0x8C : -1;   // N  -> Њ
    case 0x6E: return j ? 0x9C : -1;   // n  -> њ
    case 0x44: return zh ? 0x8F : -1;  // D  -> Џ
    case 0x64: return zh ? 0x9F : -1;  // d  -> џ
    default: return -1;
  }
}

// Latin-to-Cyrillic pass folding Lj, Nj and Dž into one CP1251 letter; every
// other byte goes through table (low byte of each entry). Destination needs
// room for length bytes; returns length minus the number of pairs folded.
std::int32_t DigraphTransliterate(const ConversionTable& table, const unsigned char* source,
                                  unsigned char* destination, std::int32_t length);

// The same with markup skipping: nothing between "<" and ">" is folded or
// converted.
std::int32_t DigraphTransliterateTagged(const ConversionTable& table,
                                        const unsigned char* source,
                                        unsigned char* destination, std::int32_t length);

}  // namespace tavrik
