#include "cli/conversion_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/error_report.h"
#include "engine/stream.h"

namespace tavrik::cli {
namespace {

struct Buffer {
  std::unique_ptr<unsigned char[]> in{new unsigned char[kChunkSize]};
  std::unique_ptr<unsigned char[]> out{
      new unsigned char[CStreamConverter::OutputRoom(kChunkSize) + 1]};
  std::size_t inLength = 0;
  std::size_t outLength = 0;
  bool endOfText = false;  // the last piece of one input
  bool endOfRun = false;   // no input follows
};

class CBufferQueue {
 public:
  void Push(Buffer* buffer) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_buffers.push_back(buffer);
    }
    m_ready.notify_one();
  }
  Buffer* Pop() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_ready.wait(guard, [this] { return !m_buffers.empty(); });
    Buffer* buffer = m_buffers.front();
    m_buffers.pop_front();
    return buffer;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_ready;
  std::deque<Buffer*> m_buffers;
};

bool IsRegular(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Reads into buffer until it is full or the input ends; from a pipe or a
// terminal it passes on whatever one read gives, so output keeps pace.
// Returns false at the end of the input (or on an error, reported).
bool Fill(int fd, bool regular, const std::string& name, Buffer& buffer, bool& failed) {
  buffer.inLength = 0;
  while (buffer.inLength < kChunkSize) {
    const ssize_t n = ::read(fd, buffer.in.get() + buffer.inLength, kChunkSize - buffer.inLength);
    if (n < 0) {
      if (errno == EINTR) continue;
      ReportFileError(name, errno);
      failed = true;
      return false;
    }
    if (n == 0) return false;
    buffer.inLength += static_cast<std::size_t>(n);
    if (!regular) break;
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count, int& error) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

PipelineOutcome ConvertInputs(const std::vector<std::string>& inputs, int outFd,
                              const std::string& outName, ConversionKind kind, bool tagged,
                              CProgressLine& progress) {
  std::vector<Buffer> buffers(kBufferCount);
  CBufferQueue empty;
  CBufferQueue filled;
  CBufferQueue converted;
  for (Buffer& buffer : buffers) empty.Push(&buffer);
  std::atomic<bool> stop{false};
  PipelineOutcome outcome;

  std::thread reader([&] {
    for (const std::string& name : inputs) {
      const bool standardInput = name == "-";
      const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        ReportFileError(name, errno);
        outcome.inputFailed = true;
        continue;
      }
      const bool regular = IsRegular(fd);
      if (regular) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
      bool more = true;
      while (more && !stop) {
        Buffer* buffer = empty.Pop();
        more = Fill(fd, regular, standardInput ? "-" : name, *buffer, outcome.inputFailed);
        buffer->endOfText = !more;
        buffer->endOfRun = false;
        filled.Push(buffer);
      }
      if (!standardInput) ::close(fd);
      if (stop) break;
    }
    Buffer* last = empty.Pop();
    last->inLength = 0;
    last->endOfText = true;
    last->endOfRun = true;
    filled.Push(last);
  });

  std::thread writer([&] {
    for (;;) {
      Buffer* buffer = converted.Pop();
      if (buffer->endOfRun) break;
      int error = 0;
      if (!outcome.outputFailed &&
          !WriteAll(outFd, buffer->out.get(), buffer->outLength, error)) {
        ReportFileError(outName, error);
        outcome.outputFailed = true;
        stop = true;
      }
      progress.Advance(buffer->inLength);
      empty.Push(buffer);
    }
  });

  CStreamConverter converter(kind, tagged);
  for (;;) {
    Buffer* buffer = filled.Pop();
    if (buffer->endOfRun) {
      converted.Push(buffer);
      break;
    }
    buffer->outLength = converter.Convert(buffer->in.get(), buffer->inLength, buffer->out.get());
    if (buffer->endOfText) {
      buffer->outLength += converter.Finish(buffer->out.get() + buffer->outLength);
    }
    converted.Push(buffer);
  }
  reader.join();
  writer.join();
  progress.End();
  return outcome;
}

std::uint64_t TotalInputSize(const std::vector<std::string>& inputs) {
  std::uint64_t total = 0;
  for (const std::string& name : inputs) {
    struct stat status {};
    const int result =
        name == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(name.c_str(), &status);
    if (result != 0 || !S_ISREG(status.st_mode)) return 0;
    total += static_cast<std::uint64_t>(status.st_size);
  }
  return total;
}

}  // namespace tavrik::cli
