/*
 * Keeps the first CWinApp constructed as the application object and runs it. Run makes sure a
 * QApplication exists before InitInstance is called.
 */
#include "platform/qt/win_app.h"

#include <memory>

#include <QApplication>

#include "platform/qt/error_report.h"

namespace tavrik {
namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp() {
  if (g_app == nullptr) g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

bool CWinApp::InitInstance() { return false; }

int CWinApp::Run(int argc, char** argv) {
  std::unique_ptr<QApplication> app;
  // An application made here lives until Run returns; one that already exists is left alone.
  if (QApplication::instance() == nullptr) app = std::make_unique<QApplication>(argc, argv);
  bool loop = false;
  RunReportingErrors([&] { loop = InitInstance(); });
  // A program whose InitInstance returns true runs Qt's event loop.
  return loop ? QApplication::exec() : 0;
}

CWinApp* AfxGetApp() { return g_app; }

}  // namespace tavrik
