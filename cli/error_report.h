// Messages on standard error, one line each, in the form
// "tavrikuj: NAME: reason", and the status line that progress reports
// redraw in place between them.
#pragma once

#include <string>

namespace tavrik {
class CFileException;
}

namespace tavrik::cli {

inline constexpr const char* kProgramName = "tavrikuj";

// "tavrikuj: name: <the system's English text for error>", whatever the
// user's locale.
void ReportFileError(const std::string& name, int error);
// The same for an error of the file services, and where the old version is
// kept when it is no longer under its name.
void ReportFileError(const CFileException& error);
// "tavrikuj: message"
void ReportMessage(const std::string& message);

// Draws text (one line, no line feed) over the status line; a message
// clears it first, and the next draw puts it back.
void DrawStatusLine(const std::string& text);
void ClearStatusLine();

}  // namespace tavrik::cli
