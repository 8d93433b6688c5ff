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

class CFileException : public std::runtime_error {
 public:
  CFileException(FileOperation operation, std::string fileName, int error);

  FileOperation Operation() const { return m_operation; }
  const std::string& FileName() const { return m_fileName; }
  // The errno value of the failing call.
  int Error() const { return m_error; }
  // The system's text for Error(), e.g. "No such file or directory".
  std::string Reason() const;

  // A short English word for the operation ("open", "rename", ...).
  static const char* OperationName(FileOperation operation);

 private:
  FileOperation m_operation;
  std::string m_fileName;
  int m_error;
};

}  // namespace tavrik
