#include "ui/main_dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <string>
#include <vector>

#include "document/settings_file.h"
#include "document/window_options.h"
#include "resources/resource_ids.h"
#include "resources/translations/translations.h"
#include "ui/conversion_list.h"
#include "ui/text_encodings.h"
#include "ui/window_chrome.h"

namespace tavrik {
namespace {

// The preview pane takes this many characters from the keyboard or a paste.
constexpr int kPreviewLimit = 2048000;

// Save As hands the dialog a name buffer of this size.
constexpr std::size_t kSaveAsNameBuffer = 1024;
// The one-step conversion's answer buffer.
constexpr unsigned kOneStepAnswerBuffer = 0x4000;

constexpr unsigned kOneStepFlags =
    OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;

// The buttons of the question before unsaved changes go, in the order of
// UnsavedAnswer.
const std::vector<std::string> kUnsavedButtons = {"&Snimi", "O&dbaci", "Otkaži"};

}  // namespace

// The window as the document commands see it.
class CMainDialog::View final : public DocumentView {
 public:
  explicit View(CMainDialog& dialog) : m_dialog(dialog) {}

  void UpdateData(bool saveAndValidate) override { m_dialog.UpdateData(saveAndValidate); }

  void ReadChoices() override {
    CDataExchange dx(&m_dialog, true);
    m_dialog.ExchangeChoices(&dx);
  }

  void Warn(const std::string& text) override { AfxMessageBox(text, MB_ICONWARNING); }

  void Report(const std::string& text) override { m_dialog.ShowStatus(text); }

  void OfferConversion(const std::string& notice, const ConversionEntry* offered) override {
    m_dialog.ShowStatus(notice, true);
    m_dialog.m_offered = offered != nullptr ? offered->number : -1;
    if (offered != nullptr) m_dialog.GetDlgItem(IDC_OFFER)->widget()->show();
  }

  bool PreviewModified() override { return m_dialog.Preview()->isModified(); }

  UnsavedAnswer AskToSaveChanges() override {
    switch (AfxQuestionBox(kUnsavedChanges, kUnsavedButtons, 2, MB_ICONQUESTION)) {
      case 0: return UnsavedAnswer::save;
      case 1: return UnsavedAnswer::discard;
      default: return UnsavedAnswer::cancel;
    }
  }

  void MarkPreviewSaved() override { m_dialog.Preview()->MarkSaved(); }

  std::optional<std::string> AskFileToChoose(const std::string& initialPath) override {
    CFileDialog fileDialog(true, nullptr, nullptr, OFN_OVERWRITEPROMPT, nullptr, &m_dialog);
    fileDialog.m_ofn.lpstrTitle = kChooseTitle;
    fileDialog.m_ofn.lpstrInitialDir = initialPath.c_str();
    if (fileDialog.DoModal() != IDOK) return std::nullopt;
    return fileDialog.GetPathName();
  }

  std::optional<std::string> AskFileToSave(const std::string& initialPath) override {
    // A name that does not fit starts the dialog empty rather than cut to a
    // different file's name.
    std::vector<char> name(kSaveAsNameBuffer, '\0');
    if (initialPath.size() < kSaveAsNameBuffer) initialPath.copy(name.data(), initialPath.size());
    CFileDialog fileDialog(false, nullptr, nullptr, OFN_OVERWRITEPROMPT, nullptr, &m_dialog);
    fileDialog.m_ofn.lpstrTitle = kSaveAsTitle;
    fileDialog.m_ofn.lpstrInitialDir = initialPath.c_str();
    fileDialog.m_ofn.lpstrFile = name.data();
    fileDialog.m_ofn.nMaxFile = static_cast<unsigned>(name.size());
    if (fileDialog.DoModal() != IDOK) return std::nullopt;
    return fileDialog.GetPathName();
  }

