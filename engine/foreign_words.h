// Words of other languages that Serbian Latin text takes as they are: for
// the encoding detector, and for the accurate rules, which keep them Latin.
#pragma once

#include <cstdint>

namespace tavrik {

// A word's letters a-z folded into one number, letter by letter: 0 before
// the first, kUnspelt once a letter is not a-z or the word is too long.
constexpr std::uint64_t kUnspelt = ~std::uint64_t{0};
constexpr int kSpeltLetters = 13;  // 27^13 < 2^64

// spelling with letter (0-25 for a-z, anything else for no such letter).
constexpr std::uint64_t SpellNext(std::uint64_t spelling, unsigned letter) {
  constexpr std::uint64_t kLongest = [] {
    std::uint64_t n = 1;
    for (int i = 1; i < kSpeltLetters; ++i) n *= 27;
    return n;
  }();
  if (spelling == kUnspelt || letter >= 26 || spelling >= kLongest) return kUnspelt;
  return spelling * 27 + letter + 1;
}

// Whether a spelling is one of the words, spelt with q w x or y, that
// Serbian Latin text has from English and brand names: Windows, web, show,
// Wi-Fi, Linux, YouTube.
bool IsKnownForeignWord(std::uint64_t spelling);

// Whether two letters in a row, in any case, may be of a word that
// Cyrillic keeps as it is spelt in its language: the same letter twice
// (Google, Apple) or h after c, p, t, g or s (Chrome, Photoshop, Goethe,
// Shakespeare), all rare in Serbian words. The fast paths stop there.
constexpr bool IsForeignMark(unsigned char first, unsigned char second) {
  const unsigned a = first | 0x20u, b = second | 0x20u;
  if (a < 'a' || a > 'z') return false;
  return a == b || (b == 'h' && (a == 'c' || a == 'p' || a == 't' || a == 'g' || a == 's'));
}

// Whether a spelling is one of the words spelt with Serbian letters that
// Serbian Latin text keeps from other languages (Google, Facebook,
// Photoshop) and that Cyrillic keeps in Latin too, since letter by letter
// they would be misspelt; each has a foreign mark.
bool IsKeptForeignWord(std::uint64_t spelling);

// Whether a kept word starts with these two letters, in any case: a quick
// look before the spelling is made.
bool MayStartKeptForeignWord(unsigned char first, unsigned char second);

}  // namespace tavrik
