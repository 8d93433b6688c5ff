#include "cli/usage_text.h"

#include "cli/kind_names.h"

#ifndef TAVRIK_VERSION
#define TAVRIK_VERSION "unknown"
#endif

namespace tavrik::cli {

std::string HelpText() {
  std::string text =
      "Usage: tavrikuj -k KIND [-t] [-o OUT] [FILE]...\n"
      "  or:  tavrikuj -k KIND [-t] -i [-b] FILE...\n"
      "  or:  tavrikuj -l | -h | --version\n"
      "Convert Serbian text between scripts and 8-bit code pages.\n"
      "\n"
      "Each FILE is converted as a text of its own, one after another, to\n"
      "standard output. With no FILE, or when FILE is -, read standard input.\n"
      "\n"
      "  -k, --kind=KIND     the conversion: its number 0-6 or its id (see below)\n"
      "  -t, --tagged        leave everything between \"<\" and \">\" unchanged\n"
      "  -o, --output=OUT    write to OUT instead; OUT is replaced only when all\n"
      "                        went well, and may also be an input\n"
      "  -i, --in-place      convert each FILE in place\n"
      "  -b, --backup        with -i, keep each previous version as FILE.bak\n"
      "  -l, --list          list the conversions and exit\n"
      "  -h, --help          display this help and exit\n"
      "      --version       output version information and exit\n"
      "\n"
      "Conversions (KIND):\n";
  text += KindList();
  text +=
      "\n"
      "Exit status: 0 if all went well, 1 if a file could not be read or written,\n"
      "2 for a usage error.\n";
  return text;
}

std::string VersionText() { return "tavrikuj (Tavrik) " TAVRIK_VERSION "\n"; }

std::string UsageHint() { return "Try 'tavrikuj --help' for more information."; }

}  // namespace tavrik::cli
