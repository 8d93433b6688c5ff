/*
 * Builds one TextEncoding for each engine encoding and looks it up by encoding or by conversion.
 * The conversion lookups take an end of the registry entry and go through PaneEncoding, which
 * fills its table with Build on the first call.
 */
#include "ui/text_encodings.h"

#include <array>

#include "document/document_commands.h"
#include "engine/code_page_text.h"
#include "engine/registry.h"

namespace tavrik {
namespace {

TextEncoding Build(Encoding encoding) {
  const QString name = QString::fromUtf8(EncodingTitle(encoding));
  CodePage page = CodePage::Cp1250;
  switch (encoding) {
    case Encoding::utf8: return TextEncoding::Utf8(name);
    case Encoding::cp1250: page = CodePage::Cp1250; break;
    case Encoding::cp1251: page = CodePage::Cp1251; break;
    case Encoding::iso8859_5: page = CodePage::Iso8859_5; break;
    case Encoding::yusciiLatin: page = CodePage::LatinYuscii; break;
    case Encoding::yusciiCyrillic: page = CodePage::CyrillicYuscii; break;
  }
  std::array<char16_t, 256> chars{};
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int b = 0; b < 256; ++b) chars[b] = DecodeByte(page, static_cast<unsigned char>(b));
  return TextEncoding::EightBit(name, chars);
}

}  // namespace

const TextEncoding& PaneEncoding(Encoding encoding) {
  // The enum value is the index, so these entries must stand in the enumerators' order. The static
  // table keeps the returned references valid between calls.
  static const std::array<TextEncoding, kEncodingCount> encodings = {
      Build(Encoding::cp1250),      Build(Encoding::cp1251),         Build(Encoding::iso8859_5),
      Build(Encoding::yusciiLatin), Build(Encoding::yusciiCyrillic), Build(Encoding::utf8)};
  return encodings[static_cast<std::size_t>(encoding)];
}

const TextEncoding& SourcePaneEncoding(ConversionKind kind) {
  const ConversionEntry* entry = FindConversion(kind);
  return PaneEncoding(entry != nullptr ? entry->from : Encoding::cp1250);
}

const TextEncoding& TargetPaneEncoding(ConversionKind kind) {
  const ConversionEntry* entry = FindConversion(kind);
  return PaneEncoding(entry != nullptr ? entry->to : Encoding::cp1250);
}

}  // namespace tavrik
