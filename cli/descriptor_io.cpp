/*
 * Repeats read and write on a descriptor until a chunk is complete, carrying on after a signal or
 * a short transfer.
 */
#include "cli/descriptor_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/error_report.h"

namespace tavrik::cli {

bool IsRegular(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool Fill(int fd, bool regular, const std::string& name, unsigned char* buffer,
          std::size_t capacity, std::size_t& length, bool& failed) {
  length = 0;
  while (length < capacity) {
    const ssize_t n = ::read(fd, buffer + length, capacity - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      ReportFileError(name, errno);
      failed = true;
      return false;
    }
    // length may be above 0 here: 10 bytes and then the end give false with length 10, so false
    // does not mean an empty buffer.
    if (n == 0) return false;
    length += static_cast<std::size_t>(n);
    if (!regular) break;
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count, int& error) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved at once, since later calls may change errno.
      error = errno;
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tavrik::cli
