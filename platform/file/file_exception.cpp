/*
 * Builds the error the file services throw and words its parts. The what() text is fixed at
 * construction, for example "a.txt: Permission denied" for EACCES, while Reason looks up m_error
 * anew and leaves the name out. The base class is initialised before the members, so fileName is
 * read for the message before it is moved from.
 */
#include "platform/file/file_exception.h"

#include "platform/file/error_reason.h"

namespace tavrik {

// what() is "NAME: reason", the form the command-line tool prints.
CFileException::CFileException(FileOperation operation, std::string fileName, int error,
                               std::string keptAt)
    : std::runtime_error(fileName + ": " + EnglishErrorReason(error)),
      m_operation(operation),
      m_fileName(std::move(fileName)),
      m_error(error),
      m_keptAt(std::move(keptAt)) {}

std::string CFileException::Reason() const { return EnglishErrorReason(m_error); }

const char* CFileException::OperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::open: return "open";
    case FileOperation::read: return "read";
    case FileOperation::write: return "write";
    case FileOperation::getLength: return "get length";
    case FileOperation::setLength: return "set length";
    case FileOperation::flush: return "flush";
    case FileOperation::close: return "close";
    case FileOperation::setStatus: return "set status";
    case FileOperation::rename: return "rename";
    case FileOperation::remove: return "remove";
    case FileOperation::link: return "link";
    case FileOperation::createFolder: return "create folder";
  }
  // Reached only by a value outside the enumeration.
  return "access";
}

}  // namespace tavrik
