#include "ui/converter_app.h"

#include "resources/translations/translations.h"
#include "ui/main_dialog.h"

namespace tavrik {

bool CConverterApp::InitInstance() {
  Enable3dControls();
  InstallSerbianQtTexts();
  CMainDialog dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // No event loop of our own: the program ends with the window.
  return false;
}

}  // namespace tavrik
