/*
 * Keeps messages and a redrawn status line from mixing on standard error. Each report ends in
 * WriteLine, which takes the lock, erases a shown status line and prints its text; DrawStatusLine
 * and ClearStatusLine share that lock and the statusShown flag. After a message the status stays
 * away until the next draw.
 */
#include "cli/error_report.h"

#include <unistd.h>

#include <mutex>

#include "platform/file/error_reason.h"
#include "platform/file/file_exception.h"

namespace tavrik::cli {
namespace {

// Back to the first column, then erase to the end of the line.
constexpr const char* kClearLine = "\r\033[K";

std::mutex lock;           // keeps lines of different threads apart
bool statusShown = false;  // guarded by lock

// Takes no lock itself: its callers already hold it, and one thread must not lock a std::mutex
// twice.
void WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;  // nowhere left to complain
    done += static_cast<std::size_t>(n);
  }
}

void WriteLine(const std::string& line) {
  std::lock_guard<std::mutex> guard(lock);
  if (statusShown) WriteAll(kClearLine);
  statusShown = false;
  WriteAll(line);
}

}  // namespace

void ReportFileError(const std::string& name, int error) {
  WriteLine(std::string(kProgramName) + ": " + name + ": " + EnglishErrorReason(error) + "\n");
}

void ReportFileError(const CFileException& error) {
  ReportFileError(error.FileName(), error.Error());
  if (!error.KeptAt().empty()) {
    ReportMessage(error.FileName() + ": the previous version is kept as " + error.KeptAt());
  }
}

void ReportMessage(const std::string& message) {
  WriteLine(std::string(kProgramName) + ": " + message + "\n");
}

void DrawStatusLine(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock);
  WriteAll(kClearLine + text);
  statusShown = true;
}

void ClearStatusLine() {
  std::lock_guard<std::mutex> guard(lock);
  if (statusShown) WriteAll(kClearLine);
  statusShown = false;
}

}  // namespace tavrik::cli
