/*
 * Selects the table of a conversion kind and converts a whole buffer in one ConvertPiece call on
 * the path BestPath gives.
 */
#include "engine/convert.h"

#include "engine/fast_paths.h"

namespace tavrik {

const ConversionTable* TableForKind(ConversionKind kind) {
  switch (kind) {
    case 0: return &Latin1250ToCyrillic1251;
    case 1: return &LatinYusciiToCyrillic1251;
    case 2: return &LatinYusciiToLatin1250;
    case 3: return &CyrillicYusciiToCyrillic1251;
    case 4: return &Cyrillic1251ToLatin1250;
    case 5: return &Cyrillic1251ToIso8859_5;
    case 6: return &Iso8859_5ToCyrillic1251;
    default: return nullptr;
  }
}

std::int32_t ConvertText(const unsigned char* source, unsigned char* destination,
                         std::int32_t length, bool tagged, ConversionKind kind) {
  // This also keeps a negative length from turning into a huge std::size_t in the call below.
  if (length <= 0) {
    return 0;
  }
  // A kind outside 0..6 (no conversion selected) comes back as an unchanged
  // copy, which loses nothing.
  std::int64_t depth = 0;
  // Depth starts at 0 on each call, so a tag left open in one buffer does not carry into the next.
  const PieceResult result = ConvertPiece(BestPath(), source, destination,
                                          static_cast<std::size_t>(length), tagged, kind, depth,
                                          true);
  return static_cast<std::int32_t>(result.written);
}

}  // namespace tavrik
