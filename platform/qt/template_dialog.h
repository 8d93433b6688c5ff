// The Qt dialog behind a CDialog: routes Esc, the close box and the system
// menu to the CDialog. Internal to the layer.
#pragma once

#include <QDialog>

namespace tavrik {

class CDialog;

class TemplateDialog : public QDialog {
 public:
  TemplateDialog(CDialog* owner, QWidget* parent);

  void accept() override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  CDialog* owner_;
};

}  // namespace tavrik
