// Internal to the engine: the kernel sets behind the conversion paths, one
// per instruction set, and what their kernels share. fast_paths.cpp picks a
// set once at start; each set's file fills in its table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/convert.h"
#include "engine/fast_paths.h"

namespace tavrik::detail {

// One instruction set's kernels. A set whose processor check fails is never
// called.
struct KernelSet {
  ConvertPath path;
  bool (*supported)();  // whether this processor runs the set
  // As ConvertPiece.
  PieceResult (*piece)(const unsigned char* source, unsigned char* destination, std::size_t length,
                       bool tagged, ConversionKind kind, std::int64_t& depth, bool last);
  // As TagDepthAfter.
  std::int64_t (*tagDepthAfter)(const unsigned char* text, std::size_t length, std::int64_t depth);
  // The number of "<" less the number of ">".
  std::int64_t (*bracketBalance)(const unsigned char* text, std::size_t length);
};

extern const KernelSet kPortableKernels;
// nullptr where the compiler cannot build the set.
extern const KernelSet* const kAvx2Kernels;

// The set of a path that this processor runs, or nullptr.
const KernelSet* KernelsFor(ConvertPath path);

// The path TAVRIK_KERNELS would give: the one named, if this processor runs
// it, else the fastest it runs. wanted may be null.
ConvertPath ChooseKernels(const char* wanted);

// The tables as bytes, for cache-friendly scalar walks.
struct ByteTables {
  unsigned char low[kKindCount][256];  // each entry's low byte
  unsigned char pairHigh[256];         // kind 4: first byte of a pair code, 0 if none
  bool digraphStart[256];              // L l N n D d
};

const ByteTables& Tables();

// The portable kernels, which the others use for the ends of pieces.
PieceResult PortablePiece(const unsigned char* source, unsigned char* destination,
                          std::size_t length, bool tagged, ConversionKind kind, std::int64_t& depth,
                          bool last);

std::int64_t PortableTagDepthAfter(const unsigned char* text, std::size_t length,
                                   std::int64_t depth);

std::int64_t PortableBracketBalance(const unsigned char* text, std::size_t length);

enum class Method { bytes, pairs, digraphs };

constexpr Method MethodOf(ConversionKind kind) {
  return kind == 0 || kind == 1 ? Method::digraphs : kind == 4 ? Method::pairs : Method::bytes;
}

}  // namespace tavrik::detail
