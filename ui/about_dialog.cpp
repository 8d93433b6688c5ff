#include "ui/about_dialog.h"

#include <QColor>

#include "resources/artwork/artwork.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace tavrik {

// The link is set up before its control exists; the label keeps the values
// until it is attached and first painted.
CAboutDialog::CAboutDialog() : CDialog(FindDialogTemplate(IDD_ABOUTBOX)) {
  link.SetLabelColor(QColor(0, 0, 255))
      .SetUnderlined(true)
      .EnableLink(true)
      .SetHoverCursor(LoadCursorResource(IDC_HAND));
}

void CAboutDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_LINK, link);
}

}  // namespace tavrik
