#include "platform/qt/template_dialog.h"

#include <QCloseEvent>
#include <QContextMenuEvent>

#include "platform/qt/dialog.h"

namespace tavrik {

TemplateDialog::TemplateDialog(CDialog* owner, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      owner_(owner) {}

// Nothing of Qt's own should end the dialog behind the CDialog's back.
void TemplateDialog::accept() { owner_->Clicked(IDOK); }

// Esc.
void TemplateDialog::reject() { owner_->Clicked(IDCANCEL); }

// The close box, Alt+F4: through OnClose, not through Esc's path.
void TemplateDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  owner_->Dispatch([this] { owner_->OnClose(); });
}

bool TemplateDialog::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (focusFrameAtStart_ && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)) {
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (event->type() == QEvent::WindowActivate) focusFrameAtStart_ = false;
    if (QWidget* focus = focusWidget()) focus->update();
  }
  return handled;
}

void TemplateDialog::contextMenuEvent(QContextMenuEvent* event) {
  owner_->ShowSystemMenu(event->pos().x(), event->pos().y());
}

}  // namespace tavrik
