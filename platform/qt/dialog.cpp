/*
 * Runs a modal dialog from template to result. DoModal builds the window, wraps each control that
 * has an id in a CWnd, connects its signals, calls OnInitDialog and enters Qt's event loop until
 * EndDialog closes it. The signals look up handlers by control id and run them through Dispatch,
 * which reports their errors. m_transferring silences those signals while UpdateData writes to the
 * controls. TearDown returns the object to its unbuilt state, so DoModal can run again with the
 * handlers still registered.
 */
#include "platform/qt/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

#include "platform/qt/dialog_layout.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/error_report.h"
#include "platform/qt/win_app.h"

namespace tavrik {
namespace {

// Return in an edit box with a handler of its own runs that handler; the
// dialog's default button does not see the key.
class ReturnFilter : public QObject {
 public:
  ReturnFilter(QObject* parent, std::function<bool()> handle)
      : QObject(parent), m_handle(std::move(handle)) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier, so it is masked out and counts as plain
    // Enter; Shift+Return still goes the normal way.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || mods != Qt::NoModifier)
      return false;
    // True consumes the key; false, when the id has no handler, lets it travel on to the default
    // button.
    return m_handle();
  }

 private:
  std::function<bool()> m_handle;
};

}  // namespace

CDialog::CDialog(const DialogTemplate* tpl, CWnd* parent) : m_tpl(tpl), m_parent(parent) {}

// Controls attached by DDX_Control are members of the derived class, gone by now.
CDialog::~CDialog() {
  // Emptied first, so that TearDown's Detach loop has no pointers left to follow.
  m_attached.clear();
  TearDown();
}

void CDialog::TearDown() {
  // The wrappers let go of their widgets before deleting m_dialog destroys those widgets as its
  // children.
  for (CWnd* control : m_attached) control->Detach();
  m_attached.clear();
  m_items.clear();
  // The system menu belongs to the window: the next run starts afresh.
  m_systemMenu.reset();
  Detach();
  delete m_dialog;
  m_dialog = nullptr;
  m_initialised = false;
}

int CDialog::DoModal() {
  const DialogTemplate* tpl = m_tpl;
  if (tpl == nullptr || QApplication::instance() == nullptr) return -1;
  TearDown();

  // Without a parent the program's main window owns the dialog while it
  // runs, so that the main window takes no input meanwhile.
  QWidget* owner = m_parent != nullptr ? m_parent->widget() : nullptr;
  // A dialog that is itself the main window must not become its own owner.
  if (owner == nullptr && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr &&
      AfxGetApp()->m_pMainWnd != this)
    owner = AfxGetApp()->m_pMainWnd->widget();
  m_dialog = new DialogWindow(this, owner);
  m_dialog->setWindowTitle(QString::fromUtf8(tpl->caption));
  m_dialog->setModal(true);
  Attach(m_dialog);
  const BuiltDialog built = BuildDialog(m_dialog, *tpl);
  for (const BuiltControl& b : built.controls) {
    // Controls without an id get neither a wrapper nor signals, so GetDlgItem cannot find them.
    if (b.tpl->id == kNoControlId) continue;
    auto wnd = std::make_unique<CWnd>();
    wnd->Attach(b.widget);
    Connect(b.widget, b.tpl->id);
    m_items[b.tpl->id] = std::move(wnd);
  }
  auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), m_dialog);
  QObject::connect(menuKey, &QShortcut::activated, m_dialog, [this] { ShowSystemMenu(0, 0); });

  // Reset before OnInitDialog, which may call EndDialog; resetting later would lose its result.
  m_ended = false;
  m_result = IDCANCEL;
  bool focusFirst = true;
  m_initialised = true;
  // If an error cuts OnInitDialog short, focusFirst stays true and the dialog still opens.
  RunReportingErrors([&] { focusFirst = OnInitDialog(); });
  if (focusFirst) {
    for (const BuiltControl& b : built.controls) {
      QWidget* w = b.widget;
      if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled()) {
        w->setFocus(Qt::TabFocusReason);
        break;
      }
    }
    // The focus came by the keyboard's rule, so its frame shows from the
    // start, not only after the first Tab.
    m_dialog->ShowFocusFrameAtStart();
  }

  // OnInitDialog may already have ended the dialog.
  int result = m_result;
  if (!m_ended) {
    const int code = m_dialog->exec();
    // The code given to EndDialog wins, so EndDialog(7) makes DoModal return 7; exec's own code
    // counts only if EndDialog was not called.
    result = m_ended ? m_result : (code == QDialog::Accepted ? IDOK : IDCANCEL);
  }
  TearDown();
  return result;
}

void CDialog::Connect(QWidget* control, int id) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QObject::connect(button, &QAbstractButton::clicked, m_dialog, [this, id] { Clicked(id); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QObject::connect(edit, &QLineEdit::textEdited, m_dialog, [this, id] {
      if (m_transferring) return;
      // Looked up when the signal arrives, so a handler registered after the controls were
      // connected, as in OnInitDialog, still runs.
      if (auto it = m_editChanged.find(id); it != m_editChanged.end()) Dispatch(it->second);
    });
    edit->installEventFilter(new ReturnFilter(edit, [this, id] {
      auto it = m_editReturn.find(id);
      if (it == m_editReturn.end()) return false;
      Dispatch(it->second);
      return true;
    }));
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    QObject::connect(combo, &QComboBox::activated, m_dialog, [this, id] {
      if (m_transferring) return;
      if (auto it = m_selChanged.find(id); it != m_selChanged.end()) Dispatch(it->second);
    });
  }
}

