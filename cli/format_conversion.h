// --format: inputs converted as their format says. Plain text keeps the
// streaming pipeline; the other formats are read whole and handed to the
// document layer, which knows their text pieces from their kept ones.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/conversion_pipeline.h"
#include "formats/document.h"

namespace tavrik::cli {

// "auto" (nothing) or a format name; raises CUsageError for others.
std::optional<formats::DocumentFormat> ParseFormatOption(const std::string& name);

// The format of one input: forced, else by its name, then its first bytes;
// standard input is plain text unless forced.
formats::DocumentFormat FormatOfInput(const std::string& input,
                                      std::optional<formats::DocumentFormat> forced);

// Like ConvertInputs, each input as a text of its own, in order, into outFd;
// formatName is the --format value ("auto" or a name).
PipelineOutcome ConvertDocuments(const std::vector<std::string>& inputs, int outFd,
                                 const std::string& outName, const ConversionRequest& request,
                                 const std::string& formatName, CProgressLine& progress);

}  // namespace tavrik::cli
