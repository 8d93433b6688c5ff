// Dispatch: each path's kernel set, looked up in one table. The set in use
// is chosen once, from what the processor reports and TAVRIK_KERNELS.
#include "engine/fast_paths.h"

#include <cstdlib>
#include <cstring>

#include "engine/kernels/kernels.h"

namespace tavrik {
namespace detail {
namespace {

constexpr ConvertPath kAllPaths[] = {ConvertPath::portable, ConvertPath::avx2, ConvertPath::avx512};

// Indexed by ConvertPath. The AVX-512 slot stays empty until it has
// kernels that have been run against the reference.
const KernelSet* const* Table() {
  static const KernelSet* const table[] = {&kPortableKernels, kAvx2Kernels, nullptr};
  return table;
}

ConvertPath Fastest() {
  ConvertPath fastest = ConvertPath::portable;
  for (ConvertPath path : kAllPaths) {
    if (KernelsFor(path) != nullptr) fastest = path;
  }
  return fastest;
}

}  // namespace

const KernelSet* KernelsFor(ConvertPath path) {
  const auto index = static_cast<std::size_t>(path);
  if (index >= std::size(kAllPaths)) return nullptr;
  const KernelSet* set = Table()[index];
  return set != nullptr && set->supported() ? set : nullptr;
}

ConvertPath ChooseKernels(const char* wanted) {
  if (wanted != nullptr) {
    for (ConvertPath path : kAllPaths) {
      if (std::strcmp(wanted, PathName(path)) == 0 && KernelsFor(path) != nullptr) return path;
    }
  }
  return Fastest();
}

}  // namespace detail

namespace {

const detail::KernelSet& InUse() {
  static const detail::KernelSet& set = *detail::KernelsFor(BestPath());
  return set;
}

// The set of path, or the portable one where this processor lacks it.
const detail::KernelSet& SetOf(ConvertPath path) {
  if (path == BestPath()) return InUse();
  const detail::KernelSet* set = detail::KernelsFor(path);
  return set != nullptr ? *set : detail::kPortableKernels;
}

}  // namespace

const char* PathName(ConvertPath path) {
  switch (path) {
    case ConvertPath::portable: return "portable";
    case ConvertPath::avx2: return "avx2";
    case ConvertPath::avx512: return "avx512";
  }
  return "?";
}

std::vector<ConvertPath> AvailablePaths() {
  std::vector<ConvertPath> paths;
  for (ConvertPath path : detail::kAllPaths) {
    if (detail::KernelsFor(path) != nullptr) paths.push_back(path);
  }
  return paths;
}

ConvertPath BestPath() {
  static const ConvertPath chosen = detail::ChooseKernels(std::getenv("TAVRIK_KERNELS"));
  return chosen;
}

PieceResult ConvertPiece(ConvertPath path, const unsigned char* source, unsigned char* destination,
                         std::size_t length, bool tagged, ConversionKind kind, std::int64_t& depth,
                         bool last) {
  return SetOf(path).piece(source, destination, length, tagged, kind, depth, last);
}

std::int64_t TagDepthAfter(ConvertPath path, const unsigned char* text, std::size_t length,
                           std::int64_t depth) {
  return SetOf(path).tagDepthAfter(text, length, depth);
}

TagDepthChange TagDepthChangeOf(ConvertPath path, const unsigned char* text, std::size_t length) {
  const detail::KernelSet& set = SetOf(path);
  TagDepthChange change;
  change.fromZero = set.tagDepthAfter(text, length, 0);
  change.net = set.bracketBalance(text, length);
  return change;
}

}  // namespace tavrik
