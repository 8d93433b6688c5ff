#include "platform/qt/wnd.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

namespace tavrik {

class CWnd::Filter : public QObject {
 public:
  explicit Filter(CWnd* owner) : owner_(owner) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == owner_->widget_ && event != nullptr) return owner_->WidgetEvent(*event);
    return false;
  }

 private:
  CWnd* owner_;
};

CWnd::CWnd() = default;

CWnd::~CWnd() { Detach(); }

bool CWnd::Attach(QWidget* widget) {
  if (widget_ != nullptr || widget == nullptr) return false;
  widget_ = widget;
  filter_ = std::make_unique<Filter>(this);
  widget->installEventFilter(filter_.get());
  return true;
}

void CWnd::Detach() {
  if (widget_ != nullptr && filter_ != nullptr) widget_->removeEventFilter(filter_.get());
  filter_.reset();
  widget_ = nullptr;
}

QWidget* CWnd::widget() const { return widget_.data(); }

int CWnd::GetDlgCtrlID() const {
  if (widget_ == nullptr) return 0;
  bool ok = false;
  const int id = widget_->property("tavrikControlId").toInt(&ok);
  return ok ? id : 0;
}

void CWnd::EnableWindow(bool enable) {
  if (widget_ != nullptr) widget_->setEnabled(enable);
}

bool CWnd::IsWindowEnabled() const { return widget_ != nullptr && widget_->isEnabled(); }

void CWnd::SetWindowText(const std::string& utf8Text) {
  if (widget_ == nullptr) return;
  const QString text = QString::fromUtf8(utf8Text);
  if (auto* label = qobject_cast<QLabel*>(widget_)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
    button->setText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
    edit->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
    group->setTitle(text);
  } else {
    widget_->setWindowTitle(text);
  }
}

std::string CWnd::GetWindowText() const {
  if (widget_ == nullptr) return {};
  QString text;
  if (auto* label = qobject_cast<QLabel*>(widget_)) {
    text = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
    text = button->text();
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
    text = edit->text();
  } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
    text = group->title();
  } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
    text = combo->currentText();
  } else {
    text = widget_->windowTitle();
  }
  return text.toStdString();
}

unsigned CWnd::GetStyle() const {
  if (auto* label = qobject_cast<QLabel*>(widget_.data()))
    return label->testAttribute(Qt::WA_TransparentForMouseEvents) ? 0u : SS_NOTIFY;
  return 0;
}

bool CWnd::ModifyStyle(unsigned remove, unsigned add) {
  auto* label = qobject_cast<QLabel*>(widget_.data());
  if (label == nullptr) return false;
  // A static control without the notify style lets mouse input through.
  if ((add & SS_NOTIFY) != 0) label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  if ((remove & SS_NOTIFY) != 0) label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  return true;
}

void CWnd::RedrawWindow() {
  if (widget_ != nullptr) widget_->repaint();
}

void CWnd::SetIcon(const QIcon& icon, bool /*bigIcon*/) {
  if (widget_ != nullptr) widget_->window()->setWindowIcon(icon);
}

CMenu* CWnd::GetSystemMenu(bool /*revert*/) { return nullptr; }

bool CWnd::WidgetEvent(QEvent& /*event*/) { return false; }

bool CMenu::AppendMenu(unsigned flags, unsigned id, const std::string& utf8Text) {
  items_.push_back({flags, id, (flags & MF_SEPARATOR) != 0 ? std::string() : utf8Text});
  return true;
}

}  // namespace tavrik
