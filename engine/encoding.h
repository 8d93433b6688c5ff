// The six encodings a conversion reads and writes, and their names on the
// command line.
#pragma once

#include <optional>
#include <string_view>

namespace tavrik {

enum class Encoding { cp1250, cp1251, iso8859_5, yusciiLatin, yusciiCyrillic, utf8 };

inline constexpr int kEncodingCount = 6;

// The script a text is written in; none for text with no letters of either.
enum class Script { none, latin, cyrillic };

// What a conversion does to the script.
enum class ScriptChange { none, latinToCyrillic, cyrillicToLatin };

// The name --from and --to accept first: "cp1250", "cp1251", "iso-8859-5",
// "yuscii-lat", "yuscii-cyr", "utf-8".
const char* EncodingName(Encoding encoding);

// A name or one of the usual aliases ("windows-1251", "iso88595", "utf8"),
// in any letter case.
std::optional<Encoding> ParseEncoding(std::string_view name);

const char* ScriptName(Script script);  // "none", "latin", "cyrillic"

constexpr bool IsEightBit(Encoding encoding) { return encoding != Encoding::utf8; }

}  // namespace tavrik