  std::vector<std::string> AskFilesToConvert(const std::string& initialPath) override {
    std::vector<char> answer(kOneStepAnswerBuffer, '\0');
    CFileDialog fileDialog(true, nullptr, nullptr, kOneStepFlags, kOneStepFilter, &m_dialog);
    fileDialog.m_ofn.lpstrTitle = kOneStepTitle;
    fileDialog.m_ofn.lpstrInitialDir = initialPath.c_str();
    fileDialog.m_ofn.lpstrFile = answer.data();
    fileDialog.m_ofn.nMaxFile = kOneStepAnswerBuffer;
    std::vector<std::string> paths;
    if (fileDialog.DoModal() != IDOK) return paths;
    for (POSITION position = fileDialog.GetStartPosition(); position != nullptr;)
      paths.push_back(fileDialog.GetNextPathName(position));
    return paths;
  }

  void EnableOpenAndSave(bool enable) override {
    m_dialog.GetDlgItem(IDC_OPEN)->EnableWindow(enable);
    m_dialog.GetDlgItem(IDC_SAVE)->EnableWindow(enable);
  }

  void ShowPreviewAsSourceOf(ConversionKind kind) override {
    m_dialog.m_pendingPreview = PendingPreview{false, &SourcePaneEncoding(kind)};
  }
  void ShowPreviewAsTargetOf(ConversionKind kind) override {
    m_dialog.m_pendingPreview = PendingPreview{true, &TargetPaneEncoding(kind)};
  }

 private:
  CMainDialog& m_dialog;
};

CMainDialog::CMainDialog(CWnd* parent)
    : CDialog(&MainWindowTemplate(), parent),
      m_view(std::make_unique<View>(*this)),
      m_commands(m_document, *m_view) {
  OnClicked(IDC_CHOOSE, [this] { m_commands.Choose(); });
  OnClicked(IDC_CONVERT, [this] { m_commands.Convert(); });
  OnClicked(IDC_ONE_STEP, [this] { m_commands.ConvertFilesInPlace(); });
  OnEditChange(IDC_FILE_NAME, [this] { m_commands.FileNameChanged(); });
  // Enter in the file name box means "open this file", not "end".
  OnEditReturn(IDC_FILE_NAME, [this] {
    if (GetDlgItem(IDC_OPEN)->IsWindowEnabled()) m_commands.Open();
  });
  OnClicked(IDC_SAVE, [this] { m_commands.Save(); });
  OnClicked(IDC_SAVE_AS, [this] { m_commands.SaveAs(); });
  OnClicked(IDC_OPEN, [this] { m_commands.Open(); });
  OnSelChange(IDC_KIND, [this] { OnKindSelected(); });
  // A choice counts from the moment it is made.
  OnClicked(IDC_TAGGED, [this] { m_view->ReadChoices(); });
  OnClicked(IDC_KEEP_BACKUP, [this] { m_view->ReadChoices(); });
  OnClicked(IDC_ACCURATE, [this] {
    m_view->ReadChoices();
    m_accurateChoice = m_document.accurate;
  });
  OnClicked(IDC_OFFER, [this] { TakeOffer(); });
  OnSysCommand([](unsigned id) { return OnChromeSysCommand(id); });
}

CMainDialog::~CMainDialog() = default;

CPreviewPane* CMainDialog::Preview() {
  CWnd* item = GetDlgItem(IDC_PREVIEW);
  return item != nullptr ? qobject_cast<CPreviewPane*>(item->widget()) : nullptr;
}

QLabel* CMainDialog::Label(int id) {
  CWnd* item = GetDlgItem(id);
  return item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

bool CMainDialog::OnInitDialog() {
  // However the window is started, Qt's own dialogs speak its language.
  InstallSerbianQtTexts();
  CDialog::OnInitDialog();
  InstallWindowChrome(*this);
  CPreviewPane* pane = Preview();
  pane->SetLimitText(kPreviewLimit);
  QObject::connect(pane, &CPreviewPane::encodingChanged, dialogWidget(),
                   [this] { ShowPreviewEncoding(); });
  QObject::connect(
      pane, &CPreviewPane::textNotHeld, dialogWidget(),
      [this](const QString& characters, bool replaced) { TextNotHeld(characters, replaced); });
  // Ctrl+Z and Ctrl+Y reach the preview from the buttons and the list too
  // (the edit boxes keep their own).
  auto* undo = new QShortcut(QKeySequence::Undo, dialogWidget());
  QObject::connect(undo, &QShortcut::activated, pane, &CPreviewPane::Undo);
  auto* redo = new QShortcut(QKeySequence::Redo, dialogWidget());
  QObject::connect(redo, &QShortcut::activated, pane, &CPreviewPane::Redo);

  // The whole list drops down at once, without a scroll bar to work, and
  // wide enough for its longest entry, which is wider than the box.
  if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_KIND)->widget())) {
    list->setMaxVisibleItems(std::max(list->maxVisibleItems(), list->count()));
    QAbstractItemView* view = list->view();
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth());
  }
  GetDlgItem(IDC_OFFER)->widget()->hide();
  LoadSettings();
  m_view->EnableOpenAndSave(!m_document.fileName.empty());
  m_view->ShowPreviewAsSourceOf(m_document.kind);
  UpdateData(false);
  ShowPreviewEncoding();
  return true;
}

void CMainDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  if (dx->m_bSaveAndValidate) {
    DDX_Text(dx, IDC_PREVIEW, m_document.previewText);
  } else if (m_pendingPreview) {
    // Only a command that changed the text shows it anew; every other
    // writing transfer leaves the pane (its undo history, its cursor) alone.
    CPreviewPane* pane = Preview();
    if (m_pendingPreview->replace) {
      pane->ReplaceBytes(m_document.previewText, *m_pendingPreview->encoding);
    } else {
      pane->SetBytes(m_document.previewText, *m_pendingPreview->encoding);
    }
    m_pendingPreview.reset();
  }
  DDX_Text(dx, IDC_FILE_NAME, m_document.fileName);
  ExchangeChoices(dx);
}

void CMainDialog::ExchangeChoices(CDataExchange* dx) {
  int keepBackup = m_document.keepBackup ? 1 : 0;
  DDX_Check(dx, IDC_KEEP_BACKUP, keepBackup);
  m_document.keepBackup = keepBackup != 0;
  int tagged = m_document.tagged ? 1 : 0;
  DDX_Check(dx, IDC_TAGGED, tagged);
  m_document.tagged = tagged != 0;
  int accurate = m_document.accurate ? 1 : 0;
  DDX_Check(dx, IDC_ACCURATE, accurate);
  m_document.accurate = accurate != 0;
  // The list holds conversions by number, not by position.
  int index = ListIndexOf(m_document.kind);
  DDX_CBIndex(dx, IDC_KIND, index);
  if (dx->m_bSaveAndValidate) {
    const auto entries = WindowConversions();
    m_document.kind =
        index >= 0 && index < static_cast<int>(entries.size()) ? entries[index]->number : -1;
  }
  EnableAccurate();
}

// The accurate rules are about changing the script; without a change the
// box has nothing to say.
void CMainDialog::EnableAccurate() {
  const ConversionEntry* entry = FindConversion(m_document.kind);
  if (CWnd* box = GetDlgItem(IDC_ACCURATE))
    box->EnableWindow(entry != nullptr && entry->change != ScriptChange::none);
}

// The offered conversion becomes the choice, as if picked in the list.
void CMainDialog::TakeOffer() {
  const int index = ListIndexOf(m_offered);
  GetDlgItem(IDC_OFFER)->widget()->hide();
  if (index < 0) return;
  auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_KIND)->widget());
  list->setCurrentIndex(index);
  OnKindSelected();
  ShowStatus("Izabrano: " + std::string(WindowConversions()[index]->listText));
  list->setFocus(Qt::OtherFocusReason);
}

// Another conversion picked in the list: the same bytes, read as that
// conversion's input.
void CMainDialog::OnKindSelected() {
  m_view->ReadChoices();
  if (m_document.kind < 0) return;
  FollowAccurateDefault();
  Preview()->SetEncoding(SourcePaneEncoding(m_document.kind));
}

