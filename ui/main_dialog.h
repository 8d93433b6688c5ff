// The main window: template 102, the Document bound to its controls, and the
// buttons routed to the document commands.
#pragma once

#include <memory>
#include <optional>

#include "document/document.h"
#include "document/document_commands.h"
#include "engine/code_page_text.h"
#include "platform/qt/framework.h"

namespace tavrik {

class CMainDialog : public CDialog {
 public:
  explicit CMainDialog(CWnd* parent = nullptr);
  ~CMainDialog() override;

  // Transfers the controls into the Document and writes the settings file.
  virtual void SaveSettings();

  const Document& document() const { return document_; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnClose() override;

 private:
  class View;

  void LoadSettings();
  void OnKindSelected();
  CPreviewPane* Preview();

  CButton chooseButton;
  Document document_;
  std::unique_ptr<View> view_;
  DocumentCommands commands_;
  // The code page the next writing transfer shows the preview in.
  std::optional<CodePage> pendingCodePage_;
};

}  // namespace tavrik
