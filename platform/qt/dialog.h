// Modal dialogs built from a dialog template the application hands in, with
// the transfer between controls and members and the handler routing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/qt/dialog_template.h"
#include "platform/qt/wnd.h"

namespace tavrik {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class CDialog;
class DialogWindow;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, bool saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  bool m_bSaveAndValidate;  // true: controls -> members
  CDialog* m_pDlgWnd;
};

// Edit box: the file name bytes <-> the box's text, by the scheme of
// utf8_text.h (the file dialogs use it too). Preview pane: its bytes, in
// the encoding it shows; writing gives it a new text.
void DDX_Text(CDataExchange* dx, int id, std::string& value);
// Check box: 0 unchecked, 1 checked.
void DDX_Check(CDataExchange* dx, int id, int& value);
// Combo box: selected index, -1 for none; writing an index that names no
// entry clears the selection.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Attaches control to the dialog's control id at the first transfer.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class CDialog : public CWnd {
 public:
  // The template is the caller's and must outlive the dialog; nullptr makes
  // DoModal fail.
  explicit CDialog(const DialogTemplate* tpl, CWnd* parent = nullptr);
  ~CDialog() override;

  // Builds the dialog from its template, initialises it and runs it modally.
  // Returns IDOK, IDCANCEL (or the code given to EndDialog), or -1 without
  // a template.
  int DoModal();

  // true: every bound control into its member; false: every member into its
  // control. Notifications the transfer causes are not dispatched.
  bool UpdateData(bool saveAndValidate = true);

  // The control of an id, or nullptr (also before DoModal builds the dialog).
  CWnd* GetDlgItem(int id);

  void EndDialog(int result);

  CMenu* GetSystemMenu(bool revert) override;

  // The Qt dialog while it exists (between DoModal's start and end).
  QDialog* dialogWidget() const;

  int templateId() const { return m_tpl != nullptr ? m_tpl->id : 0; }

 protected:
  // Fills the combo boxes from the template, then UpdateData(false). The
  // result says whether the first tab stop gets the focus.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange* dx);
  // UpdateData(true), then ends with IDOK (not when the transfer fails).
  virtual void OnOK();
  // Ends with IDCANCEL; reads nothing. Esc comes here.
  virtual void OnCancel();
  // The close box, Alt+F4 or the system menu's close: default OnCancel. Esc
  // does not come here.
  virtual void OnClose();

  // Message-map stand-ins. Each handler runs inside the layer's error
  // report: a file error or a memory shortage ends the handler, is shown in
  // a message box, and the window goes on.
  void OnClicked(int id, std::function<void()> handler);
  // User edits of an edit box only; never for transfers.
  void OnEditChange(int id, std::function<void()> handler);
  // Return or Enter in an edit box: the handler runs instead of the
  // default button.
  void OnEditReturn(int id, std::function<void()> handler);
  // Selection changes of a combo box by the user.
  void OnSelChange(int id, std::function<void()> handler);
  // Items of the system menu (command number as the menu gives it).
  // Commands without a handler, and SC_CLOSE, get the default processing.
  // The handler returns true when it handled the command.
  void OnSysCommand(std::function<bool(unsigned id)> handler);

 private:
  friend class DialogWindow;
  void Build();
  void Connect(QWidget* control, int id);
  void TearDown();
  friend void DDX_Control(CDataExchange* dx, int id, CWnd& control);
  void Dispatch(const std::function<void()>& handler);
  void Clicked(int id);
  void SystemCommand(unsigned id);
  void ShowSystemMenu(int x, int y);

  const DialogTemplate* m_tpl;
  CWnd* m_parent;
  DialogWindow* m_dialog = nullptr;
  bool m_transferring = false;
  bool m_initialised = false;
  int m_result = IDCANCEL;
  std::map<int, std::unique_ptr<CWnd>> m_items;
  std::map<int, std::function<void()>> m_clicked;
  std::map<int, std::function<void()>> m_editChanged;
  std::map<int, std::function<void()>> m_selChanged;
  std::map<int, std::function<void()>> m_editReturn;
  std::function<bool(unsigned)> m_sysCommand;
  std::vector<CWnd*> m_attached;
  bool m_ended = false;
  std::unique_ptr<CMenu> m_systemMenu;
};

}  // namespace tavrik
