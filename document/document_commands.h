// The commands behind the main window's buttons, written against a small
// view interface so they run (and are tested) without a window toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/convert.h"
#include "engine/detect.h"
#include "engine/encoding.h"
#include "engine/registry.h"

namespace tavrik {

inline constexpr const char* kNothingToConvert = "Nema teksta koji bi trebalo prevesti.";
inline constexpr const char* kNothingToSave = "Nema teksta koji bi trebalo snimiti.";
inline constexpr const char* kNoConversionSelected = "Izaberite vrstu pretvaranja.";
inline constexpr const char* kTextTooLarge = "Tekst je prevelik za pretvaranje.";
inline constexpr const char* kUnmappableReplaced =
    "Neki znakovi ne postoje u odredišnoj kodnoj strani; zamenjeni su znakom „?“.";
inline constexpr const char* kUnsavedChanges =
    "Tekst u pregledu je promenjen i nije snimljen. Da li da ga snimim?";

inline constexpr const char* kChooseTitle = "Izaberite radnu datoteku:";
inline constexpr const char* kSaveAsTitle = "Izaberite datoteku za snimanje:";
inline constexpr const char* kOneStepTitle = "Izaberite datoteku za prevođenje:";
inline constexpr const char* kOneStepFilter =
    "Sve datoteke (*.*)|*.*|Slovne datoteke (*.txt)|*.txt|"
    "HTML datoteke (*.htm;*.html)|*.htm; *.html|"
    "Prevodi, titlovi, Markdown (*.po;*.srt;*.vtt;*.sub;*.md)|"
    "*.po; *.pot; *.srt; *.vtt; *.sub; *.md|"
    "Dokumenti (*.docx;*.odt)|*.docx; *.odt||";

// The warning shown when a loaded file holds a 0 byte: the preview cannot
// carry it, so only the text before it is shown.
std::string CutAtZeroByteWarning(const std::string& fileName);

// A .docx or .odt opened for the preview: there is no text to show, and
// the one-step conversion is what converts it.
std::string PackageNotice(const std::string& fileName);
// Save or Save As of the preview onto a .docx or .odt name: refused.
std::string PackageNotSavedWarning(const std::string& fileName);
// A document whose format could not be read: failure is the place and the
// reason ("line 4: msgstr without msgid").
std::string NotConvertedInPreviewWarning(const std::string& fileName, const std::string& failure);
std::string NotConvertedInPlaceWarning(const std::string& fileName, const std::string& failure);

// "1.234": thousands grouped with dots, as Serbian writes them.
std::string GroupedNumber(std::uint64_t n);
// The Serbian form of a noun after a count: one ("1 znak", "21 znak"),
// few ("2 znaka" to "4 znaka", "22 znaka") or many ("5 znakova", "11 znakova").
const char* CountForm(std::uint64_t n, const char* one, const char* few, const char* many);

// The last part of a path: what the status line names a file by.
std::string ShortName(const std::string& path);

// The window's name of an encoding: "Latinica CP1250", "UTF-8", ...
const char* EncodingTitle(Encoding encoding);

// The entry of the window's list to offer when a text reads as detected
// but the chosen conversion expects another encoding: one that reads the
// detected encoding, doing what the chosen one does as far as can be. None
// when the detection is not sure, finds no letters beyond ASCII, or
// agrees.
const ConversionEntry* MatchingConversion(const ConversionEntry& chosen, const Detection& detected);

// The status line's texts.
std::string OpenedText(const std::string& fileName, std::uint64_t bytes);
std::string SavedText(const std::string& fileName, bool backupKept);
std::string ConvertedText(std::uint64_t characters, const std::string& conversion);
// ConvertedText of a document whose text alone changed, " (kao .po)" after.
std::string ConvertedDocumentText(std::uint64_t characters, const std::string& conversion,
                                  const char* formatName);
std::string MismatchText(const Detection& detected, const ConversionEntry& chosen,
                         const ConversionEntry* offered);
std::string ConvertedInPlaceText(const std::vector<std::string>& fileNames, bool backupKept);

// The answer to the question before unsaved changes go.
enum class UnsavedAnswer { save, discard, cancel };

// What the commands need from the window. Errors of the file store are
// thrown as CFileException and not caught here: the window reports them,
// and a command ends at the step that failed.
class DocumentView {
 public:
  virtual ~DocumentView() = default;

  // true: every control into the Document; false: the whole Document into
  // the controls. Writing causes no change reaction, and shows the preview
  // text only when a command announced a new one (below).
  virtual void UpdateData(bool saveAndValidate) = 0;
  // The conversion list and the check boxes into the Document: a choice
  // counts from the moment it is made.
  virtual void ReadChoices() = 0;

  // A modal warning with one OK button.
  virtual void Warn(const std::string& text) = 0;
  // The status line under the preview.
  virtual void Report(const std::string& text) = 0;
  // A notice on the status line that the text does not look like what the
  // chosen conversion reads, with a button that picks offered (if any).
  // The window never switches by itself.
  virtual void OfferConversion(const std::string& notice, const ConversionEntry* offered) = 0;

  // Whether the preview holds changes that are not on disk, and the
  // question whether to save them first.
  virtual bool PreviewModified() = 0;
  virtual UnsavedAnswer AskToSaveChanges() = 0;
  // What the preview shows is now on disk.
  virtual void MarkPreviewSaved() = 0;

  // The file dialogs; each returns nothing when the user cancels.
  // Choose: an open dialog that lets any name through.
  virtual std::optional<std::string> AskFileToChoose(const std::string& initialPath) = 0;
  // Save As: a save dialog that asks before overwriting.
  virtual std::optional<std::string> AskFileToSave(const std::string& initialPath) = 0;
  // One-step conversion: an open dialog for existing files, with the
  // filter; every selected path, in order.
  virtual std::vector<std::string> AskFilesToConvert(const std::string& initialPath) = 0;

  virtual void EnableOpenAndSave(bool enable) = 0;

  // How the next writing transfer shows the preview text: as a newly loaded
  // input of a conversion kind, or as its output, a step that can be undone.
  virtual void ShowPreviewAsSourceOf(ConversionKind kind) = 0;
  virtual void ShowPreviewAsTargetOf(ConversionKind kind) = 0;
};

class DocumentCommands {
 public:
  DocumentCommands(Document& document, DocumentView& view) : m_document(document), m_view(view) {}

  void Choose();
  void Open();
  void Convert();
  void Save();
  void SaveAs();
  void ConvertFilesInPlace();
  // Reaction to a user edit of the file name box.
  void FileNameChanged();
  // Before unsaved changes of the preview would go: asks, and saves when
  // told to. False when the user would rather keep them (or the save did
  // not happen).
  bool MayDiscardPreview();

 private:
  enum class Loaded { whole, cut, package };
  // previewText from fileName, cut at a 0 byte; a .docx or .odt leaves it
  // empty, since its bytes are no text.
  Loaded LoadPreview();
  // After Choose or Open: the status line, the encoding check and the
  // warnings the load calls for.
  void ReportLoaded(Loaded loaded);
  // previewText to fileName, with the backup rule; reports it.
  void WritePreview();
  void ReportOpened(bool cut);
  // A .docx or .odt name takes no text from the preview.
  bool RefusePackageName(const std::string& fileName);
  // The detection's word on the loaded text against the chosen conversion.
  void CheckEncoding();

  Document& m_document;
  DocumentView& m_view;
  std::uint64_t m_loadedBytes = 0;
};

}  // namespace tavrik
