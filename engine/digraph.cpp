/*
 * Folds Latin letter pairs into single Cyrillic bytes in one forward pass and maps the other bytes
 * through the table. The tagged variant does the same outside markup and copies markup unchanged.
 */
#include "engine/digraph.h"

#include "engine/convert.h"

namespace tavrik {

std::int32_t DigraphTransliterate(const ConversionTable& table, const unsigned char* source,
                                  unsigned char* destination, std::int32_t length) {
  std::int32_t out = 0;
  std::int32_t i = 0;
  while (i < length) {
    const unsigned char b = source[i];
    // The last byte has no partner to read, so it goes through the table alone. "konj" takes four
    // bytes in and gives three out.
    if (i + 1 < length) {
      const int folded = FoldDigraph(b, source[i + 1]);
      if (folded >= 0) {
        destination[out++] = static_cast<unsigned char>(folded);
        i += 2;
        continue;
      }
    }
    destination[out++] = static_cast<unsigned char>(table[b]);
    ++i;
  }
  return out;
}

std::int32_t DigraphTransliterateTagged(const ConversionTable& table,
                                        const unsigned char* source,
                                        unsigned char* destination, std::int32_t length) {
  std::int32_t out = 0;
  std::int32_t i = 0;
  std::int64_t depth = 0;  // a 32-bit count of "<" could not overflow it
  while (i < length) {
    const unsigned char b = source[i];
    if (b == kTagOpen) {
      ++depth;
    } else if (b == kTagClose && depth > 0) {
      // Depth counts nested "<", so in "<a<b>lj>" the lj is still copied as is. An unclosed "<"
      // leaves the rest of the text unconverted.
      --depth;
    } else if (depth == 0) {
      // A stray ">" at depth zero also lands here and is mapped like text.
      if (i + 1 < length) {
        const int folded = FoldDigraph(b, source[i + 1]);
        if (folded >= 0) {
          destination[out++] = static_cast<unsigned char>(folded);
          i += 2;
          continue;
        }
      }
      destination[out++] = static_cast<unsigned char>(table[b]);
      ++i;
      continue;
    }
    destination[out++] = b;
    ++i;
  }
  return out;
}

}  // namespace tavrik
