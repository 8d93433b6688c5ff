#include "document/one_step_conversion.h"

#include <cerrno>
#include <new>
#include <vector>

#include "document/file_store.h"
#include "document/safe_replace.h"
#include "platform/file/file.h"

namespace tavrik {

void ConvertFileInPlace(const std::string& fileName, ConversionKind kind, bool tagged,
                        bool keepBackup) {
  // Opened for writing too, so a file that may not be written is refused
  // before anything changes.
  const std::string source = ReadFileBytes(fileName, CFile::modeReadWrite, kLargestConvertibleFile);
  std::vector<unsigned char> destination;
  try {
    destination.resize(2 * source.size() + 1);
  } catch (const std::bad_alloc&) {
    throw CFileException(FileOperation::read, fileName, ENOMEM);
  }
  const std::int32_t written =
      ConvertText(reinterpret_cast<const unsigned char*>(source.data()), destination.data(),
                  static_cast<std::int32_t>(source.size()), tagged, kind);
  ReplaceFileSafely(fileName, destination.data(), static_cast<std::uint32_t>(written),
                    keepBackup);
}

}  // namespace tavrik
