// A one-line progress report on standard error that redraws in place: only
// when standard error is a terminal and the input is large.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace tavrik::cli {

// Below this much input no progress is shown.
inline constexpr std::uint64_t kProgressThreshold = 64ull << 20;

class CProgressLine {
 public:
  // total: the input's size in bytes, or 0 when it is not known (a pipe).
  explicit CProgressLine(std::uint64_t total);
  ~CProgressLine();
  CProgressLine(const CProgressLine&) = delete;
  CProgressLine& operator=(const CProgressLine&) = delete;

  // Counts bytes done; redraws a few times a second at most.
  void Advance(std::uint64_t bytes);
  // Removes the line for good.
  void End();

 private:
  void Draw();

  std::uint64_t m_total;
  std::uint64_t m_done = 0;
  bool m_terminal;
  bool m_shown = false;
  bool m_ended = false;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastDraw;
  std::mutex m_lock;
};

// Progress over many files converted in place: "tavrikuj: 3/120 files".
class CFileCountLine {
 public:
  explicit CFileCountLine(std::size_t total);
  ~CFileCountLine();
  void Done(std::size_t count);

 private:
  std::size_t m_total;
  bool m_terminal;
};

}  // namespace tavrik::cli
