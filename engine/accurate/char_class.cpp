/*
 * Sorts code points into classes and joins or splits vowels and their stress marks. One
 * classifying function fills a table on first use and also answers directly for code points beyond
 * the table, so both routes follow the same rules. The stress rows serve composing, decomposing
 * and the test for Serbian letters alike.
 */
#include "engine/accurate/char_class.h"

#include "engine/script_letters.h"

namespace tavrik::accurate {
namespace {

// A zero means that no precomposed letter is listed for that mark, as for r with a grave.
struct StressRow {
  char32_t base;
  char32_t grave, acute, circumflex, macron, doubleGrave, invertedBreve;
};

constexpr StressRow kStressRows[] = {
    {U'a', 0xE0, 0xE1, 0xE2, 0x101, 0x201, 0x203}, {U'A', 0xC0, 0xC1, 0xC2, 0x100, 0x200, 0x202},
    {U'e', 0xE8, 0xE9, 0xEA, 0x113, 0x205, 0x207}, {U'E', 0xC8, 0xC9, 0xCA, 0x112, 0x204, 0x206},
    {U'i', 0xEC, 0xED, 0xEE, 0x12B, 0x209, 0x20B}, {U'I', 0xCC, 0xCD, 0xCE, 0x12A, 0x208, 0x20A},
    {U'o', 0xF2, 0xF3, 0xF4, 0x14D, 0x20D, 0x20F}, {U'O', 0xD2, 0xD3, 0xD4, 0x14C, 0x20C, 0x20E},
    {U'u', 0xF9, 0xFA, 0xFB, 0x16B, 0x215, 0x217}, {U'U', 0xD9, 0xDA, 0xDB, 0x16A, 0x214, 0x216},
    {U'r', 0, 0x155, 0, 0, 0x211, 0x213},        {U'R', 0, 0x154, 0, 0, 0x210, 0x212},
};

// In the order of the forms in StressRow: DecomposeStressed uses one index for both, so a new mark
// needs its place in each.
constexpr char32_t kStressMarks[] = {0x300, 0x301, 0x302, 0x304, 0x30F, 0x311};

bool IsSpaceCode(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0x85;
}

// The Serbian Latin alphabet, its digraph letters, and the vowels (and r)
// with the marks of stress that dictionaries and textbooks write.
bool IsSerbianLatin(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
    return c != U'q' && c != U'Q' && c != U'w' && c != U'W' && c != U'x' && c != U'X' &&
           c != U'y' && c != U'Y';
  }
  static constexpr char32_t kOthers[] = U"čćđšžČĆĐŠŽǄǅǆǇǈǉǊǋǌ";
  // The array ends in a zero that the loop also visits, hence the test that c is not 0.
  for (const char32_t other : kOthers) {
    if (other == c && c != 0) return true;
  }
  char32_t base = 0;
  char32_t mark = 0;
  // Only the answer matters here: á is found in the rows and so is not foreign, while ä is in none
  // of them.
  return DecomposeStressed(c, base, mark);
}

// Spaces, digits and combining marks return early with their own bits; only what is left can
// gather letter, case and punctuation bits together.
std::uint16_t Classify(char32_t c) {
  std::uint16_t bits = 0;
  if (IsSpaceCode(c)) {
    const bool line = (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    return line ? kSpace | kLineBreak : kSpace;
  }
  if (c >= U'0' && c <= U'9') return kDigit;
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489)) return kMark;
  char32_t base = 0;
  char32_t mark = 0;
  // The bases are ASCII letters, capitals before small ones, so comparing with 'a' gives the case:
  // U+0201 has base 'a' and is lower.
  if (DecomposeStressed(c, base, mark) && !IsLatinLetter(c)) {
    // ȁ ȃ ... of the dictionaries' stress marks, past Latin Extended-A.
    return kLatin | kStressed | (base < U'a' ? kUpper : kLower);
  }
  if (IsLatinLetter(c)) {
    bits |= kLatin;
    if (!IsSerbianLatin(c)) bits |= kForeign;
    if (CanStartLatinDigraph(c)) bits |= kPairStart;
    if (c == U'j' || c == U'J' || c == U'ž' || c == U'Ž') bits |= kPairSecond;
    if (DecomposeStressed(c, base, mark)) bits |= kStressed;
  } else if (IsCyrillicLetter(c)) {
    bits |= kCyrillic;
  }
  // Case is asked for letters only, so a set case bit implies a letter bit.
  if (bits != 0) {
    if (IsUpperLetter(c)) bits |= kUpper;
    if (IsLowerLetter(c)) bits |= kLower;
  }
  switch (c) {
    case U'%': case U'{': case U'&': case U'_': case U'~': case U'/': case U'\\': case U'@':
      bits |= kHard;
      break;
    case U':': case U'.':
      bits |= kDot;
      break;
    default: break;
  }
  return bits;
}

CClassTable Build() {
  CClassTable table{};
  for (char32_t c = 0; c < kClassTableSize; ++c) {
    table.bits[c] = Classify(c);
    // Only Latin letters are mapped; a result too large for the 16-bit field would fall back to
    // the letter itself.
    const char32_t cyrillic = (table.bits[c] & kLatin) ? LatinToCyrillicLetter(c) : c;
    table.cyrillic[c] = cyrillic <= 0xFFFF ? static_cast<char16_t>(cyrillic) : static_cast<char16_t>(c);
  }
  return table;
}

}  // namespace

// Latin vowel (or r) + combining mark -> the precomposed letter, or 0.
char32_t ComposeStressed(char32_t base, char32_t mark) {
  for (const StressRow& row : kStressRows) {
    if (row.base != base) continue;
    // A mark outside the six gives 0, as does a listed mark whose form is 0: 'r' with 0x301 gives
    // 0x155, with 0x300 it gives 0.
    switch (mark) {
      case 0x300: return row.grave;
      case 0x301: return row.acute;
      case 0x302: return row.circumflex;
      case 0x304: return row.macron;
      case 0x30F: return row.doubleGrave;
      case 0x311: return row.invertedBreve;
      default: return 0;
    }
  }
  return 0;
}

bool DecomposeStressed(char32_t c, char32_t& base, char32_t& mark) {
  for (const StressRow& row : kStressRows) {
    const char32_t forms[] = {row.grave, row.acute, row.circumflex, row.macron, row.doubleGrave,
                              row.invertedBreve};
    for (int f = 0; f < 6; ++f) {
      // The rows for r hold zeros, which would otherwise match c == 0. When nothing matches, base
      // and mark are left untouched.
      if (forms[f] == c && c != 0) {
        base = row.base;
        mark = kStressMarks[f];
        return true;
      }
    }
  }
  return false;
}

std::uint16_t ClassOfRare(char32_t c) {
  if (c >= 0x110000) return kSpace;  // a raw byte: no text runs through it
  return Classify(c);
}

const CClassTable& ClassTable() {
  // Built on the first call and shared afterwards; the language guarantees a single initialisation
  // even when threads arrive together.
  static const CClassTable table = Build();
  return table;
}

char32_t LowerLatin(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  switch (c) {
    case U'Č': return U'č';
    case U'Ć': return U'ć';
    case U'Đ': return U'đ';
    case U'Š': return U'š';
    case U'Ž': return U'ž';
    // Anything else comes back unchanged, including stressed capitals such as Á and digraph
    // letters such as Ǆ.
    default: return c;
  }
}

}  // namespace tavrik::accurate
