// gettext catalogues: only the translations (msgstr) change; msgid,
// msgctxt, keywords, comments, escapes, format directives and markup in a
// translation stay, so that msgfmt -c still accepts the result. The header
// gets the language and charset of the converted catalogue.
#include "formats/text_formats.h"

#include <cstring>

#include "formats/scan.h"

namespace tavrik::formats {
namespace {

// Converts the translations of a gettext catalogue line by line and passes everything else through
// unchanged. CPo walks the source once, with m_keyword as its state: each line may switch the
// keyword, and its quoted strings are then handled according to it. Strings after msgstr are split
// into runs of text, which are converted, and directives, escapes and tags, which are kept. The
// entry with an empty msgid and no context is the header, where only the language and charset are
// rewritten. Builder calls must move forward through the source, and a broken entry order ends in
// a CFormatError.
enum class Keyword { none, msgctxt, msgid, msgidPlural, msgstr };

bool IsKeywordChar(char c) { return IsAsciiLetter(c) || c == '_'; }

// The name gettext writes in the header's charset.
const char* PoCharsetName(Encoding encoding) {
  switch (encoding) {
    case Encoding::cp1250: return "CP1250";
    case Encoding::cp1251: return "CP1251";
    case Encoding::iso8859_5: return "ISO-8859-5";
    case Encoding::utf8: return "UTF-8";
    // Null means that no gettext name is known here; CPo's constructor turns that into an error
    // before any line is read.
    default: return nullptr;
  }
}

// "sr", "sr_RS", "sr@latin" as the new script has them.
std::optional<std::string> ChangedPoLanguage(std::string_view value, ScriptChange change) {
  // A hyphen marks the tag style of language name, such as "sr-Latn", which has rules of its own;
  // the code below handles the underscore and @ forms.
  if (value.find('-') != std::string_view::npos) return ChangedLanguageTag(value, change);
  // The third character is checked so that a longer code such as "srp" is not taken for "sr".
  if (value.size() < 2 || !EqualsIgnoringCase(value.substr(0, 2), "sr") ||
      (value.size() > 2 && value[2] != '_' && value[2] != '@')) {
    return std::nullopt;
  }
  const std::size_t at = value.find('@');
  const std::string_view base = value.substr(0, at);
  const std::string_view variant = at == std::string_view::npos ? "" : value.substr(at + 1);
  if (change == ScriptChange::latinToCyrillic) {
    // Without "@latin" there is nothing to take off, so "sr_RS" stays, while "sr_RS@latin" becomes
    // "sr_RS".
    if (variant != "latin") return std::nullopt;
    return std::string(base);
  }
  if (change == ScriptChange::cyrillicToLatin) {
    // Any variant but "cyrillic" is left alone, since putting "@latin" in its place would lose it.
    // "sr_RS" and "sr_RS@cyrillic" both become "sr_RS@latin".
    if (variant == "latin" || (!variant.empty() && variant != "cyrillic")) return std::nullopt;
    return std::string(base) + "@latin";
  }
  return std::nullopt;
}

// The end of a format directive or placeholder at at, or 0.
std::size_t PlaceholderEnd(std::string_view s, std::size_t at, std::size_t end, bool cFormat) {
  // Zero can stand for "no placeholder" because a real end is always past at.
  std::size_t i = at + 1;
  if (s[at] == '{') {
    while (i < end && (IsAsciiLetter(s[i]) || IsAsciiDigit(s[i]) || s[i] == '_' || s[i] == '.' ||
                       s[i] == ':' || s[i] == '!')) {
      ++i;
    }
    // A space or comma inside the braces ends the scan early, so "{0}" and "{name!r}" are kept but
    // "{ana, mira}" is ordinary text.
    return i < end && s[i] == '}' ? i + 1 : 0;
  }
  if (i >= end) return 0;
  if (s[i] == '%') return i + 1;
  if (s[i] == '(') {  // Python's %(name)s
    const std::size_t close = s.substr(0, end).find(')', i);
    if (close == std::string_view::npos) return 0;
    i = close + 1;
  }
  // The digit is required so that a C length modifier, as in "%Lf", goes on to the general parsing
  // below.
  if (s[i] == 'L' && i + 1 < end && IsAsciiDigit(s[i + 1])) {  // Qt's %L1
    ++i;
    while (i < end && IsAsciiDigit(s[i])) ++i;
    return i;
  }
  const std::size_t digits = i;
  while (i < end && IsAsciiDigit(s[i])) ++i;
  // In "%1$s" the number picks an argument, so parsing goes on after the '$' with flags, width and
  // conversion.
  if (i > digits && i < end && s[i] == '$') {
    ++i;
  } else if (i > digits) {
    // Qt's %1 unless a width and a conversion follow, as in %10s.
    std::size_t j = i;
    while (j < end && (s[j] == 'l' || s[j] == 'h')) ++j;
    // For "%10s" j stops on 's', a conversion, so the scan goes on and keeps all four characters.
    // For "%1 od %2" j stops on a space, and only "%1" is kept.
    if (j >= end || std::string_view("diouxXeEfFgGaAcspn").find(s[j]) == std::string_view::npos) {
      return i;
    }
  } else {
    i = digits;
  }
  // A space is a flag only where the directives are known to be C's: text
  // like "50% popusta" has one too.
  const std::string_view flags = cFormat ? "-+ #0'I" : "-+#0'I";
  while (i < end && flags.find(s[i]) != std::string_view::npos) ++i;
  while (i < end && (IsAsciiDigit(s[i]) || s[i] == '*')) ++i;
  if (i < end && s[i] == '.') {
    ++i;
    while (i < end && (IsAsciiDigit(s[i]) || s[i] == '*')) ++i;
  }
  while (i < end && std::string_view("hlLqjzZt").find(s[i]) != std::string_view::npos) ++i;
  if (i < end && s.compare(i, 3, "I64") == 0) i += 3;
  if (i < end && std::string_view("diouxXeEfFgGaAcCsSpnm@").find(s[i]) != std::string_view::npos) {
    return i + 1;
  }
  return 0;
}

// The end of markup such as <b> or </a> at at, within the string, or 0.
std::size_t MarkupEnd(std::string_view s, std::size_t at, std::size_t end) {
  // The character after '<' tells a tag from a comparison: "a < b" has a space there and stays
  // text.
  if (at + 1 >= end || !(IsAsciiLetter(s[at + 1]) || s[at + 1] == '/' || s[at + 1] == '!')) {
    return 0;
  }
  for (std::size_t i = at + 1; i < end; ++i) {
    if (s[i] == '>') return i + 1;
    if (s[i] == '<' || s[i] == '\\') return 0;
  }
  return 0;
}

class CPo {
 public:
  explicit CPo(CDocumentBuilder& builder) : m_b(builder), m_s(builder.Source()) {
    // Checked before any line is read. Header calls PoCharsetName under the same from != to
    // condition, so it never hands a null name to Replace.
    if (m_b.Params().from != m_b.Params().to && PoCharsetName(m_b.Params().to) == nullptr) {
      throw CFormatError(std::string("a catalogue cannot be written in ") +
                         EncodingName(m_b.Params().to) + ": gettext has no name for it");
    }
  }

