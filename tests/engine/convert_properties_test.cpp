// Properties over random buffers, every kind, both modes.
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/bytes.h"

namespace tavrik::test {
namespace {

// Checks rules that hold whatever bytes come in, on random buffers from generators with fixed
// seeds, so a failing round comes back on the next run. One test bounds the returned count and
// looks for writes past it, one expects both modes to agree when there are no brackets, and the
// last rebuilds the tagged result from plain conversions of the text between tags.
constexpr unsigned char kCanary = 0xA5;

Bytes RandomBytes(std::mt19937& rng, std::size_t size, bool withBrackets) {
  // Weighted toward the letters that fold or expand, so pairs occur often.
  static const unsigned char kHot[] = {0x4C, 0x6C, 0x4E, 0x6E, 0x44, 0x64, 0x6A, 0x4A,
                                       0x9E, 0x8E, 0x8A, 0x8C, 0x8F, 0x9A, 0x9C, 0x9F};
  Bytes bytes(size);
  for (auto& b : bytes) {
    const unsigned pick = rng() % 4;
    b = pick == 0 ? kHot[rng() % sizeof kHot] : static_cast<unsigned char>(rng());
    if (!withBrackets && (b == 0x3C || b == 0x3E)) b = 0x20;
    // About one byte in sixteen becomes a bracket, opening or closing with equal odds, so nested,
    // stray and unclosed tags turn up.
    if (withBrackets && rng() % 16 == 0) b = (rng() & 1) ? 0x3C : 0x3E;
  }
  return bytes;
}

TEST(ConvertProperties, ResultInRangeAndNothingWrittenBeyond) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 400; ++round) {
    const Bytes source = RandomBytes(rng, rng() % 200, true);
    const auto length = static_cast<std::int32_t>(source.size());
    for (ConversionKind kind = -1; kind <= kKindCount; ++kind) {
      for (bool tagged : {false, true}) {
        // Twice the source length covers the worst case, kind 4 turning each byte into two; the 16
        // bytes more show a write beyond even that.
        Bytes destination(2 * source.size() + 16, kCanary);
        const std::int32_t n =
            ConvertText(source.data(), destination.data(), length, tagged, kind);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 2 * length);
        // A pair folds two bytes into one, so these kinds can only shrink the text.
        if (kind == 0 || kind == 1) {
          ASSERT_LE(n, length);
        }
        if (kind == 2 || kind == 3 || kind == 5 || kind == 6) {
          ASSERT_EQ(n, length);
        }
        for (std::size_t i = static_cast<std::size_t>(n); i < destination.size(); ++i) {
          ASSERT_EQ(destination[i], kCanary) << "kind " << kind << " wrote at " << i;
        }
      }
    }
  }
}

TEST(ConvertProperties, PlainAndTaggedAgreeWithoutBrackets) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const Bytes source = RandomBytes(rng, rng() % 200, false);
    for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
      ASSERT_EQ(Convert(source, false, kind), Convert(source, true, kind)) << "kind " << kind;
    }
  }
}

// Text outside tags converts as if the tags were not there, and the tags
// come out byte for byte: splitting the source at top-level tags and
// converting the pieces gives the same result.
TEST(ConvertProperties, TaggedEqualsPiecewiseConversionOfTheTextBetweenTags) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const Bytes source = RandomBytes(rng, rng() % 120, true);
    for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
      Bytes expected;
      Bytes text;
      int depth = 0;
      for (unsigned char b : source) {
        // A closing bracket outside a tag is ordinary text and goes through the conversion.
        if (depth == 0 && b != 0x3C) {
          text.push_back(b);
          continue;
        }
        // Flushed before the tag so that no pair forms across it: in 4C 3C 6A 3E the L is
        // converted alone.
        if (!text.empty()) {
          const Bytes converted = Convert(text, false, kind);
          expected.insert(expected.end(), converted.begin(), converted.end());
          text.clear();
        }
        // Nested brackets count: 3C 61 3C 62 3E 63 3E 64 passes through depths 1, 2, 1 and 0, so
        // only 64 is converted.
        if (b == 0x3C) ++depth;
        if (b == 0x3E && depth > 0) --depth;
        expected.push_back(b);
      }
      const Bytes converted = Convert(text, false, kind);
      expected.insert(expected.end(), converted.begin(), converted.end());
      ASSERT_EQ(ToHex(Convert(source, true, kind)), ToHex(expected))
          << "kind " << kind << " source " << ToHex(source);
    }
  }
}

}  // namespace
}  // namespace tavrik::test
