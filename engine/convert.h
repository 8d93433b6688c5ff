// The conversion engine: byte-level conversion of a buffer by one of seven
// fixed conversion kinds. No state, no allocation, no errors; every result is
// a count of bytes.
#pragma once

#include <array>
#include <cstdint>

namespace tavrik {

// Index of a conversion in the window's list; stored as one digit in the
// settings file. Values outside 0..6 are tolerated by ConvertText.
using ConversionKind = std::int32_t;

inline constexpr ConversionKind kKindCount = 7;

// 256 entries indexed by the unsigned source byte. An entry above 255 is a
// pair code: high byte first, then low byte (only the Cyrillic-to-Latin
// table holds them).
using ConversionTable = std::array<std::int32_t, 256>;

// Written for characters a table does not carry over (CP1251 bullet).
inline constexpr std::int32_t kUnmappableMark = 0x95;

extern const ConversionTable Latin1250ToCyrillic1251;       // kind 0
extern const ConversionTable LatinYusciiToCyrillic1251;     // kind 1
extern const ConversionTable LatinYusciiToLatin1250;        // kind 2
extern const ConversionTable CyrillicYusciiToCyrillic1251;  // kind 3
extern const ConversionTable Cyrillic1251ToLatin1250;       // kind 4
extern const ConversionTable Cyrillic1251ToIso8859_5;       // kind 5
extern const ConversionTable Iso8859_5ToCyrillic1251;       // kind 6

// The table of a kind, or nullptr for a kind outside 0..6.
const ConversionTable* TableForKind(ConversionKind kind);

// Converts length bytes of source into destination, which must not overlap
// source and must have room for 2 * length bytes. Returns the number of
// bytes written (0..2 * length); writes nothing beyond it and no terminator.
// With tagged set, everything from a "<" to its matching ">" is copied
// unchanged. A kind outside 0..6 copies the source unchanged.
std::int32_t ConvertText(const unsigned char* source, unsigned char* destination,
                         std::int32_t length, bool tagged, ConversionKind kind);

}  // namespace tavrik
