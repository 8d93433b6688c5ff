// Internal to the engine: what the paths share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/convert.h"
#include "engine/fast_paths.h"

namespace tavrik::detail {

// The tables as bytes, for cache-friendly scalar walks.
struct ByteTables {
  unsigned char low[kKindCount][256];  // each entry's low byte
  unsigned char pairHigh[256];         // kind 4: first byte of a pair code, 0 if none
  bool digraphStart[256];              // L l N n D d
};

const ByteTables& Tables();

PieceResult PortablePiece(const unsigned char* source, unsigned char* destination,
                          std::size_t length, bool tagged, ConversionKind kind, std::int64_t& depth,
                          bool last);

std::int64_t PortableTagDepthAfter(const unsigned char* text, std::size_t length,
                                   std::int64_t depth);

// The number of "<" less the number of ">".
std::int64_t PortableBracketBalance(const unsigned char* text, std::size_t length);

bool Avx2Supported();

std::int64_t Avx2BracketBalance(const unsigned char* text, std::size_t length);

std::int64_t Avx2TagDepthAfter(const unsigned char* text, std::size_t length, std::int64_t depth);

// Only to be called where Avx2Supported() holds.
PieceResult Avx2Piece(const unsigned char* source, unsigned char* destination, std::size_t length,
                      bool tagged, ConversionKind kind, std::int64_t& depth, bool last);

enum class Method { bytes, pairs, digraphs };

constexpr Method MethodOf(ConversionKind kind) {
  return kind == 0 || kind == 1 ? Method::digraphs : kind == 4 ? Method::pairs : Method::bytes;
}

}  // namespace tavrik::detail
