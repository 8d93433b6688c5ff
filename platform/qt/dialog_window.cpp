#include "platform/qt/dialog_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>

#include "platform/qt/dialog.h"

namespace tavrik {

DialogWindow::DialogWindow(CDialog* owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      owner_(owner) {}

// Nothing of Qt's own should end the dialog behind the CDialog's back.
void DialogWindow::accept() { owner_->Clicked(IDOK); }

// Esc.
void DialogWindow::reject() { owner_->Clicked(IDCANCEL); }

// The close box, Alt+F4: through OnClose, not through Esc's path.
void DialogWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  owner_->Dispatch([this] { owner_->OnClose(); });
}

bool DialogWindow::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (focusFrameAtStart_ &&
      (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)) {
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (event->type() == QEvent::WindowActivate) focusFrameAtStart_ = false;
    if (QWidget* focus = focusWidget()) focus->update();
  }
  return handled;
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
  owner_->ShowSystemMenu(event->pos().x(), event->pos().y());
}

}  // namespace tavrik
