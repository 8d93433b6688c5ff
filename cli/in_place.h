// -i: each file converted in place, streamed through the same conversion as
// any other output, then put under its name by the file store's safe
// replacement (locked, checked, backup copy on request).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/conversion_pipeline.h"
#include "cli/progress_line.h"

namespace tavrik::cli {

// The conversion the command line asks for, from named inputs into a
// descriptor; one for the whole run, whatever the output.
using ConvertInto = std::function<PipelineOutcome(const std::vector<std::string>& inputs,
                                                  int outFd, const std::string& outName,
                                                  CProgressLine& progress)>;

// Reports each failing file and goes on with the next; false if any failed.
// Memory does not grow with the size of a file.
bool ConvertFilesInPlace(const std::vector<std::string>& files, const ConvertInto& convert,
                         bool backup);

}  // namespace tavrik::cli
