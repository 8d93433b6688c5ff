#include "document/one_step_conversion.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "document/safe_replace.h"
#include "platform/file/file_exception.h"

namespace tavrik {

void ConvertFileInPlace(const std::string& fileName, ConversionKind kind, bool tagged,
                        bool keepBackup) {
  ReplaceOptions options;
  options.keepBackup = keepBackup;
  options.mustExist = true;
  // Opened for writing too, so a file that may not be written is refused
  // before anything changes; and locked, so a run of tavrikuj on it at the
  // same time is refused rather than undone.
  CSafeReplacement replacement(fileName, options);
  const std::uint64_t length = replacement.OldSize();
  if (length > kLargestConvertibleFile) throw CFileException(FileOperation::read, fileName, EFBIG);
  std::vector<unsigned char> source;
  std::vector<unsigned char> destination;
  try {
    source.resize(static_cast<std::size_t>(length));
    destination.resize(2 * source.size() + 1);
  } catch (const std::bad_alloc&) {
    throw CFileException(FileOperation::read, fileName, ENOMEM);
  }
  // The bytes of the very file that is locked, whatever the name holds now.
  std::size_t done = 0;
  while (done < source.size()) {
    const ssize_t got = ::pread(replacement.OldDescriptor(), source.data() + done,
                                source.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw CFileException(FileOperation::read, fileName, errno);
    if (got == 0) break;  // it shrank: the check before replacing refuses it
    done += static_cast<std::size_t>(got);
  }
  const std::int32_t written =
      ConvertText(source.data(), destination.data(), static_cast<std::int32_t>(done), tagged, kind);
  replacement.Replace(destination.data(), static_cast<std::size_t>(written));
}

}  // namespace tavrik
