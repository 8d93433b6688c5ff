// What the command line asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/converter.h"

namespace tavrik::cli {

enum class Action { convert, convertInPlace, list, help, version, detect };

struct Options {
  Action action = Action::convert;
  ConversionParams params;
  bool detectSource = false;         // --from auto: params.from is found per file
  bool targetFollowsSource = false;  // no --to: the source's encoding
  std::string conversionName;        // the conversion as the user named it, for messages
  bool backup = false;
  std::string format = "auto";  // --format: auto or a format name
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
