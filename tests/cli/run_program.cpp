/*
 * Starts tavrikuj as a child process and collects its exit code, output and peak memory for the
 * tests. CStartedRun forks in its constructor and gathers the results in Wait, with input and
 * output in unlinked temporary files, so that neither side can block on a full pipe; RunTavrikuj
 * does both steps at once. RunTavrikujStreaming has its own fork and a poll loop over pipes, for
 * data that should not be held whole. Convert calls the engine in this process and gives the tests
 * their expected results.
 */
#include "tests/cli/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrik::test {
namespace {

// A copy of the program in a folder everyone can enter, for a child that
// drops root's rights: the build folder may be one only root can reach.
class CProgramCopy {
 public:
  CProgramCopy() {
    char folder[] = "/tmp/tavrikuj-program-XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
    m_folder = folder;
    m_path = m_folder + "/tavrikuj";
    // mkdtemp makes a folder that only its owner can enter, so both the copy and the folder get
    // mode 0755 before another user runs the program.
    std::filesystem::copy_file(TAVRIKUJ_PATH, m_path);
    ::chmod(m_path.c_str(), 0755);
    ::chmod(m_folder.c_str(), 0755);
  }
  ~CProgramCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_folder;
  std::string m_path;
};

std::string ProgramFor(const RunSetup& setup) {
  if (!setup.unprivileged || ::geteuid() != 0) return TAVRIKUJ_PATH;
  // Made at the first unprivileged run started by root, shared by the later ones and removed when
  // the test process exits.
  static const CProgramCopy copy;
  return copy.Path();
}

// The program's path and arguments in the form execv takes.
struct CommandLine {
  CommandLine(const std::vector<std::string>& arguments, const std::string& program = TAVRIKUJ_PATH)
      : strings{program} {
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once strings is complete, because growing the vector can move the
    // characters of short strings. The closing null is what ends the list for execv.
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

// The child wrote through a duplicate of this descriptor and so moved the shared offset to the
// end; without the seek nothing would be read. The caller still has to close fd.
std::string DrainFile(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// The peak resident set of a running process, from its own memory map: a
// child's rusage would also count what it shared with this process before
// exec.
long PeakResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // For "VmHWM:   5120 kB", stol skips the blanks, stops at the unit and gives 5120. A process
    // that has already ended has no such line, which gives 0.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

int AnonymousFile() {
  char name[] = "/tmp/tavrikuj-test-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::unlink(name);
  return fd;
}

}  // namespace

CStartedRun::CStartedRun(const std::vector<std::string>& arguments, const RunSetup& setup)
    : m_captureOut(!setup.stdoutPath) {
  m_in = AnonymousFile();
  if (::write(m_in, setup.input.data(), setup.input.size()) !=
      static_cast<ssize_t>(setup.input.size())) {
    throw std::runtime_error("write input");
  }
  ::lseek(m_in, 0, SEEK_SET);
  // A given path is opened without O_CREAT or O_TRUNC, so it must exist already. Wait then leaves
  // RunResult::out empty.
  m_out = setup.stdoutPath ? ::open(setup.stdoutPath->c_str(), O_WRONLY) : AnonymousFile();
  m_err = AnonymousFile();
  int slave = -1;
  if (setup.stderrOnTerminal && ::openpty(&m_master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty");
  }

  // Built before the fork, so that the program copy belongs to this process and is removed by it.
  CommandLine argv(arguments, ProgramFor(setup));

  // The child leaves only by execv or _exit, so it never runs this process's static destructors,
  // which would delete the program copy. Exit code 126 means that root's rights could not be
  // dropped, 127 that the program could not be started. Groups are dropped before the user id,
  // since afterwards the right to change them is gone.
  m_pid = ::fork();
  if (m_pid == 0) {
    ::dup2(m_in, 0);
    ::dup2(m_out, 1);
    ::dup2(setup.stderrOnTerminal ? slave : m_err, 2);
    // Comes after the dup2 calls, which would otherwise open descriptors 0 to 2 again.
    for (const int fd : setup.closed) ::close(fd);
    for (const auto& [name, value] : setup.environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Whatever this process does with them, the program starts with the
    // signals as a shell leaves them.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) ::signal(signal, SIG_DFL);
    // The limit also holds for standard output and error when they are temporary files, so
    // messages must fit in it.
    if (setup.fileSizeLimit) {
      const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Permission bits stop nothing for root; nobody they do stop.
    if (setup.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(126);
    }
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(127);
  }
  // While a copy of slave stayed open here, the read loop in Wait would never see the terminal
  // end.
  if (slave >= 0) ::close(slave);
}

CStartedRun::~CStartedRun() {
  if (!m_waited) Wait();
}

// Blocks until the child ends. Only the first call gives results; a later one returns an empty
// RunResult.
RunResult CStartedRun::Wait() {
  RunResult result;
  if (m_waited) return result;
  m_waited = true;
  // The terminal is read before wait4 because its buffer is small: a child with much to say would
  // block on it and never exit.
  if (m_master >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(m_master, buffer, sizeof buffer);  // EIO once the child is gone
      if (n <= 0) break;
      result.err.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(m_master);
  }
  int status = 0;
  rusage usage{};
  ::wait4(m_pid, &status, 0, &usage);
  // Death by a signal is reported as a shell does it: SIGTERM, 15, gives 143.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.maxResidentKb = usage.ru_maxrss;
  if (m_captureOut) result.out = DrainFile(m_out);
  if (m_master < 0) result.err = DrainFile(m_err);
  ::close(m_in);
  ::close(m_out);
  ::close(m_err);
  return result;
}

RunResult RunTavrikuj(const std::vector<std::string>& arguments, const RunSetup& setup) {
  return CStartedRun(arguments, setup).Wait();
}

// nextInput fills an empty string and returns false when there is no more; output goes to onOutput
// piece by piece, and RunResult::out stays empty.
RunResult RunTavrikujStreaming(const std::vector<std::string>& arguments,
                               const std::function<bool(std::string&)>& nextInput,
                               const std::function<void(const char*, std::size_t)>& onOutput) {
  ::signal(SIGPIPE, SIG_IGN);  // a child that dies early must fail the test, not end it
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
  const int err = AnonymousFile();
  CommandLine argv(arguments);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err, 2);
    ::close(in[1]);
    ::close(out[0]);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  // The write end does not block, since poll reports room even when a whole piece does not fit; a
  // blocked write here and a child blocked on its output would wait for each other for ever. If
  // 65536 of 100000 bytes are taken, sent keeps the place and the next write offers 34464.
  std::string pending;
  std::size_t sent = 0;
  bool inputOpen = true;
  char buffer[1 << 16];
  long peak = 0;
  bool started = false;  // output came, so the child runs the program, not a copy of this one
  for (unsigned round = 0;; ++round) {
    if (started && round % 64 == 0) peak = std::max(peak, PeakResidentKb(pid));
    // poll passes over a descriptor of -1, so once the input is closed only output is waited for.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {inputOpen ? in[1] : -1, POLLOUT, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      // The end of the output ends the loop, even with input still unsent.
      if (n <= 0) break;
      started = true;
      onOutput(buffer, static_cast<std::size_t>(n));
    }
    if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR))) {
      if (sent == pending.size()) {
        pending.clear();
        sent = 0;
        if (!nextInput(pending)) {
          ::close(in[1]);
          inputOpen = false;
          continue;
        }
      }
      const ssize_t n = ::write(in[1], pending.data() + sent, pending.size() - sent);
      if (n > 0)
        sent += static_cast<std::size_t>(n);
      else if (errno != EAGAIN) {
        ::close(in[1]);
        inputOpen = false;
      }
    }
  }
  if (inputOpen) ::close(in[1]);
  ::close(out[0]);
  RunResult result;
  int status = 0;
  rusage usage{};
  // Must come before wait4, after which the process has no entry in /proc.
  if (started) peak = std::max(peak, PeakResidentKb(pid));
  ::wait4(pid, &status, 0, &usage);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.maxResidentKb = peak;
  result.err = DrainFile(err);
  ::close(err);
  return result;
}

bool PseudoTerminalAvailable() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  ::close(master);
  ::close(slave);
  return true;
}

CTemporaryFolder::CTemporaryFolder() {
  char name[] = "/tmp/tavrikuj-test-XXXXXX";
  if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
  m_path = name;
}

CTemporaryFolder::~CTemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

// Hidden names are listed too, so leftover temporary files show up. Sorting makes the result
// comparable, as a folder gives its entries in no fixed order.
std::vector<std::string> CTemporaryFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Convert(const std::string& text, bool tagged, ConversionKind kind) {
  // Leaves room for the text to double, and one byte more: 20 bytes get a buffer of 41. The result
  // is then cut to the length ConvertText returns.
  std::string out(2 * text.size() + 1, '\0');
  const std::int32_t n = ConvertText(reinterpret_cast<const unsigned char*>(text.data()),
                                     reinterpret_cast<unsigned char*>(out.data()),
                                     static_cast<std::int32_t>(text.size()), tagged, kind);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace tavrik::test
