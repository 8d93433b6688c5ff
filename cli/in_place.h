// -i: each file converted in place the way the window's one-step
// conversion does it.
#pragma once

#include <string>
#include <vector>

#include "engine/convert.h"

namespace tavrik::cli {

// Reports each failing file and goes on with the next; false if any failed.
bool ConvertFilesInPlace(const std::vector<std::string>& files, ConversionKind kind, bool tagged,
                         bool backup);

}  // namespace tavrik::cli
