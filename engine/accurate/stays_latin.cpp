/*
 * Recognises, by shape or by word list, pieces of UTF-32 text such as addresses, paths,
 * placeholders, entities, tags, command options, foreign words and Roman numerals. The functions
 * work on the pointer and length they are given and on constant tables, and keep no state between
 * calls. PercentPlaceholder, BracePlaceholder, HtmlEntity and PlainTextTag take t[0] to be the %,
 * {, & or < without testing it, and return the length of the match from there, or 0 for none.
 * IsAddressOrPath first trims the punctuation around a piece, then tries the URL, e-mail, path and
 * file name tests in turn. The word tests compare ASCII letters, and the two lists of Roman
 * lookalikes expect a word already known to be a numeral.
 */
#include "engine/accurate/stays_latin.h"

#include <cstring>
#include <string_view>

#include "engine/foreign_words.h"
#include "engine/script_letters.h"

namespace tavrik::accurate {
namespace {

bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsIdentifier(char32_t c) { return IsAsciiLetter(c) || IsDigit(c) || c == U'_'; }
char32_t AsciiLower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 0x20 : c; }

// Folds the case of text but not of prefix, so prefix has to be written in small letters; a
// capital in it could never match.
bool StartsWith(const char32_t* text, std::size_t n, const char* prefix) {
  const std::size_t m = std::strlen(prefix);
  if (n < m) return false;
  for (std::size_t i = 0; i < m; ++i) {
    if (AsciiLower(text[i]) != static_cast<char32_t>(prefix[i])) return false;
  }
  return true;
}

// File name endings and top-level domains that a word of prose does not
// end in after a dot with no space.
constexpr const char* kEndings[] = {
    "txt",  "md",   "pdf", "doc",  "docx",    "odt",     "ods",  "odp", "xls",  "xlsx", "ppt",
    "pptx", "rtf",  "csv", "tsv",  "xml",     "json",    "yaml", "yml", "ini",  "conf", "cfg",
    "log",  "html", "htm", "css",  "js",      "ts",      "py",   "sh",  "bat",  "exe",  "dll",
    "so",   "cpp",  "hpp", "cc",   "cxx",     "java",    "rs",   "go",  "rb",   "pl",   "php",
    "sql",  "zip",  "gz",  "tgz",  "bz2",     "xz",      "7z",   "rar", "tar",  "iso",  "deb",
    "rpm",  "png",  "jpg", "jpeg", "gif",     "bmp",     "svg",  "tif", "tiff", "webp", "ico",
    "mp3",  "mp4",  "ogg", "wav",  "flac",    "avi",     "mkv",  "mov", "webm", "srt",  "sub",
    "ttf",  "otf",  "po",  "mo",   "desktop", "service", "img",  "apk", "jar",  "com",  "org",
    "net",  "info", "edu", "gov",  "io",      "eu",      "ba",   "hr",  "me",   "uk",   "de",
};

// The equal length turns the prefix test into a whole match without regard to case: PDF is an
// ending, pdfs is not.
bool IsKnownEnding(const char32_t* text, std::size_t n) {
  for (const char* ending : kEndings) {
    if (std::strlen(ending) == n && StartsWith(text, n, ending)) return true;
  }
  return false;
}

// Several quotation marks and the asterisk are in both this set and IsClosing, because the same
// sign opens in one style of quoting and closes in another.
bool IsOpening(char32_t c) {
  return c == U'(' || c == U'[' || c == U'"' || c == U'\'' || c == U'<' || c == U'«' || c == U'»' ||
         c == U'„' || c == U'“' || c == U'‘' || c == U'‚' || c == U'*';
}

bool IsClosing(char32_t c) {
  return c == U'.' || c == U',' || c == U';' || c == U':' || c == U'!' || c == U'?' || c == U')' ||
         c == U']' || c == U'"' || c == U'\'' || c == U'>' || c == U'»' || c == U'«' || c == U'“' ||
         c == U'”' || c == U'’' || c == U'…' || c == U'*';
}

bool IsUrl(const char32_t* t, std::size_t n) {
  if (StartsWith(t, n, "www.") || StartsWith(t, n, "mailto:") || StartsWith(t, n, "file:")) {
    return n > 4;
  }
  std::size_t scheme = 0;
  while (scheme < n && (IsAsciiLetter(t[scheme]) || IsDigit(t[scheme]) || t[scheme] == U'+' ||
                        t[scheme] == U'-' || t[scheme] == U'.')) {
    ++scheme;
  }
  return scheme >= 2 && IsAsciiLetter(t[0]) && scheme + 3 < n && t[scheme] == U':' &&
         t[scheme + 1] == U'/' && t[scheme + 2] == U'/';
}

// Splits at the first @. A second @ is no character of the domain, so it makes the whole piece
// fail.
bool IsEmail(const char32_t* t, std::size_t n) {
  std::size_t at = 0;
  while (at < n && t[at] != U'@') ++at;
  if (at == 0 || at >= n) return false;
  for (std::size_t i = 0; i < at; ++i) {
    if (!IsIdentifier(t[i]) && t[i] != U'.' && t[i] != U'-' && t[i] != U'+' && t[i] != U'%') {
      return false;
    }
  }
  std::size_t dot = 0;
  for (std::size_t i = at + 1; i < n; ++i) {
    if (t[i] == U'.') {
      dot = i;
    } else if (!IsIdentifier(t[i]) && t[i] != U'-') {
      return false;
    }
  }
  return dot > at + 1 && n - dot > 2;
}

bool IsPath(const char32_t* t, std::size_t n) {
  if (n < 2) return false;
  if (t[0] == U'/' || StartsWith(t, n, "~/") || StartsWith(t, n, "./") || StartsWith(t, n, "../") ||
      StartsWith(t, n, "\\\\")) {
    // A root, home, relative or network prefix is not enough by itself: an ASCII letter or digit
    // has to follow, so "/" followed by signs alone is no path.
    for (std::size_t i = 1; i < n; ++i) {
      if (IsAsciiLetter(t[i]) || IsDigit(t[i])) return true;
    }
    return false;
  }
  if (n >= 3 && IsAsciiLetter(t[0]) && t[1] == U':' && (t[2] == U'\\' || t[2] == U'/')) return true;
  std::size_t slashes = 0;
  // Looks at inner characters only, so a slash at either end is not counted. One inner backslash
  // decides at once, but slashes need to be two: "i/ili" is ordinary prose, "a/b/c" is a path.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (t[i] == U'\\') return true;
    slashes += t[i] == U'/';
  }
  return slashes >= 2;
}

