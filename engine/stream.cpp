#include "engine/stream.h"

#include "engine/digraph.h"

namespace tavrik {

CStreamConverter::CStreamConverter(ConversionKind kind, bool tagged, ConvertPath path)
    : m_kind(kind), m_tagged(tagged), m_path(path) {}

std::size_t CStreamConverter::Convert(const unsigned char* chunk, std::size_t length,
                                      unsigned char* destination) {
  if (length == 0) return 0;
  std::size_t written = 0;
  std::size_t from = 0;
  if (m_pending >= 0) {
    // Only a first letter at depth 0 is ever held, and neither letter of a
    // pair is a bracket, so the depth stays as it is.
    const auto first = static_cast<unsigned char>(m_pending);
    const int folded = FoldDigraph(first, chunk[0]);
    if (folded >= 0) {
      destination[written++] = static_cast<unsigned char>(folded);
      from = 1;
    } else {
      destination[written++] = static_cast<unsigned char>((*TableForKind(m_kind))[first] & 0xFF);
    }
    m_pending = -1;
  }
  const PieceResult piece = ConvertPiece(m_path, chunk + from, destination + written,
                                         length - from, m_tagged, m_kind, m_depth, false);
  written += piece.written;
  if (from + piece.consumed < length) m_pending = chunk[length - 1];
  return written;
}

std::size_t CStreamConverter::Finish(unsigned char* destination) {
  std::size_t written = 0;
  if (m_pending >= 0) {
    destination[written++] =
        static_cast<unsigned char>((*TableForKind(m_kind))[m_pending] & 0xFF);
  }
  m_pending = -1;
  m_depth = 0;
  return written;
}

}  // namespace tavrik
