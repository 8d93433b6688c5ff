// Letter by letter: the Serbian Latin and Cyrillic alphabets and how each
// letter goes to the other script. Both the literal and the accurate rules
// are built on these.
#pragma once

namespace tavrik {

// The Cyrillic letter of a Latin letter (Š -> Ш, é -> е as the 8-bit
// Latin-to-Cyrillic table does), or c itself when it has none. Digraphs are
// not looked at: L gives Л, j gives ј. The code points U+01C4-U+01CC
// (Ǆ ǅ ǆ Ǉ ǈ ǉ Ǌ ǋ ǌ) give Џ Џ џ Љ Љ љ Њ Њ њ.
char32_t LatinToCyrillicLetter(char32_t c);

// The Cyrillic letter that Latin first + second fold into (Lj, LJ -> Љ;
// lj, lJ -> љ; Nj, Dž ...), or 0. The case follows the first letter.
char32_t FoldLatinDigraph(char32_t first, char32_t second);

// Whether c can be the first letter of a fold (L l N n D d).
constexpr bool CanStartLatinDigraph(char32_t c) {
  return c == U'L' || c == U'l' || c == U'N' || c == U'n' || c == U'D' || c == U'd';
}

// The Latin of a Cyrillic letter, one to three code points into out;
// returns how many. Capitals of digraphs give both capitals (Љ -> LJ), as
// the 8-bit Cyrillic-to-Latin table does; letters outside the Serbian
// alphabet follow the choice documented in the man page (Щ -> Šč, Я -> Ja,
// Ь -> '). Anything else is c itself (returns 1).
int CyrillicToLatinLetter(char32_t c, char32_t out[3]);

// Whether c is a letter of the Serbian Cyrillic or Latin alphabet (or one
// of the other Cyrillic letters), and its case.
bool IsCyrillicLetter(char32_t c);
bool IsLatinLetter(char32_t c);
bool IsUpperLetter(char32_t c);
bool IsLowerLetter(char32_t c);

// The precomposed letter of base + a combining mark for the Serbian
// letters (c/s/z + U+030C caron, c + U+0301 acute, capitals too), or 0.
char32_t ComposeSerbian(char32_t base, char32_t mark);

}  // namespace tavrik
