// tavrikuj: the command-line converter.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/conversion_pipeline.h"
#include "cli/error_report.h"
#include "cli/in_place.h"
#include "cli/kind_names.h"
#include "cli/output_file.h"
#include "cli/usage_text.h"
#include "engine/detect.h"

namespace {

using namespace tavrik;
using namespace tavrik::cli;

constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kDetectionSample = 64 * 1024;

void OnTerminatingSignal(int signal) {
  RemoveTemporaryOnSignal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void RemoveTemporaryOnInterrupt() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

int PrintToStandardOutput(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    ReportFileError("standard output", errno);
    return kExitFileError;
  }
  return 0;
}

ConversionRequest RequestOf(const Options& options) {
  ConversionRequest request;
  request.spec = options.spec;
  request.detectSource = options.detectSource;
  request.targetFollowsSource = options.targetFollowsSource;
  request.name = options.conversionName;
  return request;
}

// --detect: one line per file, "FILE: ENCODING SCRIPT".
int Detect(const std::vector<std::string>& files) {
  int status = 0;
  std::string lines;
  for (const std::string& file : files) {
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<unsigned char> sample(kDetectionSample);
    std::size_t length = 0;
    bool failed = fd < 0;
    if (fd < 0) {
      ReportFileError(file, errno);
    } else {
      while (length < sample.size()) {
        const ssize_t n = ::read(fd, sample.data() + length, sample.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          ReportFileError(file, errno);
          failed = true;
        }
        if (n <= 0) break;
        length += static_cast<std::size_t>(n);
      }
      if (!standardInput) ::close(fd);
    }
    if (failed) {
      status = kExitFileError;
      continue;
    }
    const Detection found = DetectEncoding(sample.data(), length);
    const std::string shown = standardInput ? "-" : file;
    if (found.sure) {
      lines += shown + ": " + EncodingName(found.encoding) + " " + ScriptName(found.script) + "\n";
    } else {
      lines += shown + ": cannot tell (perhaps " + EncodingName(found.encoding) + " " +
               ScriptName(found.script) + ")\n";
    }
  }
  const int printed = PrintToStandardOutput(lines);
  return status != 0 ? status : printed;
}

int Convert(const Options& options) {
  const std::vector<std::string> inputs =
      options.files.empty() ? std::vector<std::string>{"-"} : options.files;
  std::unique_ptr<COutputFile> output;
  int outFd = STDOUT_FILENO;
  std::string outName = "standard output";
  if (options.output) {
    try {
      output = std::make_unique<COutputFile>(*options.output);
    } catch (const CSystemError& error) {
      ReportFileError(error.name, error.error);
      return kExitFileError;
    }
    outFd = output->Descriptor();
    outName = output->Name();
  }
  CProgressLine progress(TotalInputSize(inputs));
  PipelineOutcome outcome;
  try {
    outcome = ConvertInputs(inputs, outFd, outName, RequestOf(options), progress);
  } catch (const std::exception& error) {  // no memory or no threads to be had
    ReportMessage(error.what());
    outcome.outputFailed = true;
  }
  if (outcome.inputFailed || outcome.outputFailed || outcome.conversionFailed) {
    if (output) ReportMessage(output->Name() + ": left as it was");
    return kExitFileError;  // the output's temporary file goes with it
  }
  if (output) {
    try {
      output->Commit();
    } catch (const CSystemError& error) {
      ReportFileError(error.name, error.error);
      ReportMessage(output->Name() + ": left as it was");
      return kExitFileError;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  Options options;
  try {
    options = ParseCommandLine(argc, argv);
  } catch (const CUsageError& error) {
    std::string text = std::string(kProgramName) + ": " + error.message + "\n";
    if (error.listKinds) text += "Valid kinds:\n" + KindList();
    text += UsageHint() + "\n";
    std::fputs(text.c_str(), stderr);
    return kExitUsage;
  }
  switch (options.action) {
    case Action::help: return PrintToStandardOutput(HelpText());
    case Action::version: return PrintToStandardOutput(VersionText());
    case Action::list: return PrintToStandardOutput(KindList());
    case Action::detect: return Detect(options.files);
    case Action::convertInPlace: {
      const ConversionKind kind = options.detectSource ? -1 : LegacyKindOf(options.spec);
      if (kind < 0) {
        std::fputs("tavrikuj: -i works with the seven 8-bit conversions only, for now\n", stderr);
        return kExitUsage;
      }
      return ConvertFilesInPlace(options.files, kind, options.spec.tagged, options.backup)
                 ? 0
                 : kExitFileError;
    }
    case Action::convert: RemoveTemporaryOnInterrupt(); return Convert(options);
  }
  return 0;
}
