/*
 * Turns argv into one Options value, or throws CUsageError at the first thing that is wrong.
 * ParseCommandLine runs in two passes: the getopt loop only records what was typed, and the checks
 * on how options combine come after it, so the order of options on the line does not matter. The
 * conversion options gather in a ConversionChoice, which ChooseConversion then resolves into
 * ConversionParams. The parsing relies on getopt's global variables (optind, optopt, optarg), so
 * two parses must not run at the same time.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include "cli/format_conversion.h"
#include "cli/kind_names.h"

namespace tavrik::cli {
namespace {

// Codes for options with no short letter. They start at 1000, above every character value, so in
// the switch they cannot collide with a letter or with getopt's own ':' and '?'.
enum LongOnly {
  kVersionOption = 1000,
  kFromOption,
  kToOption,
  kScriptOption,
  kLiteralOption,
  kAccurateOption,
  kDetectOption,
  kReplaceOption,
  kBomOption,
  kAcronymsOption,
  kDjOption,
  kFormatOption,
};

// A null flag pointer makes getopt_long return the last field, so --kind and -k arrive at the same
// case. A new entry needs its case in ParseCommandLine, or it ends up as an unknown option. The
// all-zero entry ends the table.
const option kLongOptions[] = {
    {"kind", required_argument, nullptr, 'k'},
    {"from", required_argument, nullptr, kFromOption},
    {"to", required_argument, nullptr, kToOption},
    {"script", required_argument, nullptr, kScriptOption},
    {"literal", no_argument, nullptr, kLiteralOption},
    {"accurate", no_argument, nullptr, kAccurateOption},
    {"detect", no_argument, nullptr, kDetectOption},
    {"replace", optional_argument, nullptr, kReplaceOption},
    {"bom", no_argument, nullptr, kBomOption},
    {"acronyms", required_argument, nullptr, kAcronymsOption},
    {"dj", no_argument, nullptr, kDjOption},
    {"format", required_argument, nullptr, kFormatOption},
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
  // Cuts a value off: --tagged=1 becomes --tagged. Without '=' find gives npos and the whole word
  // stays.
  if (IsLongOption(word)) return word.substr(0, word.find('='));
  // optopt holds the letter getopt objected to: for -tx the word is the whole group, but optopt is
  // 'x' and the result is -x.
  return std::string("-") + static_cast<char>(optopt);
}

Encoding EncodingOption(const char* option, const std::string& name) {
  const auto encoding = ParseEncoding(name);
  if (!encoding) {
    throw CUsageError{"unknown encoding '" + name + "' for " + option +
                      " (cp1250, cp1251, iso-8859-5, yuscii-lat, yuscii-cyr, utf-8)"};
  }
  return *encoding;
}

ScriptChange ScriptOption(const std::string& name) {
  if (name == "cyrillic" || name == "cyr") return ScriptChange::latinToCyrillic;
  if (name == "latin" || name == "lat") return ScriptChange::cyrillicToLatin;
  throw CUsageError{"unknown script '" + name + "' for --script (cyrillic, latin)"};
}

// What the conversion options together ask for.
struct ConversionChoice {
  std::optional<std::string> kind;
  std::optional<std::string> from, to, script;
  bool literal = false, accurate = false;
  std::optional<std::string> replacement;
  bool bom = false;
  std::optional<std::string> acronyms;
  bool dj = false;
};

void ChooseConversion(const ConversionChoice& choice, bool tagged, Options& options) {
  if (choice.literal && choice.accurate) {
    throw CUsageError{"--literal and --accurate cannot be used together"};
  }
  ConversionParams& params = options.params;
  if (choice.kind) {
    if (choice.from || choice.to || choice.script) {
      throw CUsageError{"-k cannot be used with --from, --to or --script"};
    }
    const ConversionEntry* entry = ParseKind(*choice.kind);
    if (entry == nullptr) {
      throw CUsageError{"unknown conversion kind '" + *choice.kind + "'", true};
    }
    // The seven keep their letter-by-letter rules unless asked; the newer
    // conversions with a change of script are accurate unless asked.
    const bool accurate = choice.accurate || (!choice.literal && AccurateByDefault(*entry));
    // Replaces the whole of params, so the settings for --replace, --bom, --acronyms and --dj have
    // to follow below.
    params = ParamsOf(*entry, tagged, accurate);
    options.conversionName = entry->id;
  } else if (choice.from || choice.to || choice.script) {
    const std::string from = choice.from.value_or("auto");
    // A bare --script or --to means detection too. params.from then keeps its default here, and
    // the real encoding is found for each file.
    options.detectSource = from == "auto";
    if (!options.detectSource) params.from = EncodingOption("--from", from);
    options.targetFollowsSource = !choice.to;
    if (choice.to) params.to = EncodingOption("--to", *choice.to);
    // With a named source and no --to, the text stays in its encoding: --from cp1250 alone gives
    // cp1250 on both sides. With detection the target can be set only once the source is known.
    if (!choice.to && !options.detectSource) params.to = params.from;
    params.change = choice.script ? ScriptOption(*choice.script) : ScriptChange::none;
    params.tagged = tagged;
    params.accurateOptions.tagged = tagged;
    // --accurate has no effect here without a change of script.
    params.accurate = params.change != ScriptChange::none && !choice.literal;
    // Only a named source can be looked up at this point. An entry with a table marks one of the
    // seven, so naming its encodings by hand gives the same rules as asking for it with -k.
    if (!options.detectSource && !choice.accurate &&
        FindConversion(params.from, params.to, params.change) != nullptr &&
        FindConversion(params.from, params.to, params.change)->table != nullptr) {
      params.accurate = false;  // one of the seven: its own rules unless asked
    }
    options.conversionName = "--from " + from;
    if (choice.to) options.conversionName += " --to " + *choice.to;
    if (choice.script) options.conversionName += " --script " + *choice.script;
  } else {
    throw CUsageError{"no conversion kind given (-k KIND)", true};
  }
  if (choice.replacement) {
    // Exactly one byte from 0x20 to 0x7E: an empty value, a control character or a letter that
    // takes two bytes in UTF-8 is refused.
    if (choice.replacement->size() != 1 ||
        static_cast<unsigned char>((*choice.replacement)[0]) > 0x7E ||
        static_cast<unsigned char>((*choice.replacement)[0]) < 0x20) {
      throw CUsageError{"--replace takes one ASCII character"};
    }
    params.unmappable = Unmappable::replace;
    params.replacement = (*choice.replacement)[0];
  }
  params.addBom = choice.bom;
  if (choice.acronyms) {
    if (*choice.acronyms == "keep") {
      params.accurateOptions.keepAcronyms = true;
    } else if (*choice.acronyms == "convert") {
      params.accurateOptions.keepAcronyms = false;
    } else {
      throw CUsageError{"unknown value '" + *choice.acronyms + "' for --acronyms (keep, convert)"};
    }
  }
  params.accurateOptions.djAsDje = choice.dj;
}

}  // namespace

Options ParseCommandLine(int argc, char* argv[]) {
  Options options;
  bool inPlace = false;
  bool list = false;
  bool help = false;
  bool version = false;
  bool detect = false;
  bool tagged = false;
  ConversionChoice choice;
  // getopt prints nothing itself; errors leave only as CUsageError.
  opterr = 0;
  optind = 0;      // full reset, so a second parse in one process starts afresh
  int before = 1;  // where getopt starts after the reset
  int c;
  // The leading ':' makes getopt return ':' for a missing value, which would otherwise look the
  // same as an unknown option.
  while ((c = getopt_long(argc, argv, ":k:to:iblh", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'k': choice.kind = optarg; break;
      case 't': tagged = true; break;
      case kFromOption: choice.from = optarg; break;
      case kToOption: choice.to = optarg; break;
      case kScriptOption: choice.script = optarg; break;
      case kLiteralOption: choice.literal = true; break;
      case kAccurateOption: choice.accurate = true; break;
      case kDetectOption: detect = true; break;
      // An optional value counts only when attached: --replace=_ sets '_', while in "--replace _"
      // the '_' is taken as a file and '?' is used.
      case kReplaceOption: choice.replacement = optarg != nullptr ? optarg : "?"; break;
      case kBomOption: choice.bom = true; break;
      case kAcronymsOption: choice.acronyms = optarg; break;
      case kDjOption: choice.dj = true; break;
      case kFormatOption:
        ParseFormatOption(optarg);  // a usage error now, not at the first file
        options.format = optarg;
        break;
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
    // Updated only after the switch, since the error cases compare optind with its value before
    // the current option.
    before = optind;
  }
  // GNU getopt by default moves the files behind the options, so they all start at optind,
  // wherever they were typed. A lone "-" counts as a file.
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
  if (detect) {
    if (options.files.empty()) throw CUsageError{"--detect needs at least one FILE"};
    options.action = Action::detect;
    return options;
  }
  // Reached only when there is something to convert, so the actions above need no kind.
  ChooseConversion(choice, tagged, options);
  if (options.output && options.output->empty()) throw CUsageError{"-o needs a file name"};
  if (options.backup && !inPlace) throw CUsageError{"-b works only with -i"};
  if (inPlace) {
    if (options.output) throw CUsageError{"-i and -o cannot be used together"};
    if (options.files.empty()) throw CUsageError{"-i needs at least one FILE"};
    for (const std::string& file : options.files) {
      // One "-" among the files refuses the whole command, before any file is touched.
      if (file == "-") throw CUsageError{"-i cannot convert standard input in place"};
    }
    options.action = Action::convertInPlace;
  }
  return options;
}

}  // namespace tavrik::cli
