// The file named by -o. Its bytes go to a new temporary file beside it,
// which takes the name by rename only when everything went well, so a
// failure leaves the old file as it was and never a half-written one. An
// input that is also the output is read whole before the rename.
#pragma once

#include <string>

namespace tavrik::cli {

class COutputFile {
 public:
  // Raises CSystemError. A name that is no regular file (a terminal,
  // /dev/null, a pipe) is written directly: there is nothing to replace.
  explicit COutputFile(const std::string& name);
  ~COutputFile();  // removes the temporary file unless committed
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  int Descriptor() const { return m_fd; }
  const std::string& Name() const { return m_name; }

  // Flushes the bytes to the disk and puts them under the name. Raises
  // CSystemError; the old file then stays as it was.
  void Commit();

 private:
  std::string m_name;        // as given, for messages
  std::string m_target;      // the path that gets replaced (a link's target)
  std::string m_temporary;   // empty when writing directly
  bool m_replacing = false;  // an old file is under the name
  int m_fd = -1;
};

// Removes the temporary file of a run that is being interrupted; safe in a
// signal handler.
void RemoveTemporaryOnSignal();

}  // namespace tavrik::cli
