#include "engine/fast_paths.h"

#include "engine/path_kernels.h"

namespace tavrik {

const char* PathName(ConvertPath path) {
  switch (path) {
    case ConvertPath::portable: return "portable";
    case ConvertPath::avx2: return "avx2";
  }
  return "?";
}

std::vector<ConvertPath> AvailablePaths() {
  std::vector<ConvertPath> paths{ConvertPath::portable};
  if (detail::Avx2Supported()) paths.push_back(ConvertPath::avx2);
  return paths;
}

ConvertPath BestPath() {
  static const ConvertPath best =
      detail::Avx2Supported() ? ConvertPath::avx2 : ConvertPath::portable;
  return best;
}

PieceResult ConvertPiece(ConvertPath path, const unsigned char* source, unsigned char* destination,
                         std::size_t length, bool tagged, ConversionKind kind, std::int64_t& depth,
                         bool last) {
  if (path == ConvertPath::avx2 && detail::Avx2Supported()) {
    return detail::Avx2Piece(source, destination, length, tagged, kind, depth, last);
  }
  return detail::PortablePiece(source, destination, length, tagged, kind, depth, last);
}

std::int64_t TagDepthAfter(ConvertPath path, const unsigned char* text, std::size_t length,
                           std::int64_t depth) {
  if (path == ConvertPath::avx2 && detail::Avx2Supported()) {
    return detail::Avx2TagDepthAfter(text, length, depth);
  }
  return detail::PortableTagDepthAfter(text, length, depth);
}

TagDepthChange TagDepthChangeOf(ConvertPath path, const unsigned char* text, std::size_t length) {
  const bool avx2 = path == ConvertPath::avx2 && detail::Avx2Supported();
  TagDepthChange change;
  change.fromZero = TagDepthAfter(path, text, length, 0);
  change.net = avx2 ? detail::Avx2BracketBalance(text, length)
                    : detail::PortableBracketBalance(text, length);
  return change;
}

}  // namespace tavrik
