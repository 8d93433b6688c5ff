// Runs the built tavrikuj as a child process for the tests: arguments,
// standard input from bytes, standard output and error captured.
#pragma once

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/convert.h"

namespace tavrik::test {

struct RunSetup {
  std::string input;                      // standard input
  std::optional<std::string> stdoutPath;  // e.g. "/dev/full"; captured otherwise
  std::optional<rlim_t> fileSizeLimit;    // RLIMIT_FSIZE in the child
  bool stderrOnTerminal = false;          // a pseudo-terminal as standard error
  bool unprivileged = false;              // when root, run the child as nobody

  RunSetup& Input(std::string text) {
    input = std::move(text);
    return *this;
  }
  RunSetup& Stdout(std::string path) {
    stdoutPath = std::move(path);
    return *this;
  }
  RunSetup& FileSizeLimit(rlim_t bytes) {
    fileSizeLimit = bytes;
    return *this;
  }
  RunSetup& Terminal() {
    stderrOnTerminal = true;
    return *this;
  }
  RunSetup& Unprivileged() {
    unprivileged = true;
    return *this;
  }
};

struct RunResult {
  int exitCode = -1;  // 128 + signal when killed
  std::string out;
  std::string err;
  long maxResidentKb = 0;  // RunTavrikujStreaming only: the program's own peak
};

RunResult RunTavrikuj(const std::vector<std::string>& arguments, const RunSetup& setup = {});

// Runs with pipes on standard input and output: nextInput fills its
// argument with the next piece of input (false at the end), onOutput sees
// every piece of output as it comes. Nothing is held in memory here.
RunResult RunTavrikujStreaming(const std::vector<std::string>& arguments,
                               const std::function<bool(std::string&)>& nextInput,
                               const std::function<void(const char*, std::size_t)>& onOutput);

// Whether this machine can open a pseudo-terminal (some containers cannot).
bool PseudoTerminalAvailable();

// A fresh folder, removed with its content when the object goes.
class CTemporaryFolder {
 public:
  CTemporaryFolder();
  ~CTemporaryFolder();
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  std::vector<std::string> Names() const;  // what the folder holds, sorted

 private:
  std::string m_path;
};

// What tavrikuj must write for text: one ConvertText over the whole of it.
std::string Convert(const std::string& text, bool tagged, ConversionKind kind);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace tavrik::test
