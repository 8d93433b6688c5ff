// Qt's own dialog and button texts in Serbian Latin.
#pragma once

namespace tavrik {

// Installs the program's translation of Qt's texts into the running
// application, once; later calls do nothing. False when it cannot be
// loaded (the texts then stay English).
bool InstallSerbianQtTexts();

}  // namespace tavrik
