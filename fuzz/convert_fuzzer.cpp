// Checks the engine's promises on arbitrary input: the first byte picks the
// kind and the mode, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/convert.h"

namespace {

constexpr unsigned char kCanary = 0xA5;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<unsigned char> Run(const unsigned char* text, std::int32_t length, bool tagged,
                               tavrik::ConversionKind kind) {
  std::vector<unsigned char> out(2 * static_cast<std::size_t>(length) + 64, kCanary);
  const std::int32_t n = tavrik::ConvertText(text, out.data(), length, tagged, kind);
  Check(n >= 0 && n <= 2 * length);
  for (std::size_t i = static_cast<std::size_t>(n); i < out.size(); ++i) Check(out[i] == kCanary);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const tavrik::ConversionKind kind = static_cast<tavrik::ConversionKind>(data[0] % 9) - 1;
  const unsigned char* text = data + 1;
  const auto length = static_cast<std::int32_t>(size - 1);

  const auto plain = Run(text, length, false, kind);
  const auto tagged = Run(text, length, true, kind);
  if (std::memchr(text, '<', static_cast<std::size_t>(length)) == nullptr &&
      std::memchr(text, '>', static_cast<std::size_t>(length)) == nullptr) {
    Check(plain == tagged);
  }
  if (kind < 0 || kind >= tavrik::kKindCount) {
    Check(plain.size() == static_cast<std::size_t>(length) &&
          std::memcmp(plain.data(), text, plain.size()) == 0);
  }
  return 0;
}
