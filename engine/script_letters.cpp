/*
 * Maps single letters between Latin and Cyrillic and tells their script and case. The two letter
 * maps are derived from the 8-bit conversion tables, decoded to Unicode, so both routes agree on
 * the letters those tables cover; a hand-written list adds the other Cyrillic letters. Each map is
 * built at the first lookup that needs it and is only read after that. Letters without a
 * counterpart come back unchanged, while the digraph and composing functions answer 0 when nothing
 * fits.
 */
#include "engine/script_letters.h"

#include <array>
#include <cstdint>

#include "engine/code_page_text.h"
#include "engine/code_pages.h"
#include "engine/convert.h"

namespace tavrik {
namespace {

bool InRange(char32_t c, char32_t from, char32_t to) { return c >= from && c <= to; }

// Case of the Latin letters the 8-bit pages and Serbian use: Basic Latin,
// Latin-1, Latin Extended-A and the digraph letters.
int LatinCase(char32_t c) {  // 1 upper, -1 lower, 0 none
  if (InRange(c, U'A', U'Z')) return 1;
  if (InRange(c, U'a', U'z')) return -1;
  // The multiplication sign U+00D7 and, in the next test, the division sign U+00F7 sit among the
  // letters and have no case.
  if (InRange(c, 0xC0, 0xDE) && c != 0xD7) return 1;
  if (InRange(c, 0xDF, 0xFF) && c != 0xF7) return -1;
  // Capital and small letters alternate here with the capital on the even code point: U+0160 Š is
  // upper, U+0161 š lower.
  if (InRange(c, 0x100, 0x137) || InRange(c, 0x14A, 0x177)) return c % 2 == 0 ? 1 : -1;
  if (c == 0x138) return -1;
  // The unpaired U+0138 and U+0178 shift the pairs by one, so in these ranges the capital is odd:
  // U+017D Ž is upper, U+017E ž lower.
  if (InRange(c, 0x139, 0x148) || InRange(c, 0x179, 0x17E)) return c % 2 == 1 ? 1 : -1;
  if (c == 0x149 || c == 0x17F) return -1;
  if (c == 0x178) return 1;
  if (c == 0x1C4 || c == 0x1C7 || c == 0x1CA) return 1;
  if (c == 0x1C5 || c == 0x1C8 || c == 0x1CB) return 1;  // title case counts as capital
  if (c == 0x1C6 || c == 0x1C9 || c == 0x1CC) return -1;
  if (InRange(c, 0x1E00, 0x1EFF)) return c % 2 == 0 ? 1 : -1;
  return 0;
}

int CyrillicCase(char32_t c) {
  if (InRange(c, 0x400, 0x42F)) return 1;
  if (InRange(c, 0x430, 0x45F)) return -1;
  // The gap from U+0482 to U+0489 holds a sign and combining marks, which are no letters and fall
  // through to 0.
  if (InRange(c, 0x460, 0x481) || InRange(c, 0x48A, 0x4BF) || InRange(c, 0x4D0, 0x52F))
    return c % 2 == 0 ? 1 : -1;
  if (c == 0x4C0) return 1;
  // U+04C0 has its small form at U+04CF, away from its neighbours, so the pairs between the two
  // start on an odd code point.
  if (InRange(c, 0x4C1, 0x4CE)) return c % 2 == 1 ? 1 : -1;
  if (c == 0x4CF) return -1;
  return 0;
}

// Latin letter -> Cyrillic letter, for the Latin letters of the 8-bit pages:
// taken from the Latin-to-Cyrillic tables so that text through UTF-8 comes
// out as through them. Letters a table only marks as not carried over stay.
struct LatinMap {
  std::array<char16_t, 0x180> cyrillic{};  // 0: no Cyrillic letter
};

LatinMap BuildLatinMap() {
  LatinMap map;
  auto take = [&](char16_t from, std::int32_t to) {
    // The first table to supply a letter wins, so the CP1250 pass below takes precedence and the
    // YUSCII pass only fills gaps. The case test keeps out signs and control characters.
    if (from >= map.cyrillic.size() || LatinCase(from) == 0 || map.cyrillic[from] != 0) return;
    if (to == kUnmappableMark) return;
    const char16_t result = DecodeByte(CodePage::Cp1251, static_cast<unsigned char>(to));
    if (result != from) map.cyrillic[from] = result;
  };
  for (int b = 0; b < 256; ++b) {
    take(DecodeByte(CodePage::Cp1250, static_cast<unsigned char>(b)),
         Latin1250ToCyrillic1251[b]);
  }
  // Only the upper half is read, as the code page 437 array starts at byte 0x80.
  for (int b = 0x80; b < 256; ++b) {
    take(codepage::kCp437[b - 0x80], LatinYusciiToCyrillic1251[b]);
  }
  return map;
}

// A local static is initialised once, at the first call, even when several threads arrive
// together.
const LatinMap& Latin() {
  static const LatinMap map = BuildLatinMap();
  return map;
}

// Unused places in latin are zero and end the sequence, so the first one must be set.
struct CyrillicRow {
  char32_t cyrillic;
  char32_t latin[3];
};

// Letters outside the Serbian alphabet: Russian, Ukrainian, Belarusian and
// Macedonian letters as a Serbian reader spells them (Macedonian Ѓ Ќ as
// Đ Ć); the signs Ь Ъ as apostrophe and quotation mark, so nothing is lost.
constexpr CyrillicRow kOtherCyrillic[] = {
    {U'Й', {U'J'}},        {U'й', {U'j'}},         {U'Щ', {U'Š', U'Č'}}, {U'щ', {U'š', U'č'}},
    {U'Ъ', {U'"'}},        {U'ъ', {U'"'}},         {U'Ы', {U'Y'}},       {U'ы', {U'y'}},
    {U'Ь', {U'\''}},       {U'ь', {U'\''}},        {U'Э', {U'E'}},       {U'э', {U'e'}},
    {U'Ю', {U'J', U'U'}},  {U'ю', {U'j', U'u'}},   {U'Я', {U'J', U'A'}}, {U'я', {U'j', U'a'}},
    {U'Є', {U'J', U'E'}},  {U'є', {U'j', U'e'}},   {U'І', {U'I'}},       {U'і', {U'i'}},
    {U'Ї', {U'J', U'I'}},  {U'ї', {U'j', U'i'}},   {U'Ґ', {U'G'}},       {U'ґ', {U'g'}},
    {U'Ѓ', {U'Đ'}},        {U'ѓ', {U'đ'}},         {U'Ќ', {U'Ć'}},       {U'ќ', {U'ć'}},
    {U'Ѕ', {U'D', U'Z'}},  {U'ѕ', {U'd', U'z'}},   {U'Ў', {U'Ŭ'}},       {U'ў', {U'ŭ'}},
    {U'Ѐ', {U'È'}},        {U'ѐ', {U'è'}},         {U'Ѝ', {U'Ì'}},       {U'ѝ', {U'ì'}},
};

struct CyrillicMap {
  std::array<std::array<char32_t, 3>, 0x100> latin{};  // U+0400-U+04FF
};

CyrillicMap BuildCyrillicMap() {
  CyrillicMap map;
  for (int b = 0x80; b < 256; ++b) {
    const char16_t from = DecodeByte(CodePage::Cp1251, static_cast<unsigned char>(b));
    const std::int32_t to = Cyrillic1251ToLatin1250[b];
    // Skips bytes that are not Cyrillic letters and entries that leave the byte as it is; their
    // rows stay zero, which means no Latin form.
    if (from < 0x400 || from >= 0x500 || to == b) continue;
    auto& out = map.latin[from - 0x400];
    // A pair code holds its first letter in the high byte: 0x4C4A decodes to L, then J.
    if (to > 0xFF) {
      out = {DecodeByte(CodePage::Cp1250, static_cast<unsigned char>(to >> 8)),
             DecodeByte(CodePage::Cp1250, static_cast<unsigned char>(to & 0xFF)), 0};
    } else {
      out = {DecodeByte(CodePage::Cp1250, static_cast<unsigned char>(to)), 0, 0};
    }
  }
  // Runs after the table pass, so a row here replaces whatever the 8-bit table gave for that
  // letter. The checked at() throws for a row outside U+0400 to U+04FF instead of writing past the
  // array.
  for (const CyrillicRow& row : kOtherCyrillic) {
    static_assert(sizeof(map.latin) / sizeof(map.latin[0]) == 0x100);
    map.latin.at(row.cyrillic - 0x400) = {row.latin[0], row.latin[1], row.latin[2]};
  }
  return map;
}

const CyrillicMap& CyrillicLetters() {
  static const CyrillicMap map = BuildCyrillicMap();
  return map;
}

}  // namespace

char32_t LatinToCyrillicLetter(char32_t c) {
  if (c < 0x180) {
    const char16_t cyrillic = Latin().cyrillic[c];
    return cyrillic != 0 ? cyrillic : c;
  }
  switch (c) {
    case 0x1C4: case 0x1C5: return U'Џ';
    case 0x1C6: return U'џ';
    case 0x1C7: case 0x1C8: return U'Љ';
    case 0x1C9: return U'љ';
    case 0x1CA: case 0x1CB: return U'Њ';
    case 0x1CC: return U'њ';
    default: return c;
  }
}

// Either case of the second letter folds, but D pairs only with ž: "Dj" gives 0.
char32_t FoldLatinDigraph(char32_t first, char32_t second) {
  const bool j = second == U'j' || second == U'J';
  const bool zh = second == U'ž' || second == U'Ž';
  switch (first) {
    case U'L': return j ? U'Љ' : 0;
    case U'l': return j ? U'љ' : 0;
    case U'N': return j ? U'Њ' : 0;
    case U'n': return j ? U'њ' : 0;
    case U'D': return zh ? U'Џ' : 0;
    case U'd': return zh ? U'џ' : 0;
    default: return 0;
  }
}

// out needs room for three code points. Щ (U+0429) reads row 0x29 and returns 2 with Š and Č; a
// letter whose row is empty is handed back as itself with 1, so the result is never 0.
int CyrillicToLatinLetter(char32_t c, char32_t out[3]) {
  if (c >= 0x400 && c < 0x500) {
    const auto& latin = CyrillicLetters().latin[c - 0x400];
    if (latin[0] != 0) {
      int n = 0;
      while (n < 3 && latin[n] != 0) {
        out[n] = latin[n];
        ++n;
      }
      return n;
    }
  }
  out[0] = c;
  return 1;
}

bool IsCyrillicLetter(char32_t c) { return CyrillicCase(c) != 0; }
bool IsLatinLetter(char32_t c) { return LatinCase(c) != 0; }
// The Latin and Cyrillic ranges do not overlap, so at most one of the two calls is non-zero.
// Digits and signs are neither upper nor lower.
bool IsUpperLetter(char32_t c) { return LatinCase(c) > 0 || CyrillicCase(c) > 0; }
bool IsLowerLetter(char32_t c) { return LatinCase(c) < 0 || CyrillicCase(c) < 0; }

// Đ and đ are absent because Unicode gives them no decomposition into a base and a mark.
char32_t ComposeSerbian(char32_t base, char32_t mark) {
  if (mark == 0x30C) {  // caron
    switch (base) {
      case U'C': return U'Č';
      case U'c': return U'č';
      case U'S': return U'Š';
      case U's': return U'š';
      case U'Z': return U'Ž';
      case U'z': return U'ž';
      default: return 0;
    }
  }
  if (mark == 0x301) {  // acute
    switch (base) {
      case U'C': return U'Ć';
      case U'c': return U'ć';
      default: return 0;
    }
  }
  return 0;
}

}  // namespace tavrik
