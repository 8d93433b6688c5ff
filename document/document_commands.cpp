/*
 * Runs the main window's commands on one shared Document, reaching the user and the controls
 * through the view alone. A command first draws what it needs from the controls, leaves early when
 * a precondition fails, then changes the Document and, where the controls must follow, writes it
 * back with UpdateData(false). New preview text has to be announced with ShowPreviewAsSourceOf or
 * ShowPreviewAsTargetOf before that write, or the view would not show it. The free functions build
 * the Serbian messages and choose the conversion to offer. Errors of the file store are not caught
 * here, so they end a command where they arise.
 */
#include "document/document_commands.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "document/file_store.h"
#include "document/format_failure_text.h"
#include "document/one_step_conversion.h"
#include "engine/converter.h"
#include "formats/document.h"

namespace tavrik {
namespace {

// The window's conversion of a kind, or nullptr when the list shows none.
const ConversionEntry* WindowConversion(ConversionKind kind) {
  // An entry can be registered and still not be in the window's list; both misses give nullptr, so
  // callers need one test.
  const ConversionEntry* entry = FindConversion(kind);
  return entry != nullptr && entry->inWindow ? entry : nullptr;
}

// In an eight-bit encoding a character is one byte. Otherwise the text is taken as UTF-8 and
// continuation bytes (10xxxxxx) are skipped: "č" is C4 8D, where C4 counts and 8D does not, so it
// adds 1.
std::uint64_t CharacterCount(const std::string& text, Encoding encoding) {
  if (IsEightBit(encoding)) return text.size();
  std::uint64_t count = 0;
  for (char byte : text)
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  return count;
}

// CheckEncoding looks at no more than this much of the preview, which bounds its cost for a large
// file; letters after the first 65,536 bytes have no say.
constexpr std::size_t kDetectionSample = 64 * 1024;

// With the error_code overload a path that cannot be examined counts as absent instead of
// throwing.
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

std::string PackageNotice(const std::string& fileName) {
  return "Datoteka „" + fileName +
         "“ je dokument programa za obradu teksta, a ne tekst za pregled. Pretvara je dugme "
         "„Odjednom...“, u mestu (uz kopiju .bak kad je uključeno „Sačuvaj kopiju“).";
}

std::string PackageNotSavedWarning(const std::string& fileName) {
  return "Datoteka „" + fileName +
         "“ je dokument programa za obradu teksta; tekst iz pregleda se u nju ne snima. "
         "Izaberite drugo ime.";
}

std::string NotConvertedInPreviewWarning(const std::string& fileName, const std::string& failure) {
  return "Tekst datoteke „" + fileName + "“ nije pretvoren: " + SerbianFailureText(failure) +
         ". Pregled je ostao kakav je bio.";
}

std::string NotConvertedInPlaceWarning(const std::string& fileName, const std::string& failure) {
  return "Datoteka „" + fileName + "“ nije pretvorena: " + SerbianFailureText(failure) +
         ". Ostala je kakva je bila, bez nove kopije .bak.";
}

std::string GroupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so an inserted dot never shifts a position still to come: 1234567 gets
  // dots at 4 and then 1, giving 1.234.567. The index is signed because it ends at zero or below;
  // for 123 it starts at 0 and nothing is inserted.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, '.');
  return digits;
}

const char* CountForm(std::uint64_t n, const char* one, const char* few, const char* many) {
  // The teens are settled before the last digit is looked at: 111 and 112 take many, although 101
  // takes one and 102 takes few. Zero falls to many.
  const std::uint64_t lastTwo = n % 100;
  if (lastTwo >= 11 && lastTwo <= 14) return many;
  switch (n % 10) {
    case 1: return one;
    case 2:
    case 3:
    case 4: return few;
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

// Scores each window entry that reads the detected encoding. The weights 4, 2 and 1 make the same
// script change outweigh the other two together (4 against 2 + 1), and the same target outweigh
// the script hint.
const ConversionEntry* MatchingConversion(const ConversionEntry& chosen,
                                          const Detection& detected) {
  if (!detected.sure || !detected.nonAscii || detected.encoding == chosen.from) return nullptr;
  const ConversionEntry* best = nullptr;
  // Below the lowest score, so an entry that scores 0 is still offered when nothing better reads
  // the detected encoding.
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
    // Strictly greater: on a tie the entry that comes first in Conversions() stays.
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

std::string ConvertedDocumentText(std::uint64_t characters, const std::string& conversion,
                                  const char* formatName) {
  return ConvertedText(characters, conversion) + " (kao ." + formatName + ")";
}

std::string MismatchText(const Detection& detected, const ConversionEntry& chosen,
                         const ConversionEntry* offered) {
  // UTF-8 alone gets the script added, since the other titles already name theirs.
  std::string seen = EncodingTitle(detected.encoding);
  if (detected.encoding == Encoding::utf8 && detected.script != Script::none)
    seen += detected.script == Script::latin ? " (latinica)" : " (ćirilica)";
  // Short enough for the status line beside the offer's button.
  if (offered != nullptr) return "Izgleda kao " + seen + "; predlog: „" + offered->listText + "“.";
  return "Izgleda kao " + seen + ", a „" + chosen.listText + "“ čita " +
         EncodingTitle(chosen.from) + ".";
}

// One file is named, several are counted: three give "3 datoteke", five "5 datoteka".
// ConvertFilesInPlace can pass keepBackup itself as backupKept, because its conversion requires
// that each file already exists.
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

DocumentCommands::Loaded DocumentCommands::LoadPreview() {
  // A failed read throws here, before the old preview text or the old size is touched.
  std::string bytes = ReadFileBytes(m_document.fileName);
  // Taken before the cut below, so the status line gives the size of the file and not of the part
  // shown.
  m_loadedBytes = bytes.size();
  // Must come before the search for a 0 byte: the bytes of a zip package normally hold some, and
  // it would be shown as a cut text.
  if (formats::IsPackage(WindowFormat(m_document.fileName, bytes, m_document.tagged))) {
    m_document.previewText.clear();
    return Loaded::package;
  }
  const auto zero = bytes.find('\0');
  const bool cut = zero != std::string::npos;
  // Keeps previewText free of 0 bytes. A file that starts with one gives an empty preview and
  // still counts as cut.
  if (cut) bytes.resize(zero);
  m_document.previewText = std::move(bytes);
  return cut ? Loaded::cut : Loaded::whole;
}

// Called after the controls are updated, so a modal warning appears over the new preview. A
// package skips the encoding check, having left no text to examine.
void DocumentCommands::ReportLoaded(Loaded loaded) {
  if (loaded == Loaded::package) {
    m_view.Report("Nije za pregled: " + ShortName(m_document.fileName));
    m_view.Warn(PackageNotice(m_document.fileName));
    return;
  }
  ReportOpened(loaded == Loaded::cut);
}

// The order matters: an offer from CheckEncoding uses the same status line, so it has to follow
// the opening message, and the modal warning comes last.
void DocumentCommands::ReportOpened(bool cut) {
  m_view.Report(OpenedText(m_document.fileName, m_loadedBytes));
  CheckEncoding();
  if (cut) m_view.Warn(CutAtZeroByteWarning(m_document.fileName));
}

bool DocumentCommands::RefusePackageName(const std::string& fileName) {
  // No content is passed, so the decision rests on the name: what would be written is preview
  // text, whatever the file holds now.
  if (!formats::IsPackage(formats::ChooseFormat(fileName, {}))) return false;
  m_view.Warn(PackageNotSavedWarning(fileName));
  return true;
}

void DocumentCommands::CheckEncoding() {
  const ConversionEntry* chosen = WindowConversion(m_document.kind);
  if (chosen == nullptr) return;
  const std::string& text = m_document.previewText;
  const Detection detected = DetectEncoding(reinterpret_cast<const unsigned char*>(text.data()),
                                            std::min(text.size(), kDetectionSample));
  // MatchingConversion makes the same test. Made here first, it leaves one meaning for a nullptr
  // below: no window entry reads the detected encoding. The notice is then shown without an offer.
  if (!detected.sure || !detected.nonAscii || detected.encoding == chosen->from) return;
  const ConversionEntry* offered = MatchingConversion(*chosen, detected);
  m_view.OfferConversion(MismatchText(detected, *chosen, offered), offered);
}

void DocumentCommands::WritePreview() {
  const std::string& text = m_document.previewText;
  // Asked before writing, since afterwards the file exists in either case and a first save would
  // claim a backup copy that was never made.
  const bool backupKept = m_document.keepBackup && Exists(m_document.fileName);
  WriteWithBackup(m_document.fileName, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<std::uint32_t>(text.size()), m_document.keepBackup);
  // Reached only when the write did not throw. After a failure the preview still counts as
  // modified, which MayDiscardPreview relies on.
  m_view.MarkPreviewSaved();
  m_view.Report(SavedText(m_document.fileName, backupKept));
}

bool DocumentCommands::MayDiscardPreview() {
  if (!m_view.PreviewModified()) return true;
  switch (m_view.AskToSaveChanges()) {
    case UnsavedAnswer::cancel: return false;
    case UnsavedAnswer::discard: return true;
    case UnsavedAnswer::save: break;
  }
  // Choose and Open have so far read just the choices, while the test below needs the current file
  // name.
  m_view.UpdateData(true);
  if (m_document.fileName.empty()) {
    SaveAs();
  } else {
    Save();
  }
  // Save and SaveAs return nothing, and may end without writing: an empty preview, a package name,
  // a cancelled dialog. The modified flag tells whether the text really reached the disk.
  return !m_view.PreviewModified();
}

void DocumentCommands::Choose() {
  m_view.ReadChoices();
  const auto path = m_view.AskFileToChoose(m_document.fileName);
  if (!path) return;
  // The new path stays in a local variable until this question is settled, because a save made
  // here must go to the old file name.
  if (!MayDiscardPreview()) return;
  m_document.fileName = *path;
  m_view.EnableOpenAndSave(true);
  const Loaded loaded = LoadPreview();
  // Before UpdateData(false), which shows the preview text only when it has been announced.
  m_view.ShowPreviewAsSourceOf(m_document.kind);
  m_view.UpdateData(false);
  ReportLoaded(loaded);
}

void DocumentCommands::Open() {
  m_view.ReadChoices();
  if (!MayDiscardPreview()) return;
  const Loaded loaded = LoadPreview();
  m_view.ShowPreviewAsSourceOf(m_document.kind);
  m_view.UpdateData(false);
  ReportLoaded(loaded);
}

void DocumentCommands::Convert() {
  m_view.UpdateData(true);
  if (m_document.previewText.empty()) {
    m_view.Warn(kNothingToConvert);
    return;
  }
  // ConvertText would copy the text unchanged for such a kind; converting
  // nothing while looking as if it did would mislead, so say so instead.
  const ConversionEntry* entry = WindowConversion(m_document.kind);
  if (entry == nullptr) {
    m_view.Warn(kNoConversionSelected);
    return;
  }
  // The engine counts in signed 32 bits; a larger text would wrap around.
  if (m_document.previewText.size() > kLargestConvertibleFile) {
    m_view.Warn(kTextTooLarge);
    return;
  }
  // Counted now, in the encoding the conversion reads, because previewText is replaced below.
  const std::uint64_t characters = CharacterCount(m_document.previewText, entry->from);
  // The preview holds the text of its file: a catalogue, subtitles,
  // Markdown or (tagged) HTML keep everything but their text.
  formats::DocumentFormat format =
      WindowFormat(m_document.fileName, m_document.previewText, m_document.tagged);
  // Text typed under a package's name is no package.
  if (formats::IsPackage(format)) format = formats::DocumentFormat::text;
  ConversionReport report;
  // Three ways to convert: a recognised format changes its text alone, the tables serve the kinds
  // they cover, and ConvertString takes the rest, including accurate script changes.
  if (format != formats::DocumentFormat::text) {
    formats::DocumentOutcome outcome = formats::ConvertDocumentText(
        format, WindowParams(*entry, m_document.tagged, m_document.accurate),
        m_document.previewText);
    // Returns before previewText is assigned, so a document that could not be read leaves the
    // preview as it was.
    if (!outcome.converted) {
      m_view.Warn(NotConvertedInPreviewWarning(m_document.fileName, formats::FailureText(outcome)));
      return;
    }
    m_document.previewText = std::move(outcome.output);
    report = outcome.report;
  } else if (ByTheTables(*entry, m_document.accurate)) {
    // The size check above keeps this cast in range. The buffer holds two bytes for each source
    // byte and one more, so 100 bytes get 201; the length is widened first so that doubling cannot
    // overflow 32 bits.
    const auto length = static_cast<std::int32_t>(m_document.previewText.size());
    // The engine only reads its source, so the text itself serves as one.
    std::vector<unsigned char> destination(2 * static_cast<std::size_t>(length) + 1);
    const std::int32_t count =
        ConvertText(reinterpret_cast<const unsigned char*>(m_document.previewText.data()),
                    destination.data(), length, m_document.tagged, m_document.kind);
    // Takes over just the count bytes written, not the whole buffer.
    m_document.previewText.assign(reinterpret_cast<const char*>(destination.data()),
                                  static_cast<std::size_t>(count));
  } else {
    m_document.previewText =
        ConvertString(WindowParams(*entry, m_document.tagged, m_document.accurate),
                      m_document.previewText, &report);
  }
  m_view.ShowPreviewAsTargetOf(m_document.kind);
  m_view.UpdateData(false);
  std::string status =
      format == formats::DocumentFormat::text
          ? ConvertedText(characters, entry->listText)
          : ConvertedDocumentText(characters, entry->listText, formats::FormatName(format));
  if (report.replaced > 0) status += ". " + std::string(kUnmappableReplaced);
  m_view.Report(status);
}

void DocumentCommands::Save() {
  m_view.UpdateData(true);
  if (m_document.previewText.empty()) {
    m_view.Warn(kNothingToSave);
    return;
  }
  if (RefusePackageName(m_document.fileName)) return;
  WritePreview();
}

void DocumentCommands::SaveAs() {
  m_view.UpdateData(true);
  if (m_document.previewText.empty()) {
    m_view.Warn(kNothingToSave);
    return;
  }
  const auto path = m_view.AskFileToSave(m_document.fileName);
  if (!path) return;
  if (RefusePackageName(*path)) return;
  // Adopted only after the dialog and the package check, so a cancelled or refused name leaves the
  // Document on its old file.
  m_document.fileName = *path;
  WritePreview();
  m_view.UpdateData(false);
}

void DocumentCommands::ConvertFilesInPlace() {
  m_view.UpdateData(true);
  const ConversionEntry* entry = WindowConversion(m_document.kind);
  if (entry == nullptr) {
    m_view.Warn(kNoConversionSelected);
    return;
  }
  std::vector<std::string> converted;
  std::uint64_t replaced = 0;
  for (const std::string& path : m_view.AskFilesToConvert(m_document.fileName)) {
    // Set before converting, so after a failure the Document names the file that failed.
    m_document.fileName = path;
    try {
      replaced += ConvertFileInPlace(path, m_document.kind, m_document.tagged,
                                     m_document.keepBackup, m_document.accurate)
                      .replaced;
    } catch (const CDocumentNotConverted& error) {
      // The files before it stay converted; this one and those after it
      // are left alone, as after a file error.
      if (!converted.empty()) m_view.Report(ConvertedInPlaceText(converted, m_document.keepBackup));
      m_view.Warn(NotConvertedInPlaceWarning(error.FileName(), error.Failure()));
      return;
    }
    // Added only once its conversion has returned, so the list names finished files alone, also
    // when a later one fails.
    converted.push_back(path);
    m_view.UpdateData(false);
  }
  // A cancelled dialog gives an empty list, and the status line stays as it was.
  if (converted.empty()) return;
  std::string status = ConvertedInPlaceText(converted, m_document.keepBackup);
  if (replaced > 0) status += ". " + std::string(kUnmappableReplaced);
  m_view.Report(status);
}

void DocumentCommands::FileNameChanged() {
  m_view.UpdateData(true);
  m_view.EnableOpenAndSave(!m_document.fileName.empty());
}

}  // namespace tavrik
