/*
 * Matches and rewrites short ASCII markup tokens: character references, language tags and charset
 * names. The comparisons fold case through Lower one byte at a time, and the tag rewriting relies
 * on them to recognise sr, latn and cyrl in whatever case. Nothing here keeps state, and a refusal
 * comes back as 0, nullopt or nullptr for the caller to test.
 */
#include "formats/text_formats.h"

#include <vector>

namespace tavrik::formats {
namespace {

// Only A to Z change, whatever the locale, so the bytes of a UTF-8 letter pass through untouched.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "Cyrl" written the way the tag wrote its script: latn, LATN, Latn.
std::string InCaseOf(std::string_view model, std::string_view word) {
  std::string out(word);
  const bool allLower = model == "latn" || model == "cyrl";
  const bool allUpper = model == "LATN" || model == "CYRL";
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A model that is neither all lower nor all upper gives a capital first letter, so lATN also
    // yields Cyrl.
    if (allLower || (!allUpper && i > 0)) out[i] = Lower(out[i]);
    if (allUpper) out[i] = static_cast<char>(out[i] >= 'a' ? out[i] - 'a' + 'A' : out[i]);
  }
  return out;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualsIgnoringCase(text.substr(0, start.size()), start);
}

std::size_t EntityEnd(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    while (i < text.size() && (IsAsciiDigit(text[i]) ||
                               (hex && ((text[i] >= 'a' && text[i] <= 'f') ||
                                        (text[i] >= 'A' && text[i] <= 'F'))))) {
      ++i;
    }
    // One to eight digits are accepted. For &#x409; digits is 3 and i stops at 6, so the result is
    // 7.
    if (i == digits || i - digits > 8) return 0;
  } else {
    const std::size_t name = i;
    while (i < text.size() && (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]))) ++i;
    if (i == name || i - name > 32 || !IsAsciiLetter(text[name])) return 0;
  }
  return i < text.size() && text[i] == ';' ? i + 1 : 0;
}

std::optional<std::string> ChangedLanguageTag(std::string_view tag, ScriptChange change) {
  if (change == ScriptChange::none) return std::nullopt;
  std::vector<std::string_view> parts;
  char separator = '-';
  for (std::size_t from = 0;;) {
    const std::size_t next = tag.find_first_of("-_", from);
    // The last separator found joins the whole result, so sr_RS becomes sr_Latn_RS, and a bare sr
    // uses the hyphen.
    if (next != std::string_view::npos) separator = tag[next];
    parts.push_back(tag.substr(from, next == std::string_view::npos ? next : next - from));
    if (next == std::string_view::npos) break;
    from = next + 1;
  }
  if (!EqualsIgnoringCase(parts[0], "sr")) return std::nullopt;
  // A four-character part that begins with a digit is a BCP 47 variant, not a script.
  const bool hasScript = parts.size() > 1 && parts[1].size() == 4 && IsAsciiLetter(parts[1][0]);
  std::string script;
  if (change == ScriptChange::latinToCyrillic) {
    if (!hasScript || !EqualsIgnoringCase(parts[1], "latn")) return std::nullopt;
    script = InCaseOf(parts[1], "Cyrl");
  } else if (hasScript) {
    if (!EqualsIgnoringCase(parts[1], "cyrl")) return std::nullopt;
    script = InCaseOf(parts[1], "Latn");
  } else {
    script = "Latn";  // Serbian with no script named is Cyrillic
  }
  std::string out(parts[0]);
  out += separator;
  out += script;
  for (std::size_t i = hasScript ? 2 : 1; i < parts.size(); ++i) {
    out += separator;
    out += parts[i];
  }
  return out;
}

const char* CharsetName(Encoding encoding) {
  switch (encoding) {
    case Encoding::cp1250: return "windows-1250";
    case Encoding::cp1251: return "windows-1251";
    case Encoding::iso8859_5: return "ISO-8859-5";
    case Encoding::utf8: return "UTF-8";
    // A caller must test for nullptr before making a std::string of the result.
    case Encoding::yusciiLatin:
    case Encoding::yusciiCyrillic: return nullptr;
  }
  return nullptr;
}

}  // namespace tavrik::formats
