// The application object: runs the main window modally and ends with it.
#pragma once

#include "platform/qt/win_app.h"

namespace tavrik {

class CConverterApp : public CWinApp {
 public:
  bool InitInstance() override;
};

}  // namespace tavrik
