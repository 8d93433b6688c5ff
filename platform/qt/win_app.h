// The application object: creates the Qt application, then calls
// InitInstance, inside which the whole program runs.
#pragma once

namespace tavrik {

class CWnd;

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Returns false to end the program without an event loop of its own.
  virtual bool InitInstance();

  // No effect here; kept for the program's start-up sequence.
  bool Enable3dControls() { return true; }

  // Creates the QApplication (unless one exists), calls InitInstance and
  // returns the exit code (0).
  int Run(int argc, char** argv);

  CWnd* m_pMainWnd = nullptr;
};

// The one application object, or nullptr.
CWinApp* AfxGetApp();

}  // namespace tavrik
