// The texts of -h and --version, and the hint after a usage error.
#pragma once

#include <string>

namespace tavrik::cli {

std::string HelpText();
std::string VersionText();
std::string UsageHint();  // "Try 'tavrikuj --help' for more information."

}  // namespace tavrik::cli
