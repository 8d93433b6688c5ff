// Runs the built tavrikuj as a child process for the tests: arguments,
// standard input from bytes, standard output and error captured.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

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
  std::optional<rlim_t> fileSizeLimit;    // RLIMIT_FSIZE in the child, SIGXFSZ as by default
  bool stderrOnTerminal = false;          // a pseudo-terminal as standard error
  bool unprivileged = false;              // when root, run the child as nobody
  std::vector<int> closed;                // of descriptors 0-2, those the child starts without
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child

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
  RunSetup& Closed(int fd) {
    closed.push_back(fd);
    return *this;
  }
  RunSetup& Environment(std::string name, std::string value) {
    environment.emplace_back(std::move(name), std::move(value));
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

// A run started and not yet waited for, so that several can run at once or
// one can be signalled. The destructor waits for it.
class CStartedRun {
 public:
  CStartedRun(const std::vector<std::string>& arguments, const RunSetup& setup = {});
  ~CStartedRun();
  CStartedRun(const CStartedRun&) = delete;
  CStartedRun& operator=(const CStartedRun&) = delete;

  pid_t Pid() const { return m_pid; }
  RunResult Wait();

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  int m_err = -1;
  int m_master = -1;
  bool m_captureOut = true;
  bool m_waited = false;
};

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
