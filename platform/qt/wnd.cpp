/*
 * Lets a CWnd act on a Qt widget it does not own. Attach installs an event filter that passes the
 * widget's events to WidgetEvent, and Detach, also called by the destructor, takes it off. The
 * widget is held by a QPointer, which turns null when the widget is destroyed, so the methods test
 * it before use. Text and style calls pick the Qt property by the widget's actual class.
 */
#include "platform/qt/wnd.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

namespace tavrik {

// CWnd is not a QObject, so this helper receives the events for it.
class CWnd::Filter : public QObject {
 public:
  explicit Filter(CWnd* owner) : m_owner(owner) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_owner->m_widget && event != nullptr) return m_owner->WidgetEvent(*event);
    return false;
  }

 private:
  CWnd* m_owner;
};

CWnd::CWnd() = default;

CWnd::~CWnd() { Detach(); }

bool CWnd::Attach(QWidget* widget) {
  // An object whose widget has been destroyed counts as unbound and can be attached again.
  if (m_widget != nullptr || widget == nullptr) return false;
  m_widget = widget;
  m_filter = std::make_unique<Filter>(this);
  widget->installEventFilter(m_filter.get());
  return true;
}

void CWnd::Detach() {
  // The widget may already be gone, and then there is nothing to remove the filter from.
  if (m_widget != nullptr && m_filter != nullptr) m_widget->removeEventFilter(m_filter.get());
  m_filter.reset();
  m_widget = nullptr;
}

QWidget* CWnd::widget() const { return m_widget.data(); }

int CWnd::GetDlgCtrlID() const {
  if (m_widget == nullptr) return 0;
  bool ok = false;
  // A widget without the property, or with one that is no number, gives 0, the same as no widget.
  const int id = m_widget->property("tavrikControlId").toInt(&ok);
  return ok ? id : 0;
}

void CWnd::EnableWindow(bool enable) {
  if (m_widget != nullptr) m_widget->setEnabled(enable);
}

bool CWnd::IsWindowEnabled() const { return m_widget != nullptr && m_widget->isEnabled(); }

void CWnd::SetWindowText(const std::string& utf8Text) {
  if (m_widget == nullptr) return;
  const QString text = QString::fromUtf8(utf8Text);
  if (auto* label = qobject_cast<QLabel*>(m_widget)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) {
    button->setText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
    edit->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(m_widget)) {
    group->setTitle(text);
  } else {
    // Dialogs and other classes not named above take the text as their window title.
    m_widget->setWindowTitle(text);
  }
}

std::string CWnd::GetWindowText() const {
  if (m_widget == nullptr) return {};
  QString text;
  if (auto* label = qobject_cast<QLabel*>(m_widget)) {
    text = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) {
    text = button->text();
  } else if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
    text = edit->text();
  } else if (auto* group = qobject_cast<QGroupBox*>(m_widget)) {
    text = group->title();
  } else if (auto* combo = qobject_cast<QComboBox*>(m_widget)) {
    text = combo->currentText();
  } else {
    text = m_widget->windowTitle();
  }
  return text.toStdString();
}

unsigned CWnd::GetStyle() const {
  // The style is not stored: it is read back from the label's mouse attribute, so it agrees with
  // what ModifyStyle set.
  if (auto* label = qobject_cast<QLabel*>(m_widget.data()))
    return label->testAttribute(Qt::WA_TransparentForMouseEvents) ? 0u : SS_NOTIFY;
  return 0;
}

bool CWnd::ModifyStyle(unsigned remove, unsigned add) {
  auto* label = qobject_cast<QLabel*>(m_widget.data());
  if (label == nullptr) return false;
  // A static control without the notify style lets mouse input through.
  if ((add & SS_NOTIFY) != 0) label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // Runs after the add, so a flag given in both arguments ends up removed.
  if ((remove & SS_NOTIFY) != 0) label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  return true;
}

void CWnd::RedrawWindow() {
  if (m_widget != nullptr) m_widget->repaint();
}

void CWnd::SetIcon(const QIcon& icon, bool /*bigIcon*/) {
  // The icon goes to the top-level window that holds the widget, even when the widget is a control
  // inside it.
  if (m_widget != nullptr) m_widget->window()->setWindowIcon(icon);
}

CMenu* CWnd::GetSystemMenu(bool /*revert*/) { return nullptr; }

// Lets each event go on to the widget unless a derived class overrides this.
bool CWnd::WidgetEvent(QEvent& /*event*/) { return false; }

bool CMenu::AppendMenu(unsigned flags, unsigned id, const std::string& utf8Text) {
  // A separator drops any text passed with it.
  m_items.push_back({flags, id, (flags & MF_SEPARATOR) != 0 ? std::string() : utf8Text});
  return true;
}

}  // namespace tavrik
