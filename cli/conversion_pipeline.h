// Converts a list of inputs into one output descriptor with bounded memory:
// the calling thread reads and converts while a writer thread writes, with a
// few buffers passed round between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "engine/convert.h"

namespace tavrik::cli {

// Input bytes per buffer; the output buffer of each holds the worst case.
inline constexpr std::size_t kChunkSize = 1u << 20;
inline constexpr int kBufferCount = 4;

struct PipelineOutcome {
  bool inputFailed = false;   // some input could not be opened or read
  bool outputFailed = false;  // writing stopped; the rest was not converted
};

// Each input ("-" is standard input) is converted as a text of its own, in
// order, into outFd. Failures are reported on standard error as they
// happen; a failing input is skipped and the next one follows.
PipelineOutcome ConvertInputs(const std::vector<std::string>& inputs, int outFd,
                              const std::string& outName, ConversionKind kind, bool tagged,
                              CProgressLine& progress);

// The sizes of the inputs that are regular files, summed; 0 if any input's
// size is not known.
std::uint64_t TotalInputSize(const std::vector<std::string>& inputs);

}  // namespace tavrik::cli
