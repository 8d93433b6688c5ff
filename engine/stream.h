// Converts a text handed over in chunks of any size, giving the same bytes
// as one ConvertText over the whole text: the tag depth and a first letter
// whose second letter is still to come are carried from chunk to chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/convert.h"
#include "engine/fast_paths.h"

namespace tavrik {

class CStreamConverter {
 public:
  CStreamConverter(ConversionKind kind, bool tagged, ConvertPath path = BestPath());

  // Room a destination needs for a chunk of length bytes, and for Finish.
  static constexpr std::size_t OutputRoom(std::size_t length) { return 2 * length + 1; }

  // Converts the next chunk into destination and returns the bytes written.
  std::size_t Convert(const unsigned char* chunk, std::size_t length, unsigned char* destination);

  // Ends the text (writes a first letter still waiting, at most one byte)
  // and makes the converter ready for a new text.
  std::size_t Finish(unsigned char* destination);

  ConversionKind Kind() const { return m_kind; }
  bool Tagged() const { return m_tagged; }

 private:
  ConversionKind m_kind;
  bool m_tagged;
  ConvertPath m_path;
  std::int64_t m_depth = 0;
  int m_pending = -1;  // a held first letter, or -1
};

}  // namespace tavrik
