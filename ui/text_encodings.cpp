#include "ui/text_encodings.h"

#include <array>

namespace tavrik {
namespace {

const char* NameOf(CodePage page) {
  switch (page) {
    case CodePage::Cp1250: return "Latinica CP1250";
    case CodePage::Cp1251: return "Ćirilica CP1251";
    case CodePage::Iso8859_5: return "Ćirilica ISO-8859-5";
    case CodePage::LatinYuscii: return "Latinica YUSCII";
    case CodePage::CyrillicYuscii: return "Ćirilica YUSCII";
  }
  return "";
}

TextEncoding Build(CodePage page) {
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) chars[b] = DecodeByte(page, static_cast<unsigned char>(b));
  return TextEncoding::EightBit(QString::fromUtf8(NameOf(page)), chars);
}

}  // namespace

const TextEncoding& PaneEncoding(CodePage page) {
  static const std::array<TextEncoding, kCodePageCount> encodings = {
      Build(CodePage::Cp1250), Build(CodePage::Cp1251), Build(CodePage::Iso8859_5),
      Build(CodePage::LatinYuscii), Build(CodePage::CyrillicYuscii)};
  return encodings[static_cast<std::size_t>(page)];
}

const TextEncoding& Utf8PaneEncoding() {
  static const TextEncoding utf8 = TextEncoding::Utf8(QStringLiteral("UTF-8"));
  return utf8;
}

const TextEncoding& SourcePaneEncoding(ConversionKind kind) {
  return PaneEncoding(SourceCodePage(kind));
}

const TextEncoding& TargetPaneEncoding(ConversionKind kind) {
  return PaneEncoding(TargetCodePage(kind));
}

}  // namespace tavrik
