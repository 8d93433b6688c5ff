// Buffers that stress the places where a fast path or a chunk boundary can
// go wrong: digraph letters, pair-code bytes, brackets, and runs of each.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace tavrik::test {

using Buffer = std::vector<unsigned char>;

enum class Mix {
  anyByte,   // uniform bytes
  hotBytes,  // mostly letters that fold or expand, and brackets
  markup,    // text with tags, some nested, some unclosed or stray ">"
};

inline Buffer SampleBuffer(std::mt19937& rng, std::size_t size, Mix mix) {
  static const unsigned char kHot[] = {0x4C, 0x6C, 0x4E, 0x6E, 0x44, 0x64, 0x6A, 0x4A,
                                       0x9E, 0x8E, 0x8A, 0x8C, 0x8F, 0x9A, 0x9C, 0x9F,
                                       0x3C, 0x3E, 0x61, 0x20, 0xA3, 0x00};
  Buffer bytes(size);
  switch (mix) {
    case Mix::anyByte:
      for (auto& b : bytes) b = static_cast<unsigned char>(rng());
      break;
    case Mix::hotBytes:
      for (auto& b : bytes) {
        b = rng() % 4 == 0 ? static_cast<unsigned char>(rng()) : kHot[rng() % sizeof kHot];
      }
      break;
    case Mix::markup:
      for (auto& b : bytes) {
        const unsigned pick = rng() % 40;
        b = pick == 0 ? 0x3C : pick == 1 ? 0x3E : kHot[rng() % 16];
      }
      break;
  }
  return bytes;
}

}  // namespace tavrik::test
