#include "document/document_commands.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "document/file_store.h"
#include "document/one_step_conversion.h"
#include "engine/converter.h"

namespace tavrik {
namespace {

// The window's conversion of a kind, or nullptr when the list shows none.
const ConversionEntry* WindowConversion(ConversionKind kind) {
  const ConversionEntry* entry = FindConversion(kind);
  return entry != nullptr && entry->inWindow ? entry : nullptr;
}

// The seven keep the engine's exact bytes: ConvertText, unless the
// accurate rules are asked for a script change.
bool ByTheTables(const ConversionEntry& entry, bool accurate) {
  return entry.number < kKindCount && !(accurate && entry.change != ScriptChange::none);
}

ConversionSpec WindowSpec(const ConversionEntry& entry, bool tagged, bool accurate) {
  ConversionSpec spec = SpecOf(entry, tagged, accurate && entry.change != ScriptChange::none);
  // A character the target cannot hold must not end the text half-way.
  spec.unmappable = Unmappable::replace;
  return spec;
}

std::uint64_t CharacterCount(const std::string& text, Encoding encoding) {
  if (IsEightBit(encoding)) return text.size();
  std::uint64_t count = 0;
  for (char byte : text)
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  return count;
}

// A general conversion of a file in place: read whole (for reading and
// writing, so a read-only file is refused untouched), converted, and
// replaced with the backup rule.
void ConvertFileBySpec(const std::string& path, const ConversionSpec& spec, bool keepBackup,
                       ConversionReport* report) {
  const std::string bytes = ReadFileBytes(path, CFile::modeReadWrite, kLargestConvertibleFile);
  const std::string converted = ConvertString(spec, bytes, report);
  WriteWithBackup(path, reinterpret_cast<const unsigned char*>(converted.data()),
                  static_cast<std::uint32_t>(converted.size()), keepBackup);
}

constexpr std::size_t kDetectionSample = 64 * 1024;

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::u8path(path), error);
}

}  // namespace

std::string CutAtZeroByteWarning(const std::string& fileName) {
  return "Datoteka „" + fileName +
         "“ sadrži nulti bajt. Pregled prikazuje samo tekst pre njega; ostatak se ne "
         "vidi i izostao bi kad biste snimili pregled.";
}

std::string GroupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, '.');
  return digits;
}

const char* CountForm(std::uint64_t n, const char* one, const char* few, const char* many) {
  const std::uint64_t lastTwo = n % 100;
  if (lastTwo >= 11 && lastTwo <= 14) return many;
  switch (n % 10) {
    case 1: return one;
    case 2: case 3: case 4: return few;
    default: return many;
  }
}

const char* EncodingTitle(Encoding encoding) {
  switch (encoding) {
    case Encoding::cp1250: return "Latinica CP1250";
    case Encoding::cp1251: return "Ćirilica CP1251";
    case Encoding::iso8859_5: return "Ćirilica ISO-8859-5";
    case Encoding::yusciiLatin: return "Latinica YUSCII";
    case Encoding::yusciiCyrillic: return "Ćirilica YUSCII";
    case Encoding::utf8: return "UTF-8";
  }
  return "";
}

const ConversionEntry* MatchingConversion(const ConversionEntry& chosen, const Detection& detected) {
  if (!detected.sure || !detected.nonAscii || detected.encoding == chosen.from) return nullptr;
  const ConversionEntry* best = nullptr;
  int bestScore = -1;
  for (const ConversionEntry& entry : Conversions()) {
    if (!entry.inWindow || entry.from != detected.encoding) continue;
    int score = 0;
    if (entry.change == chosen.change) score += 4;
    if (entry.to == chosen.to) score += 2;
    // A script change that the text's own script allows.
    if ((entry.change == ScriptChange::latinToCyrillic && detected.script == Script::latin) ||
        (entry.change == ScriptChange::cyrillicToLatin && detected.script == Script::cyrillic))
      score += 1;
    if (score > bestScore) best = &entry, bestScore = score;
  }
  return best;
}