bool IsFileName(const char32_t* t, std::size_t n) {
  // Ends as the index just after the last dot, or 0 where there is no dot, so the ending is t[dot,
  // n) and the character before the dot is t[dot - 2].
  std::size_t dot = n;
  while (dot > 0 && t[dot - 1] != U'.') --dot;
  if (dot < 2 || dot == n) return false;  // no dot, or nothing before or after it
  for (std::size_t i = dot; i < n; ++i) {
    if (!IsAsciiLetter(t[i]) && !IsDigit(t[i])) return false;
  }
  const char32_t before = t[dot - 2];
  // Any character above 0x7F counts as the end of a name, so a file name ending in a Serbian
  // letter is found as well.
  return (IsIdentifier(before) || before == U'-' || before > 0x7F) &&
         IsKnownEnding(t + dot, n - dot);
}

// Reads the rest of a printf conversion from t[i], after the % and any name or position: flags,
// width, precision, length modifier, conversion letter. Returns the index just past the letter,
// which is the length counted from the %, or 0 if no conversion is there. A space is not taken as
// a flag, so "50% dece" does not match through its d.
std::size_t PrintfTail(const char32_t* t, std::size_t n, std::size_t i) {
  while (i < n && (t[i] == U'-' || t[i] == U'+' || t[i] == U'#' || t[i] == U'0')) ++i;
  if (i < n && t[i] == U'*') {
    ++i;
  } else {
    while (i < n && IsDigit(t[i])) ++i;
  }
  if (i < n && t[i] == U'.') {
    ++i;
    if (i < n && t[i] == U'*') {
      ++i;
    } else {
      while (i < n && IsDigit(t[i])) ++i;
    }
  }
  // The longer modifiers go first: if a single l were taken from "%lld", the second l would be
  // left where the conversion letter is expected and the match would fail.
  if (i + 1 < n && ((t[i] == U'h' && t[i + 1] == U'h') || (t[i] == U'l' && t[i + 1] == U'l'))) {
    i += 2;
  } else if (i + 2 < n && t[i] == U'I' &&
             ((t[i + 1] == U'6' && t[i + 2] == U'4') || (t[i + 1] == U'3' && t[i + 2] == U'2'))) {
    i += 3;
  } else if (i < n && (t[i] == U'h' || t[i] == U'l' || t[i] == U'L' || t[i] == U'q' ||
                       t[i] == U'j' || t[i] == U'z' || t[i] == U't')) {
    ++i;
  }
  if (i >= n) return 0;
  constexpr char32_t kConversions[] = U"diouxXeEfFgGaAcsSpn@";
  for (const char32_t conversion : kConversions) {
    // The array includes the terminating zero of the literal, which must not match a zero
    // character in the text.
    if (conversion != 0 && t[i] == conversion) return i + 1;
  }
  return 0;
}

}  // namespace

