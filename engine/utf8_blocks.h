// Thirty-two bytes at a time, with AVX2, for conversions from UTF-8 whose
// text is Serbian in one script: every output byte follows from a few
// 16-entry tables instead of the general blocks' 128-entry ones. The
// tables come from the direct path's own, which fills them in and leaves
// them unused where a conversion does not fit them; they run where
// SimdSupported() says so.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrik::detail {

// Where a letter of two bytes (a lead and a second byte) has its place in
// the 16-entry tables below.
constexpr int TwoByteSlot(unsigned char lead, unsigned char second) {
  return (second & 0x0F) ^ ((lead & 1) << 2);
}

// Latin in UTF-8 to Cyrillic in UTF-8, or to an 8-bit page in either
// script: the value of each character, which for UTF-8 is the offset of a
// Cyrillic letter from U+0400 (0x00-0x7F; 0x80 a byte that stays) and for
// a page its byte.
struct LatinTables {
  bool usable = false;
  bool tagged = false;   // "<" and ">" open and close markup, kept as it is
  bool changes = false;  // to Cyrillic: the ASCII letters and the folds
  // ASCII 0x40-0x7F by bits 4 and 5 and the low nibble (below 0x40, and
  // where the script stays, every byte stays).
  alignas(16) unsigned char ascii[4][16] = {};
  // L l N n D d by bit 5 and the low nibble: the letter they fold into.
  alignas(16) unsigned char fold[2][16] = {};
  // By TwoByteSlot: the lead and second byte of the letter there (0:
  // none) and its value.
  alignas(16) unsigned char wideLead[16] = {};
  alignas(16) unsigned char wideSecond[16] = {};
  alignas(16) unsigned char wide[16] = {};
};

// Cyrillic to Latin: U+0400-U+045F by its index ((lead & 1) << 6 | second
// byte & 0x3F) in six groups of 16, its Latin where that is one ASCII byte,
// 0x80 | k where it is the k-th of the letters of more bytes (all of
// Serbian's fit), 0 where the scalar loop's. Of those, the first, second
// and third byte of the Latin by k (a third 0: none).
struct CyrillicLatinTables {
  bool usable = false;
  bool tagged = false;
  alignas(16) unsigned char latin[6][16] = {};
  alignas(16) unsigned char wideFirst[16] = {};
  alignas(16) unsigned char wideSecond[16] = {};
  alignas(16) unsigned char wideThird[16] = {};
};

// Converts whole blocks from source[i], outside markup (depth 0) or inside
// one tag (depth 1); returns the new i, moves out on and updates depth.
// Stops at the first block it cannot take whole.
std::size_t LatinCyrillicBlocks(const LatinTables& tables, const unsigned char* source,
                                std::size_t i, std::size_t length, unsigned char*& out,
                                std::int64_t& depth);
std::size_t LatinBytesBlocks(const LatinTables& tables, const unsigned char* source, std::size_t i,
                             std::size_t length, unsigned char*& out, std::int64_t& depth);
std::size_t CyrillicLatinBlocks(const CyrillicLatinTables& tables, const unsigned char* source,
                                std::size_t i, std::size_t length, unsigned char*& out,
                                std::int64_t& depth);

}  // namespace tavrik::detail
