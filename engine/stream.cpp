#include "engine/stream.h"

#include "engine/digraph.h"

namespace tavrik {
namespace {

bool FoldsDigraphs(ConversionKind kind) { return kind == 0 || kind == 1; }

unsigned char Alone(ConversionKind kind, int letter) {
  return static_cast<unsigned char>((*TableForKind(kind))[letter] & 0xFF);
}

// Whether a held letter takes the chunk's first byte as its second letter.
inline bool FoldsWithHeld(const CarriedState& before, const unsigned char* chunk) {
  return before.pending >= 0 &&
         FoldDigraph(static_cast<unsigned char>(before.pending), chunk[0]) >= 0;
}

// The state after a chunk that leaves the given depth. A held letter and
// its second letter are no brackets, so they do not change the depth; only
// a final first letter at depth 0 waits for the next chunk.
CarriedState StateWithDepth(const CarriedState& before, std::int64_t depthAfter,
                            const unsigned char* chunk, std::size_t length, ConversionKind kind) {
  CarriedState after;
  after.depth = depthAfter;
  const std::size_t from = FoldsWithHeld(before, chunk) ? 1 : 0;
  if (FoldsDigraphs(kind) && from < length && CanStartDigraph(chunk[length - 1]) &&
      depthAfter == 0) {
    after.pending = chunk[length - 1];
  }
  return after;
}

// Converts a non-empty chunk after the held letter pending (-1 for none),
// carrying depth in and out. Returns the bytes written; holds tells whether
// the chunk's final first letter waits for the next chunk.
std::size_t ConvertAfterHeld(int pending, const unsigned char* chunk, std::size_t length,
                             unsigned char* destination, bool tagged, ConversionKind kind,
                             ConvertPath path, std::int64_t& depth, bool& holds) {
  std::size_t written = 0;
  std::size_t from = 0;
  if (pending >= 0) {
    const int folded = FoldDigraph(static_cast<unsigned char>(pending), chunk[0]);
    if (folded >= 0) {
      destination[written++] = static_cast<unsigned char>(folded);
      from = 1;
    } else {
      destination[written++] = Alone(kind, pending);
    }
  }
  const PieceResult piece = ConvertPiece(path, chunk + from, destination + written, length - from,
                                         tagged, kind, depth, false);
  holds = from + piece.consumed < length;
  return written + piece.written;
}

}  // namespace

CarriedState StateAfter(const CarriedState& before, const unsigned char* chunk, std::size_t length,
                        bool tagged, ConversionKind kind, ConvertPath path) {
  if (length == 0) return before;
  const std::int64_t depth = tagged ? TagDepthAfter(path, chunk, length, before.depth) : 0;
  return StateWithDepth(before, depth, chunk, length, kind);
}

CarriedState StateAfter(const CarriedState& before, const TagDepthChange& change,
                        const unsigned char* chunk, std::size_t length, bool tagged,
                        ConversionKind kind) {
  if (length == 0) return before;
  return StateWithDepth(before, tagged ? change.Apply(before.depth) : 0, chunk, length, kind);
}

std::size_t ConvertChunk(const CarriedState& before, const unsigned char* chunk, std::size_t length,
                         unsigned char* destination, bool tagged, ConversionKind kind,
                         ConvertPath path) {
  if (length == 0) return 0;
  std::int64_t depth = before.depth;
  bool holds = false;
  return ConvertAfterHeld(before.pending, chunk, length, destination, tagged, kind, path, depth,
                          holds);
}

std::size_t FinishText(const CarriedState& before, unsigned char* destination,
                       ConversionKind kind) {
  if (before.pending < 0) return 0;
  destination[0] = Alone(kind, before.pending);
  return 1;
}

CStreamConverter::CStreamConverter(ConversionKind kind, bool tagged, ConvertPath path)
    : m_kind(kind), m_tagged(tagged), m_path(path) {}

std::size_t CStreamConverter::Convert(const unsigned char* chunk, std::size_t length,
                                      unsigned char* destination) {
  // The state comes from the conversion itself, not from a second scan.
  if (length == 0) return 0;
  bool holds = false;
  const std::size_t written = ConvertAfterHeld(m_state.pending, chunk, length, destination,
                                               m_tagged, m_kind, m_path, m_state.depth, holds);
  m_state.pending = holds ? chunk[length - 1] : -1;
  return written;
}

std::size_t CStreamConverter::Finish(unsigned char* destination) {
  const std::size_t written = FinishText(m_state, destination, m_kind);
  m_state = CarriedState{};
  return written;
}

}  // namespace tavrik
