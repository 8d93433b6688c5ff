// How the command line names conversions: by number or id, from the
// registry.
#pragma once

#include <string>

#include "engine/registry.h"

namespace tavrik::cli {

// A conversion given as its number or its id, or nullptr.
const ConversionEntry* ParseKind(const std::string& text);

// The -l listing: one line per conversion with number, id and list text.
std::string KindList();

}  // namespace tavrik::cli
