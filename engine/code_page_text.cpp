/*
 * Maps single bytes to characters and back for five code pages. The byte-to-character tables are
 * built at compile time from an ASCII base, optional replacement rows and an upper half, and the
 * reverse tables are filled from them on first use, so both directions come from one source. The
 * page switches turn a conversion kind or an encoding into the CodePage that indexes both sets,
 * and EncodeCharacter uses the reverse set for everything but UTF-8.
 */
#include "engine/code_page_text.h"

#include <array>
#include <cstdint>

#include "engine/code_pages.h"
#include "engine/utf8.h"

namespace tavrik {
namespace {

using ByteChars = std::array<char16_t, 256>;

struct LowRow {
  unsigned char byte;
  char16_t ch;
};

// The ten letters 7-bit YUSCII puts on ASCII punctuation.
constexpr LowRow kLatinYusciiRows[] = {
    {0x40, u'Ž'}, {0x5B, u'Š'}, {0x5C, u'Đ'}, {0x5D, u'Ć'}, {0x5E, u'Č'},
    {0x60, u'ž'}, {0x7B, u'š'}, {0x7C, u'đ'}, {0x7D, u'ć'}, {0x7E, u'č'},
};

// Cyrillic YUSCII: the same positions as Cyrillic letters, the ASCII
// letters as their Cyrillic counterparts, and Q W X as Љ Њ Џ.
constexpr LowRow kCyrillicYusciiRows[] = {
    {0x40, u'Ж'}, {0x5B, u'Ш'}, {0x5C, u'Ђ'}, {0x5D, u'Ћ'}, {0x5E, u'Ч'}, {0x60, u'ж'},
    {0x7B, u'ш'}, {0x7C, u'ђ'}, {0x7D, u'ћ'}, {0x7E, u'ч'}, {0x41, u'А'}, {0x61, u'а'},
    {0x42, u'Б'}, {0x62, u'б'}, {0x43, u'Ц'}, {0x63, u'ц'}, {0x44, u'Д'}, {0x64, u'д'},
    {0x45, u'Е'}, {0x65, u'е'}, {0x46, u'Ф'}, {0x66, u'ф'}, {0x47, u'Г'}, {0x67, u'г'},
    {0x48, u'Х'}, {0x68, u'х'}, {0x49, u'И'}, {0x69, u'и'}, {0x4A, u'Ј'}, {0x6A, u'ј'},
    {0x4B, u'К'}, {0x6B, u'к'}, {0x4C, u'Л'}, {0x6C, u'л'}, {0x4D, u'М'}, {0x6D, u'м'},
    {0x4E, u'Н'}, {0x6E, u'н'}, {0x4F, u'О'}, {0x6F, u'о'}, {0x50, u'П'}, {0x70, u'п'},
    {0x52, u'Р'}, {0x72, u'р'}, {0x53, u'С'}, {0x73, u'с'}, {0x54, u'Т'}, {0x74, u'т'},
    {0x55, u'У'}, {0x75, u'у'}, {0x56, u'В'}, {0x76, u'в'}, {0x5A, u'З'}, {0x7A, u'з'},
    {0x51, u'Љ'}, {0x71, u'љ'}, {0x57, u'Њ'}, {0x77, u'њ'}, {0x58, u'Џ'}, {0x78, u'џ'},
};

// The rows go in after the ASCII identity so that they win: in Latin YUSCII byte 0x5B first
// becomes [ and then Š.
template <std::size_t N>
constexpr ByteChars Build(const codepage::UpperHalf& upper, const LowRow (&rows)[N]) {
  ByteChars chars{};
  for (int b = 0; b < 0x80; ++b) chars[b] = static_cast<char16_t>(b);
  for (const LowRow& row : rows) chars[row.byte] = row.ch;
  for (int b = 0x80; b < 0x100; ++b) {
    const char16_t ch = upper[b - 0x80];
    // An unassigned position reads as the C1 control of its value, which no
    // other byte of these code pages gives.
    chars[b] = ch != 0 ? ch : static_cast<char16_t>(b);
  }
  return chars;
}

// An array cannot have zero length, so this single row maps byte 0 to U+0000, which it already is.
constexpr LowRow kNoRows[] = {{0x00, u'\0'}};

// Indexed by the numeric value of CodePage, so the entries must stay in the enumerators' order.
constexpr std::array<ByteChars, kCodePageCount> kDecode = {
    Build(codepage::kCp1250, kNoRows),
    Build(codepage::kCp1251, kNoRows),
    Build(codepage::kIso8859_5, kNoRows),
    Build(codepage::kCp437, kLatinYusciiRows),
    Build(codepage::kCp437, kCyrillicYusciiRows),
};

// One pass with a bit per UTF-16 unit, cheap enough for every compiler's
// constant-evaluation limit.
constexpr bool IsBijective(const ByteChars& chars) {
  // U+017D, for example, is 381, which is bit 61 of word 5.
  std::array<std::uint64_t, 0x10000 / 64> seen{};
  for (const char16_t c : chars) {
    std::uint64_t& word = seen[c / 64];
    const std::uint64_t bit = std::uint64_t{1} << (c % 64);
    if (word & bit) return false;
    word |= bit;
  }
  return true;
}

// If two bytes shared a character, the later one would overwrite the earlier in EncodeTables and
// the round trip would change bytes.
static_assert(IsBijective(kDecode[0]) && IsBijective(kDecode[1]) && IsBijective(kDecode[2]) &&
              IsBijective(kDecode[3]) && IsBijective(kDecode[4]));

// Byte of each character per code page, -1 where there is none.
using CharBytes = std::array<std::int16_t, 0x10000>;

// The first call builds the tables, under the language's guarantee that a local static is
// initialized once even with several threads. They take 128 KiB per page and are never deleted, so
// they stay usable during static destruction.
const std::array<CharBytes, kCodePageCount>& EncodeTables() {
  static const auto* const tables = [] {
    auto* built = new std::array<CharBytes, kCodePageCount>;
    for (int page = 0; page < kCodePageCount; ++page) {
      (*built)[page].fill(-1);
      for (int b = 0; b < 256; ++b) (*built)[page][kDecode[page][b]] = static_cast<std::int16_t>(b);
    }
    return built;
  }();
  return *tables;
}

}  // namespace

CodePage SourceCodePage(ConversionKind kind) {
  switch (kind) {
    case 0: return CodePage::Cp1250;
    case 1: return CodePage::LatinYuscii;
    case 2: return CodePage::LatinYuscii;
    case 3: return CodePage::CyrillicYuscii;
    case 4: return CodePage::Cp1251;
    case 5: return CodePage::Cp1251;
    case 6: return CodePage::Iso8859_5;
    default: return CodePage::Cp1250;
  }
}

// The default matches the one in SourceCodePage, so decoding and encoding cancel out for an
// unknown kind.
CodePage TargetCodePage(ConversionKind kind) {
  switch (kind) {
    case 0: return CodePage::Cp1251;
    case 1: return CodePage::Cp1251;
    case 2: return CodePage::Cp1250;
    case 3: return CodePage::Cp1251;
    case 4: return CodePage::Cp1250;
    case 5: return CodePage::Iso8859_5;
    case 6: return CodePage::Cp1251;
    default: return CodePage::Cp1250;
  }
}

char16_t DecodeByte(CodePage page, unsigned char byte) {
  return kDecode[static_cast<int>(page)][byte];
}

// The table has an entry for every char16_t value, so no range check is needed.
int EncodeChar(CodePage page, char16_t ch) { return EncodeTables()[static_cast<int>(page)][ch]; }

CodePage PageOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::cp1250: return CodePage::Cp1250;
    case Encoding::cp1251: return CodePage::Cp1251;
    case Encoding::iso8859_5: return CodePage::Iso8859_5;
    case Encoding::yusciiLatin: return CodePage::LatinYuscii;
    case Encoding::yusciiCyrillic: return CodePage::CyrillicYuscii;
    case Encoding::utf8: break;
  }
  return CodePage::Cp1250;
}

std::string EncodeCharacter(Encoding encoding, char32_t c) {
  if (encoding == Encoding::utf8) {
    unsigned char bytes[4];
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<std::size_t>(PutUtf8(c, bytes) - bytes));
  }
  // The range test must come before the narrowing: U+10041 would otherwise be cut to U+0041 and
  // written as A.
  const int byte = c <= 0xFFFF ? EncodeChar(PageOf(encoding), static_cast<char16_t>(c)) : -1;
  return byte < 0 ? std::string() : std::string(1, static_cast<char>(byte));
}

}  // namespace tavrik
