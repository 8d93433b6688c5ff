// SubRip (.srt), WebVTT (.vtt) and .sub (MicroDVD, SubViewer): the lines
// people read change; cue numbers and identifiers, timings and frames, the
// WEBVTT header and NOTE, STYLE and REGION blocks, SubViewer's header,
// tags, control codes and character references stay.
#include "formats/text_formats.h"

namespace tavrik::formats {
namespace {

struct Line {
  std::size_t begin, contentEnd, end;
};

std::vector<Line> Lines(std::string_view s) {
  std::vector<Line> lines;
  for (std::size_t at = 0; at < s.size();) {
    std::size_t end = s.find('\n', at);
    end = end == std::string_view::npos ? s.size() : end + 1;
    std::size_t content = end;
    while (content > at && (s[content - 1] == '\n' || s[content - 1] == '\r')) --content;
    lines.push_back(Line{at, content, end});
    at = end;
  }
  return lines;
}

bool Blank(std::string_view s, const Line& line) {
  for (std::size_t i = line.begin; i < line.contentEnd; ++i) {
    if (!IsBlank(s[i])) return false;
  }
  return true;
}

bool Timing(std::string_view s, const Line& line) {
  return s.substr(line.begin, line.contentEnd - line.begin).find("-->") != std::string_view::npos;
}

bool Digits(std::string_view s, const Line& line) {
  std::size_t i = line.begin;
  while (i < line.contentEnd && IsBlank(s[i])) ++i;
  const std::size_t first = i;
  while (i < line.contentEnd && IsAsciiDigit(s[i])) ++i;
  while (i < line.contentEnd && IsBlank(s[i])) ++i;
  return i > first && i == line.contentEnd;
}

// A cue's line: tags such as <i> or <v Ana> join what they stand between;
// {\an8} and references stand for nothing the rules should see.
void CueText(CDocumentBuilder& b, std::size_t end) {
  const std::string_view s = b.Source();
  std::size_t i = b.Position();
  while (i < end) {
    const char c = s[i];
    std::size_t close = 0;
    bool mark = false;
    if (c == '<') {
      const std::size_t found = s.substr(0, end).find('>', i);
      if (found != std::string_view::npos && i + 1 < end &&
          (IsAsciiLetter(s[i + 1]) || s[i + 1] == '/' || IsAsciiDigit(s[i + 1]))) {
        close = found + 1;
        mark = true;
      }
    } else if (c == '{' && i + 1 < end && s[i + 1] == '\\') {
      const std::size_t found = s.substr(0, end).find('}', i);
      if (found != std::string_view::npos) close = found + 1;
    } else if (c == '&') {
      const std::size_t entity = EntityEnd(s.substr(0, end), i);
      if (entity != 0) close = entity;
    }
    if (close == 0) {
      ++i;
      continue;
    }
    b.Text(i);
    if (mark) {
      b.Mark(close);
    } else {
      b.Keep(close);
    }
    i = close;
  }
  b.Text(end);
}

bool StartsBlock(std::string_view content, std::string_view word) {
  return content.rfind(word, 0) == 0 &&
         (content.size() == word.size() || IsBlank(content[word.size()]));
}

// "00:00:01.00,00:00:03.50": SubViewer's timing line.
bool SubViewerTiming(std::string_view s, const Line& line) {
  std::size_t i = line.begin;
  int times = 0;
  while (times < 2) {
    for (const char part : std::string_view("d:d:d.")) {
      const std::size_t first = i;
      if (part == 'd') {
        while (i < line.contentEnd && IsAsciiDigit(s[i])) ++i;
        if (i == first) return false;
      } else if (part == '.') {
        if (i >= line.contentEnd || (s[i] != '.' && s[i] != ',')) return false;
        ++i;
        const std::size_t digits = i;
        while (i < line.contentEnd && IsAsciiDigit(s[i])) ++i;
        if (i == digits) return false;
      } else {
        if (i >= line.contentEnd || s[i] != part) return false;
        ++i;
      }
    }
    if (++times == 1) {
      if (i >= line.contentEnd || s[i] != ',') return false;
      ++i;
    }
  }
  while (i < line.contentEnd && IsBlank(s[i])) ++i;
  return i == line.contentEnd;
}

// Text of a .sub line up to end. Line breaks ("|", "[br]"), MicroDVD's
// control codes ("{y:i}", "{c:$0000FF}") and the "/" of an italic line
// stand for nothing the rules should see: a slash before a word would make
// it read as a path.
void SubText(CDocumentBuilder& b, std::size_t end) {
  const std::string_view s = b.Source();
  bool lineStart = true;
  for (std::size_t i = b.Position(); i < end;) {
    std::size_t close = 0;
    char separator = ' ';
    if (s[i] == '|') {
      close = i + 1;
      separator = '\n';
    } else if (s[i] == '[' && end - i >= 4 && EqualsIgnoringCase(s.substr(i, 4), "[br]")) {
      close = i + 4;
      separator = '\n';
    } else if (s[i] == '/' && lineStart) {
      close = i + 1;
    } else if (s[i] == '{' && i + 2 < end && IsAsciiLetter(s[i + 1]) && s[i + 2] == ':') {
      const std::size_t found = s.substr(0, end).find('}', i);
      if (found != std::string_view::npos) close = found + 1;
    }
    if (close == 0) {
      lineStart = false;
      ++i;
      continue;
    }
    CueText(b, i);
    b.Keep(close, separator);
    lineStart = separator == '\n' || lineStart;
    i = close;
  }
  CueText(b, end);
}

}  // namespace

std::size_t MicroDvdFramesEnd(std::string_view s, std::size_t at) {
  std::size_t i = at;
  for (int group = 0; group < 2; ++group) {
    if (i >= s.size() || s[i] != '{') return 0;
    ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i;
    // The first frame must be given; the last may be left empty.
    if (group == 0 && i == at + 1) return 0;
    if (i >= s.size() || s[i] != '}') return 0;
    ++i;
  }
  return i;
}

void BuildSub(CDocumentBuilder& b) {
  const std::string_view s = b.Source();
  bool cue = false;  // after a SubViewer timing line, until a blank one
  for (const Line& line : Lines(s)) {
    const std::size_t frames = MicroDvdFramesEnd(s.substr(0, line.contentEnd), line.begin);
    if (frames != 0) {
      b.Keep(frames, '\n');
      SubText(b, line.contentEnd);
    } else if (SubViewerTiming(s, line)) {
      cue = true;
    } else if (Blank(s, line)) {
      cue = false;
    } else if (cue) {
      SubText(b, line.contentEnd);
    }
    b.Keep(line.end, '\n');
  }
}

void BuildSubtitles(CDocumentBuilder& b, bool vtt) {
  const std::string_view s = b.Source();
  const std::vector<Line> lines = Lines(s);
  bool keptBlock = false;  // inside the header or a NOTE, STYLE or REGION block
  bool afterBlank = true;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const std::string_view content = s.substr(line.begin, line.contentEnd - line.begin);
    const bool blank = Blank(s, line);
    if (blank) {
      keptBlock = false;
    } else if (vtt && afterBlank &&
               (content.rfind("WEBVTT", 0) == 0 || content.rfind("\xEF\xBB\xBFWEBVTT", 0) == 0 ||
                StartsBlock(content, "NOTE") || StartsBlock(content, "STYLE") ||
                StartsBlock(content, "REGION"))) {
      keptBlock = true;
    }
    const bool beforeTiming = k + 1 < lines.size() && Timing(s, lines[k + 1]) && !blank;
    if (!blank && !keptBlock && !Timing(s, line) && !beforeTiming && !(!vtt && Digits(s, line))) {
      CueText(b, line.contentEnd);
    }
    b.Keep(line.end, '\n');
    afterBlank = blank;
  }
}

}  // namespace tavrik::formats
