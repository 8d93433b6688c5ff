#include "platform/qt/dialog_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>

#include "platform/qt/dialog.h"

namespace tavrik {

DialogWindow::DialogWindow(CDialog* owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_owner(owner) {}

// Nothing of Qt's own should end the dialog behind the CDialog's back.
void DialogWindow::accept() { m_owner->Clicked(IDOK); }

// Esc.
void DialogWindow::reject() { m_owner->Clicked(IDCANCEL); }

// The close box, Alt+F4: through OnClose, not through Esc's path.
void DialogWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  m_owner->Dispatch([this] { m_owner->OnClose(); });
}

bool DialogWindow::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (m_focusFrameAtStart &&
      (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)) {
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (event->type() == QEvent::WindowActivate) m_focusFrameAtStart = false;
    if (QWidget* focus = focusWidget()) focus->update();
  }
  return handled;
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
  m_owner->ShowSystemMenu(event->pos().x(), event->pos().y());
}

}  // namespace tavrik
