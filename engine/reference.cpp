/*
 * Converts 8-bit text one byte at a time through the table of the chosen kind.
 * ReferenceConvertText settles empty input and kinds without a table itself, then picks a loop:
 * one byte for each byte, one or two bytes for each byte, or the separate digraph pass. The tagged
 * loops here also count bracket depth and copy markup unchanged. That depth is local to a call, so
 * a tag left open at the end of one text has no effect on the next.
 */
#include "engine/reference.h"

#include <cstring>

#include "engine/digraph.h"

namespace tavrik {
namespace {

std::int32_t MapBytes(const ConversionTable& table, const unsigned char* source,
                      unsigned char* destination, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    destination[i] = static_cast<unsigned char>(table[source[i]]);
  }
  return length;
}

// Brackets nest: after two opening and one closing the depth is 1, so text is still copied
// unchanged until a second closing one brings it back to 0.
std::int32_t MapBytesTagged(const ConversionTable& table, const unsigned char* source,
                            unsigned char* destination, std::int32_t length) {
  std::int64_t depth = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    const unsigned char b = source[i];
    if (b == kTagOpen) {
      ++depth;
    } else if (b == kTagClose && depth > 0) {
      --depth;
    } else if (depth == 0) {
      // A closing bracket with no open one also lands here and is mapped as ordinary text, which
      // keeps the depth from going below 0.
      destination[i] = static_cast<unsigned char>(table[b]);
      continue;
    }
    // The bracket that brings the depth back to 0 is copied here too, because its branch was taken
    // before the test for depth 0.
    destination[i] = b;
  }
  return length;
}

// Writes one entry: a pair code as its high then its low byte.
inline std::int32_t PutEntry(std::int32_t entry, unsigned char* destination, std::int32_t out) {
  // An entry of 0x4C4A gives the bytes 0x4C and 0x4A, one of 0x00C8 only 0xC8.
  if (entry > 0xFF) {
    destination[out++] = static_cast<unsigned char>(entry >> 8);
  }
  destination[out++] = static_cast<unsigned char>(entry & 0xFF);
  return out;
}

std::int32_t MapPairs(const ConversionTable& table, const unsigned char* source,
                      unsigned char* destination, std::int32_t length) {
  // Counts apart from i, since each pair code moves it one further ahead. The destination
  // therefore needs room for up to twice length and must not overlap the source.
  std::int32_t out = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    out = PutEntry(table[source[i]], destination, out);
  }
  return out;
}

std::int32_t MapPairsTagged(const ConversionTable& table, const unsigned char* source,
                            unsigned char* destination, std::int32_t length) {
  std::int32_t out = 0;
  std::int64_t depth = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    const unsigned char b = source[i];
    if (b == kTagOpen) {
      ++depth;
    } else if (b == kTagClose && depth > 0) {
      --depth;
    } else if (depth == 0) {
      out = PutEntry(table[b], destination, out);
      continue;
    }
    destination[out++] = b;
  }
  return out;
}

}  // namespace

std::int32_t ReferenceConvertText(const unsigned char* source, unsigned char* destination,
                                  std::int32_t length, bool tagged, ConversionKind kind) {
  if (length <= 0) {
    return 0;
  }
  const ConversionTable* table = TableForKind(kind);
  if (table == nullptr) {
    // No conversion selected: an unchanged copy loses nothing.
    std::memcpy(destination, source, static_cast<std::size_t>(length));
    return length;
  }
  switch (kind) {
    case 0:
    case 1:
      return tagged ? DigraphTransliterateTagged(*table, source, destination, length)
                    : DigraphTransliterate(*table, source, destination, length);
    case 4:
      return tagged ? MapPairsTagged(*table, source, destination, length)
                    : MapPairs(*table, source, destination, length);
    default:
      return tagged ? MapBytesTagged(*table, source, destination, length)
                    : MapBytes(*table, source, destination, length);
  }
}

}  // namespace tavrik
