/*
 * Turns a complete character reference into its code point, looking names up by exact spelling and
 * accumulating digits for numbers, with 0 as the answer for whatever it does not accept.
 */
#include "engine/character_reference.h"

namespace tavrik {
namespace {

struct Named {
  std::u32string_view name;
  char32_t letter;
};

constexpr Named kNames[] = {
    {U"scaron", U'š'}, {U"Scaron", U'Š'}, {U"ccaron", U'č'}, {U"Ccaron", U'Č'}, {U"cacute", U'ć'},
    {U"Cacute", U'Ć'}, {U"dstrok", U'đ'}, {U"Dstrok", U'Đ'}, {U"zcaron", U'ž'}, {U"Zcaron", U'Ž'},
};

int DigitValue(char32_t c, bool hex) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  const char32_t lower = c | 0x20;
  return hex && lower >= U'a' && lower <= U'f' ? static_cast<int>(lower - U'a') + 10 : -1;
}

}  // namespace

char32_t ReferencedCharacter(std::u32string_view reference) {
  const std::size_t n = reference.size();
  if (n < 4 || reference[0] != U'&' || reference[n - 1] != U';') return 0;
  if (reference[1] != U'#') {
    const std::u32string_view name = reference.substr(1, n - 2);
    for (const Named& named : kNames) {
      if (named.name == name) return named.letter;
    }
    return 0;
  }
  const bool hex = reference[2] == U'x' || reference[2] == U'X';
  const std::size_t first = hex ? 3 : 2;
  // At least one digit must fit before the semicolon: &#x; has length 4 and first 3, so it ends
  // here.
  if (first + 1 >= n) return 0;
  char32_t value = 0;
  for (std::size_t i = first; i + 1 < n; ++i) {
    const int digit = DigitValue(reference[i], hex);
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    // Checking after each digit keeps the product within 32 bits however long the number is;
    // &#x10D; runs 1, 16, 269.
    if (value > 0x10FFFF) return 0;
  }
  return value;
}

}  // namespace tavrik