  void Run() {
    std::size_t at = 0;
    while (at < m_s.size()) {
      std::size_t end = m_s.find('\n', at);
      end = end == std::string_view::npos ? m_s.size() : end + 1;
      m_line = at;
      Line(at, end);
      // A translation's words go on into its next string.
      if (m_keyword == Keyword::msgstr) {
        // Every line end goes through here, so whatever Line left unconsumed, such as the closing
        // quote, is passed on before the next line.
        m_b.Mark(end);
      } else {
        m_b.Keep(end, '\n');
      }
      at = end;
    }
    // The last entry has no successor to close it, so a file that stops after a msgid is caught
    // here.
    EndEntry();
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw CFormatError(LineOf(m_s, m_line) + ": " + what);
  }

  void EndEntry() {
    if (m_keyword == Keyword::msgid || m_keyword == Keyword::msgidPlural) {
      // The error should point at the msgid left open, not at the line where its lack of a msgstr
      // came to light.
      m_line = m_msgidLine;
      Fail("msgid without msgstr");
    }
    if (m_keyword == Keyword::msgctxt) Fail("msgctxt without msgid");
    m_keyword = Keyword::none;
    m_flags.clear();
  }

  void Line(std::size_t at, std::size_t end) {
    std::size_t i = at;
    while (i < end && (m_s[i] == ' ' || m_s[i] == '\t' || m_s[i] == '\r' || m_s[i] == '\n')) ++i;
    // A blank line leaves the state alone; an entry ends at a comment after its msgstr, at the
    // next msgctxt or msgid, or at the end of the file.
    if (i == end) return;
    if (m_s[i] == '#') {
      // Must come before the flags are collected: EndEntry clears m_flags, and a "#," line here
      // already belongs to the next entry. A comment between msgid and msgstr ends nothing.
      if (m_keyword == Keyword::msgstr) EndEntry();
      if (i + 1 < end && m_s[i + 1] == ',') m_flags.append(m_s.substr(i, end - i));
      return;
    }
    if (m_s[i] != '"') {
      const std::size_t word = i;
      while (i < end && IsKeywordChar(m_s[i])) ++i;
      const std::string_view keyword = m_s.substr(word, i - word);
      bool plural = false;
      if (keyword == "msgstr" && i < end && m_s[i] == '[') {
        const std::size_t close = m_s.substr(0, end).find(']', i);
        if (close == std::string_view::npos) Fail("msgstr[ without ]");
        i = close + 1;
        plural = true;
      }
      TakeKeyword(keyword, plural);
      const std::size_t gap = i;
      while (i < end && (m_s[i] == ' ' || m_s[i] == '\t')) ++i;
      if (i == end || m_s[i] != '"') {
        Fail("'" + std::string(keyword) + "' needs a string in double quotes");
      }
      if (i == gap) Fail("a space must follow '" + std::string(keyword) + "'");
    } else if (m_keyword == Keyword::none) {
      Fail("a string with no keyword before it");
    }
    Strings(i, end);
  }

