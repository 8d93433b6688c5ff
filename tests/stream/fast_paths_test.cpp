// Every kernel set the processor runs against the plain reference, on the
// same buffers: all kinds (and two outside 0..6), both modes; and the
// choice of the set in use.
#include "engine/fast_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/kernels/kernels.h"
#include "engine/reference.h"
#include "tests/stream/sample_text.h"

namespace tavrik::test {
namespace {

// Compares the output of each offered conversion path, byte for byte, with that of
// ReferenceConvertText. Reference and Run turn the same source into two buffers, and
// ExpectAllPathsMatch sets them side by side for each path, kind and mode; ExpectAllPathsMatchAt
// does so at shifted addresses. Other tests cover how a path is chosen by name, what a piece that
// is not the last may hold back, and ConvertText as a whole. The random generators have fixed
// seeds, so a failing buffer comes up again on the next run.
constexpr unsigned char kCanary = 0xA5;

Buffer Reference(const Buffer& source, bool tagged, ConversionKind kind) {
  // Twice the source leaves room for each byte turning into two, as when one letter becomes a
  // pair; the result is then cut to the count returned.
  Buffer out(2 * source.size() + 1);
  const std::int32_t n = ReferenceConvertText(
      source.data(), out.data(), static_cast<std::int32_t>(source.size()), tagged, kind);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Runs a path over the whole buffer and checks it wrote nothing beyond its
// count.
Buffer Run(ConvertPath path, const Buffer& source, bool tagged, ConversionKind kind) {
  // The 64 bytes past the doubled size are there to catch a wide store that runs over: whatever
  // lies beyond the reported count must still be the fill byte.
  Buffer out(2 * source.size() + 64, kCanary);
  std::int64_t depth = 0;
  const PieceResult result =
      ConvertPiece(path, source.data(), out.data(), source.size(), tagged, kind, depth, true);
  EXPECT_EQ(result.consumed, source.size());
  for (std::size_t i = result.written; i < out.size(); ++i) {
    if (out[i] != kCanary) {
      ADD_FAILURE() << PathName(path) << " wrote beyond its count at " << i;
      // One report is enough; a single stray vector store would otherwise give dozens.
      break;
    }
  }
  out.resize(result.written);
  return out;
}

void ExpectAllPathsMatch(const Buffer& source, const std::string& what) {
  for (ConvertPath path : AvailablePaths()) {
    // Runs from one below the valid kinds to one above them, so the handling of unknown kinds must
    // agree with the reference too.
    for (ConversionKind kind = -1; kind <= kKindCount; ++kind) {
      for (bool tagged : {false, true}) {
        // A failed ASSERT leaves only this function, so the calling test goes on with its next
        // buffer.
        ASSERT_EQ(Run(path, source, tagged, kind), Reference(source, tagged, kind))
            << PathName(path) << " kind " << kind << (tagged ? " tagged " : " plain ") << what
            << " length " << source.size();
      }
    }
  }
}

TEST(FastPaths, ThePortablePathIsAlwaysOffered) {
  ASSERT_FALSE(AvailablePaths().empty());
  EXPECT_EQ(AvailablePaths().front(), ConvertPath::portable);
}

bool Offered(ConvertPath path) {
  const std::vector<ConvertPath> paths = AvailablePaths();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// TAVRIK_KERNELS names a set; a name this processor cannot run, or none,
// gives the fastest it can.
TEST(KernelChoice, TheNamedSetIfThisProcessorRunsIt) {
  // The list is taken to run from slowest to fastest, with the portable path in front and the best
  // one at the back.
  const ConvertPath fastest = AvailablePaths().back();
  // The expected answer depends on the machine: asking for avx2 gives it where it is offered, and
  // the fastest path elsewhere.
  const ConvertPath avx2 = Offered(ConvertPath::avx2) ? ConvertPath::avx2 : fastest;
  const struct {
    const char* wanted;
    ConvertPath chosen;
  } cases[] = {
      {nullptr, fastest},     {"", fastest},       {"portable", ConvertPath::portable},
      {"avx2", avx2},         {"avx512", fastest}, {"AVX2", fastest},
      {"portable ", fastest}, {"sse2", fastest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::ChooseKernels(c.wanted), c.chosen)
        << (c.wanted != nullptr ? c.wanted : "(unset)");
  }
  // The fallback test below relies on this path not being offered.
  EXPECT_FALSE(Offered(ConvertPath::avx512));
}

TEST(KernelChoice, TheSetInUseIsTheOneTheEnvironmentAsksFor) {
  EXPECT_EQ(BestPath(), detail::ChooseKernels(std::getenv("TAVRIK_KERNELS")));
  EXPECT_TRUE(Offered(BestPath()));
}

// A path this processor lacks is run by the portable kernels.
TEST(KernelChoice, AMissingSetFallsBackToThePortableOne) {
  // Reads Lj<Lj> and then the single-byte Љ, so a pair occurs both outside and inside brackets and
  // the two modes have something to differ on.
  const Buffer source = {0x4C, 0x6A, 0x3C, 0x4C, 0x6A, 0x3E, 0x8A};
  for (bool tagged : {false, true}) {
    for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
      Buffer out(2 * source.size());
      std::int64_t depth = 0;
      const PieceResult result = ConvertPiece(ConvertPath::avx512, source.data(), out.data(),
                                              source.size(), tagged, kind, depth, true);
      out.resize(result.written);
      EXPECT_EQ(out, Reference(source, tagged, kind)) << "kind " << kind;
    }
  }
}

TEST(FastPaths, EveryLengthUpTo300) {
  std::mt19937 rng(1250);
  // Covers the empty buffer, texts shorter than one vector and each possible remainder after full
  // blocks: with 32-byte vectors, length 300 is nine blocks and 12 bytes over.
  for (std::size_t length = 0; length <= 300; ++length) {
    for (Mix mix : {Mix::anyByte, Mix::hotBytes, Mix::markup}) {
      ExpectAllPathsMatch(SampleBuffer(rng, length, mix), "random");
    }
  }
}

// Source and destination both offset from an aligned start, so text starts
// and ends anywhere within a vector's width of memory.
void ExpectAllPathsMatchAt(const Buffer& source, std::size_t offset) {
  Buffer in(offset + source.size());
  std::copy(source.begin(), source.end(), in.begin() + static_cast<std::ptrdiff_t>(offset));
  for (ConvertPath path : AvailablePaths()) {
    for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
      for (bool tagged : {false, true}) {
        // The shift comes on top of the usual room, so the margin behind the text stays 64 bytes
        // at any offset.
        Buffer out(offset + 2 * source.size() + 64, kCanary);
        std::int64_t depth = 0;
        const PieceResult result = ConvertPiece(path, in.data() + offset, out.data() + offset,
                                                source.size(), tagged, kind, depth, true);
        ASSERT_EQ(result.consumed, source.size());
        const auto from = out.begin() + static_cast<std::ptrdiff_t>(offset);
        ASSERT_EQ(Buffer(from, from + static_cast<std::ptrdiff_t>(result.written)),
                  Reference(source, tagged, kind))
            << PathName(path) << " kind " << kind << (tagged ? " tagged" : " plain") << " offset "
            << offset << " length " << source.size();
        ASSERT_TRUE(std::all_of(from + static_cast<std::ptrdiff_t>(result.written), out.end(),
                                [](unsigned char b) { return b == kCanary; }))
            << PathName(path) << " wrote beyond its count";
      }
    }
  }
}

TEST(FastPaths, EveryStartOffset) {
  std::mt19937 rng(1254);
  for (Mix mix : {Mix::hotBytes, Mix::markup}) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
      ExpectAllPathsMatchAt(SampleBuffer(rng, 200, mix), offset);
      // Here the length grows with the offset, so the end of the source moves two bytes per step,
      // while in the 200-byte case it moves by one.
      ExpectAllPathsMatchAt(SampleBuffer(rng, 333 + offset, mix), offset);
    }
  }
}

