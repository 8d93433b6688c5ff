// What the accurate rules need to know of a code point, from one table
// for the alphabets the converter meets.
#pragma once

#include <cstdint>

namespace tavrik::accurate {

enum : std::uint16_t {
  kLatin = 1 << 0,     // a Latin letter
  kCyrillic = 1 << 1,  // a Cyrillic letter
  kUpper = 1 << 2,
  kLower = 1 << 3,
  kForeign = 1 << 4,   // Latin, but not of the Serbian alphabet (q w x y, ä ...)
  kSpace = 1 << 5,     // ends a run of text that is not space
  kDigit = 1 << 6,
  kMark = 1 << 7,      // a combining mark: part of the letter before it
  kPairStart = 1 << 8,  // L l N n D d
  kHard = 1 << 9,      // a character a Latin run must look at: % { & _ ~ / \ @
  kDot = 1 << 10,      // . and : (an address or file name when more follows)
  kPairSecond = 1 << 11,  // j J ž Ž
  kLineBreak = 1 << 12,   // also a space: the words around it are no context
  kStressed = 1 << 13,    // a vowel with a stress mark (á ȁ ...)
};

inline constexpr char32_t kClassTableSize = 0x530;

std::uint16_t ClassOfRare(char32_t c);

struct CClassTable {
  std::uint16_t bits[kClassTableSize];
  char16_t cyrillic[kClassTableSize];  // the Cyrillic letter of a Latin letter, else itself
};

const CClassTable& ClassTable();

inline std::uint16_t ClassOf(char32_t c) {
  return c < kClassTableSize ? ClassTable().bits[c] : ClassOfRare(c);
}

inline bool IsLetterClass(std::uint16_t k) { return (k & (kLatin | kCyrillic)) != 0; }

// A Latin vowel (or r) with a mark of stress, precomposed (a + U+0301 ->
// á), or 0; and back.
char32_t ComposeStressed(char32_t base, char32_t mark);
bool DecomposeStressed(char32_t c, char32_t& base, char32_t& mark);

// Lower case of a Latin letter of the Serbian alphabet (and ASCII).
char32_t LowerLatin(char32_t c);

}  // namespace tavrik::accurate
