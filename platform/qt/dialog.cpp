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
      : QObject(parent), handle_(std::move(handle)) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || mods != Qt::NoModifier)
      return false;
    return handle_();
  }

 private:
  std::function<bool()> handle_;
};

}  // namespace

CDialog::CDialog(const DialogTemplate* tpl, CWnd* parent) : tpl_(tpl), parent_(parent) {}

// Controls attached by DDX_Control are members of the derived class, gone by now.
CDialog::~CDialog() {
  attached_.clear();
  TearDown();
}

void CDialog::TearDown() {
  for (CWnd* control : attached_) control->Detach();
  attached_.clear();
  items_.clear();
  // The system menu belongs to the window: the next run starts afresh.
  systemMenu_.reset();
  Detach();
  delete dialog_;
  dialog_ = nullptr;
  initialised_ = false;
}

int CDialog::DoModal() {
  const DialogTemplate* tpl = tpl_;
  if (tpl == nullptr || QApplication::instance() == nullptr) return -1;
  TearDown();

  // Without a parent the program's main window owns the dialog while it
  // runs, so that the main window takes no input meanwhile.
  QWidget* owner = parent_ != nullptr ? parent_->widget() : nullptr;
  if (owner == nullptr && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr &&
      AfxGetApp()->m_pMainWnd != this)
    owner = AfxGetApp()->m_pMainWnd->widget();
  dialog_ = new DialogWindow(this, owner);
  dialog_->setWindowTitle(QString::fromUtf8(tpl->caption));
  dialog_->setModal(true);
  Attach(dialog_);
  const BuiltDialog built = BuildDialog(dialog_, *tpl);
  for (const BuiltControl& b : built.controls) {
    if (b.tpl->id == kNoControlId) continue;
    auto wnd = std::make_unique<CWnd>();
    wnd->Attach(b.widget);
    Connect(b.widget, b.tpl->id);
    items_[b.tpl->id] = std::move(wnd);
  }
  auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), dialog_);
  QObject::connect(menuKey, &QShortcut::activated, dialog_, [this] { ShowSystemMenu(0, 0); });

  ended_ = false;
  result_ = IDCANCEL;
  bool focusFirst = true;
  initialised_ = true;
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
    dialog_->ShowFocusFrameAtStart();
  }

  // OnInitDialog may already have ended the dialog.
  int result = result_;
  if (!ended_) {
    const int code = dialog_->exec();
    result = ended_ ? result_ : (code == QDialog::Accepted ? IDOK : IDCANCEL);
  }
  TearDown();
  return result;
}

void CDialog::Connect(QWidget* control, int id) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QObject::connect(button, &QAbstractButton::clicked, dialog_, [this, id] { Clicked(id); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QObject::connect(edit, &QLineEdit::textEdited, dialog_, [this, id] {
      if (transferring_) return;
      if (auto it = editChanged_.find(id); it != editChanged_.end()) Dispatch(it->second);
    });
    edit->installEventFilter(new ReturnFilter(edit, [this, id] {
      auto it = editReturn_.find(id);
      if (it == editReturn_.end()) return false;
      Dispatch(it->second);
      return true;
    }));
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    QObject::connect(combo, &QComboBox::activated, dialog_, [this, id] {
      if (transferring_) return;
      if (auto it = selChanged_.find(id); it != selChanged_.end()) Dispatch(it->second);
    });
  }
}

void CDialog::Dispatch(const std::function<void()>& handler) {
  if (handler) RunReportingErrors(handler);
}

void CDialog::Clicked(int id) {
  if (transferring_) return;
  if (auto it = clicked_.find(id); it != clicked_.end()) {
    Dispatch(it->second);
  } else if (id == IDOK) {
    Dispatch([this] { OnOK(); });
  } else if (id == IDCANCEL) {
    Dispatch([this] { OnCancel(); });
  }
}

bool CDialog::UpdateData(bool saveAndValidate) {
  if (dialog_ == nullptr) return false;
  struct Guard {
    bool& flag;
    bool saved;
    ~Guard() { flag = saved; }
  } guard{transferring_, transferring_};
  transferring_ = true;
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return true;
}

CWnd* CDialog::GetDlgItem(int id) {
  for (CWnd* control : attached_)
    if (control->GetDlgCtrlID() == id) return control;
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (dialog_ != nullptr && dialog_->isVisible()) dialog_->done(result);
}

QDialog* CDialog::dialogWidget() const { return dialog_; }

bool CDialog::OnInitDialog() {
  const DialogTemplate* tpl = tpl_;
  if (tpl != nullptr) {
    for (const ComboItems& items : tpl->comboItems) {
      CWnd* wnd = GetDlgItem(items.controlId);
      auto* combo = wnd != nullptr ? qobject_cast<QComboBox*>(wnd->widget()) : nullptr;
      if (combo == nullptr) continue;
      for (const char* item : items.items) combo->addItem(QString::fromUtf8(item));
      combo->setCurrentIndex(-1);
    }
  }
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
  clicked_[id] = std::move(handler);
}

void CDialog::OnEditChange(int id, std::function<void()> handler) {
  editChanged_[id] = std::move(handler);
}

void CDialog::OnEditReturn(int id, std::function<void()> handler) {
  editReturn_[id] = std::move(handler);
}

void CDialog::OnSelChange(int id, std::function<void()> handler) {
  selChanged_[id] = std::move(handler);
}

void CDialog::OnSysCommand(std::function<bool(unsigned id)> handler) {
  sysCommand_ = std::move(handler);
}

CMenu* CDialog::GetSystemMenu(bool revert) {
  if (revert || systemMenu_ == nullptr) {
    systemMenu_ = std::make_unique<CMenu>();
    systemMenu_->AppendMenu(MF_STRING, SC_CLOSE, "&Zatvori\tAlt+F4");
  }
  return systemMenu_.get();
}

void CDialog::SystemCommand(unsigned id) {
  bool handled = false;
  if (sysCommand_) RunReportingErrors([&] { handled = sysCommand_(id); });
  if (!handled && (id & 0xFFF0) == SC_CLOSE && dialog_ != nullptr) dialog_->close();
}

void CDialog::ShowSystemMenu(int x, int y) {
  if (dialog_ == nullptr) return;
  QMenu menu(dialog_);
  for (const CMenu::Item& item : GetSystemMenu(false)->items()) {
    if ((item.flags & MF_SEPARATOR) != 0) {
      menu.addSeparator();
      continue;
    }
    const QString text = QString::fromUtf8(item.text);
    const qsizetype tab = text.indexOf('\t');
    QAction* action = menu.addAction(tab < 0 ? text : text.left(tab));
    if (tab >= 0) action->setShortcut(QKeySequence(text.mid(tab + 1)));
    action->setData(item.id);
  }
  QAction* chosen = nullptr;
  QObject::connect(&menu, &QMenu::triggered, [&chosen](QAction* action) { chosen = action; });
  menu.exec(dialog_->mapToGlobal(QPoint(x, y)));
  if (chosen != nullptr) SystemCommand(chosen->data().toUInt());
}

}  // namespace tavrik