std::string ShortName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string OpenedText(const std::string& fileName, std::uint64_t bytes) {
  return "Otvoreno: " + ShortName(fileName) + " (" + GroupedNumber(bytes) + " " +
         CountForm(bytes, "bajt", "bajta", "bajtova") + ")";
}

std::string SavedText(const std::string& fileName, bool backupKept) {
  std::string text = "Snimljeno: " + ShortName(fileName);
  if (backupKept) text += " (kopija: " + ShortName(fileName) + ".bak)";
  return text;
}

std::string ConvertedText(std::uint64_t characters, const std::string& conversion) {
  return "Pretvoreno: " + GroupedNumber(characters) + " " +
         CountForm(characters, "znak", "znaka", "znakova") + ", " + conversion;
}

std::string MismatchText(const Detection& detected, const ConversionEntry& chosen,
                         const ConversionEntry* offered) {
  std::string seen = EncodingTitle(detected.encoding);
  if (detected.encoding == Encoding::utf8 && detected.script != Script::none)
    seen += detected.script == Script::latin ? " (latinica)" : " (ćirilica)";
  std::string text = "Tekst izgleda kao " + seen + ", a „" + chosen.listText + "“ čita " +
                     EncodingTitle(chosen.from) + ".";
  if (offered != nullptr) text += std::string(" Predlog: „") + offered->listText + "“.";
  return text;
}

std::string ConvertedInPlaceText(const std::vector<std::string>& fileNames, bool backupKept) {
  if (fileNames.size() == 1) {
    std::string text = "Pretvoreno odjednom: " + ShortName(fileNames.front());
    if (backupKept) text += " (kopija: " + ShortName(fileNames.front()) + ".bak)";
    return text;
  }
  std::string text = "Pretvoreno odjednom: " + std::to_string(fileNames.size()) + " " +
                     CountForm(fileNames.size(), "datoteka", "datoteke", "datoteka");
  if (backupKept) text += " (uz kopije .bak)";
  return text;
}

bool DocumentCommands::LoadPreview() {
  std::string bytes = ReadFileBytes(document_.fileName);
  loadedBytes_ = bytes.size();
  const auto zero = bytes.find('\0');
  const bool cut = zero != std::string::npos;
  if (cut) bytes.resize(zero);
  document_.previewText = std::move(bytes);
  return cut;
}

void DocumentCommands::ReportOpened(bool cut) {
  view_.Report(OpenedText(document_.fileName, loadedBytes_));
  CheckEncoding();
  if (cut) view_.Warn(CutAtZeroByteWarning(document_.fileName));
}

void DocumentCommands::CheckEncoding() {
  const ConversionEntry* chosen = WindowConversion(document_.kind);
  if (chosen == nullptr) return;
  const std::string& text = document_.previewText;
  const Detection detected = DetectEncoding(reinterpret_cast<const unsigned char*>(text.data()),
                                            std::min(text.size(), kDetectionSample));
  if (!detected.sure || !detected.nonAscii || detected.encoding == chosen->from) return;
  const ConversionEntry* offered = MatchingConversion(*chosen, detected);
  view_.OfferConversion(OpenedText(document_.fileName, loadedBytes_) + ". " +
                            MismatchText(detected, *chosen, offered),
                        offered);
}

void DocumentCommands::WritePreview() {
  const std::string& text = document_.previewText;
  const bool backupKept = document_.keepBackup && Exists(document_.fileName);
  WriteWithBackup(document_.fileName, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<std::uint32_t>(text.size()), document_.keepBackup);
  view_.MarkPreviewSaved();
  view_.Report(SavedText(document_.fileName, backupKept));
}

