/*
 * Builds the texts that main prints for help, version and usage errors. The list of conversions
 * comes from the registry through KindList and the product name and version from macros; the rest
 * is fixed wording. A change to the options, encodings, formats or exit codes therefore has to be
 * carried into HelpText by hand.
 */
#include "cli/usage_text.h"

#include "cli/kind_names.h"
#include "tavrik_version.h"

namespace tavrik::cli {

std::string HelpText() {
  // One run of adjacent literals, joined at compile time, with each \n written out. The bytes
  // \xC4\x91 are the UTF-8 form of the letter that dj stands for; a hex escape takes in every hex
  // digit after it, so the space behind \x91 must stay or the literal must be split there. The "7
  // and up" default is plain text too and does not follow the registry's numbering.
  std::string text =
      "Usage: tavrikuj -k KIND [-t] [-o OUT] [FILE]...\n"
      "  or:  tavrikuj --from ENC [--to ENC] [--script SCRIPT] [-t] [-o OUT] [FILE]...\n"
      "  or:  tavrikuj (-k KIND | --from ENC ...) -i [-b] FILE...\n"
      "  or:  tavrikuj --detect FILE...\n"
      "  or:  tavrikuj -l | -h | --version\n"
      "Convert Serbian text between scripts and encodings.\n"
      "\n"
      "Each FILE is converted as a text of its own, one after another, to\n"
      "standard output. With no FILE, or when FILE is -, read standard input.\n"
      "\n"
      "  -k, --kind=KIND     the conversion: its number or its id (see below)\n"
      "      --from=ENC      the encoding the text is in, or auto to detect it\n"
      "      --to=ENC        the encoding to write (default: the one read)\n"
      "      --script=SCRIPT transliterate into cyrillic or latin\n"
      "      --accurate      Serbian rules: capitals by context, digraph exceptions,\n"
      "                        placeholders, addresses, options (--help) and\n"
      "                        foreign words stay Latin (default for the\n"
      "                        conversions numbered 7 and up)\n"
      "      --literal       letter by letter, as the seven 8-bit conversions do\n"
      "      --acronyms=WHAT keep or convert all-capital Latin words (default convert)\n"
      "      --dj            read ASCII dj as \xC4\x91 (Djordje), in accurate mode\n"
      "      --replace[=C]   write C (default ?) for a character the target encoding\n"
      "                        cannot hold, instead of stopping\n"
      "      --bom           start UTF-8 output with a byte-order mark\n"
      "      --format=FMT    read each FILE as auto (by name, then content), text,\n"
      "                        html, po, srt, vtt, sub, md, docx or odt: a document's\n"
      "                        markup, keys and code stay\n"
      "  -t, --tagged        leave everything between \"<\" and \">\" unchanged\n"
      "  -o, --output=OUT    write to OUT instead; OUT is replaced only when all\n"
      "                        went well, and may also be an input\n"
      "  -i, --in-place      convert each FILE in place\n"
      "  -b, --backup        with -i, keep each previous version as FILE.bak\n"
      "      --detect        print each FILE's encoding and script and exit\n"
      "  -l, --list          list the conversions and exit\n"
      "  -h, --help          display this help and exit\n"
      "      --version       output version information and exit\n"
      "\n"
      "Encodings (ENC): cp1250, cp1251, iso-8859-5, yuscii-lat, yuscii-cyr, utf-8.\n"
      "\n"
      "Conversions (KIND):\n";
  // Every line of the list ends in a newline, so the "\n" that opens the next literal makes the
  // blank line before the exit statuses.
  text += KindList();
  text +=
      "\n"
      "Exit status: 0 if all went well, 1 if a file could not be read or written\n"
      "or a character could not be written in the target encoding, 2 for a usage\n"
      "error.\n";
  // The statuses named above are those main returns: 0, kExitFileError (1) and kExitUsage (2).
  return text;
}

// Both macros must expand to string literals, since they are joined to their neighbours without an
// operator.
std::string VersionText() { return "tavrikuj (" TAVRIK_PRODUCT ") " TAVRIK_VERSION "\n"; }

// Has no newline of its own, unlike the two texts above; main adds it when it puts the hint last
// in a usage error.
std::string UsageHint() { return "Try 'tavrikuj --help' for more information."; }

}  // namespace tavrik::cli
