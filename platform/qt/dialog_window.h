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
  void ShowFocusFrameAtStart() { m_focusFrameAtStart = true; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  CDialog* m_owner;
  bool m_focusFrameAtStart = false;
};

}  // namespace tavrik
