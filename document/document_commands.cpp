#include "document/document_commands.h"

#include <cstdint>
#include <vector>

#include "document/file_store.h"
#include "document/one_step_conversion.h"

namespace tavrik {
namespace {

bool IsConversionKind(ConversionKind kind) { return kind >= 0 && kind < kKindCount; }

}  // namespace

std::string CutAtZeroByteWarning(const std::string& fileName) {
  return "Datoteka „" + fileName +
         "“ sadrži nulti bajt. Pregled prikazuje samo tekst pre njega; ostatak se ne "
         "vidi i izostao bi kad biste snimili pregled.";
}

bool DocumentCommands::LoadPreview() {
  std::string bytes = ReadFileBytes(document_.fileName);
  const auto zero = bytes.find('\0');
  const bool cut = zero != std::string::npos;
  if (cut) bytes.resize(zero);
  document_.previewText = std::move(bytes);
  return cut;
}

void DocumentCommands::WritePreview() {
  const std::string& text = document_.previewText;
  WriteWithBackup(document_.fileName, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<std::uint32_t>(text.size()), document_.keepBackup);
}

void DocumentCommands::Choose() {
  const auto path = view_.AskFileToChoose(document_.fileName);
  if (!path) return;
  document_.fileName = *path;
  view_.EnableOpenAndSave(true);
  const bool cut = LoadPreview();
  view_.ShowPreviewAsSourceOf(document_.kind);
  view_.UpdateData(false);
  if (cut) view_.Warn(CutAtZeroByteWarning(document_.fileName));
}

void DocumentCommands::Open() {
  const bool cut = LoadPreview();
  view_.ShowPreviewAsSourceOf(document_.kind);
  view_.UpdateData(false);
  if (cut) view_.Warn(CutAtZeroByteWarning(document_.fileName));
}

void DocumentCommands::Convert() {
  view_.UpdateData(true);
  if (document_.previewText.empty()) {
    view_.Warn(kNothingToConvert);
    return;
  }
  // ConvertText would copy the text unchanged for such a kind; converting
  // nothing while looking as if it did would mislead, so say so instead.
  if (!IsConversionKind(document_.kind)) {
    view_.Warn(kNoConversionSelected);
    return;
  }
  // The engine counts in signed 32 bits; a larger text would wrap around.
  if (document_.previewText.size() > kLargestConvertibleFile) {
    view_.Warn(kTextTooLarge);
    return;
  }
  const auto length = static_cast<std::int32_t>(document_.previewText.size());
  // The engine only reads its source, so the text itself serves as one.
  std::vector<unsigned char> destination(2 * static_cast<std::size_t>(length) + 1);
  const std::int32_t count =
      ConvertText(reinterpret_cast<const unsigned char*>(document_.previewText.data()),
                  destination.data(), length, document_.tagged, document_.kind);
  document_.previewText.assign(reinterpret_cast<const char*>(destination.data()),
                               static_cast<std::size_t>(count));
  view_.ShowPreviewAsTargetOf(document_.kind);
  view_.UpdateData(false);
}

void DocumentCommands::Save() {
  view_.UpdateData(true);
  if (document_.previewText.empty()) {
    view_.Warn(kNothingToSave);
    return;
  }
  WritePreview();
}

void DocumentCommands::SaveAs() {
  view_.UpdateData(true);
  if (document_.previewText.empty()) {
    view_.Warn(kNothingToSave);
    return;
  }
  const auto path = view_.AskFileToSave(document_.fileName);
  if (!path) return;
  document_.fileName = *path;
  WritePreview();
  view_.UpdateData(false);
}

void DocumentCommands::ConvertFilesInPlace() {
  view_.UpdateData(true);
  if (!IsConversionKind(document_.kind)) {
    view_.Warn(kNoConversionSelected);
    return;
  }
  for (const std::string& path : view_.AskFilesToConvert(document_.fileName)) {
    document_.fileName = path;
    ConvertFileInPlace(path, document_.kind, document_.tagged, document_.keepBackup);
    view_.UpdateData(false);
  }
}

void DocumentCommands::FileNameChanged() {
  view_.UpdateData(true);
  view_.EnableOpenAndSave(!document_.fileName.empty());
}

}  // namespace tavrik