  void TakeKeyword(std::string_view keyword, bool plural) {
    if (keyword == "msgctxt") {
      if (m_keyword != Keyword::none) EndEntry();
      m_keyword = Keyword::msgctxt;
      m_context = true;
    } else if (keyword == "msgid") {
      if (m_keyword == Keyword::msgstr || m_keyword == Keyword::msgid ||
          m_keyword == Keyword::msgidPlural) {
        EndEntry();
      }
      // After a msgctxt the keyword is still msgctxt here, so the context survives; an msgid that
      // opens an entry by itself clears what the previous entry left.
      if (m_keyword == Keyword::none) m_context = false;
      m_keyword = Keyword::msgid;
      m_msgidLine = m_line;
      // Holds until String meets a msgid string with something in it, so a long msgid that starts
      // with "" on its first line is not mistaken for the header's.
      m_emptyId = true;
    } else if (keyword == "msgid_plural") {
      if (m_keyword != Keyword::msgid) Fail("msgid_plural without msgid");
      m_keyword = Keyword::msgidPlural;
    } else if (keyword == "msgstr") {
      if (m_keyword == Keyword::none || m_keyword == Keyword::msgctxt) {
        Fail("msgstr without msgid");
      }
      // Only indexed forms may repeat: msgstr[1] after msgstr[0] passes, a plain msgstr after
      // either does not.
      if (m_keyword == Keyword::msgstr && !(plural && m_plural)) {
        Fail("a second msgstr for one msgid");
      }
      m_keyword = Keyword::msgstr;
      m_plural = plural;
      m_firstString = true;
    } else {
      Fail("unknown keyword '" + std::string(keyword) + "'");
    }
  }

  // One or more strings from at; anything but a comment after them is wrong.
  void Strings(std::size_t i, std::size_t end) {
    while (i < end) {
      while (i < end && (m_s[i] == ' ' || m_s[i] == '\t' || m_s[i] == '\r' || m_s[i] == '\n')) {
        ++i;
      }
      if (i == end || m_s[i] == '#') return;
      if (m_s[i] != '"') Fail("unexpected text after a string");
      const std::size_t j = ClosingQuote(i + 1, end);
      if (j >= end) Fail("string not closed");
      String(i + 1, j);
      i = j + 1;
    }
  }

  // The quote that ends a string starting at begin on a line ending at
  // end (a line holds no '\n' before its last byte), else end: one not
  // escaped, that is after an even number of backslashes.
  std::size_t ClosingQuote(std::size_t begin, std::size_t end) const {
    for (std::size_t from = begin; from < end;) {
      const void* found = std::memchr(m_s.data() + from, '"', end - from);
      if (found == nullptr) return end;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - m_s.data());
      std::size_t backslashes = 0;
      while (at - backslashes > begin && m_s[at - backslashes - 1] == '\\') ++backslashes;
      // In a\"b" the first quote follows one backslash and is skipped; in a\\" the quote follows
      // two, an escaped backslash, and ends the string.
      if (backslashes % 2 == 0) return at;
      from = at + 1;
    }
    return end;
  }