std::size_t PercentPlaceholder(const char32_t* t, std::size_t n) {
  if (n < 2) return 0;
  if (t[1] == U'%') return 2;
  // %name%
  if (IsAsciiLetter(t[1]) || t[1] == U'_') {
    // The bound of 66 keeps the search for a closing sign short when a % stands before a long run
    // of letters.
    std::size_t i = 2;
    while (i < n && i < 66 && IsIdentifier(t[i])) ++i;
    // i > 2 asks for a name of two characters or more. "%d%" therefore does not match here and
    // goes on to the printf test, which takes "%d".
    if (i < n && t[i] == U'%' && i > 2) return i + 1;
  }
  // %(name)s
  if (t[1] == U'(') {
    std::size_t i = 2;
    while (i < n && i < 66 && IsIdentifier(t[i])) ++i;
    // The conversion letter after the bracket is required: "%(ime)s" has its bracket at 5,
    // PrintfTail starts at 6 and returns 7.
    if (i < n && t[i] == U')' && i > 2) return PrintfTail(t, n, i + 1);
    return 0;
  }
  // Qt's %1 ... %99 and %L1, or printf's %1$s.
  std::size_t i = 1;
  // Moving i past the L also marks the Qt form, as the printf readings below are tried only while
  // i is 1.
  if (t[i] == U'L' && i + 1 < n && IsDigit(t[i + 1])) ++i;
  if (IsDigit(t[i]) && t[i] != U'0') {
    std::size_t j = i;
    while (j < n && j < i + 2 && IsDigit(t[j])) ++j;
    // "%1$s" has j at 2 on the $, so PrintfTail starts at 3 and returns 4. Without a conversion
    // after the $ the result is 0, not the shorter "%1".
    if (j < n && t[j] == U'$' && i == 1) return PrintfTail(t, n, j + 1);
    if (i == 1) {
      // Tried before the Qt reading, since a number may be a width: "%5d" gives 3, whereas "%5"
      // followed by a space fails here and gives 2.
      const std::size_t printf = PrintfTail(t, n, 1);  // %5d
      if (printf != 0) return printf;
    }
    return j;
  }
  if (const std::size_t printf = PrintfTail(t, n, 1)) return printf;
  // strftime's %b %H %Y, with glibc's flags (%-d, %_H) and %Ey %OH: one
  // letter, not the start of a word (50%popusta).
  i = 1;
  if (i < n && (t[i] == U'_' || t[i] == U'-' || t[i] == U'0' || t[i] == U'^' || t[i] == U'#')) ++i;
  // Steps over the modifier so that the letter after it is the one tested: for "%OH" i becomes 2
  // and the result is 3.
  if (i + 1 < n && (t[i] == U'E' || t[i] == U'O') && IsAsciiLetter(t[i + 1])) ++i;
  if (i < n && IsAsciiLetter(t[i]) && (i + 1 == n || !IsAsciiLetter(t[i + 1]))) return i + 1;
  return 0;
}

// Takes {name}, {0} or {a.b}, with an optional format after : or !, so "{0:.2f}" gives 7. Empty
// braces give 0, and a space before the closing brace ends the match, which leaves prose in braces
// alone.
std::size_t BracePlaceholder(const char32_t* t, std::size_t n) {
  std::size_t i = 1;
  while (i < n && i < 66 && (IsIdentifier(t[i]) || t[i] == U'.')) ++i;
  if (i == 1) return 0;
  if (i < n && (t[i] == U':' || t[i] == U'!')) {
    while (i < n && i < 66 && t[i] != U'}' && t[i] != U'{' && t[i] != U' ') ++i;
  }
  return i < n && t[i] == U'}' ? i + 1 : 0;
}

