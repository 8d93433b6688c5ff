#include "document/file_store.h"

#include <cerrno>
#include <new>

#include "document/safe_replace.h"

namespace tavrik {

std::string ReadFileBytes(const std::string& fileName, unsigned openMode, std::uint64_t largest) {
  CFile file;
  file.Open(fileName, openMode);  // a failure raises at GetLength
  const std::uint64_t length = file.GetLength();
  if (length > largest) throw CFileException(FileOperation::read, fileName, EFBIG);
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    throw CFileException(FileOperation::read, fileName, ENOMEM);
  }
  // A file that shrank meanwhile gives what it still holds.
  bytes.resize(file.Read(bytes.data(), static_cast<std::uint32_t>(length)));
  file.Close();
  return bytes;
}

void ResetAttributes(const std::string& fileName, CFileStatus& status) {
  status.m_attribute = CFile::archive;
  CFile::SetStatus(fileName, status);
}

void WriteWithBackup(const std::string& fileName, const unsigned char* bytes, std::uint32_t count,
                     bool keepBackup) {
  ReplaceOptions options;
  options.keepBackup = keepBackup;
  // Overwriting used to open the file for writing; a file that refuses that
  // stays refused, unless its old version goes to the backup copy anyway.
  options.replaceReadOnly = keepBackup;
  ReplaceFileSafely(fileName, bytes, count, options);
}

}  // namespace tavrik