void CMainDialog::ShowStatus(const std::string& text, bool notice) {
  QLabel* status = Label(IDC_STATUS);
  if (status == nullptr) return;
  if (CWnd* offer = GetDlgItem(IDC_OFFER)) offer->widget()->hide();
  const QString full = QString::fromStdString(text);
  // A long file name is shortened in the middle rather than cut off.
  status->setText(status->fontMetrics().elidedText(full, Qt::ElideMiddle, status->width()));
  status->setToolTip(full);
  QPalette palette = dialogWidget()->palette();
  if (notice) palette.setColor(QPalette::WindowText, QColor(170, 0, 0));
  status->setPalette(palette);
}

// The encoding's name sits on the frame's top line, at its right end, with
// the window's background behind it as behind the frame's caption.
void CMainDialog::ShowPreviewEncoding() {
  QLabel* label = Label(IDC_PREVIEW_ENCODING);
  if (label == nullptr) return;
  const QRect before = label->geometry();
  label->setText(QStringLiteral(" %1 ").arg(Preview()->encoding().name()));
  label->setAutoFillBackground(true);
  const int width = label->sizeHint().width();
  const int right = before.right();
  label->setGeometry(right - width + 1, before.top(), width, before.height());
  label->raise();
}

void CMainDialog::TextNotHeld(const QString& characters, bool replaced) {
  const std::string page = Preview()->encoding().name().toStdString();
  const std::string chars = characters.toStdString();
  const bool several = characters.toUcs4().size() > 1;
  std::string text;
  if (replaced) {
    text =
        several
            ? "Znakovi „" + chars + "“ ne postoje u kodnoj strani " + page + "; uneti su kao „?“."
            : "Znak „" + chars + "“ ne postoji u kodnoj strani " + page + "; unet je kao „?“.";
  } else {
    text = "Znak „" + chars + "“ ne postoji u kodnoj strani " + page + " i nije unet.";
  }
  ShowStatus(text, true);
}

void CMainDialog::LoadSettings() {
  const Settings settings = ReadSettingsFile(SettingsPath());
  m_document.tagged = settings.tagged;
  m_document.keepBackup = settings.keepBackup;
  m_document.kind = settings.kind;
  m_document.fileName = settings.fileName;
  m_accurateChoice = ReadWindowOptions(WindowOptionsPath()).accurate;
  FollowAccurateDefault();
}

// Until the user sets the accurate box, it says what the conversion does
// by itself: the new conversions that change the script are accurate.
void CMainDialog::FollowAccurateDefault() {
  const ConversionEntry* entry = FindConversion(m_document.kind);
  m_document.accurate = m_accurateChoice.value_or(entry != nullptr && AccurateByDefault(*entry));
  if (CWnd* box = GetDlgItem(IDC_ACCURATE)) {
    if (auto* check = qobject_cast<QAbstractButton*>(box->widget()))
      check->setChecked(m_document.accurate);
  }
}

void CMainDialog::SaveSettings() {
  UpdateData(true);
  Settings settings;
  settings.tagged = m_document.tagged;
  settings.keepBackup = m_document.keepBackup;
  settings.kind = m_document.kind;
  settings.fileName = m_document.fileName;
  WriteSettingsFile(SettingsPath(), settings);
  // Beside the record, never inside it: the record keeps its layout.
  WriteWindowOptions(WindowOptionsPath(), {.accurate = m_accurateChoice});
}

void CMainDialog::OnOK() {
  if (!m_commands.MayDiscardPreview()) return;
  SaveSettings();
  CDialog::OnOK();
}

// Esc: still no settings written.
void CMainDialog::OnCancel() {
  if (!m_commands.MayDiscardPreview()) return;
  CDialog::OnCancel();
}

void CMainDialog::OnClose() {
  if (!m_commands.MayDiscardPreview()) return;
  SaveSettings();
  // Not through OnCancel: the question has been asked.
  CDialog::OnCancel();
}

}  // namespace tavrik
