// A small file class over POSIX in the manner of the framework the program
// was first written for: Open reports failure by its result, every other
// service raises CFileException.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "platform/file/file_exception.h"

namespace tavrik {

struct CFileStatus {
  timespec m_ctime{};  // status change; cannot be set back on Linux
  timespec m_mtime{};
  timespec m_atime{};
  std::uint64_t m_size = 0;
  unsigned char m_attribute = 0;  // CFile::Attribute bits
  mode_t m_mode = 0;              // st_mode: file type and permission bits
  uid_t m_uid = 0;
  gid_t m_gid = 0;
};

class CFile {
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,  // create, or cut an existing file to zero length
  };

  // On Linux read-only is the owner's missing write permission; hidden and
  // system have no counterpart and are ignored.
  enum Attribute : unsigned char {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    archive = 0x20,
  };

  CFile() = default;
  ~CFile();  // closes without raising
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Returns false on failure and raises nothing; the next service used on
  // this object raises the open's error.
  bool Open(const std::string& fileName, unsigned flags);

  // Creates a new file with a unique name in folder, exclusively and
  // readable only by its owner, opened for writing. Raises on failure.
  void CreateTemporary(const std::string& folder);

  std::uint64_t GetLength() const;
  // Reads up to count bytes; fewer only at the end of the file.
  std::uint32_t Read(void* buffer, std::uint32_t count);
  // Writes all count bytes or raises.
  void Write(const void* buffer, std::uint32_t count);
  // Sets the length and puts the position there.
  void SetLength(std::uint64_t length);
  // Forces the written bytes to the disk (fsync).
  void Flush();
  void Close();

  void SetPermissions(mode_t mode);
  // Best effort: an unprivileged process may not give a file away.
  bool SetOwner(uid_t uid, gid_t gid);

  const std::string& GetFilePath() const { return m_fileName; }
  bool IsOpen() const { return m_fd >= 0; }

  // True with the status of the named file (symbolic links followed).
  static bool GetStatus(const std::string& fileName, CFileStatus& status);
  // Applies the attribute and the access and modification times.
  static void SetStatus(const std::string& fileName, const CFileStatus& status);
  static void Rename(const std::string& oldName, const std::string& newName);
  static void Remove(const std::string& fileName);
  // A second name for an existing file (hard link).
  static void Link(const std::string& existingName, const std::string& newName);

 private:
  int Descriptor(FileOperation operation) const;
  [[noreturn]] void Raise(FileOperation operation, int error) const;

  int m_fd = -1;
  int m_openError = 0;  // why the last Open failed, 0 when it did not
  std::string m_fileName;
};

}  // namespace tavrik
