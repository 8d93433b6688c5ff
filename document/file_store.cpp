#include "document/file_store.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "document/safe_replace.h"
#include "platform/file/file_system.h"

namespace tavrik {

namespace {

// The read buffer holds the length plus one byte, in the platform's 32-bit
// file length.
constexpr std::uint64_t kLargestReadable = std::numeric_limits<std::uint32_t>::max() - 1;

std::string ReadAll(const std::string& fileName) {
  CFile file;
  file.Open(fileName, CFile::modeRead);  // a failure raises at GetLength
  const std::uint64_t length = file.GetLength();
  if (length > kLargestReadable) throw CFileException(FileOperation::read, fileName, EFBIG);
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

}  // namespace

std::string ReadWholeFile(const std::string& fileName) {
  std::string bytes = ReadAll(fileName);
  bytes.resize(std::strlen(bytes.c_str()));
  return bytes;
}

std::string ReadFileBytes(const std::string& fileName) { return ReadAll(fileName); }

void ResetAttributes(const std::string& fileName, CFileStatus& status) {
  status.m_attribute = CFile::archive;
  CFile::SetStatus(fileName, status);
}

void MakeBackupCopy(const std::string& fileName) { LinkBackupCopy(fileName); }

void WriteWithBackup(const std::string& fileName, const unsigned char* bytes,
                     std::uint32_t count, bool keepBackup) {
  CFileStatus status;
  const std::string target = ResolveSymbolicLink(fileName);
  if (!keepBackup && CFile::GetStatus(target, status)) {
    // Overwriting used to open the file for writing; a file that refuses
    // that (read-only, a folder) stays refused although it is now replaced.
    CFile probe;
    if (!probe.Open(target, CFile::modeWrite)) {
      throw CFileException(FileOperation::open, fileName, errno);
    }
    probe.Close();
  }
  ReplaceFileSafely(fileName, bytes, count, keepBackup);
}

}  // namespace tavrik