void CDialog::Dispatch(const std::function<void()>& handler) {
  if (handler) RunReportingErrors(handler);
}

void CDialog::Clicked(int id) {
  if (m_transferring) return;
  // A registered handler replaces the default, so one for IDOK must call OnOK or EndDialog itself
  // to close the dialog. Esc also arrives here, as IDCANCEL.
  if (auto it = m_clicked.find(id); it != m_clicked.end()) {
    Dispatch(it->second);
  } else if (id == IDOK) {
    Dispatch([this] { OnOK(); });
  } else if (id == IDCANCEL) {
    Dispatch([this] { OnCancel(); });
  }
}

bool CDialog::UpdateData(bool saveAndValidate) {
  if (m_dialog == nullptr) return false;
  struct Guard {
    bool& flag;
    bool saved;
    // Restores the earlier value rather than false, so a nested UpdateData does not end the outer
    // transfer's silence; it also runs when an exception leaves the transfer.
    ~Guard() { flag = saved; }
  } guard{m_transferring, m_transferring};
  m_transferring = true;
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return true;
}

CWnd* CDialog::GetDlgItem(int id) {
  // Attached controls come first, so callers get the derived class's own object rather than the
  // plain wrapper for the same id.
  for (CWnd* control : m_attached)
    if (control->GetDlgCtrlID() == id) return control;
  auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second.get();
}

void CDialog::EndDialog(int result) {
  m_result = result;
  m_ended = true;
  // During OnInitDialog the window is not yet visible, so only the result is recorded and DoModal
  // skips exec.
  if (m_dialog != nullptr && m_dialog->isVisible()) m_dialog->done(result);
}

QDialog* CDialog::dialogWidget() const { return m_dialog; }

bool CDialog::OnInitDialog() {
  const DialogTemplate* tpl = m_tpl;
  if (tpl != nullptr) {
    for (const ComboItems& items : tpl->comboItems) {
      CWnd* wnd = GetDlgItem(items.controlId);
      auto* combo = wnd != nullptr ? qobject_cast<QComboBox*>(wnd->widget()) : nullptr;
      if (combo == nullptr) continue;
      for (const char* item : items.items) combo->addItem(QString::fromUtf8(item));
      // Adding to an empty combo box selects its first entry, so the selection is cleared again.
      combo->setCurrentIndex(-1);
    }
  }
  // Must follow the filling: DDX_CBIndex checks the index against the entry count, and index 2 in
  // a still empty box would become -1.
  UpdateData(false);
  return true;
}

void CDialog::DoDataExchange(CDataExchange* /*dx*/) {}

void CDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnClose() { OnCancel(); }

void CDialog::OnClicked(int id, std::function<void()> handler) {
  // Registering an id again replaces its earlier handler.
  m_clicked[id] = std::move(handler);
}

void CDialog::OnEditChange(int id, std::function<void()> handler) {
  m_editChanged[id] = std::move(handler);
}

void CDialog::OnEditReturn(int id, std::function<void()> handler) {
  m_editReturn[id] = std::move(handler);
}

void CDialog::OnSelChange(int id, std::function<void()> handler) {
  m_selChanged[id] = std::move(handler);
}

void CDialog::OnSysCommand(std::function<bool(unsigned id)> handler) {
  m_sysCommand = std::move(handler);
}

CMenu* CDialog::GetSystemMenu(bool revert) {
  // The menu is kept between calls so that items the application appends stay; revert replaces it,
  // which invalidates pointers returned earlier.
  if (revert || m_systemMenu == nullptr) {
    m_systemMenu = std::make_unique<CMenu>();
    m_systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Zatvori\tAlt+F4");
  }
  return m_systemMenu.get();
}

void CDialog::SystemCommand(unsigned id) {
  bool handled = false;
  if (m_sysCommand) RunReportingErrors([&] { handled = m_sysCommand(id); });
  // The low four bits are ignored in the comparison, so 0xF063 counts as 0xF060. Closing goes
  // through the window's closeEvent and so reaches OnClose.
  if (!handled && (id & 0xFFF0) == SC_CLOSE && m_dialog != nullptr) m_dialog->close();
}

void CDialog::ShowSystemMenu(int x, int y) {
  if (m_dialog == nullptr) return;
  QMenu menu(m_dialog);
  for (const CMenu::Item& item : GetSystemMenu(false)->items()) {
    if ((item.flags & MF_SEPARATOR) != 0) {
      menu.addSeparator();
      continue;
    }
    const QString text = QString::fromUtf8(item.text);
    // Text after the tab becomes the shortcut: "&Zatvori\tAlt+F4" gives the label "&Zatvori" and
    // the key Alt+F4.
    const qsizetype tab = text.indexOf('\t');
    QAction* action = menu.addAction(tab < 0 ? text : text.left(tab));
    if (tab >= 0) action->setShortcut(QKeySequence(text.mid(tab + 1)));
    action->setData(item.id);
  }
  QAction* chosen = nullptr;
  QObject::connect(&menu, &QMenu::triggered, [&chosen](QAction* action) { chosen = action; });
  menu.exec(m_dialog->mapToGlobal(QPoint(x, y)));
  // Runs once the menu has closed; dismissing it without a choice leaves chosen null and sends no
  // command.
  if (chosen != nullptr) SystemCommand(chosen->data().toUInt());
}

}  // namespace tavrik
