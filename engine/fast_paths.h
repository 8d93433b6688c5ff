// The conversion paths behind ConvertText and the streaming converter: one
// kernel set per instruction set, a portable scalar one and, where the
// processor has it, an AVX2 one. All of them give the bytes of
// ReferenceConvertText; the tests hold each to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/convert.h"

namespace tavrik {

// avx512 has no kernels yet: no processor offers it.
enum class ConvertPath { portable, avx2, avx512 };

const char* PathName(ConvertPath path);

// The paths this processor can run, the portable one first.
std::vector<ConvertPath> AvailablePaths();

// The path in use, chosen once at start: the fastest available one, or the
// one the environment variable TAVRIK_KERNELS names (portable, avx2) if
// this processor can run it.
ConvertPath BestPath();

struct PieceResult {
  std::size_t consumed;  // source bytes taken: length, or length - 1 (see below)
  std::size_t written;   // destination bytes written
};

// Converts one piece of a longer text, carrying the tag depth in and out
// (start a text with depth 0). With last clear, a final byte that could
// start a digraph with the next piece's first byte is not consumed; the
// caller decides it once that byte is known. destination needs room for
// 2 * length bytes; nothing beyond the written count is touched. A kind
// outside 0..6 copies the bytes unchanged.
PieceResult ConvertPiece(ConvertPath path, const unsigned char* source, unsigned char* destination,
                         std::size_t length, bool tagged, ConversionKind kind, std::int64_t& depth,
                         bool last);

// The tag depth after text that starts at depth: each "<" raises it, each
// ">" lowers it while it is above 0.
std::int64_t TagDepthAfter(ConvertPath path, const unsigned char* text, std::size_t length,
                           std::int64_t depth);

// What a text does to any tag depth d: it leaves max(d + net, fromZero).
// Found without knowing d, so pieces can be looked at side by side.
struct TagDepthChange {
  std::int64_t net = 0;       // "<" less ">"
  std::int64_t fromZero = 0;  // the depth it leaves when it starts at 0
  std::int64_t Apply(std::int64_t depth) const {
    return depth + net > fromZero ? depth + net : fromZero;
  }
};

TagDepthChange TagDepthChangeOf(ConvertPath path, const unsigned char* text, std::size_t length);

}  // namespace tavrik
