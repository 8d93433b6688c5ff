/*
 * One table serves both directions: parsing scans it for a name, naming scans it for an encoding,
 * so a new spelling needs only a new row.
 */
#include "engine/encoding.h"

#include <cctype>
#include <string>

namespace tavrik {
namespace {

struct Alias {
  // In lower case, since ParseEncoding lowers only its input and a capital here would never match.
  const char* name;
  Encoding encoding;
};

// The first name of each encoding is the one EncodingName gives.
constexpr Alias kAliases[] = {
    {"cp1250", Encoding::cp1250},
    {"windows-1250", Encoding::cp1250},
    {"win1250", Encoding::cp1250},
    {"1250", Encoding::cp1250},
    {"cp1251", Encoding::cp1251},
    {"windows-1251", Encoding::cp1251},
    {"win1251", Encoding::cp1251},
    {"1251", Encoding::cp1251},
    {"iso-8859-5", Encoding::iso8859_5},
    {"iso8859-5", Encoding::iso8859_5},
    {"iso88595", Encoding::iso8859_5},
    {"iso_8859-5", Encoding::iso8859_5},
    {"cyrillic", Encoding::iso8859_5},
    {"yuscii-lat", Encoding::yusciiLatin},
    {"yuscii-latin", Encoding::yusciiLatin},
    {"yuscii", Encoding::yusciiLatin},
    {"yuscii-cyr", Encoding::yusciiCyrillic},
    {"yuscii-cyrillic", Encoding::yusciiCyrillic},
    {"utf-8", Encoding::utf8},
    {"utf8", Encoding::utf8},
};

}  // namespace

const char* EncodingName(Encoding encoding) {
  for (const Alias& alias : kAliases) {
    if (alias.encoding == encoding) return alias.name;
  }
  // Reached only by a value with no row in the table.
  return "?";
}

// The whole name must match: "UTF8" is lowered to "utf8" and found, while " utf8" or an empty name
// gives nullopt.
std::optional<Encoding> ParseEncoding(std::string_view name) {
  std::string lower(name);
  // Without the cast to unsigned char, a byte above 0x7F could reach tolower as a negative int,
  // which is undefined.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Alias& alias : kAliases) {
    if (lower == alias.name) return alias.encoding;
  }
  return std::nullopt;
}

const char* ScriptName(Script script) {
  switch (script) {
    case Script::none: return "none";
    case Script::latin: return "latin";
    case Script::cyrillic: return "cyrillic";
  }
  // Only a value outside the enumerators gets here.
  return "none";
}

}  // namespace tavrik
