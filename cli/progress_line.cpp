/*
 * Keeps byte progress or a file count on one status line on standard error, and draws nothing when
 * that is no terminal. Advance adds up bytes under a lock and decides whether a redraw is due, and
 * Draw works out the figures. End, which the destructor also runs, clears the line and stops later
 * redraws.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include "cli/error_report.h"

namespace tavrik::cli {

CProgressLine::CProgressLine(std::uint64_t total)
    : m_total(total),
      m_terminal(::isatty(STDERR_FILENO) == 1),
      m_start(std::chrono::steady_clock::now()),
      m_lastDraw(m_start) {}

CProgressLine::~CProgressLine() { End(); }

void CProgressLine::Advance(std::uint64_t bytes) {
  if (!m_terminal) return;
  std::lock_guard<std::mutex> guard(m_lock);
  m_done += bytes;
  if (m_ended) return;
  // A known total settles this from the first call; with total 0 the line waits until more than 64
  // MiB are done.
  if (m_total != 0 ? m_total <= kProgressThreshold : m_done <= kProgressThreshold) return;
  const auto now = std::chrono::steady_clock::now();
  // The first draw need not wait out the 200 ms, as m_shown is still false.
  if (m_shown && now - m_lastDraw < std::chrono::milliseconds(200)) return;
  m_lastDraw = now;
  Draw();
}

// Advance calls this with m_lock held, so it must not lock again.
void CProgressLine::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  const double megabytes = static_cast<double>(m_done) / 1e6;
  const double rate = seconds > 0 ? megabytes / seconds : 0;
  char text[128];
  if (m_total != 0) {
    const double percent = 100.0 * static_cast<double>(m_done) / static_cast<double>(m_total);
    std::snprintf(text, sizeof text, "%s: %3.0f%%  %.0f MB/s", kProgramName,
                  percent > 100 ? 100 : percent, rate);
  } else {
    std::snprintf(text, sizeof text, "%s: %.0f MB  %.0f MB/s", kProgramName, megabytes, rate);
  }
  DrawStatusLine(text);
  m_shown = true;
}

void CProgressLine::End() {
  std::lock_guard<std::mutex> guard(m_lock);
  // An explicit End followed by the destructor clears the line only once.
  if (m_ended) return;
  m_ended = true;
  if (m_shown) ClearStatusLine();
}

CFileCountLine::CFileCountLine(std::size_t total)
    : m_total(total), m_terminal(total > 1 && ::isatty(STDERR_FILENO) == 1) {}

CFileCountLine::~CFileCountLine() {
  if (!m_terminal) return;
  ClearStatusLine();
}

void CFileCountLine::Done(std::size_t count) {
  if (!m_terminal) return;
  DrawStatusLine(std::string(kProgramName) + ": " + std::to_string(count) + "/" +
                 std::to_string(m_total) + " files");
}

}  // namespace tavrik::cli