TEST(FastPaths, LargeBuffers) {
  std::mt19937 rng(1251);
  // 65537 is one byte more than 64 KiB, which leaves a single byte after the last full block.
  for (std::size_t length : {4096u, 65537u, 1u << 20}) {
    for (Mix mix : {Mix::anyByte, Mix::hotBytes, Mix::markup}) {
      ExpectAllPathsMatch(SampleBuffer(rng, length, mix), "large");
    }
  }
  // Long enough to be written past the caches, to a destination aligned
  // and not.
  const Buffer longText = SampleBuffer(rng, (4u << 20) + 77, Mix::markup);
  for (std::size_t offset : {0u, 13u}) ExpectAllPathsMatchAt(longText, offset);
}

// A pair or a bracket at every offset of a vector block, on both sides of
// each block edge.
TEST(FastPaths, PatternsAtEveryOffset) {
  const Buffer patterns[] = {
      {0x4C, 0x6A},
      {0x6E, 0x4A},
      {0x64, 0x9E},
      {0x44, 0x8E},  // Lj nJ dž DŽ
      {0x8A},
      {0x9F},  // Љ џ
      {0x3C},
      {0x3E},
      {0x3C, 0x4C, 0x6A, 0x3E},
      {0x3C, 0x3C, 0x3E},
  };
  for (const Buffer& pattern : patterns) {
    // The last offset is 259, where the longest pattern, four bytes, ends at 262 and still fits
    // into the 300. With 32-byte blocks, a pair at offset 31 has its first letter in one block and
    // its second in the next.
    for (std::size_t offset = 0; offset < 260; ++offset) {
      Buffer source(300, 0x61);
      std::memcpy(source.data() + offset, pattern.data(), pattern.size());
      ExpectAllPathsMatch(source, "pattern at " + std::to_string(offset));
    }
  }
}

