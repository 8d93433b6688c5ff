/*
 * Holds the table of numbered conversions and the lookups over it. An entry's number is also its
 * index, which compile-time checks enforce, so a lookup by number is a bounds test and an array
 * access, while lookups by id or by encodings walk the table from the front. The lookups hand out
 * pointers into this one constant array, so callers own nothing and the pointers stay valid as
 * long as the program runs.
 */
#include "engine/registry.h"

#include <algorithm>

namespace tavrik {
namespace {

using E = Encoding;
using S = ScriptChange;
using M = ConversionMethod;

// Appended to, never renumbered: the settings record stores the number.
constexpr ConversionEntry kConversions[] = {
    {0, "lat1250-cyr1251", "Latinica 1250 -> Ćirilica CP1251", E::cp1250, E::cp1251,
     S::latinToCyrillic, M::digraphs, &Latin1250ToCyrillic1251, true},
    {1, "latyu-cyr1251", "Latinica YUSCII (DOS) -> Ćirilica CP1251", E::yusciiLatin, E::cp1251,
     S::latinToCyrillic, M::digraphs, &LatinYusciiToCyrillic1251, true},
    {2, "latyu-lat1250", "Latinica YUSCII (DOS) -> Latinica 1250", E::yusciiLatin, E::cp1250,
     S::none, M::bytes, &LatinYusciiToLatin1250, true},
    {3, "cyryu-cyr1251", "Ćirilica YUSCII (DOS) -> Ćirilica CP1251", E::yusciiCyrillic,
     E::cp1251, S::none, M::bytes, &CyrillicYusciiToCyrillic1251, true},
    {4, "cyr1251-lat1250", "Ćirilica CP 1251 -> Latinica 1250", E::cp1251, E::cp1250,
     S::cyrillicToLatin, M::pairs, &Cyrillic1251ToLatin1250, true},
    {5, "cyr1251-iso88595", "Ćirilica CP 1251 -> Ćirilica ISO-8859-5", E::cp1251, E::iso8859_5,
     S::none, M::bytes, &Cyrillic1251ToIso8859_5, true},
    {6, "iso88595-cyr1251", "Ćirilica ISO-8859-5 -> Ćirilica CP 1251", E::iso8859_5, E::cp1251,
     S::none, M::bytes, &Iso8859_5ToCyrillic1251, true},
    {7, "lat-cyr-utf8", "Latinica UTF-8 -> Ćirilica UTF-8", E::utf8, E::utf8,
     S::latinToCyrillic, M::general, nullptr, true},
    {8, "cyr-lat-utf8", "Ćirilica UTF-8 -> Latinica UTF-8", E::utf8, E::utf8,
     S::cyrillicToLatin, M::general, nullptr, true},
    {9, "lat1250-utf8", "Latinica 1250 -> Latinica UTF-8", E::cp1250, E::utf8, S::none,
     M::general, nullptr, true},
    {10, "cyr1251-utf8", "Ćirilica CP 1251 -> Ćirilica UTF-8", E::cp1251, E::utf8, S::none,
     M::general, nullptr, true},
    {11, "utf8-lat1250", "Latinica UTF-8 -> Latinica 1250", E::utf8, E::cp1250, S::none,
     M::general, nullptr, true},
    {12, "utf8-cyr1251", "Ćirilica UTF-8 -> Ćirilica CP1251", E::utf8, E::cp1251, S::none,
     M::general, nullptr, true},
    {13, "lat1250-cyr-utf8", "Latinica 1250 -> Ćirilica UTF-8", E::cp1250, E::utf8,
     S::latinToCyrillic, M::general, nullptr, true},
    {14, "cyr1251-lat-utf8", "Ćirilica CP 1251 -> Latinica UTF-8", E::cp1251, E::utf8,
     S::cyrillicToLatin, M::general, nullptr, true},
    {15, "iso88595-utf8", "Ćirilica ISO-8859-5 -> Ćirilica UTF-8", E::iso8859_5, E::utf8,
     S::none, M::general, nullptr, false},
    {16, "utf8-iso88595", "Ćirilica UTF-8 -> Ćirilica ISO-8859-5", E::utf8, E::iso8859_5,
     S::none, M::general, nullptr, false},
    {17, "latyu-utf8", "Latinica YUSCII (DOS) -> Latinica UTF-8", E::yusciiLatin, E::utf8,
     S::none, M::general, nullptr, false},
    {18, "cyryu-utf8", "Ćirilica YUSCII (DOS) -> Ćirilica UTF-8", E::yusciiCyrillic, E::utf8,
     S::none, M::general, nullptr, false},
    {19, "lat-utf8-cyr1251", "Latinica UTF-8 -> Ćirilica CP1251", E::utf8, E::cp1251,
     S::latinToCyrillic, M::general, nullptr, false},
    {20, "cyr-utf8-lat1250", "Ćirilica UTF-8 -> Latinica 1250", E::utf8, E::cp1250,
     S::cyrillicToLatin, M::general, nullptr, false},
};

// Evaluated by the compiler: an entry inserted in the middle, left out or given a repeated number
// stops the build instead of shifting what FindConversion returns.
constexpr bool NumberedInOrder() {
  for (std::size_t i = 0; i < std::size(kConversions); ++i) {
    if (kConversions[i].number != static_cast<ConversionKind>(i)) return false;
  }
  return true;
}
static_assert(NumberedInOrder(), "a conversion's number is its place in the registry");

// The seven 8-bit conversions keep their numbers, tables and methods.
constexpr bool SevenAsTheyWere() {
  for (ConversionKind k = 0; k < kKindCount; ++k) {
    const ConversionEntry& e = kConversions[k];
    // The same split as MethodOf in engine/path_kernels.h: 0 and 1 fold digraphs, 4 writes pairs,
    // the rest map byte for byte. A change to one has to be made in the other.
    const ConversionMethod expected = k == 0 || k == 1 ? M::digraphs
                                      : k == 4         ? M::pairs
                                                       : M::bytes;
    if (e.method != expected || !IsEightBit(e.from) || !IsEightBit(e.to)) return false;
  }
  // The entries after the seven must have no table, because AccurateByDefault tells the two groups
  // apart by the null pointer. A table set on entry 7, say, would turn its accurate rules off by
  // default.
  for (std::size_t i = kKindCount; i < std::size(kConversions); ++i) {
    if (kConversions[i].method != M::general || kConversions[i].table != nullptr) return false;
  }
  return true;
}
static_assert(SevenAsTheyWere());

}  // namespace

// The span views the static array itself, so it can be kept, and an entry's position in it equals
// its number.
std::span<const ConversionEntry> Conversions() { return kConversions; }

// The size serves as the highest number plus one only because the numbers run from 0 without gaps:
// entries 0 to 20 give 21.
ConversionKind ConversionCount() { return static_cast<ConversionKind>(std::size(kConversions)); }

const ConversionEntry* FindConversion(ConversionKind number) {
  // The kind is signed, so a negative number, such as one read from damaged settings, needs its
  // own test before it is used as an index.
  if (number < 0 || number >= ConversionCount()) return nullptr;
  return &kConversions[number];
}

// Compares the whole id, case included; a prefix such as "lat-cyr" finds nothing.
const ConversionEntry* FindConversion(std::string_view id) {
  const auto* found = std::find_if(std::begin(kConversions), std::end(kConversions),
                                   [&](const ConversionEntry& e) { return id == e.id; });
  return found == std::end(kConversions) ? nullptr : found;
}

// The script change is part of the key because the encodings alone are ambiguous: UTF-8 to CP1251
// is number 12 without a change of script and 19 from Latin to Cyrillic. Each combination occurs
// once in the table; a repeated one would stay hidden behind the earlier entry.
const ConversionEntry* FindConversion(Encoding from, Encoding to, ScriptChange change) {
  for (const ConversionEntry& e : kConversions) {
    if (e.from == from && e.to == to && e.change == change) return &e;
  }
  return nullptr;
}

}  // namespace tavrik