// Checks the form but not whether the name is a known entity. The closing semicolon is required,
// so an & in prose or in a query string does not match without one.
std::size_t HtmlEntity(const char32_t* t, std::size_t n) {
  std::size_t i = 1;
  if (i < n && t[i] == U'#') {
    ++i;
    const bool hex = i < n && (t[i] == U'x' || t[i] == U'X');
    if (hex) ++i;
    const std::size_t start = i;
    // Seven digits are enough for the highest code point in decimal, 1114111; an eighth digit
    // stands where the semicolon must be and fails the match.
    while (i < n && i - start < 7 &&
           (IsDigit(t[i]) || (hex && (AsciiLower(t[i]) >= U'a' && AsciiLower(t[i]) <= U'f')))) {
      ++i;
    }
    if (i == start) return 0;
  } else {
    if (i >= n || !IsAsciiLetter(t[i])) return 0;
    while (i < n && i < 34 && (IsAsciiLetter(t[i]) || IsDigit(t[i]))) ++i;
  }
  return i < n && t[i] == U';' ? i + 1 : 0;
}

// Gives the half-open range [begin, end) left after trimming. For a piece that is all punctuation
// the two are equal, which callers have to expect.
void TrimPunctuation(const char32_t* t, std::size_t n, std::size_t* begin, std::size_t* end) {
  std::size_t b = 0;
  std::size_t e = n;
  while (b < e && IsOpening(t[b])) ++b;
  while (e > b && IsClosing(t[e - 1])) --e;
  // A closing bracket that the address opened stays with it.
  if (e < n && t[e] == U')') {
    // Searches from b, so a bracket trimmed from the front does not count. "f(x)." is first cut to
    // "f(x", then gets its bracket back because of the ( at 1, while "(x)" stays "x". At most one
    // bracket is restored.
    for (std::size_t i = b; i < e; ++i) {
      if (t[i] == U'(') {
        ++e;
        break;
      }
    }
  }
  *begin = b;
  *end = e;
}

namespace {

constexpr std::string_view kHtmlTags[] = {
    "a",    "abbr",  "b",     "big",    "blockquote", "body", "br",  "center", "cite",
    "code", "dd",    "del",   "div",    "dl",         "dt",   "em",  "font",   "h1",
    "h2",   "h3",    "h4",    "h5",     "h6",         "head", "hr",  "html",   "i",
    "img",  "ins",   "kbd",   "li",     "ol",         "p",    "pre", "q",      "s",
    "samp", "small", "span",  "strike", "strong",     "sub",  "sup", "table",  "tbody",
    "td",   "th",    "thead", "tr",     "tt",         "u",    "ul",  "var"};

bool IsHtmlTagName(const char32_t* name, std::size_t n) {
  for (const std::string_view tag : kHtmlTags) {
    if (tag.size() != n) continue;
    std::size_t i = 0;
    while (i < n && AsciiLower(name[i]) == static_cast<char32_t>(tag[i])) ++i;
    if (i == n) return true;
  }
  return false;
}

bool IsTagNameChar(char32_t c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == U'_' || c == U':' || c == U'-' || c == U'.';
}

}  // namespace

