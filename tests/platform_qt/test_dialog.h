// A dialog on the main window's template with the main window's binding,
// driven by a script that runs inside its modal loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "engine/registry.h"
#include "platform/qt/dialog.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace tavrik::test {

// The program's template of that number; the main window's with its list
// filled as the window fills it (the window's conversions).
inline const DialogTemplate* TemplateFor(int templateId) {
  if (templateId != IDD_MAIN_DIALOG) return FindDialogTemplate(templateId);
  static const std::vector<const char*> texts = [] {
    std::vector<const char*> list;
    for (const ConversionEntry& entry : Conversions())
      if (entry.inWindow) list.push_back(entry.listText);
    return list;
  }();
  static const ComboItems items[] = {{IDC_KIND, texts}};
  static const DialogTemplate tpl = [] {
    DialogTemplate t = *FindDialogTemplate(IDD_MAIN_DIALOG);
    t.comboItems = items;
    return t;
  }();
  return &tpl;
}

inline int ListLength() {
  return static_cast<int>(TemplateFor(IDD_MAIN_DIALOG)->comboItems[0].items.size());
}

class TestDialog : public CDialog {
 public:
  explicit TestDialog(int templateId = IDD_MAIN_DIALOG) : CDialog(TemplateFor(templateId)) {}

  // Runs once the modal loop runs; it must end the dialog.
  std::function<void(TestDialog&)> script;

  std::string previewText;
  std::string fileName;
  int keepBackup = 0;
  int tagged = 0;
  int kind = 0;

  int okCalls = 0;
  int cancelCalls = 0;
  int closeCalls = 0;

  using CDialog::OnClicked;
  using CDialog::OnEditChange;
  using CDialog::OnSelChange;
  using CDialog::OnSysCommand;

  QWidget* Item(int id) {
    CWnd* wnd = GetDlgItem(id);
    return wnd != nullptr ? wnd->widget() : nullptr;
  }

 protected:
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    // A script that never ends the dialog must not hang the tests.
    QTimer::singleShot(20000, dialogWidget(), [this] {
      ADD_FAILURE() << "the dialog did not end";
      EndDialog(-2);
    });
    if (script)
      QTimer::singleShot(0, dialogWidget(), [this] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialogWidget()));
        script(*this);
      });
    return true;
  }

  void DoDataExchange(CDataExchange* dx) override {
    if (templateId() != IDD_MAIN_DIALOG) return;
    DDX_Text(dx, IDC_PREVIEW, previewText);
    DDX_Text(dx, IDC_FILE_NAME, fileName);
    DDX_Check(dx, IDC_KEEP_BACKUP, keepBackup);
    DDX_Check(dx, IDC_TAGGED, tagged);
    DDX_CBIndex(dx, IDC_KIND, kind);
  }

  void OnOK() override {
    ++okCalls;
    CDialog::OnOK();
  }
  void OnCancel() override {
    ++cancelCalls;
    CDialog::OnCancel();
  }
  void OnClose() override {
    ++closeCalls;
    CDialog::OnClose();
  }
};

}  // namespace tavrik::test
