// Thirty-two bytes at a time for the direct path, with AVX2: every source
// character that comes out as at most two bytes through a table, with
// ASCII, two-byte UTF-8 and 8-bit sources. A block with anything else in it
// is left to the scalar loop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrik::detail {

// Tables as groups of 16 entries, each twice (once per 128-bit lane).
using SimdGroups = unsigned char[16][32];

struct SimdTables {
  bool utf8In = false;
  bool asciiSame = false;         // ASCII comes out as itself, one byte each
  unsigned char leadBase = 0xD0;  // UTF-8: leads leadBase and leadBase + 1 are taken
  // Indexed by ((lead - leadBase) << 6 | cont & 0x3F) for UTF-8 pairs
  // (groups 0-7), by the byte for 8-bit sources (groups 8-15): the first
  // output byte (0: hand the block over) and the second (0: none).
  alignas(32) SimdGroups first;
  alignas(32) SimdGroups second;
  // ASCII (groups 0-7): first and second output bytes, what to watch for
  // (a SimdWatch), and for a digraph's first letter the bytes of the fold.
  alignas(32) SimdGroups asciiFirst;
  alignas(32) SimdGroups asciiSecond;
  alignas(32) SimdGroups asciiWatch;
  alignas(32) SimdGroups foldFirst;
  alignas(32) SimdGroups foldSecond;
  bool secondUsed = false;
  bool asciiSecondUsed = false;
  bool foldUsed = false;
  bool zhBytes = false;  // an 8-bit source that holds ž and Ž, at these bytes
  unsigned char zhSmall = 0, zhCapital = 0;
  bool watchUsed = false;

  // The tables above as trees of 8 groups whose constant or shifted
  // subtrees cost no shuffles; PrepareSimdTables builds them.
  struct Lut {
    alignas(32) unsigned char group[8][32];
    // Nodes above the groups: the root, its two halves, their halves.
    alignas(32) unsigned char value[7][32];  // a constant, or what to add
    unsigned char shape[7];                  // a SimdShape
    bool plain = true;                       // every node splits
  };
  Lut firstLut, secondLut, asciiFirstLut, asciiSecondLut, asciiWatchLut, foldFirstLut,
      foldSecondLut;
  // 8-bit to UTF-8 of two bytes each: one table gives the lead's place
  // among leads and the trail's low six bits (0xFF: hand the block over).
  bool packedUtf8 = false;
  alignas(32) SimdGroups packed;
  Lut packedLut;
  alignas(16) unsigned char leads[16] = {};
  bool marksOnly = false;  // UTF-8 in, and the watch only ever says kWatchMark
  bool tagged = false;     // "<" and ">" are the scalar loop's
};

enum SimdShape : unsigned char { kShapeSplit, kShapeConstant, kShapeSame, kShapeShifted };

enum SimdWatch : unsigned char {
  kWatchNothing = 0,
  kWatchJ = 1,         // L l N n: folds with a following j or J
  kWatchHandOver = 2,  // the scalar loop's
  kWatchZh = 3,        // D d: folds with a following ž or Ž
  kWatchMark = 4,      // c s z C S Z: a combining mark may follow
};

bool SimdSupported();

// How many bytes of text are b.
std::size_t CountByte(const unsigned char* text, std::size_t length, unsigned char b);

// Builds the trees of tables once their groups are filled in.
void PrepareSimdTables(SimdTables& tables);

// Converts whole blocks of 32 from source[i]; returns the new i and moves
// out on. Stops at the first block it cannot take.
std::size_t SimdBlocks(const SimdTables& tables, const unsigned char* source, std::size_t i,
                       std::size_t length, unsigned char*& out);

}  // namespace tavrik::detail
