// Messages on standard error, one line each, in the form
// "tavrikuj: NAME: reason", and the status line that progress reports
// redraw in place between them.
#pragma once

#include <string>

namespace tavrik::cli {

inline constexpr const char* kProgramName = "tavrikuj";

// "tavrikuj: name: <the system's text for error>"
void ReportFileError(const std::string& name, int error);
// "tavrikuj: message"
void ReportMessage(const std::string& message);

// Draws text (one line, no line feed) over the status line; a message
// clears it first, and the next draw puts it back.
void DrawStatusLine(const std::string& text);
void ClearStatusLine();

// Raised by the command line's own file handling.
struct CSystemError {
  std::string name;
  int error;
};

}  // namespace tavrik::cli
