/*
 * Tests a word, given as alphabet places, against a bit table that answers either "not in it" or
 * "probably in it". IsLexiconWord has BaseLength cut a grammatical ending, hashes what remains and
 * checks several bits. The ending table is built at compile time from the included data, so
 * nothing changes at run time.
 */
#include "engine/detect_lexicon.h"

#include <array>

namespace tavrik {
namespace {

#include "engine/detect_lexicon.inc"

static_assert(kLexiconLetters == kLexiconLongest);
// The bit count must be a power of two, since the lookup masks its positions instead of
// range-checking them.
static_assert(std::size(kLexicon) * 64 == std::size_t{1} << kLexiconBits);

constexpr std::uint8_t kNoLetter = 0xFF;

constexpr std::uint8_t LetterOf(char16_t c) {
  const std::size_t at = kLexiconAlphabet.find(c);
  return at == std::u16string_view::npos ? kNoLetter : static_cast<std::uint8_t>(at);
}

constexpr bool IsDigraphLetter(std::uint8_t letter) {
  return letter == LetterOf(u'љ') || letter == LetterOf(u'њ') || letter == LetterOf(u'џ');
}

// The endings in letters, longest first, as the table was made with.
struct Ending {
  std::array<std::uint8_t, 4> letters{};
  std::size_t length = 0;
};

constexpr auto kEndings = [] {
  std::array<Ending, std::size(kLexiconEndings)> endings{};
  for (std::size_t i = 0; i < endings.size(); ++i) {
    const std::u16string_view text = kLexiconEndings[i];
    // A throw reached during constant evaluation stops the build, so bad table data cannot get
    // into a binary.
    if (text.size() > 4) throw "an ending too long";
    for (std::size_t k = 0; k < text.size(); ++k) {
      endings[i].letters[k] = LetterOf(text[k]);
      if (endings[i].letters[k] == kNoLetter) throw "an ending with a letter out of the alphabet";
    }
    endings[i].length = text.size();
  }
  return endings;
}();

// The word without the longest ending that leaves two letters and a љ њ џ.
std::size_t BaseLength(const std::uint8_t* letters, std::size_t n) {
  for (const Ending& ending : kEndings) {
    // At least two letters must stay: a five-letter word can lose three, a four-letter one only
    // two.
    if (n < ending.length + 2) continue;
    const std::size_t base = n - ending.length;
    bool matches = true;
    for (std::size_t k = 0; k < ending.length && matches; ++k) {
      matches = letters[base + k] == ending.letters[k];
    }
    if (!matches) continue;
    // When the ending holds the word's only љ њ џ, a shorter ending is tried, and failing that the
    // word stays whole.
    for (std::size_t k = 0; k < base; ++k) {
      if (IsDigraphLetter(letters[k])) return base;
    }
  }
  return n;
}

}  // namespace

bool IsLexiconWord(const std::uint8_t* letters, std::size_t n) {
  if (n > kLexiconLongest) return false;
  const std::size_t base = BaseLength(letters, n);
  std::uint64_t h = 0xCBF29CE484222325u;  // FNV-1a
  for (std::size_t k = 0; k < base; ++k) h = (h ^ (letters[k] + 1u)) * 0x100000001B3u;
  const auto first = static_cast<std::uint32_t>(h);
  // An odd step shares no factor with the power-of-two table size, so probes don't fall into a
  // short cycle.
  const auto step = static_cast<std::uint32_t>(h >> 32) | 1u;
  constexpr std::uint32_t kMask = (std::uint32_t{1} << kLexiconBits) - 1;
  for (int i = 0; i < kLexiconProbes; ++i) {
    const std::uint32_t bit = (first + static_cast<std::uint32_t>(i) * step) & kMask;
    // One clear bit proves the word absent; all set may be chance overlap.
    if (!((kLexicon[bit >> 6] >> (bit & 63)) & 1)) return false;
  }
  return true;
}

}  // namespace tavrik
