// The About box: picture, product name and version, and the maker's web
// address as a link (dialog template 100).
#pragma once

#include "platform/qt/dialog.h"
#include "ui/link_label.h"

namespace tavrik {

class CAboutDialog : public CDialog {
 public:
  // No parent: the box is modal to the whole program while it runs.
  CAboutDialog();

  CLinkLabel link;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

}  // namespace tavrik
