#include "cli/conversion_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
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

struct FreeDeleter {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using AlignedBytes = std::unique_ptr<unsigned char[], FreeDeleter>;

// Page-aligned: the kernel copies to and from user memory several times
// faster when the user side is aligned.
AlignedBytes AllocateAligned(std::size_t size) {
  constexpr std::size_t kPage = 4096;
  auto* bytes = static_cast<unsigned char*>(std::aligned_alloc(kPage, (size + kPage - 1) / kPage * kPage));
  if (bytes == nullptr) throw std::bad_alloc();
  return AlignedBytes(bytes);
}

// Converted bytes on their way to the writer.
struct Buffer {
  AlignedBytes out = AllocateAligned(CStreamConverter::OutputRoom(kChunkSize) + 1);
  std::size_t inLength = 0;   // the input bytes they stand for, for the progress line
  std::size_t outLength = 0;
  bool endOfRun = false;      // no input follows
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

// Reads into buffer (kChunkSize bytes) until it is full or the input ends; from a pipe or a
// terminal it passes on whatever one read gives, so output keeps pace.
// Returns false at the end of the input (or on an error, reported).
bool Fill(int fd, bool regular, const std::string& name, unsigned char* buffer,
          std::size_t& length, bool& failed) {
  length = 0;
  while (length < kChunkSize) {
    const ssize_t n = ::read(fd, buffer + length, kChunkSize - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      ReportFileError(name, errno);
      failed = true;
      return false;
    }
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
  // Reading and converting share a thread and one input buffer, which so
  // stays in the cache; only the converted buffers travel to the writer.
  const AlignedBytes input = AllocateAligned(kChunkSize);
  std::vector<Buffer> buffers(kBufferCount);
  CBufferQueue empty;
  CBufferQueue converted;
  for (Buffer& buffer : buffers) empty.Push(&buffer);
  std::atomic<bool> stop{false};
  PipelineOutcome outcome;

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
  for (const std::string& name : inputs) {
    if (stop) break;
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
      std::size_t length = 0;
      more = Fill(fd, regular, name, input.get(), length, outcome.inputFailed);
      Buffer* buffer = empty.Pop();
      buffer->inLength = length;
      buffer->outLength = converter.Convert(input.get(), length, buffer->out.get());
      if (!more) buffer->outLength += converter.Finish(buffer->out.get() + buffer->outLength);
      buffer->endOfRun = false;
      converted.Push(buffer);
    }
    if (!standardInput) ::close(fd);
  }
  Buffer* last = empty.Pop();
  last->endOfRun = true;
  converted.Push(last);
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
