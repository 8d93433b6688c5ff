// The fast path of the general conversions with the letter-by-letter rules
// (or none): bytes in, bytes out, through one table per conversion that
// joins decoding, the change of script and encoding. It stops before
// anything it does not handle itself (invalid UTF-8, a character the target
// cannot hold, a combining mark, a letter whose partner lies beyond the
// chunk) and leaves that to the general path, which it gives the same
// bytes as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/converter.h"
#include "engine/direct_simd.h"
#include "engine/utf8_blocks.h"

namespace tavrik::detail {

struct DirectResult {
  std::size_t consumed;
  std::size_t written;
};

class CDirectPath {
 public:
  // nullptr for params the path does not take (the accurate rules).
  static std::unique_ptr<CDirectPath> Make(const ConversionParams& params);

  // Converts from source as far as it can, carrying the tag depth.
  // destination needs room for 4 bytes per source byte.
  DirectResult Run(const unsigned char* source, std::size_t length, unsigned char* destination,
                   std::int64_t& depth) const;

  struct Entry {
    std::uint8_t length;  // output bytes; 0: the general path decides
    std::uint8_t flags;
    std::uint8_t bytes[4];
  };

 private:
  CDirectPath() = default;
  bool Build(const ConversionParams& params);

  ConversionParams m_params;
  bool m_utf8In = false;
  bool m_utf8Out = false;
  bool m_tagged = false;     // tags matter: the script changes outside them
  bool m_asciiSame = false;  // every ASCII byte comes out as itself (outside tags)
  char32_t m_decode[256] = {};
  static constexpr std::size_t kTableSize = 0x800;  // every two-byte UTF-8 character
  Entry m_changed[kTableSize] = {};                 // outside tags
  Entry m_plain[kTableSize] = {};                   // inside tags
  Entry m_folded[6][4] = {};                        // L l N n D d + j J ž Ž
  Entry m_byteChanged[256] = {};                    // 8-bit source: the entry of each byte
  Entry m_bytePlain[256] = {};
  bool m_simd = false;
  SimdTables m_simdTables;
  LatinTables m_latinCyrillic;  // UTF-8 to UTF-8
  CyrillicLatinTables m_cyrillicLatin;
  LatinTables m_latinBytes;  // UTF-8 to a page
  void BuildSimd();
  template <typename Put>
  void PackUtf8Pairs(Put put);
  void BuildLatinCyrillic();
  void BuildCyrillicLatin();
  void BuildLatinBytes();
  // Fills the tables from the entries through valueOf(entry, character),
  // -1 where the blocks cannot write it; false where they cannot take the
  // conversion.
  template <typename Value>
  bool FillLatinTables(LatinTables& t, Value valueOf) const;
  bool AsciiStaysInBlocks() const;

  // The common characters without a second look, as far as they go.
  template <bool kUtf8In>
  std::size_t RunSimple(const unsigned char* source, std::size_t i, std::size_t limit,
                        std::size_t length, unsigned char*& out, const Entry* table,
                        const Entry* byteTable) const;
};

}  // namespace tavrik::detail
