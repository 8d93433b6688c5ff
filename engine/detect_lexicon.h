// The Serbian word forms with љ, њ or џ, for the encoding detector: in
// YUSCII those letters are q, w and x, which Latin text has only in foreign
// words, so these are the words where the two YUSCII pages part ("woke" is
// "њоке", "Exec" is "Еџец", no word).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrik {

// The letters of a word are given as their places in this alphabet.
constexpr std::u16string_view kLexiconAlphabet = u"абвгдђежзијклљмнњопрстћуфхцчџш";

// Longer words are not looked up.
constexpr std::size_t kLexiconLongest = 24;

// Whether letters[0, n) (n <= kLexiconLongest, with љ њ џ among them) are a
// form of the dictionary, or pass for one, as a made-up word does now and
// then (under 1%).
bool IsLexiconWord(const std::uint8_t* letters, std::size_t n);

}  // namespace tavrik