// Returns the length of the tag, 0 if this is no tag, or kTagMayGoOn if the text ends before that
// can be told. The tag has to end within the first 256 characters.
std::size_t PlainTextTag(const char32_t* t, std::size_t n) {
  constexpr std::size_t kLongest = 256;
  const std::size_t limit = n < kLongest ? n : kLongest;
  // Running out of text is undecided only while fewer than 256 characters were given. With that
  // many at hand the answer is a final 0, so a caller that waits for more text does not wait
  // without limit.
  const auto cut = [&](std::size_t i) { return i >= limit && n < kLongest ? kTagMayGoOn : 0; };
  const auto skipBlanks = [&](std::size_t i) {
    while (i < limit && (t[i] == U' ' || t[i] == U'\t')) ++i;
    return i;
  };
  std::size_t i = 1;
  const bool closing = i < limit && t[i] == U'/';
  if (closing) ++i;
  if (i >= limit) return cut(i);
  if (!IsAsciiLetter(t[i])) return 0;
  const std::size_t name = i;
  while (i < limit && IsTagNameChar(t[i])) ++i;
  const std::size_t nameLength = i - name;
  if (closing) {
    i = skipBlanks(i);
    if (i >= limit) return cut(i);
    // A closing tag is accepted under any name, unlike a bare opening tag, and may have blanks but
    // no attributes before the >.
    return t[i] == U'>' ? i + 1 : 0;
  }
  int attributes = 0;
  for (;;) {
    const std::size_t before = i;
    i = skipBlanks(i);
    if (i >= limit) return cut(i);
    if (t[i] == U'>' || t[i] == U'/') {
      const bool selfClosing = t[i] == U'/';
      if (selfClosing && (++i >= limit)) return cut(i);
      if (t[i] != U'>') return 0;
      // A bare word in angle brackets may be prose, so it has to be a known HTML name: "<b>" gives
      // 3 and "<ime>" gives 0. An attribute with a value or a closing slash is proof enough for
      // other names.
      const bool tag = attributes > 0 || selfClosing || IsHtmlTagName(t + name, nameLength);
      return tag ? i + 1 : 0;
    }
    // i == before means no blank came before this character, so an attribute that touches the tag
    // name or the previous value is refused.
    if (i == before || !(IsAsciiLetter(t[i]) || t[i] == U'_' || t[i] == U':')) return 0;
    while (i < limit && IsTagNameChar(t[i])) ++i;
    i = skipBlanks(i);
    if (i >= limit) return cut(i);
    // An attribute without a value makes the whole thing no tag, because words after a < in prose
    // would otherwise pass as attributes.
    if (t[i] != U'=') return 0;
    i = skipBlanks(i + 1);
    if (i >= limit) return cut(i);
    if (t[i] == U'"' || t[i] == U'\'') {
      const char32_t quote = t[i++];
      while (i < limit && t[i] != quote && t[i] != U'\n' && t[i] != U'>') ++i;
      if (i >= limit) return cut(i);
      // The scan also stops at a line break or >, so an unclosed quote does not run on into the
      // text after it; a quoted value that contains > is refused for the same reason.
      if (t[i] != quote) return 0;
      ++i;
    } else {
      const std::size_t value = i;
      while (i < limit && t[i] != U' ' && t[i] != U'\t' && t[i] != U'>' && t[i] != U'\n' &&
             t[i] != U'"' && t[i] != U'\'' && t[i] != U'<') {
        ++i;
      }
      // An empty unquoted value is refused. One that reaches the limit needs no test here, as the
      // next round of the loop returns cut(i).
      if (i == value) return 0;
    }
    ++attributes;
  }
}

bool IsAddressOrPath(const char32_t* text, std::size_t n) {
  std::size_t b = 0;
  std::size_t e = 0;
  TrimPunctuation(text, n, &b, &e);
  const char32_t* t = text + b;
  const std::size_t m = e - b;
  return m > 0 && (IsUrl(t, m) || IsEmail(t, m) || IsPath(t, m) || IsFileName(t, m));
}

namespace {

std::size_t OpeningsBeforeOption(const char32_t* t, std::size_t n) {
  std::size_t i = 0;
  while (i < n && (t[i] == U'(' || t[i] == U'[' || t[i] == U'"' || t[i] == U'\'')) ++i;
  return i;
}

// The length to keep of an option whose name ends at t[i], at = or [=.
std::size_t KeptBeforeValue(const char32_t* t, std::size_t n, std::size_t i) {
  // Finds where the value starts, past "=" or "[=". A capital there marks a name for the reader to
  // fill in, which is left out of the kept length: "--domain=DOMAIN" gives 9. A value such as auto
  // is kept with the option, so the result is n.
  const std::size_t value = t[i] == U'[' && i + 1 < n && t[i + 1] == U'=' ? i + 2 : i + 1;
  return value < n && IsLatinLetter(t[value]) && IsUpperLetter(t[value]) ? value : n;
}

}  // namespace

