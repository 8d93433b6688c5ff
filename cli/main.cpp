// tavrikuj: the command-line converter.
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

namespace {

using namespace tavrik::cli;

constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;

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
    outcome = ConvertInputs(inputs, outFd, outName, options.kind, options.tagged, progress);
  } catch (const std::exception& error) {  // no memory or no threads to be had
    ReportMessage(error.what());
    outcome.outputFailed = true;
  }
  if (outcome.inputFailed || outcome.outputFailed) {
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
    case Action::convertInPlace:
      return ConvertFilesInPlace(options.files, options.kind, options.tagged, options.backup)
                 ? 0
                 : kExitFileError;
    case Action::convert: RemoveTemporaryOnInterrupt(); return Convert(options);
  }
  return 0;
}