  void String(std::size_t begin, std::size_t end) {
    if (m_keyword == Keyword::msgid && begin != end) m_emptyId = false;
    if (m_keyword != Keyword::msgstr) return;
    if (m_emptyId && !m_context) {
      Header(begin, end);
      return;
    }
    // "no-c-format" contains "c-format", so the first search alone would take it for the positive
    // flag.
    const bool cFormat = m_flags.find("c-format") != std::string::npos &&
                         m_flags.find("no-c-format") == std::string::npos;
    // The line before may have ended in a Mark, which lets words run on. The line break keeps
    // msgstr[0] and msgstr[1] apart, while later strings of one translation stay joined.
    if (m_firstString) {
      m_b.Keep(begin, '\n');
    } else {
      m_b.Mark(begin);
    }
    m_firstString = false;
    std::size_t i = begin;
    while ((i = FindAny<'\\', '%', '{', '<'>(m_s, i, end)) < end) {
      const char c = m_s[i];
      std::size_t kept = 0;
      char separator = ' ';
      if (c == '\\') {
        // The backslash and the character after it are kept as a pair, so the second one is never
        // looked at as the start of something else. In "Zdravo\nsvete" the text run ends at 6 and
        // the kept part at 8.
        kept = i + 2;
        if (m_s[i + 1] == 'n') separator = '\n';
      } else if (c == '%' || c == '{') {
        kept = PlaceholderEnd(m_s, i, end, cFormat);
      } else if (c == '<') {
        kept = MarkupEnd(m_s, i, end);
      }
      // Not a placeholder or tag after all: the character stays in the pending run, which a later
      // Text call converts.
      if (kept == 0) {
        ++i;
        continue;
      }
      m_b.Text(i);
      m_b.Keep(kept, separator);
      i = kept;
    }
    m_b.Text(end);
  }

  // The header's Language and charset; the rest of it stays.
  void Header(std::size_t begin, std::size_t end) {
    const std::string_view s = m_s.substr(begin, end - begin);
    const auto value = [&](std::size_t from, const char* stops) {
      std::size_t to = from;
      while (to < s.size() && std::string_view(stops).find(s[to]) == std::string_view::npos) ++to;
      return to;
    };
    // With "Language: sr_RS\n", from is 10 and to is 15, the backslash of the escape, so just
    // "sr_RS" is replaced. The colon keeps "Language-Team:" from matching.
    if (s.rfind("Language:", 0) == 0) {
      std::size_t from = 9;
      while (from < s.size() && s[from] == ' ') ++from;
      const std::size_t to = value(from, "\\ ");
      if (auto changed = ChangedPoLanguage(s.substr(from, to - from), m_b.Params().change)) {
        m_b.Keep(begin + from);
        m_b.Replace(begin + to, *changed);
      }
    } else if (s.rfind("Content-Type:", 0) == 0 && m_b.Params().from != m_b.Params().to) {
      const std::size_t named = s.find("charset=");
      if (named != std::string_view::npos) {
        const std::size_t from = named + 8;
        m_b.Keep(begin + from);
        m_b.Replace(begin + value(from, "\\ ;"), PoCharsetName(m_b.Params().to));
      }
    }
  }

  CDocumentBuilder& m_b;
  std::string_view m_s;
  std::size_t m_line = 0;  // where the line being read starts
  std::size_t m_msgidLine = 0;
  Keyword m_keyword = Keyword::none;
  // Set when the entry has a msgctxt; an empty msgid with a context is an ordinary message, not
  // the header.
  bool m_context = false;
  bool m_emptyId = false;
  bool m_firstString = false;  // the next string starts a translation
  bool m_plural = false;       // the last msgstr was msgstr[N]
  std::string m_flags;         // the entry's "#," lines
};

}  // namespace

void BuildPo(CDocumentBuilder& builder) { CPo(builder).Run(); }

std::optional<Encoding> PoDeclaredCharset(std::string_view text) {
  // Only the first 65536 bytes are searched for the field, as the header stands at the top of a
  // catalogue.
  const std::size_t type = text.substr(0, 1 << 16).find("Content-Type:");
  if (type == std::string_view::npos) return std::nullopt;
  const std::size_t named = text.find("charset=", type);
  // The distance limit ties the charset to this field, so that a "charset=" in some far-off
  // message is not taken for the header's.
  if (named == std::string_view::npos || named > type + 200) return std::nullopt;
  // Skips the eight characters of "charset="; for "charset=UTF-8\n" the scan stops at the
  // backslash and "UTF-8" is parsed.
  std::size_t end = named + 8;
  while (end < text.size() && text[end] != '\\' && text[end] != '"' && text[end] != ';' &&
         text[end] != ' ') {
    ++end;
  }
  return ParseEncoding(text.substr(named + 8, end - named - 8));
}

}  // namespace tavrik::formats
