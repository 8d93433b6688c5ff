// Converts a text handed over in chunks of any size, giving the same bytes
// as one ConvertText over the whole text: the tag depth and a first letter
// whose second letter is still to come are carried from chunk to chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/convert.h"
#include "engine/fast_paths.h"

namespace tavrik {

// What the chunks so far leave for the next one.
struct CarriedState {
  std::int64_t depth = 0;  // tag depth, tagged mode only
  int pending = -1;        // a held first letter, or -1
};

// Room a destination needs for a chunk of length bytes (and for the end).
constexpr std::size_t StreamOutputRoom(std::size_t length) { return 2 * length + 1; }

// The state after a chunk, found without converting it: a scan for the
// brackets. With it, chunks can be converted on several threads at once.
CarriedState StateAfter(const CarriedState& before, const unsigned char* chunk, std::size_t length,
                        bool tagged, ConversionKind kind, ConvertPath path = BestPath());

// The same from the chunk's TagDepthChangeOf, when that is known already.
CarriedState StateAfter(const CarriedState& before, const TagDepthChange& change,
                        const unsigned char* chunk, std::size_t length, bool tagged,
                        ConversionKind kind);

// Converts a chunk that starts in state before; returns the bytes written.
// The state after it is StateAfter(before, chunk, ...).
std::size_t ConvertChunk(const CarriedState& before, const unsigned char* chunk, std::size_t length,
                         unsigned char* destination, bool tagged, ConversionKind kind,
                         ConvertPath path = BestPath());

// Ends a text in state before: writes a held first letter (at most 1 byte).
std::size_t FinishText(const CarriedState& before, unsigned char* destination, ConversionKind kind);

class CStreamConverter {
 public:
  CStreamConverter(ConversionKind kind, bool tagged, ConvertPath path = BestPath());

  static constexpr std::size_t OutputRoom(std::size_t length) { return StreamOutputRoom(length); }

  // Converts the next chunk into destination and returns the bytes written.
  std::size_t Convert(const unsigned char* chunk, std::size_t length, unsigned char* destination);

  // Ends the text (writes a first letter still waiting, at most one byte)
  // and makes the converter ready for a new text.
  std::size_t Finish(unsigned char* destination);

 private:
  ConversionKind m_kind;
  bool m_tagged;
  ConvertPath m_path;
  CarriedState m_state;
};

}  // namespace tavrik