// Returns how many characters from t[0], opening brackets and quotes included, belong to the
// option, or 0 for none. A short option with nothing after it is left to IsShortOptionAlone.
std::size_t CommandOptionLength(const char32_t* t, std::size_t n) {
  std::size_t i = OpeningsBeforeOption(t, n);
  // Asking for three characters from the dash on makes the reads of t[i + 1] and t[i + 2] below
  // stay inside the text.
  if (i + 2 >= n || t[i] != U'-') return 0;
  if (t[i + 1] != U'-') {
    // -h, -o=FILE: a dash before a word of one letter is also a line of
    // dialogue (-A zašto? -I ja.), which has no comma or = right after it.
    const char32_t letter = t[i + 1], after = t[i + 2];
    if (letter < U'a' || letter > U'z') return 0;
    if (after == U'=') return KeptBeforeValue(t, n, i + 2);
    return after == U',' && i + 3 == n ? n : 0;
  }
  i += 2;
  if (!IsAsciiLetter(t[i])) return 0;
  while (i < n && (IsIdentifier(t[i]) || t[i] == U'-')) ++i;
  // --domain=DOMAIN, --color[=WHEN]
  if (i < n && (t[i] == U'=' || t[i] == U'[')) return KeptBeforeValue(t, n, i);
  while (i < n && IsClosing(t[i])) ++i;
  // After the name nothing but closing punctuation may follow: "--help)." is kept whole, and any
  // other character left over gives 0.
  return i == n ? n : 0;
}

// Takes letters of either case, so a line of dialogue such as "-I" also gives true; the caller has
// to tell the two apart by other means.
bool IsShortOptionAlone(const char32_t* t, std::size_t n) {
  const std::size_t i = OpeningsBeforeOption(t, n);
  return i + 2 == n && t[i] == U'-' && IsAsciiLetter(t[i + 1]);
}

// Case endings Serbian puts on a foreign word: after it (Facebooku), in
// place of its last a (Nutellu), or after a j (Messija).
constexpr std::string_view kCaseEndings[] = {"ovima", "ovog", "ovom", "ovim", "ovih", "jem", "ima",
                                             "ova",   "ove",  "ovi",  "ovu",  "om",   "em",  "ja",
                                             "ju",    "je",   "a",    "u",    "e",    "i"};

// Returns the length of a case ending after the last hyphen, or 0: "PDF-om" has h at 4 and gives
// 2. The ending has to be in small letters and the character before the hyphen an ASCII letter.
std::size_t HyphenCaseEnding(const char32_t* unit, std::size_t n) {
  std::size_t h = n;
  while (h > 0 && unit[h - 1] != U'-') --h;
  if (h < 2 || !IsAsciiLetter(unit[h - 2])) return 0;
  const std::size_t e = n - h;
  for (const std::string_view ending : kCaseEndings) {
    if (ending.size() != e) continue;
    bool same = true;
    for (std::size_t i = 0; i < e && same; ++i)
      same = unit[h + i] == static_cast<char32_t>(ending[i]);
    if (same) return e;
  }
  return 0;
}

bool IsKeptForeignWord(const char32_t* w, std::size_t n) {
  // The 5 is the length of the longest entry of kCaseEndings, "ovima"; a longer ending added there
  // needs a larger number here. It also sizes both arrays below.
  constexpr std::size_t kLongest = kSpeltLetters + 5;
  // The tests against 0x80 come before the casts to unsigned char, which would otherwise turn a
  // wider character into some unrelated byte.
  if (n < 2 || n > kLongest || w[0] >= 0x80 || w[1] >= 0x80 ||
      !MayStartKeptForeignWord(static_cast<unsigned char>(w[0]),
                               static_cast<unsigned char>(w[1]))) {
    return false;
  }
  char lower[kLongest];
  std::uint64_t spelt[kLongest + 1];  // of the first i letters
  spelt[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsAsciiLetter(w[i])) return false;
    lower[i] = static_cast<char>(AsciiLower(w[i]));
    // Keeping the code of every prefix lets the loop below look up a stem by its length, without
    // spelling it again for each ending.
    spelt[i + 1] = SpellNext(spelt[i], static_cast<unsigned>(lower[i] - 'a'));
  }
  if (tavrik::IsKeptForeignWord(spelt[n])) return true;
  for (const std::string_view ending : kCaseEndings) {
    const std::size_t e = ending.size();
    // Compares the last letter first to drop most endings cheaply, which is why the loop below
    // leaves it out. The stem must keep at least two letters.
    if (ending.back() != lower[n - 1] || n <= e + 1) continue;
    bool ends = true;
    for (std::size_t i = 0; i + 1 < e && ends; ++i) ends = lower[n - e + i] == ending[i];
    // Tries the stem as it is, then with an a added, which is letter 0. For "Nutellu" the ending u
    // leaves "nutell", and the second lookup asks for "nutella". The tavrik:: is needed, as the
    // plain name would find this function instead.
    if (ends && (tavrik::IsKeptForeignWord(spelt[n - e]) ||
                 tavrik::IsKeptForeignWord(SpellNext(spelt[n - e], 'a' - 'a')))) {
      return true;
    }
  }
  return false;
}

