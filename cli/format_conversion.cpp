/*
 * Sends each input down the path its format needs. ConvertDocuments first settles a format for
 * each input, from the option or from the name and a sample of the bytes. If all are plain text,
 * the whole list goes to ConvertInputs; otherwise the inputs are taken one by one, text still
 * through ConvertInputs and the rest through ConvertDocument, which holds the whole input and its
 * result in memory. Failures gather in one PipelineOutcome: an unreadable input is skipped, while
 * a failed write or conversion ends the run.
 */
#include "cli/format_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/command_line.h"
#include "cli/descriptor_io.h"
#include "cli/error_report.h"
#include "formats/document_file.h"

namespace tavrik::cli {
namespace {

using formats::DocumentFormat;

constexpr std::size_t kSample = 64 * 1024;

std::string Shown(const std::string& name) { return name == "-" ? "standard input" : name; }

// The whole input, or nothing with the failure reported.
bool ReadWhole(const std::string& name, std::string& bytes) {
  const bool standardInput = name == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ReportFileError(name, errno);
    return false;
  }
  char part[1 << 16];
  bool well = true;
  for (;;) {
    const ssize_t n = ::read(fd, part, sizeof part);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ReportFileError(Shown(name), errno);
      well = false;
      break;
    }
    if (n == 0) break;
    bytes.append(part, static_cast<std::size_t>(n));
    // Checked after each part, so bytes exceeds the limit by at most one part (65536 bytes) before
    // reading stops with EFBIG; a document of exactly the limit is accepted.
    if (bytes.size() > formats::kLargestDocument) {
      ReportFileError(Shown(name), EFBIG);
      well = false;
      break;
    }
  }
  if (!standardInput) ::close(fd);
  return well;
}

// Called only once the document has been converted. The three warnings are independent, so one
// input can get all of them.
void ReportWarnings(const std::string& name, const ConversionParams& params,
                    const formats::DocumentOutcome& outcome) {
  const ConversionReport& report = outcome.report;
  if (report.invalidBytes > 0) {
    ReportMessage(Shown(name) + ": " + std::to_string(report.invalidBytes) +
                  (report.invalidBytes == 1 ? " byte is" : " bytes are") +
                  " not UTF-8 (the first at byte " + std::to_string(report.firstInvalidOffset) +
                  "); passed through unchanged");
  }
  if (outcome.utf8Lines > 0) {
    ReportMessage(Shown(name) + ": " + std::to_string(outcome.utf8Lines) +
                  (outcome.utf8Lines == 1 ? " line is" : " lines are") + " UTF-8, converted as " +
                  EncodingName(outcome.from) + " all the same; --from auto reads each line " +
                  "in the encoding it is written in");
  }
  if (report.replaced > 0) {
    ReportMessage(Shown(name) + ": " + std::to_string(report.replaced) +
                  (report.replaced == 1 ? " character" : " characters") + " not in " +
                  EncodingName(outcome.to) + " written as '" + std::string(1, params.replacement) +
                  "'");
  }
}

// One input of a format other than plain text.
void ConvertDocument(const std::string& name, DocumentFormat format, int outFd,
                     const std::string& outName, const ConversionRequest& request,
                     CProgressLine& progress, PipelineOutcome& outcome) {
  // Refused before the input is read, so nothing is taken from standard input for a result that
  // could not be shown.
  if (formats::IsPackage(format) && ::isatty(outFd)) {
    ReportMessage(Shown(name) + ": a ." + formats::FormatName(format) +
                  " package is no text for a terminal; write it with -o or -i");
    outcome.conversionFailed = true;
    return;
  }
  std::string bytes;
  if (!ReadWhole(name, bytes)) {
    outcome.inputFailed = true;
    return;
  }
  formats::DocumentOptions options;
  options.detectSource = request.detectSource;
  options.targetFollowsSource = request.targetFollowsSource;
  const formats::DocumentOutcome converted =
      formats::ConvertDocumentText(format, request.params, bytes, options);
  if (!converted.converted) {
    std::string message =
        Shown(name) + ":" + (converted.report.stopped ? "" : " ") + formats::FailureText(converted);
    if (converted.report.stopped) message += "; stopped (--replace writes '?' instead)";
    ReportMessage(message);
    outcome.conversionFailed = true;
    return;
  }
  ReportWarnings(name, request.params, converted);
  int error = 0;
  // Writing starts only after the whole document has converted, so a failed conversion leaves
  // nothing of this input in outFd.
  if (!WriteAll(outFd, reinterpret_cast<const unsigned char*>(converted.output.data()),
                converted.output.size(), error)) {
    ReportFileError(outName, error);
    outcome.outputFailed = true;
    return;
  }
  progress.Advance(bytes.size());
}

}  // namespace

