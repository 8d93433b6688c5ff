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
  unsigned pairs = 0;       // bit i: s[i] is the j of a pair l+j or n+j, folded
  bool wide = false;        // a letter past ASCII
  unsigned letters = 0;     // bit i: s[i] is (a byte of) a letter
};

// Whether the blocks below run here (not with TAVRIK_KERNELS=portable).
bool PlainBlocksSupported();

// Latin to Cyrillic, from s (s[-1] and s[32] readable, s[-1] a space):
// the bytes before limit up to and with the last space or line break
// before the first byte that is not small letters after an optional
// capital at the start of a word (no q w x y, no d+j or d+ž), ", " and
// ". ". Pairs l+j and n+j fold: the caller asks the rules of their words.
// Writes at most 64 bytes.
BlockResult LatinBlock(const unsigned char* s, unsigned char* o, std::size_t limit);

// Cyrillic to Latin, from s (s[-1] and s[32] readable, s at the start of
// a code point): the bytes up to and with the last ASCII byte that is no
// letter before the first byte that is not ASCII (but NUL) or a Cyrillic
// letter of U+0400-U+045F other than щ and the capitals of two Latin
// letters (Љ Њ Џ ...). Writes at most 64 bytes.
BlockResult CyrillicBlock(const unsigned char* s, unsigned char* o);

}  // namespace tavrik::accurate
