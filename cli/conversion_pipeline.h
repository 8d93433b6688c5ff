// Converts a list of inputs into one output descriptor with bounded memory.
// The calling thread reads chunks; a few worker threads convert them side by
// side, handing on in order the state that crosses from chunk to chunk (a
// quick scan finds what each chunk does to it); a writer thread writes them
// in order. Reading, converting and writing so overlap, and slow
// conversions use more than one core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "engine/convert.h"
#include "engine/converter.h"

namespace tavrik::cli {

// Input bytes per chunk; each chunk's output buffer holds the worst case.
inline constexpr std::size_t kChunkSize = 1u << 20;

struct PipelineOutcome {
  bool inputFailed = false;       // some input could not be opened or read
  bool outputFailed = false;      // writing stopped; the rest was not converted
  bool conversionFailed = false;  // a character the target cannot hold stopped the run,
                                  // or an input's encoding could not be told
};

// A conversion as the command line asks for it.
struct ConversionRequest {
  ConversionParams params;
  bool detectSource = false;         // params.from is found for each input
  bool targetFollowsSource = false;  // and params.to with it
  std::string name;                  // as the user named it
};

// Each input ("-" is standard input) is converted as a text of its own, in
// order, into outFd. Failures are reported on standard error as they
// happen; a failing input is skipped and the next one follows. Invalid
// UTF-8, replaced characters and a UTF-8 text given to an 8-bit conversion
// get a warning each.
PipelineOutcome ConvertInputs(const std::vector<std::string>& inputs, int outFd,
                              const std::string& outName, const ConversionRequest& request,
                              CProgressLine& progress);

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
