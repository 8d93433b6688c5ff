#include "cli/command_line.h"

#include <getopt.h>

#include "cli/kind_names.h"

namespace tavrik::cli {
namespace {

enum LongOnly { kVersionOption = 1000 };

const option kLongOptions[] = {
    {"kind", required_argument, nullptr, 'k'},
    {"tagged", no_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"in-place", no_argument, nullptr, 'i'},
    {"backup", no_argument, nullptr, 'b'},
    {"list", no_argument, nullptr, 'l'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

// The word getopt has just finished with, or "" while it is still inside a
// group of short options such as -xt: it moves optind past a group only at
// its last letter, and the word before optind is then another one.
std::string FinishedWord(char* argv[], int optindBefore) {
  return optind == optindBefore ? std::string() : std::string(argv[optind - 1]);
}

bool IsLongOption(const std::string& word) { return word.rfind("--", 0) == 0; }

// The offending option as typed: a long one by its name, a short one
// alone even when it came in a group such as -tx.
std::string OptionAsGiven(const std::string& word) {
  if (IsLongOption(word)) return word.substr(0, word.find('='));
  return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

Options ParseCommandLine(int argc, char* argv[]) {
  Options options;
  bool inPlace = false;
  bool list = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> kindText;
  opterr = 0;
  optind = 0;  // full reset, so a second parse in one process starts afresh
  int before = 1;  // where getopt starts after the reset
  int c;
  while ((c = getopt_long(argc, argv, ":k:to:iblh", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'k': kindText = optarg; break;
      case 't': options.tagged = true; break;
      case 'o': options.output = optarg; break;
      case 'i': inPlace = true; break;
      case 'b': options.backup = true; break;
      case 'l': list = true; break;
      case 'h': help = true; break;
      case kVersionOption: version = true; break;
      case ':':
        throw CUsageError{"option '" + OptionAsGiven(FinishedWord(argv, before)) +
                          "' needs a value"};
      default: {
        const std::string word = FinishedWord(argv, before);
        // getopt names a known long option given a value, as in --tagged=1.
        if (optopt != 0 && IsLongOption(word)) {
          throw CUsageError{"option '" + OptionAsGiven(word) + "' takes no value"};
        }
        throw CUsageError{"unknown option '" + OptionAsGiven(word) + "'"};
      }
    }
    before = optind;
  }
  for (int i = optind; i < argc; ++i) options.files.emplace_back(argv[i]);

  // Help and version win over everything else, as is the custom.
  if (help) {
    options.action = Action::help;
    return options;
  }
  if (version) {
    options.action = Action::version;
    return options;
  }
  if (list) {
    if (!options.files.empty()) throw CUsageError{"-l takes no FILE"};
    options.action = Action::list;
    return options;
  }
  if (!kindText) throw CUsageError{"no conversion kind given (-k KIND)", true};
  const auto kind = ParseKind(*kindText);
  if (!kind) throw CUsageError{"unknown conversion kind '" + *kindText + "'", true};
  options.kind = *kind;
  if (options.output && options.output->empty()) throw CUsageError{"-o needs a file name"};
  if (options.backup && !inPlace) throw CUsageError{"-b works only with -i"};
  if (inPlace) {
    if (options.output) throw CUsageError{"-i and -o cannot be used together"};
    if (options.files.empty()) throw CUsageError{"-i needs at least one FILE"};
    for (const std::string& file : options.files) {
      if (file == "-") throw CUsageError{"-i cannot convert standard input in place"};
    }
    options.action = Action::convertInPlace;
  }
  return options;
}

}  // namespace tavrik::cli
