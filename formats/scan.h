// Byte searches eight bytes a step, for the document layer's scanners.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrik::formats {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// Eight bytes of text from at, the first in the lowest bits.
inline std::uint64_t Load8(std::string_view text, std::size_t at) {
  std::uint64_t word;
  std::memcpy(&word, text.data() + at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The high bit of each byte of word that is below limit (at most 0x80);
// exact for the lowest such byte, which is all the callers take.
inline std::uint64_t BytesBelow(std::uint64_t word, unsigned char limit) {
  return (word - kEveryByte * limit) & ~word & (kEveryByte * 0x80);
}

// The first byte of text in [from, end) that is one of bytes..., else end
// (or from, when from is past end).
template <char... bytes>
std::size_t FindAny(std::string_view text, std::size_t from, std::size_t end) {
#if defined(__SSE2__)
  for (; from + 16 <= end; from += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const __m128i hits = (_mm_cmpeq_epi8(chunk, _mm_set1_epi8(bytes)) | ...);
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (found != 0) return from + static_cast<std::size_t>(std::countr_zero(found));
  }
#endif
  for (; from + 8 <= end; from += 8) {
    const std::uint64_t word = Load8(text, from);
    const std::uint64_t hits =
        (BytesBelow(word ^ (kEveryByte * static_cast<unsigned char>(bytes)), 1) | ...);
    if (hits != 0) return from + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
  }
  while (from < end && ((text[from] != bytes) && ...)) ++from;
  return from;
}

}  // namespace tavrik::formats
