#include "document/one_step_conversion.h"

#include <cerrno>
#include <new>
#include <vector>

#include "document/safe_replace.h"
#include "platform/file/file.h"

namespace tavrik {

void ConvertFileInPlace(const std::string& fileName, ConversionKind kind, bool tagged,
                        bool keepBackup) {
  std::vector<unsigned char> source;
  std::vector<unsigned char> destination;
  {
    CFile file;
    file.Open(fileName, CFile::modeReadWrite);  // a failure raises at GetLength
    const std::uint64_t length = file.GetLength();
    if (length > kLargestConvertibleFile) {
      throw CFileException(FileOperation::read, fileName, EFBIG);
    }
    try {
      source.resize(static_cast<std::size_t>(length));
      destination.resize(2 * static_cast<std::size_t>(length) + 1);
    } catch (const std::bad_alloc&) {
      throw CFileException(FileOperation::read, fileName, ENOMEM);
    }
    source.resize(file.Read(source.data(), static_cast<std::uint32_t>(length)));
    file.Close();
  }
  const std::int32_t written =
      ConvertText(source.data(), destination.data(), static_cast<std::int32_t>(source.size()),
                  tagged, kind);
  ReplaceFileSafely(fileName, destination.data(), static_cast<std::uint32_t>(written),
                    keepBackup);
}

}  // namespace tavrik
