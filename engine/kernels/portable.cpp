// The portable kernels: scalar, over byte tables, with whole runs between
// tags found by memchr and copied by memcpy. Every processor runs them.
#include <cstring>

#include "engine/digraph.h"
#include "engine/kernels/kernels.h"

namespace tavrik::detail {
namespace {

ByteTables BuildTables() {
  ByteTables tables{};
  for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
    const ConversionTable& table = *TableForKind(kind);
    for (int b = 0; b < 256; ++b) {
      tables.low[kind][b] = static_cast<unsigned char>(table[b] & 0xFF);
    }
  }
  for (int b = 0; b < 256; ++b) {
    const std::int32_t entry = Cyrillic1251ToLatin1250[b];
    tables.pairHigh[b] = entry > 0xFF ? static_cast<unsigned char>(entry >> 8) : 0;
    tables.digraphStart[b] = CanStartDigraph(static_cast<unsigned char>(b));
  }
  return tables;
}

// Index of the first "<" or ">" at or after i, or length.
std::size_t FindBracket(const unsigned char* source, std::size_t i, std::size_t length) {
  while (i < length && source[i] != kTagOpen && source[i] != kTagClose) ++i;
  return i;
}

// Index of the first "<" at or after i, or length.
std::size_t FindOpen(const unsigned char* source, std::size_t i, std::size_t length) {
  const void* open = std::memchr(source + i, kTagOpen, length - i);
  return open == nullptr
             ? length
             : static_cast<std::size_t>(static_cast<const unsigned char*>(open) - source);
}

void MapRun(const unsigned char* table, const unsigned char* source, unsigned char* destination,
            std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) destination[i] = table[source[i]];
}

std::size_t PairRun(const unsigned char* table, const unsigned char* high,
                    const unsigned char* source, unsigned char* destination, std::size_t length) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char b = source[i];
    if (high[b] != 0) destination[out++] = high[b];
    destination[out++] = table[b];
  }
  return out;
}

// Digraph pass over a run at depth 0 that holds no "<". Stops before a
// final first letter when more text follows the run (held) or when the
// next piece decides it (!last).
PieceResult DigraphRun(const ByteTables& tables, const unsigned char* table,
                       const unsigned char* source, unsigned char* destination, std::size_t length,
                       bool holdLast) {
  std::size_t out = 0;
  std::size_t i = 0;
  while (i < length) {
    const unsigned char b = source[i];
    if (tables.digraphStart[b]) {
      if (i + 1 < length) {
        const int folded = FoldDigraph(b, source[i + 1]);
        if (folded >= 0) {
          destination[out++] = static_cast<unsigned char>(folded);
          i += 2;
          continue;
        }
      } else if (holdLast) {
        break;
      }
    }
    destination[out++] = table[b];
    ++i;
  }
  return {i, out};
}

// Markup skipping around a converter of runs at depth 0. convertRun(from,
// to, out) converts source[from, to) at destination + out and returns the
// bytes written; runs at depth 0 end at a "<" or at the end of the piece.
template <typename ConvertRun>
PieceResult Tagged(const unsigned char* source, unsigned char* destination, std::size_t length,
                   std::int64_t& depth, ConvertRun convertRun) {
  std::size_t i = 0;
  std::size_t out = 0;
  while (i < length) {
    if (depth == 0) {
      const std::size_t end = FindOpen(source, i, length);
      const PieceResult run = convertRun(i, end, out);
      out += run.written;
      if (run.consumed < end - i) return {i + run.consumed, out};  // held first letter
      i = end;
      if (i < length) {
        destination[out++] = kTagOpen;
        depth = 1;
        ++i;
      }
    } else {
      const std::size_t end = FindBracket(source, i, length);
      std::memcpy(destination + out, source + i, end - i);
      out += end - i;
      i = end;
      if (i < length) {
        destination[out++] = source[i];
        depth += source[i] == kTagOpen ? 1 : -1;
        ++i;
      }
    }
  }
  return {i, out};
}

}  // namespace

const ByteTables& Tables() {
  static const ByteTables tables = BuildTables();
  return tables;
}

std::int64_t PortableTagDepthAfter(const unsigned char* text, std::size_t length,
                                   std::int64_t depth) {
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == kTagOpen) {
      ++depth;
    } else if (text[i] == kTagClose && depth > 0) {
      --depth;
    }
  }
  return depth;
}

std::int64_t PortableBracketBalance(const unsigned char* text, std::size_t length) {
  std::int64_t balance = 0;
  for (std::size_t i = 0; i < length; ++i) {
    balance += (text[i] == kTagOpen) - (text[i] == kTagClose);
  }
  return balance;
}

PieceResult PortablePiece(const unsigned char* source, unsigned char* destination,
                          std::size_t length, bool tagged, ConversionKind kind, std::int64_t& depth,
                          bool last) {
  if (length == 0) return {0, 0};
  if (kind < 0 || kind >= kKindCount) {
    std::memcpy(destination, source, length);
    return {length, length};
  }
  const ByteTables& tables = Tables();
  const unsigned char* table = tables.low[kind];
  switch (MethodOf(kind)) {
    case Method::bytes:
      if (!tagged) {
        MapRun(table, source, destination, length);
        return {length, length};
      }
      return Tagged(source, destination, length, depth,
                    [&](std::size_t from, std::size_t to, std::size_t out) {
                      MapRun(table, source + from, destination + out, to - from);
                      return PieceResult{to - from, to - from};
                    });
    case Method::pairs:
      if (!tagged) return {length, PairRun(table, tables.pairHigh, source, destination, length)};
      return Tagged(source, destination, length, depth,
                    [&](std::size_t from, std::size_t to, std::size_t out) {
                      return PieceResult{to - from, PairRun(table, tables.pairHigh, source + from,
                                                            destination + out, to - from)};
                    });
    case Method::digraphs:
      if (!tagged) return DigraphRun(tables, table, source, destination, length, !last);
      // A run that ends at "<" never pairs its last byte with it.
      return Tagged(source, destination, length, depth,
                    [&](std::size_t from, std::size_t to, std::size_t out) {
                      return DigraphRun(tables, table, source + from, destination + out, to - from,
                                        to == length && !last);
                    });
  }
  return {0, 0};
}

const KernelSet kPortableKernels = {ConvertPath::portable, [] { return true; }, PortablePiece,
                                    PortableTagDepthAfter, PortableBracketBalance};

}  // namespace tavrik::detail
