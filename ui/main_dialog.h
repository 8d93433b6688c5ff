// The main window: template 102, the Document bound to its controls, and the
// buttons routed to the document commands.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/document.h"
#include "document/document_commands.h"
#include "platform/qt/framework.h"

class QLabel;

namespace tavrik {

class CMainDialog : public CDialog {
 public:
  explicit CMainDialog(CWnd* parent = nullptr);
  ~CMainDialog() override;

  // Transfers the controls into the Document and writes the settings file.
  virtual void SaveSettings();

  const Document& document() const { return m_document; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;

 private:
  class View;
  // How the next writing transfer shows the preview text.
  struct PendingPreview {
    bool replace;  // an undoable step (a conversion), else a new text
    const TextEncoding* encoding;
  };

  void LoadSettings();
  void ExchangeChoices(CDataExchange* dx);
  void EnableAccurate();
  void FollowAccurateDefault();
  void OnKindSelected();
  void TakeOffer();
  void ShowStatus(const std::string& text, bool notice = false);
  void ShowPreviewEncoding();
  void TextNotHeld(const QString& characters, bool replaced);
  CPreviewPane* Preview();
  QLabel* Label(int id);

  Document m_document;
  std::unique_ptr<View> m_view;
  DocumentCommands m_commands;
  std::optional<PendingPreview> m_pendingPreview;
  ConversionKind m_offered = -1;  // what the offer button picks
  // The accurate box as the user set it; until then it follows the
  // conversion's default.
  std::optional<bool> m_accurateChoice;
};

}  // namespace tavrik
