// Markdown: prose changes; front matter, fenced and indented code, code
// spans, link targets and reference labels, autolinks and bare addresses,
// inline HTML tags and character references stay. Emphasis marks join the
// letters they stand between, so **L**jubav is still one word.
#include <set>

#include "formats/text_formats.h"

namespace tavrik::formats {
namespace {

struct Line {
  std::size_t begin, contentEnd, end;
};

std::size_t Indent(std::string_view s, const Line& line) {
  std::size_t columns = 0;
  for (std::size_t i = line.begin; i < line.contentEnd; ++i) {
    if (s[i] == ' ') {
      ++columns;
    } else if (s[i] == '\t') {
      columns += 4 - columns % 4;
    } else {
      break;
    }
  }
  return columns;
}

std::size_t FirstNonBlank(std::string_view s, const Line& line) {
  std::size_t i = line.begin;
  while (i < line.contentEnd && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

bool IsBlankLine(std::string_view s, const Line& line) {
  return FirstNonBlank(s, line) == line.contentEnd;
}

bool IsListItem(std::string_view s, const Line& line) {
  std::size_t i = FirstNonBlank(s, line);
  if (i < line.contentEnd && (s[i] == '-' || s[i] == '*' || s[i] == '+')) {
    return i + 1 < line.contentEnd && (s[i + 1] == ' ' || s[i + 1] == '\t');
  }
  const std::size_t digits = i;
  while (i < line.contentEnd && IsAsciiDigit(s[i])) ++i;
  return i > digits && i + 1 < line.contentEnd && (s[i] == '.' || s[i] == ')') &&
         (s[i + 1] == ' ' || s[i + 1] == '\t');
}

// A fence's character and length, or 0.
std::size_t Fence(std::string_view s, const Line& line, char& mark) {
  if (Indent(s, line) > 3) return 0;
  const std::size_t i = FirstNonBlank(s, line);
  if (i >= line.contentEnd || (s[i] != '`' && s[i] != '~')) return 0;
  std::size_t j = i;
  while (j < line.contentEnd && s[j] == s[i]) ++j;
  if (j - i < 3) return 0;
  if (s[i] == '`' && s.substr(j, line.contentEnd - j).find('`') != std::string_view::npos) {
    return 0;
  }
  mark = s[i];
  return j - i;
}

std::string Label(std::string_view label) {
  std::string out;
  bool space = false;
  for (const char c : label) {
    if (IsBlank(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// A link reference definition's label, if the line is one.
std::optional<std::string_view> Definition(std::string_view s, const Line& line) {
  if (Indent(s, line) > 3) return std::nullopt;
  const std::size_t i = FirstNonBlank(s, line);
  if (i >= line.contentEnd || s[i] != '[') return std::nullopt;
  const std::size_t close = s.substr(0, line.contentEnd).find(']', i);
  if (close == std::string_view::npos || close + 1 >= line.contentEnd || s[close + 1] != ':') {
    return std::nullopt;
  }
  return s.substr(i + 1, close - i - 1);
}

bool IsPunctuation(char c) { return c > ' ' && c < 0x7F && !IsAsciiLetter(c) && !IsAsciiDigit(c); }

class CMarkdown {
 public:
  explicit CMarkdown(CDocumentBuilder& builder) : m_b(builder), m_s(builder.Source()) {}

  void Run() {
    for (std::size_t at = 0; at < m_s.size();) {
      std::size_t end = m_s.find('\n', at);
      end = end == std::string_view::npos ? m_s.size() : end + 1;
      std::size_t content = end;
      while (content > at && (m_s[content - 1] == '\n' || m_s[content - 1] == '\r')) --content;
      m_lines.push_back(Line{at, content, end});
      at = end;
    }
    for (const Line& line : m_lines) {
      if (auto label = Definition(m_s, line)) m_labels.insert(Label(*label));
    }
    std::size_t k = FrontMatter();
    bool inList = false;
    bool previousBlank = true;
    bool previousCode = false;
    while (k < m_lines.size()) {
      const Line& line = m_lines[k];
      char mark = 0;
      if (const std::size_t fence = Fence(m_s, line, mark)) {
        k = FencedBlock(k, mark, fence);
        previousBlank = false;
        previousCode = false;
        continue;
      }
      const bool blank = IsBlankLine(m_s, line);
      const bool indented = !blank && Indent(m_s, line) >= 4;
      if (indented && (previousCode || (previousBlank && !inList))) {
        previousCode = true;
      } else if (!blank) {
        previousCode = false;
        if (IsListItem(m_s, line)) {
          inList = true;
        } else if (!indented && previousBlank) {
          inList = false;
        }
        if (Definition(m_s, line)) {
          m_b.Keep(line.end, '\n');
          ++k;
          previousBlank = false;
          continue;
        }
        Inline(line.contentEnd);
      }
      m_b.Keep(line.end, '\n');
      previousBlank = blank;
      ++k;
    }
  }

 private:
  std::size_t FrontMatter() {
    if (m_lines.empty()) return 0;
    const std::string_view first =
        m_s.substr(m_lines[0].begin, m_lines[0].contentEnd - m_lines[0].begin);
    if (first != "---" && first != "+++") return 0;
    for (std::size_t k = 1; k < m_lines.size(); ++k) {
      const std::string_view line =
          m_s.substr(m_lines[k].begin, m_lines[k].contentEnd - m_lines[k].begin);
      if (line == first || (first == "---" && line == "...")) {
        m_b.Keep(m_lines[k].end, '\n');
        return k + 1;
      }
    }
    return 0;  // never closed: a thematic break, not front matter
  }

  std::size_t FencedBlock(std::size_t k, char mark, std::size_t length) {
    std::size_t j = k + 1;
    for (; j < m_lines.size(); ++j) {
      char closing = 0;
      const Line& line = m_lines[j];
      if (Fence(m_s, line, closing) >= length && closing == mark) {
        const std::size_t after = FirstNonBlank(m_s, line) + Fence(m_s, line, closing);
        bool onlyBlanks = true;
        for (std::size_t i = after; i < line.contentEnd; ++i) onlyBlanks &= IsBlank(m_s[i]);
        if (onlyBlanks) break;
      }
    }
    const std::size_t last = j < m_lines.size() ? j : m_lines.size() - 1;
    m_b.Keep(m_lines[last].end, '\n');
    return last + 1;
  }

  // The end of the code span whose backticks start at at, or 0.
  std::size_t CodeSpanEnd(std::size_t at, std::size_t end) const {
    std::size_t ticks = at;
    while (ticks < end && m_s[ticks] == '`') ++ticks;
    const std::size_t count = ticks - at;
    for (std::size_t i = ticks; i < end;) {
      if (m_s[i] != '`') {
        ++i;
        continue;
      }
      std::size_t run = i;
      while (run < end && m_s[run] == '`') ++run;
      if (run - i == count) return run;
      i = run;
    }
    return 0;
  }

  // The "]" that closes the "[" at at, or 0.
  std::size_t BracketEnd(std::size_t at, std::size_t end) const {
    int depth = 0;
    for (std::size_t i = at; i < end; ++i) {
      const char c = m_s[i];
      if (c == '\\') {
        ++i;
      } else if (c == '`') {
        const std::size_t span = CodeSpanEnd(i, end);
        if (span != 0) i = span - 1;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']' && --depth == 0) {
        return i;
      }
    }
    return 0;
  }

  std::size_t ParenEnd(std::size_t at, std::size_t end) const {
    int depth = 0;
    for (std::size_t i = at; i < end; ++i) {
      if (m_s[i] == '\\') {
        ++i;
      } else if (m_s[i] == '(') {
        ++depth;
      } else if (m_s[i] == ')' && --depth == 0) {
        return i + 1;
      }
    }
    return 0;
  }

  // An address written out: http://..., www...., name@host.tld.
  std::size_t AddressEnd(std::size_t at, std::size_t end) const {
    const std::string_view rest = m_s.substr(at, end - at);
    const bool wordStart = at == 0 || IsBlank(m_s[at - 1]) || m_s[at - 1] == '(' ||
                           m_s[at - 1] == '*' || m_s[at - 1] == '_';
    if (!wordStart) return 0;
    std::size_t i = 0;
    if (StartsWithIgnoringCase(rest, "http://") || StartsWithIgnoringCase(rest, "https://") ||
        StartsWithIgnoringCase(rest, "ftp://") || StartsWithIgnoringCase(rest, "www.")) {
      while (i < rest.size() && !IsBlank(rest[i]) && rest[i] != '<') ++i;
    } else {
      while (i < rest.size() &&
             (IsAsciiLetter(rest[i]) || IsAsciiDigit(rest[i]) ||
              std::string_view("._%+-").find(rest[i]) != std::string_view::npos)) {
        ++i;
      }
      if (i == 0 || i >= rest.size() || rest[i] != '@') return 0;
      const std::size_t host = ++i;
      while (i < rest.size() && (IsAsciiLetter(rest[i]) || IsAsciiDigit(rest[i]) ||
                                 rest[i] == '.' || rest[i] == '-')) {
        ++i;
      }
      if (rest.substr(host, i - host).find('.') == std::string_view::npos) return 0;
    }
    while (i > 0 && std::string_view(".,;:!?)'\"").find(rest[i - 1]) != std::string_view::npos) {
      --i;
    }
    return i == 0 ? 0 : at + i;
  }

  void Inline(std::size_t end) {
    std::size_t i = m_b.Position();
    while (i < end) {
      const char c = m_s[i];
      std::size_t kept = 0;
      bool mark = false;
      if (c == '\\' && i + 1 < end && IsPunctuation(m_s[i + 1])) {
        i += 2;
        continue;
      }
      if (c == '`') {
        kept = CodeSpanEnd(i, end);
        if (kept == 0) {
          while (i < end && m_s[i] == '`') ++i;
          continue;
        }
      } else if (c == '<') {
        const std::size_t close = m_s.substr(0, end).find('>', i);
        if (close != std::string_view::npos && i + 1 < end &&
            (IsAsciiLetter(m_s[i + 1]) || m_s[i + 1] == '/' || m_s[i + 1] == '!')) {
          kept = close + 1;
          const std::string_view inside = m_s.substr(i + 1, close - i - 1);
          mark = inside.find(':') == std::string_view::npos &&
                 inside.find('@') == std::string_view::npos;
        }
      } else if (c == '&') {
        kept = EntityEnd(m_s.substr(0, end), i);
      } else if (c == '{' && i + 1 < end && (m_s[i + 1] == '#' || m_s[i + 1] == '.')) {
        const std::size_t close = m_s.substr(0, end).find('}', i);
        if (close != std::string_view::npos) kept = close + 1;
      } else if (c == '*' || c == '_' || c == '~') {
        std::size_t run = i;
        while (run < end && m_s[run] == c) ++run;
        if (c != '~' || run - i >= 2) {
          m_b.Text(i);
          m_b.Mark(run);
        }
        i = run;
        continue;
      } else if (c == '[' || (c == '!' && i + 1 < end && m_s[i + 1] == '[')) {
        if (Link(i, end)) {
          i = m_b.Position();
          continue;
        }
      } else {
        kept = AddressEnd(i, end);
      }
      if (kept == 0) {
        ++i;
        continue;
      }
      m_b.Text(i);
      if (mark) {
        m_b.Mark(kept);
      } else {
        m_b.Keep(kept);
      }
      i = kept;
    }
    m_b.Text(end);
  }

  // [text](target), [text][label], [label]: the text changes unless it is
  // itself the label; targets and labels stay.
  bool Link(std::size_t at, std::size_t end) {
    const std::size_t open = m_s[at] == '!' ? at + 1 : at;
    const std::size_t close = BracketEnd(open, end);
    if (close == 0) return false;
    const std::string_view text = m_s.substr(open + 1, close - open - 1);
    std::size_t after = close + 1;
    bool keepText = false;
    if (after < end && m_s[after] == '(') {
      const std::size_t target = ParenEnd(after, end);
      if (target == 0) return false;
      after = target;
    } else if (after < end && m_s[after] == '[') {
      const std::size_t label = m_s.substr(0, end).find(']', after);
      if (label == std::string_view::npos) return false;
      keepText = label == after + 1;  // [text][]: the text is the label
      after = label + 1;
    } else {
      keepText = true;
    }
    if (keepText && !m_labels.count(Label(text))) {
      if (close + 1 == after) return false;  // plain brackets
    }
    m_b.Text(at);
    if (keepText) {
      m_b.Keep(after);
      return true;
    }
    m_b.Mark(open + 1);
    Inline(close);
    m_b.Keep(after);
    return true;
  }

  CDocumentBuilder& m_b;
  std::string_view m_s;
  std::vector<Line> m_lines;
  std::set<std::string> m_labels;
};

}  // namespace

void BuildMarkdown(CDocumentBuilder& builder) { CMarkdown(builder).Run(); }

}  // namespace tavrik::formats
