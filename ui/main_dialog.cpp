#include "ui/main_dialog.h"

#include <QComboBox>
#include <string>
#include <vector>

#include "document/settings_file.h"
#include "resources/resource_ids.h"
#include "ui/window_chrome.h"

namespace tavrik {
namespace {

// The preview pane takes this many characters from the keyboard or a paste.
constexpr int kPreviewLimit = 2048000;

// Save As hands the dialog a name buffer of this size.
constexpr std::size_t kSaveAsNameBuffer = 1024;
// The one-step conversion's answer buffer.
constexpr unsigned kOneStepAnswerBuffer = 0x4000;

constexpr unsigned kOneStepFlags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                                   OFN_EXPLORER | OFN_ENABLESIZING;

}  // namespace

// The window as the document commands see it.
class CMainDialog::View final : public DocumentView {
 public:
  explicit View(CMainDialog& dialog) : dialog_(dialog) {}

  void UpdateData(bool saveAndValidate) override { dialog_.UpdateData(saveAndValidate); }

  void Warn(const std::string& text) override { AfxMessageBox(text, MB_ICONWARNING); }

  std::optional<std::string> AskFileToChoose(const std::string& initialPath) override {
    CFileDialog fileDialog(true, nullptr, nullptr, OFN_OVERWRITEPROMPT, nullptr, &dialog_);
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
    CFileDialog fileDialog(false, nullptr, nullptr, OFN_OVERWRITEPROMPT, nullptr, &dialog_);
    fileDialog.m_ofn.lpstrTitle = kSaveAsTitle;
    fileDialog.m_ofn.lpstrInitialDir = initialPath.c_str();
    fileDialog.m_ofn.lpstrFile = name.data();
    fileDialog.m_ofn.nMaxFile = static_cast<unsigned>(name.size());
    if (fileDialog.DoModal() != IDOK) return std::nullopt;
    return fileDialog.GetPathName();
  }

  std::vector<std::string> AskFilesToConvert(const std::string& initialPath) override {
    std::vector<char> answer(kOneStepAnswerBuffer, '\0');
    CFileDialog fileDialog(true, nullptr, nullptr, kOneStepFlags, kOneStepFilter, &dialog_);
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
    dialog_.GetDlgItem(IDC_OPEN)->EnableWindow(enable);
    dialog_.GetDlgItem(IDC_SAVE)->EnableWindow(enable);
  }

  void ShowPreviewAsSourceOf(ConversionKind kind) override {
    dialog_.pendingCodePage_ = SourceCodePage(kind);
  }
  void ShowPreviewAsTargetOf(ConversionKind kind) override {
    dialog_.pendingCodePage_ = TargetCodePage(kind);
  }

 private:
  CMainDialog& dialog_;
};

CMainDialog::CMainDialog(CWnd* parent)
    : CDialog(IDD_MAIN_DIALOG, parent),
      view_(std::make_unique<View>(*this)),
      commands_(document_, *view_) {
  OnClicked(IDC_CHOOSE, [this] { commands_.Choose(); });
  OnClicked(IDC_CONVERT, [this] { commands_.Convert(); });
  OnClicked(IDC_ONE_STEP, [this] { commands_.ConvertFilesInPlace(); });
  OnEditChange(IDC_FILE_NAME, [this] { commands_.FileNameChanged(); });
  OnClicked(IDC_SAVE, [this] { commands_.Save(); });
  OnClicked(IDC_SAVE_AS, [this] { commands_.SaveAs(); });
  OnClicked(IDC_OPEN, [this] { commands_.Open(); });
  OnSelChange(IDC_KIND, [this] { OnKindSelected(); });
  OnSysCommand([](unsigned id) { return OnChromeSysCommand(id); });
}

CMainDialog::~CMainDialog() = default;

CPreviewPane* CMainDialog::Preview() {
  CWnd* item = GetDlgItem(IDC_PREVIEW);
  return item != nullptr ? qobject_cast<CPreviewPane*>(item->widget()) : nullptr;
}

bool CMainDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  InstallWindowChrome(*this);
  Preview()->SetLimitText(kPreviewLimit);
  LoadSettings();
  view_->EnableOpenAndSave(!document_.fileName.empty());
  pendingCodePage_ = SourceCodePage(document_.kind);
  UpdateData(false);
  return true;
}

void CMainDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_CHOOSE, chooseButton);
  if (!dx->m_bSaveAndValidate && pendingCodePage_) {
    // The pane is about to get new bytes: empty it first, so that changing
    // its code page does not redisplay the old ones.
    CPreviewPane* pane = Preview();
    if (pane != nullptr && pane->codePage() != *pendingCodePage_) {
      pane->SetBytes({});
      pane->SetCodePage(*pendingCodePage_);
    }
    pendingCodePage_.reset();
  }
  DDX_Text(dx, IDC_PREVIEW, document_.previewText);
  DDX_Text(dx, IDC_FILE_NAME, document_.fileName);
  int keepBackup = document_.keepBackup ? 1 : 0;
  DDX_Check(dx, IDC_KEEP_BACKUP, keepBackup);
  document_.keepBackup = keepBackup != 0;
  int tagged = document_.tagged ? 1 : 0;
  DDX_Check(dx, IDC_TAGGED, tagged);
  document_.tagged = tagged != 0;
  DDX_CBIndex(dx, IDC_KIND, document_.kind);
}

// Another conversion picked in the list: the same bytes, read as that
// conversion's input. The Document learns of the choice at the next read.
void CMainDialog::OnKindSelected() {
  auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_KIND)->widget());
  if (list == nullptr || list->currentIndex() < 0) return;
  Preview()->SetCodePage(SourceCodePage(list->currentIndex()));
}

void CMainDialog::LoadSettings() {
  const Settings settings = ReadSettingsFile(SettingsPath());
  document_.tagged = settings.tagged;
  document_.keepBackup = settings.keepBackup;
  document_.kind = settings.kind;
  document_.fileName = settings.fileName;
}

void CMainDialog::SaveSettings() {
  UpdateData(true);
  Settings settings;
  settings.tagged = document_.tagged;
  settings.keepBackup = document_.keepBackup;
  settings.kind = document_.kind;
  settings.fileName = document_.fileName;
  WriteSettingsFile(SettingsPath(), settings);
}

void CMainDialog::OnOK() {
  SaveSettings();
  CDialog::OnOK();
}

void CMainDialog::OnClose() {
  SaveSettings();
  CDialog::OnClose();
}

}  // namespace tavrik