bool DocumentCommands::MayDiscardPreview() {
  if (!view_.PreviewModified()) return true;
  switch (view_.AskToSaveChanges()) {
    case UnsavedAnswer::cancel:
      return false;
    case UnsavedAnswer::discard:
      return true;
    case UnsavedAnswer::save:
      break;
  }
  view_.UpdateData(true);
  if (document_.fileName.empty()) {
    SaveAs();
  } else {
    Save();
  }
  return !view_.PreviewModified();
}

void DocumentCommands::Choose() {
  view_.ReadChoices();
  const auto path = view_.AskFileToChoose(document_.fileName);
  if (!path) return;
  if (!MayDiscardPreview()) return;
  document_.fileName = *path;
  view_.EnableOpenAndSave(true);
  const bool cut = LoadPreview();
  view_.ShowPreviewAsSourceOf(document_.kind);
  view_.UpdateData(false);
  ReportOpened(cut);
}

void DocumentCommands::Open() {
  view_.ReadChoices();
  if (!MayDiscardPreview()) return;
  const bool cut = LoadPreview();
  view_.ShowPreviewAsSourceOf(document_.kind);
  view_.UpdateData(false);
  ReportOpened(cut);
}

void DocumentCommands::Convert() {
  view_.UpdateData(true);
  if (document_.previewText.empty()) {
    view_.Warn(kNothingToConvert);
    return;
  }
  // ConvertText would copy the text unchanged for such a kind; converting
  // nothing while looking as if it did would mislead, so say so instead.
  const ConversionEntry* entry = WindowConversion(document_.kind);
  if (entry == nullptr) {
    view_.Warn(kNoConversionSelected);
    return;
  }
  // The engine counts in signed 32 bits; a larger text would wrap around.
  if (document_.previewText.size() > kLargestConvertibleFile) {
    view_.Warn(kTextTooLarge);
    return;
  }
  const std::uint64_t characters = CharacterCount(document_.previewText, entry->from);
  ConversionReport report;
  if (ByTheTables(*entry, document_.accurate)) {
    const auto length = static_cast<std::int32_t>(document_.previewText.size());
    // The engine only reads its source, so the text itself serves as one.
    std::vector<unsigned char> destination(2 * static_cast<std::size_t>(length) + 1);
    const std::int32_t count =
        ConvertText(reinterpret_cast<const unsigned char*>(document_.previewText.data()),
                    destination.data(), length, document_.tagged, document_.kind);
    document_.previewText.assign(reinterpret_cast<const char*>(destination.data()),
                                 static_cast<std::size_t>(count));
  } else {
    document_.previewText = ConvertString(WindowSpec(*entry, document_.tagged, document_.accurate),
                                          document_.previewText, &report);
  }
  view_.ShowPreviewAsTargetOf(document_.kind);
  view_.UpdateData(false);
  std::string status = ConvertedText(characters, entry->listText);
  if (report.replaced > 0) status += ". " + std::string(kUnmappableReplaced);
  view_.Report(status);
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
  const ConversionEntry* entry = WindowConversion(document_.kind);
  if (entry == nullptr) {
    view_.Warn(kNoConversionSelected);
    return;
  }
  std::vector<std::string> converted;
  for (const std::string& path : view_.AskFilesToConvert(document_.fileName)) {
    document_.fileName = path;
    if (ByTheTables(*entry, document_.accurate)) {
      ConvertFileInPlace(path, document_.kind, document_.tagged, document_.keepBackup);
    } else {
      ConvertFileBySpec(path, WindowSpec(*entry, document_.tagged, document_.accurate),
                        document_.keepBackup, nullptr);
    }
    converted.push_back(path);
    view_.UpdateData(false);
  }
  if (!converted.empty()) view_.Report(ConvertedInPlaceText(converted, document_.keepBackup));
}

void DocumentCommands::FileNameChanged() {
  view_.UpdateData(true);
  view_.EnableOpenAndSave(!document_.fileName.empty());
}

}  // namespace tavrik
