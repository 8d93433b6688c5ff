// The one error type raised by the file services. It carries what was being
// done, to which file, and the system's error number, so that each front end
// can word the report its own way.
#pragma once

#include <stdexcept>
#include <string>

namespace tavrik {

enum class FileOperation {
  open,
  read,
  write,
  getLength,
  setLength,
  flush,
  close,
  setStatus,
  rename,
  remove,
  link,
  createFolder,
};

// Reasons the system has no error number for. They are numbered above every
// errno value, so that Error() carries both kinds.
inline constexpr int kNotRegularFile = 0x10001;    // a device, pipe or socket
inline constexpr int kChangedMeanwhile = 0x10002;  // another program changed the file
inline constexpr int kNoFileName = 0x10003;        // an empty name

class CFileException : public std::runtime_error {
 public:
  CFileException(FileOperation operation, std::string fileName, int error,
                 std::string keptAt = {});

  FileOperation Operation() const { return m_operation; }
  const std::string& FileName() const { return m_fileName; }
  // The errno value of the failing call, or one of the reasons above.
  int Error() const { return m_error; }
  // The English text for Error(), e.g. "No such file or directory", whatever
  // the user's locale.
  std::string Reason() const;
  // Where the version the file had before the failed step is kept, when it
  // is no longer under FileName(); empty when nothing was lost there.
  const std::string& KeptAt() const { return m_keptAt; }

  // A short English word for the operation ("open", "rename", ...).
  static const char* OperationName(FileOperation operation);

 private:
  FileOperation m_operation;
  std::string m_fileName;
  int m_error;
  std::string m_keptAt;
};

}  // namespace tavrik
