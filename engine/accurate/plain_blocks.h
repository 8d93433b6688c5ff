// Blocks of 32 bytes of plain UTF-8 text for the stages' byte paths, where
// the processor has AVX2: each byte's output depends on it and its
// neighbours only, so a block goes through shuffles instead of the steps
// of a letter at a time.
#pragma once

#include <cstddef>

namespace tavrik::accurate {

inline constexpr std::size_t kPlainBlock = 32;

struct BlockResult {
  std::size_t taken = 0;    // source bytes, 0: the block needs the steps
  std::size_t written = 0;  // destination bytes
};

// Whether the blocks below run here (not with TAVRIK_KERNELS=portable).
bool PlainBlocksSupported();

class CPairRules;

// Whether s[q] is a byte of a letter in text LatinRuns takes: ASCII, or
// of č ć đ š ž and their capitals (s[q - 1] is read where q > 0).
inline bool IsLatinRunsLetterByte(const unsigned char* s, std::size_t q) {
  const unsigned char b = s[q];
  if (b < 0x80) return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
  return b == 0xC4 || b == 0xC5 || (b < 0xC0 && q > 0 && (s[q - 1] == 0xC4 || s[q - 1] == 0xC5));
}

struct LatinRunsResult {
  std::size_t taken = 0;    // source bytes
  std::size_t written = 0;  // destination bytes
};

// What LatinRuns asks of the rules besides the pairs.
class CLatinRunsWords {
 public:
  // Whether the capital I alone at s[at] (followed by no letter) converts,
  // as the conjunction, by the words around it within s[0, n); false where
  // that cannot be told from them.
  virtual bool ConvertsAloneI(const unsigned char* s, std::size_t n, std::size_t at) const = 0;
  // Whether words in capitals convert as their letters (GIF: ГИФ) where
  // they are no Roman numerals, foreign words or words with pairs.
  virtual bool ConvertsCapitals() const = 0;

 protected:
  ~CLatinRunsWords() = default;
};

// Latin to Cyrillic, from s (s[-1] a space or line break): the text up
// to and with the last space or line break before the first byte the
// plain steps would look closer at. It takes words of small letters after
// an optional capital (no q w x y), a capital alone that is no Roman
// numeral (or an I that words says converts), words in capitals as
// CapitalsEnd in its file says (where words says they convert), digits
// apart from letters,
// spaces, , . (before a space) ! ? ; ( ) " - and „ “ ” – — …; pairs l+j,
// n+j, d+ž fold unless the rules keep one of their word apart, where the
// text taken ends before the word. Reads s[-1] to s[n - 1]; o needs room
// for two bytes a source byte and 64 more.
LatinRunsResult LatinRuns(const unsigned char* s, std::size_t n, unsigned char* o,
                          const CPairRules& rules, const CLatinRunsWords& words);

// Cyrillic to Latin, from s (s[-1] and s[32] readable, s at the start of
// a code point): the bytes up to and with the last ASCII byte that is no
// letter before the first byte that is not ASCII (but NUL) or a Cyrillic
// letter of U+0400-U+045F other than щ and the capitals of two Latin
// letters (Љ Њ Џ ...). Writes at most 64 bytes.
BlockResult CyrillicBlock(const unsigned char* s, unsigned char* o);

}  // namespace tavrik::accurate
