// The layer's error report around every handler: an exception must never
// cross Qt's event loop. A file error or a memory shortage ends the handler
// and is shown in a message box; the window goes on.
#pragma once

#include <functional>
#include <string>

namespace tavrik {

class CFileException;

// Runs handler; reports what it throws. Returns false when it threw.
bool RunReportingErrors(const std::function<void()>& handler);

// The Serbian text the report shows for a file error.
std::string FileErrorText(const CFileException& error);

}  // namespace tavrik