// An empty result means auto and leaves the choice to FormatOfInput. ConvertDocuments calls this
// first, so an unknown name throws before an input is opened.
std::optional<DocumentFormat> ParseFormatOption(const std::string& name) {
  if (name == "auto") return std::nullopt;
  if (const auto format = formats::ParseFormat(name)) return format;
  throw CUsageError{"unknown format '" + name +
                    "' for --format (auto, text, html, po, srt, vtt, sub, md, docx, odt)"};
}

// Standard input counts as text unless a format is forced: sampling it would use up bytes that the
// conversion still has to read.
DocumentFormat FormatOfInput(const std::string& input, std::optional<DocumentFormat> forced) {
  if (forced) return *forced;
  if (input == "-") return DocumentFormat::text;
  std::string sample;
  const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened is not reported here; the choice then rests on the name and an
  // empty sample, and the conversion meets the failure when it opens the file again.
  if (fd >= 0) {
    sample.resize(kSample);
    std::size_t length = 0;
    while (length < sample.size()) {
      const ssize_t n = ::read(fd, sample.data() + length, sample.size() - length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      length += static_cast<std::size_t>(n);
    }
    // Cut to what was read: a file of 100 bytes gives a sample of 100, without the zeros resize
    // put behind them.
    sample.resize(length);
    ::close(fd);
  }
  return formats::ChooseFormat(input, sample);
}

PipelineOutcome ConvertDocuments(const std::vector<std::string>& inputs, int outFd,
                                 const std::string& outName, const ConversionRequest& request,
                                 const std::string& formatName, CProgressLine& progress) {
  const std::optional<DocumentFormat> forced = ParseFormatOption(formatName);
  std::vector<DocumentFormat> formats;
  bool allText = true;
  for (const std::string& input : inputs) {
    formats.push_back(FormatOfInput(input, forced));
    allText &= formats.back() == DocumentFormat::text;
  }
  // An empty list counts as all text too and ends up here.
  if (allText) return ConvertInputs(inputs, outFd, outName, request, progress);
  PipelineOutcome outcome;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // All results go one after another into outFd, and a package has to be alone there, so even a
    // plain text beside it makes it refused.
    if (formats::IsPackage(formats[i]) && inputs.size() > 1) {
      ReportMessage(Shown(inputs[i]) + ": a ." + formats::FormatName(formats[i]) +
                    " package is converted on its own (one FILE with -o, or -i)");
      outcome.conversionFailed = true;
      break;
    }
    if (formats[i] == DocumentFormat::text) {
      // ConvertInputs gets a progress line of its own, so the shared one is left to this loop and
      // ended once below.
      CProgressLine quiet(0);
      const PipelineOutcome one = ConvertInputs({inputs[i]}, outFd, outName, request, quiet);
      outcome.inputFailed |= one.inputFailed;
      outcome.outputFailed |= one.outputFailed;
      outcome.conversionFailed |= one.conversionFailed;
    } else {
      ConvertDocument(inputs[i], formats[i], outFd, outName, request, progress, outcome);
    }
    // inputFailed alone does not end the loop: with three inputs and the second unreadable, the
    // third is still converted.
    if (outcome.outputFailed || outcome.conversionFailed) break;
  }
  progress.End();
  return outcome;
}

}  // namespace tavrik::cli
