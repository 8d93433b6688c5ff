// The commands behind the main window's buttons, written against a small
// view interface so they run (and are tested) without a window toolkit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/convert.h"

namespace tavrik {

inline constexpr const char* kNothingToConvert = "Nema teksta koji bi trebalo prevesti.";
inline constexpr const char* kNothingToSave = "Nema teksta koji bi trebalo snimiti.";
inline constexpr const char* kNoConversionSelected = "Izaberite vrstu pretvaranja.";
inline constexpr const char* kTextTooLarge = "Tekst je prevelik za pretvaranje.";

inline constexpr const char* kChooseTitle = "Izaberite radnu datoteku:";
inline constexpr const char* kSaveAsTitle = "Izaberite datoteku za snimanje:";
inline constexpr const char* kOneStepTitle = "Izaberite datoteku za prevođenje:";
inline constexpr const char* kOneStepFilter =
    "Sve datoteke (*.*)|*.*|Slovne datoteke (*.txt)|*.txt|"
    "HTML datoteke (*.htm;*.html)|*.htm; *.html||";

// The warning shown when a loaded file holds a 0 byte: the preview cannot
// carry it, so only the text before it is shown.
std::string CutAtZeroByteWarning(const std::string& fileName);

// What the commands need from the window. Errors of the file store are
// thrown as CFileException and not caught here: the window reports them,
// and a command ends at the step that failed.
class DocumentView {
 public:
  virtual ~DocumentView() = default;

  // true: every control into the Document; false: the whole Document into
  // the controls. Writing causes no change reaction.
  virtual void UpdateData(bool saveAndValidate) = 0;

  // A modal warning with one OK button.
  virtual void Warn(const std::string& text) = 0;

  // The file dialogs; each returns nothing when the user cancels.
  // Choose: an open dialog that lets any name through.
  virtual std::optional<std::string> AskFileToChoose(const std::string& initialPath) = 0;
  // Save As: a save dialog that asks before overwriting.
  virtual std::optional<std::string> AskFileToSave(const std::string& initialPath) = 0;
  // One-step conversion: an open dialog for existing files, with the
  // filter; every selected path, in order.
  virtual std::vector<std::string> AskFilesToConvert(const std::string& initialPath) = 0;

  virtual void EnableOpenAndSave(bool enable) = 0;

  // How the next writing transfer shows the preview bytes: as the input or
  // as the output of a conversion kind.
  virtual void ShowPreviewAsSourceOf(ConversionKind kind) = 0;
  virtual void ShowPreviewAsTargetOf(ConversionKind kind) = 0;
};

class DocumentCommands {
 public:
  DocumentCommands(Document& document, DocumentView& view) : document_(document), view_(view) {}

  void Choose();
  void Open();
  void Convert();
  void Save();
  void SaveAs();
  void ConvertFilesInPlace();
  // Reaction to a user edit of the file name box.
  void FileNameChanged();

 private:
  // previewText from fileName, cut at a 0 byte; true when it was cut.
  bool LoadPreview();
  // previewText to fileName, with the backup rule.
  void WritePreview();

  Document& document_;
  DocumentView& view_;
};

}  // namespace tavrik
