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
#include "cli/format_conversion.h"
#include "cli/in_place.h"
#include "cli/kind_names.h"
#include "cli/usage_text.h"
#include "document/safe_replace.h"
#include "engine/detect.h"
#include "platform/file/file_exception.h"
#include "platform/file/standard_descriptors.h"

namespace {

using namespace tavrik;
using namespace tavrik::cli;

constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kDetectionSample = 64 * 1024;

void OnTerminatingSignal(int signal) {
  RemoveTemporariesOnSignal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// An interrupted run removes its temporary files in every mode; a write
// beyond the file size limit fails with EFBIG and is reported like any
// other failed write, instead of killing the run half-way.
void HandleSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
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
  request.params = options.params;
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

// -o replaces the file the way -i does (a device or pipe is written as it
// is); without it the output is standard output.
int Convert(const Options& options, const ConvertInto& convert) {
  const std::vector<std::string> inputs =
      options.files.empty() ? std::vector<std::string>{"-"} : options.files;
  std::unique_ptr<CSafeReplacement> output;
  int outFd = STDOUT_FILENO;
  std::string outName = "standard output";
  // Said only of a file that was there before.
  const auto leftAsItWas = [&] {
    if (output && output->Existed()) ReportMessage(outName + ": left as it was");
  };
  try {
    if (options.output) {
      ReplaceOptions replace;
      replace.waitForLock = true;
      replace.writeOtherFiles = true;
      output = std::make_unique<CSafeReplacement>(*options.output, replace);
      outFd = output->NewDescriptor();
      outName = *options.output;
    }
  } catch (const CFileException& error) {
    ReportFileError(error);
    return kExitFileError;
  }
  CProgressLine progress(TotalInputSize(inputs));
  PipelineOutcome outcome;
  try {
    outcome = convert(inputs, outFd, outName, progress);
  } catch (const std::exception& error) {  // no memory or no threads to be had
    ReportMessage(error.what());
    outcome.outputFailed = true;
  }
  if (outcome.inputFailed || outcome.outputFailed || outcome.conversionFailed) {
    leftAsItWas();
    return kExitFileError;  // the output's temporary file goes with it
  }
  if (output) {
    try {
      output->Commit();
    } catch (const CFileException& error) {
      ReportFileError(error);
      if (error.KeptAt().empty() && error.Error() != kChangedMeanwhile) leftAsItWas();
      return kExitFileError;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything is opened: no file may become standard input or error.
  if (!EnsureStandardDescriptors()) return kExitFileError;
  HandleSignals();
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
  // The one place the options become a conversion, for -o and -i alike.
  const ConvertInto convert = [&options](const std::vector<std::string>& inputs, int outFd,
                                         const std::string& outName, CProgressLine& progress) {
    return ConvertDocuments(inputs, outFd, outName, RequestOf(options), options.format, progress);
  };
  switch (options.action) {
    case Action::help: return PrintToStandardOutput(HelpText());
    case Action::version: return PrintToStandardOutput(VersionText());
    case Action::list: return PrintToStandardOutput(KindList());
    case Action::detect: return Detect(options.files);
    case Action::convertInPlace:
      return ConvertFilesInPlace(options.files, convert, options.backup) ? 0 : kExitFileError;
    case Action::convert: return Convert(options, convert);
  }
  return 0;
}
