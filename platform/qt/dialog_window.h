// The Qt dialog behind a CDialog: routes Esc, the close box and the system
// menu to the CDialog. Internal to the layer.
#pragma once

#include <QDialog>

namespace tavrik {

class CDialog;

class DialogWindow : public QDialog {
 public:
  DialogWindow(CDialog* owner, QWidget* parent);

  void accept() override;
  void reject() override;

  // The focus frame shows from the first time the window is active, as
  // after a Tab: the first tab stop has the focus by the keyboard's rule.
  void ShowFocusFrameAtStart() { focusFrameAtStart_ = true; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  CDialog* owner_;
  bool focusFrameAtStart_ = false;
};

}  // namespace tavrik