TEST(FastPaths, UniformRuns) {
  for (unsigned char b : {0x3C, 0x3E, 0x4C, 0x6A, 0x8A, 0x9F, 0x00, 0xFF}) {
    ExpectAllPathsMatch(Buffer(1000, b), "run of " + std::to_string(b));
  }
  Buffer ljs;
  for (int i = 0; i < 1000; ++i) ljs.push_back(i % 2 == 0 ? 0x4C : 0x6A);
  ExpectAllPathsMatch(ljs, "LjLj...");
  // One byte in front moves the pairs from even to odd offsets, so they now lie across the block
  // edges, for instance at 31 and 32.
  Buffer odd(ljs.size() + 1, 0x61);
  std::copy(ljs.begin(), ljs.end(), odd.begin() + 1);
  ExpectAllPathsMatch(odd, "aLjLj...");
}

// A piece that is not the last holds back a final first letter, and only
// that.
TEST(FastPaths, NotLastHoldsOnlyAFinalFirstLetter) {
  std::mt19937 rng(1252);
  for (ConvertPath path : AvailablePaths()) {
    for (int round = 0; round < 300; ++round) {
      // The length is 1 to 400 and never 0, because source.back() below needs a byte.
      Buffer source = SampleBuffer(rng, 1 + rng() % 400, Mix::hotBytes);
      for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
        for (bool tagged : {false, true}) {
          Buffer out(2 * source.size());
          std::int64_t depth = 0;
          const PieceResult result = ConvertPiece(path, source.data(), out.data(), source.size(),
                                                  tagged, kind, depth, false);
          // At most one byte may stay unconsumed; written as a sum so that the unsigned size is
          // never reduced below zero.
          ASSERT_GE(result.consumed + 1, source.size());
          if (result.consumed < source.size()) {
            ASSERT_TRUE(kind == 0 || kind == 1);
            const unsigned char held = source.back();
            // The letters L, l, N, n, D and d, which can begin a pair whose second half may come
            // with the next piece.
            ASSERT_TRUE(held == 0x4C || held == 0x6C || held == 0x4E || held == 0x6E ||
                        held == 0x44 || held == 0x64);
            // A letter may be held back only where the depth is 0.
            ASSERT_EQ(depth, 0);
          }
        }
      }
    }
  }
}

TEST(FastPaths, ConvertTextMatchesTheReference) {
  std::mt19937 rng(1253);
  for (int round = 0; round < 200; ++round) {
    const Buffer source = SampleBuffer(rng, rng() % 2000, Mix::markup);
    for (ConversionKind kind = -1; kind <= kKindCount; ++kind) {
      for (bool tagged : {false, true}) {
        Buffer out(2 * source.size() + 1);
        // No path is named here, so this checks the call that takes a whole text at once, unknown
        // kinds and empty sources included.
        const std::int32_t n = ConvertText(source.data(), out.data(),
                                           static_cast<std::int32_t>(source.size()), tagged, kind);
        out.resize(static_cast<std::size_t>(n));
        ASSERT_EQ(out, Reference(source, tagged, kind));
      }
    }
  }
}

}  // namespace
}  // namespace tavrik::test