bool IsRomanNumeral(const char32_t* w, std::size_t n) {
  // Thousands, hundreds, tens, ones: each digit one of its written forms.
  static constexpr const char* kOnes[] = {"",  "I",  "II",  "III",  "IV",
                                          "V", "VI", "VII", "VIII", "IX"};
  static constexpr const char* kTens[] = {"",  "X",  "XX",  "XXX",  "XL",
                                          "L", "LX", "LXX", "LXXX", "XC"};
  static constexpr const char* kHundreds[] = {"",  "C",  "CC",  "CCC",  "CD",
                                              "D", "DC", "DCC", "DCCC", "CM"};
  static constexpr const char* kThousands[] = {"", "M", "MM", "MMM"};
  // The longest numeral these forms can spell is MMMDCCCLXXXVIII, with 3 + 4 + 4 + 4 = 15 letters.
  // An empty word would otherwise pass, since every digit may be absent.
  if (n == 0 || n > 15) return false;
  // Most words in capitals have a letter that is no numeral's.
  for (std::size_t k = 0; k < n; ++k) {
    const char32_t c = w[k];
    if (c != U'I' && c != U'V' && c != U'X' && c != U'L' && c != U'C' && c != U'D' && c != U'M') {
      return false;
    }
  }
  std::size_t i = 0;
  // Moves i past the longest form that matches at it, or leaves i where it is when the digit is
  // absent. The first entry of each table is a placeholder for zero and is skipped.
  auto take = [&](const char* const* forms, int count) {
    std::size_t best = 0;
    for (int f = 1; f < count; ++f) {
      const std::size_t m = std::strlen(forms[f]);
      if (m > best && m <= n - i) {
        bool same = true;
        for (std::size_t k = 0; k < m; ++k)
          same = same && w[i + k] == static_cast<char32_t>(forms[f][k]);
        if (same) best = m;
      }
    }
    i += best;
  };
  take(kThousands, 4);
  take(kHundreds, 10);
  take(kTens, 10);
  take(kOnes, 10);
  // Letters left over mean a wrong order or too many repeats: "IIII" stops at 3 of 4 and fails,
  // while "MCMXC" is used up as M, CM, XC.
  return i == n;
}

// Does not check that w is a numeral, so IsRomanNumeral has to be asked separately. "CD" gives
// true by its letters, "XII" gives false.
bool IsRomanAlsoWord(const char32_t* w, std::size_t n) {
  if (IsRomanSerbianWord(w, n)) return true;
  // Short ones with C, D or M are more often abbreviations (CD, MDI, DC).
  if (n <= 3) {
    for (std::size_t k = 0; k < n; ++k) {
      if (w[k] == U'C' || w[k] == U'D' || w[k] == U'M') return true;
    }
  }
  return false;
}

bool IsRomanSerbianWord(const char32_t* w, std::size_t n) {
  // Serbian words in capitals and single letters (initials, the
  // conjunction I) that are also Roman numerals.
  // The dictionary's words of two letters or more that read as numerals
  // (its abbreviations CD, CM, CV, DC, MD are left to the rule above).
  static constexpr const char* kWords[] = {"DI", "DIV", "IV", "LI", "LIV", "MI", "MII", "VI"};
  // Accepts any single character without looking at it, so the answer means something only for a
  // word that is already known to be a numeral.
  if (n == 1) return true;
  for (const char* word : kWords) {
    if (std::strlen(word) != n) continue;
    bool same = true;
    for (std::size_t k = 0; k < n; ++k) same = same && w[k] == static_cast<char32_t>(word[k]);
    if (same) return true;
  }
  return false;
}

}  // namespace tavrik::accurate
