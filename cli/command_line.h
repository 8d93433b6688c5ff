// What the command line asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/convert.h"

namespace tavrik::cli {

enum class Action { convert, convertInPlace, list, help, version };

struct Options {
  Action action = Action::convert;
  ConversionKind kind = -1;
  bool tagged = false;
  bool backup = false;
  std::optional<std::string> output;
  std::vector<std::string> files;  // empty: standard input
};

// A usage error: what is wrong, and whether to list the valid kinds.
struct CUsageError {
  std::string message;
  bool listKinds = false;
};

// Raises CUsageError.
Options ParseCommandLine(int argc, char* argv[]);

}  // namespace tavrik::cli
