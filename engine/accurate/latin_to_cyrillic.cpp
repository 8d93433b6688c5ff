// Latin to Cyrillic. Text is taken a run (no spaces) at a time: a run that
// is an address, a path or a file name stays; otherwise placeholders and
// entities stay, and each word converts unless it is foreign (q w x y,
// letters Serbian lacks), a product name (iPhone), an identifier
// (snake_case), a Roman numeral, or, as an option, an acronym. Where a
// word converts, the dictionary's rules say which Lj Nj Dž (and, as an
// option, dj) are two letters.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/accurate/char_class.h"
#include "engine/accurate/letter_references.h"
#include "engine/accurate/pair_rules.h"
#include "engine/accurate/plain_blocks.h"
#include "engine/accurate/stages.h"
#include "engine/accurate/stays_latin.h"
#include "engine/foreign_words.h"
#include "engine/script_letters.h"
#include "engine/utf8.h"

namespace tavrik::accurate {
namespace {

// A longer run without spaces is taken in pieces of this size.
constexpr std::size_t kRunMax = 1024;
// The plain runs go through a window of at most this size at a time.
constexpr std::size_t kPlainWindow = 8192;
// How far a word looks for the next word, and how much of it it reads.
constexpr std::size_t kGapLook = 64;
constexpr std::size_t kWordLook = 64;

enum class Vote { none, small, title, capitals };

// What a plain run does not hold.
constexpr std::uint16_t kLook = kHard | kForeign | kCyrillic | kMark | kStressed;

// Nouns a Roman numeral follows (poglavlje IV, razred VI).
constexpr const char* kNumberedNouns[] = {
    "poglavlje",  "poglavlja", "deo",    "dio",      "dela",    "dijela",   "tom",
    "toma",       "knjiga",    "knjige", "broj",     "razred",  "razreda",  "stepen",
    "stepena",    "nivo",      "nivoa",  "faza",     "faze",    "sezona",   "sezone",
    "glava",      "glave",     "član",   "člana",    "odeljak", "odjeljak", "kongres",
    "kongresa",   "liga",      "lige",   "divizija", "grupa",   "grupe",    "kategorija",
    "kategorije", "tačka",     "stav",   "vek",      "veka",    "vijek",    "vijeka",
    "pododeljak", "svezak",    "sveska", "sveske",   "čin"};

// Words a Roman numeral comes before (XXI vek), by their start.
constexpr const char* kCenturyWords[] = {"vek", "vijek", "stolje", "stoleć", "milenij"};

bool IsMarker(char32_t c, bool tagged) { return c == U'_' || c == U'~' || (c == U'&' && !tagged); }
bool IsJoiner(char32_t c) { return c == U'-' || c == U'\'' || c == U'’'; }

// The spaces and line breaks of ASCII, as the class table has them.
bool IsSpaceByte(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

bool IsSecondOfPair(char32_t first, char32_t second) {
  return FoldLatinDigraph(first, second) != 0;
}

// The small letters of the Serbian alphabet that need no look from the
// letter before (all but j and ž, the second letters of pairs), in UTF-8
// as Cyrillic: ASCII by byte, č ć đ š from U+0100.
struct SmallLetters {
  bool plain[128];
  unsigned char bytes[128][2];
  bool plainWide[0x80];
};

const SmallLetters& Small() {
  static const SmallLetters table = [] {
    SmallLetters t{};
    const CClassTable& classes = ClassTable();
    auto isPlain = [&](char32_t c) {
      const std::uint16_t k = classes.bits[c];
      return (k & kLatin) && (k & kLower) && !(k & (kLook | kPairSecond | kUpper));
    };
    for (char32_t c = 0; c < 128; ++c) {
      t.plain[c] = isPlain(c);
      const char32_t cy = classes.cyrillic[c];
      t.bytes[c][0] = static_cast<unsigned char>(0xC0 | (cy >> 6));
      t.bytes[c][1] = static_cast<unsigned char>(0x80 | (cy & 0x3F));
    }
    for (char32_t c = 0x100; c < 0x180; ++c) t.plainWide[c - 0x100] = isPlain(c);
    return t;
  }();
  return table;
}

// The next word after a position: its vote and where it is.
struct NextWord {
  Vote vote = Vote::none;
  std::size_t start = 0;
  std::size_t length = 0;
};

class CLatinToCyrillic final : public CLatinToCyrillicStage, public CLatinRunsWords {
 public:
  explicit CLatinToCyrillic(const AccurateOptions& options)
      : m_options(options), m_table(ClassTable()), m_pairs(DigraphRules()), m_dj(DjRules()) {}

  std::size_t Run(const char32_t* text, std::size_t length, bool final,
                  std::vector<char32_t>& out) override {
    if (!m_options.tagged || m_raw) return RunText(text, length, final, out);
    // References to Latin letters go as the letters they stand for.
    return m_references.Through(text, length, final, [&](const char32_t* t, std::size_t n, bool f) {
      return RunText(t, n, f, out);
    });
  }

  // The text as it is.
  std::size_t RunText(const char32_t* text, std::size_t length, bool final,
                      std::vector<char32_t>& out) {
    m_text = text;
    m_length = length;
    m_final = final;
    if (m_raw) {
      out.insert(out.end(), text, text + length);
      return length;
    }
    std::size_t i = 0;
    while (i < length) {
      i = Plain(i, out);
      if (i >= length) break;
      const char32_t c = text[i];
      std::uint16_t k = Class(c);
      if (k & kSpace) {
        out.push_back(c);
        if (k & kLineBreak) SetPrevious(Vote::none, 0, 0);
        ++i;
        continue;
      }
      // A run without spaces, and what in it needs a closer look.
      std::uint16_t all = 0;
      bool capitalEnd = false;  // a capital not followed by a small letter
      std::size_t j = i;
      std::uint16_t before = 0;
      bool tagMayGoOn = false;
      while (j < length && j - i < kRunMax) {
        k = Class(text[j]);
        if (k & kSpace) break;
        if (text[j] == U'<' && !m_options.tagged) {
          // A tag with its attributes is one run, spaces and all.
          const std::size_t tag = PlainTextTag(text + j, length - j);
          if (tag == kTagMayGoOn) {
            tagMayGoOn = !final;
          } else if (tag > 0) {
            all |= kHard;
            j += tag;
            before = 0;
            continue;
          }
        }
        all |= k;
        if ((before & kUpper) && !(k & kLower) && (before & kLatin)) capitalEnd = true;
        before = k;
        ++j;
      }
      if ((before & kUpper) && (before & kLatin)) capitalEnd = true;
      if ((j == length && !final && j - i < kRunMax) || tagMayGoOn) break;  // the run may go on
      if (capitalEnd) {
        bool complete = true;
        (void)Next(j, complete);
        if (!complete) break;
      }
      std::size_t option = 0;
      if (all & kLatin) {
        option = CommandOptionLength(text + i, j - i);
        if (option == 0 && IsShortOptionAlone(text + i, j - i)) {
          bool complete = true;
          if (LongOptionFollows(j, complete)) option = j - i;
          if (!complete) break;
        }
      }
      if (!(all & (kLatin))) {
        out.insert(out.end(), text + i, text + j);
        UpdateVote(i, j);
      } else if (((all & (kHard | kDot)) && IsAddressOrPath(text + i, j - i)) || option == j - i) {
        out.insert(out.end(), text + i, text + j);
        SetPrevious(Vote::none, 0, 0);
      } else if (option > 0) {
        out.insert(out.end(), text + i, text + i + option);
        SetPrevious(Vote::none, 0, 0);
        RunOf(i + option, j, out);
      } else {
        RunOf(i, j, out);
      }
      i = j;
    }
    KeepPreviousWord();
    return i;
  }

  void Reset() override {
    SetPrevious(Vote::none, 0, 0);
    m_sawDiacritic = false;
    m_raw = false;
  }

  // The text of a tag (between < and >) in tagged mode: the contents of
  // script and style elements stay as they are.
  void Markup(const char32_t* tag, std::size_t n) override {
    auto is = [&](const char* name, std::size_t from) {
      std::size_t i = 0;
      for (; name[i] != 0; ++i) {
        if (from + i >= n || LowerLatin(tag[from + i]) != static_cast<char32_t>(name[i]))
          return false;
      }
      return from + i == n || tag[from + i] == U' ' || tag[from + i] == U'>' ||
             tag[from + i] == U'/' || tag[from + i] == U'\t' || tag[from + i] == U'\n';
    };
    if (!m_raw) {
      const bool closed = n > 0 && tag[n - 1] == U'/';
      if ((is("script", 0) || is("style", 0)) && !closed) m_raw = true;
    } else if (n > 0 && tag[0] == U'/' && (is("script", 1) || is("style", 1))) {
      m_raw = false;
    }
  }

  PlainUtf8Result RunPlainUtf8(const unsigned char* s, std::size_t n, unsigned char* d) override {
    if (m_raw) return {};
    // Mirrors PlainWindow over the code points of the bytes.
    const std::uint16_t* const bits = m_table.bits;
    std::size_t runStart = 0;
    unsigned char* o = d;
    unsigned char* oRun = d;
    std::size_t wordStart = 0, wordEnd = 0, wordLetters = 0;
    char32_t wordFirst = 0;
    unsigned char* oWord = d;
    bool word = false;
    bool diacritic = false;
    bool kept = false;  // a run of this call set the previous word
    std::size_t keptStart = 0, keptEnd = 0;
    std::uint16_t prev = kSpace;
    std::size_t p = 0;
    auto decode = [&](std::size_t at, char32_t& c) -> std::size_t {
      if (s[at] < 0x80) {
        c = s[at];
        return 1;
      }
      const Utf8Step step = DecodeUtf8Step(s + at, n - at, false);
      if (!step.valid || step.length == 0) return 0;
      c = step.codePoint;
      return step.length;
    };
    while (p < n) {
      char32_t c = 0;
      const std::size_t len = decode(p, c);
      if (len == 0) break;  // no UTF-8, or cut: Run decides
      const std::uint16_t k = Class(c);
      if ((prev & kUpper) && !(k & kLower)) {
        if ((k & kLatin) || wordLetters != 1 || IsRomanLetter(wordFirst)) break;
      }
      // In tagged text a tag ends the run as the end of the text before it
      // would; the converter takes the tag.
      const bool tag = m_options.tagged && c == U'<';
      if ((k & kSpace) || tag) {
        if (word) {
          m_previous = !(bits[wordFirst] & kUpper) ? Vote::small
                       : wordLetters > 1           ? Vote::title
                                                   : Vote::none;
          m_prevClosed = wordEnd != p;
          kept = true;
          keptStart = wordStart;
          keptEnd = wordEnd;
        }
        if (diacritic) m_sawDiacritic = true;
        diacritic = false;
        if (tag) {
          runStart = p;
          oRun = o;
          break;
        }
        if (k & kLineBreak) {
          m_previous = Vote::none;
          kept = false;
          m_prevLength = 0;
          m_prevInText = false;
        }
        for (std::size_t b = 0; b < len; ++b) *o++ = s[p + b];
        p += len;
        // Whole blocks from here, where the processor has them.
        if (m_blocks) {
          const LatinRunsResult blocks = LatinRuns(s + p, n - p, o, m_pairs, *this);
          if (blocks.taken > 0) {
            // A letter past ASCII there starts with C4 or C5, and the
            // punctuation they take (E2 ...) has neither byte.
            m_sawDiacritic = m_sawDiacritic || std::memchr(s + p, 0xC4, blocks.taken) != nullptr ||
                             std::memchr(s + p, 0xC5, blocks.taken) != nullptr;
            NoteBlocks(s + p, blocks.taken, kept);
            p += blocks.taken;
            o += blocks.written;
          }
        }
        runStart = p;
        oRun = o;
        word = false;
        wordLetters = 0;
        prev = k;
        continue;
      }
      // A tag, or in untagged text what may be one, needs the closer look.
      if ((k & kLook) || p - runStart >= kRunMax || c == U'<') break;
      if ((prev & kLower) && (k & kUpper)) break;
      if (k & kDot) {
        char32_t next = 0;
        if (p + len >= n || decode(p + len, next) == 0 || !(Class(next) & kSpace)) break;
      }
      if (k & kDigit) {
        if (prev & kLatin) break;
        *o++ = s[p];
        ++p;
        prev = k;
        continue;
      }
      if (k & kLatin) {
        if (prev & kDigit) break;
        if ((prev & kLatin) && p > 0 && IsForeignMark(s[p - 1], s[p]) &&
            MayBeKeptForeignWord(s, n, p)) {
          break;
        }
        if (c >= 0x80) diacritic = true;
        if ((prev & kPairStart) && (k & kPairSecond)) {
          const std::size_t end = PlainPairWordUtf8(s, n, wordStart, oWord, o, diacritic);
          if (end == 0) break;
          wordEnd = end;
          word = true;
          wordLetters = 2;
          char32_t last = 0;
          std::size_t q = wordStart;
          while (q < end) q += decode(q, last);
          prev = Class(last);
          p = end;
          continue;
        }
        if (!(prev & kLatin)) {
          wordStart = p;
          wordLetters = 0;
          wordFirst = c;
          oWord = o;
        }
        ++wordLetters;
        word = true;
        const char32_t cyrillic = m_table.cyrillic[c];
        *o++ = static_cast<unsigned char>(0xC0 | (cyrillic >> 6));
        *o++ = static_cast<unsigned char>(0x80 | (cyrillic & 0x3F));
        p += len;
        // The small letters after it, as the steps above would take them:
        // none of them ends the word, starts a pair or needs a look.
        const SmallLetters& small = Small();
        const std::size_t limit = std::min(n, runStart + kRunMax);
        std::size_t q = p;
        std::uint16_t last = k;
        while (q < limit) {
          const unsigned char b = s[q];
          if (b < 0x80) {
            if (!small.plain[b] || (IsForeignMark(s[q - 1], b) && MayBeKeptForeignWord(s, n, q))) {
              break;
            }
            std::memcpy(o, small.bytes[b], 2);
            o += 2;
            last = bits[b];
            ++q;
          } else if (q + 1 < n && (b == 0xC4 || b == 0xC5) && (s[q + 1] & 0xC0) == 0x80) {
            const char32_t cp = ((b & 0x1Fu) << 6) | (s[q + 1] & 0x3Fu);
            if (!small.plainWide[cp - 0x100]) break;
            const char32_t cy = m_table.cyrillic[cp];
            *o++ = static_cast<unsigned char>(0xC0 | (cy >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (cy & 0x3F));
            diacritic = true;
            last = bits[cp];
            q += 2;
          } else {
            break;
          }
        }
        if (q > p) wordLetters += 2;  // more than one: all the rules ask
        prev = last;
        p = q;
        wordEnd = p;
        continue;
      } else {
        if (c == U'-' && MayStartCommandOption(s, n, p)) break;
        for (std::size_t b = 0; b < len; ++b) *o++ = s[p + b];
      }
      p += len;
      prev = k;
    }
    if (kept) {
      // The previous word, small, for the rules that look back at it.
      m_prevInText = false;
      m_prevLength = 0;
      std::size_t count = 0;
      for (std::size_t q = keptStart; q < keptEnd; ++count) {
        char32_t c = 0;
        q += decode(q, c);
        if (count < kPrevWordMax) m_prevWord[count] = c < 0x80 ? (c | 0x20) : LowerLatin(c);
      }
      m_prevLength = count <= kPrevWordMax ? count : 0;
    }
    return {runStart, static_cast<std::size_t>(oRun - d)};
  }

  // As StaysLatinInCapitals decides the words it gets.
  bool ConvertsCapitals() const override { return !m_options.keepAcronyms; }

  // As StaysLatinInCapitals decides I, from the bytes: it stays Latin
  // after a word in title case (Petar I), after a noun that numbers
  // (poglavlje I) and before a century (I vek).
  bool ConvertsAloneI(const unsigned char* s, std::size_t n, std::size_t at) const override {
    auto isBreak = [](unsigned char b) { return b >= 0x0A && b <= 0x0D; };
    // The word before, past what is no letter (one before s is not known
    // here; no word before a line break counts).
    std::size_t q = at;
    bool wordBefore = true;
    for (; q > 0 && !IsLatinRunsLetterByte(s, q - 1); --q) {
      if (isBreak(s[q - 1])) {
        wordBefore = false;
        break;
      }
      if (s[q - 1] >= 0x80) return false;
    }
    if (wordBefore) {
      if (q == 0) return false;
      // A mark right after it closes it, as at the end of a sentence
      // (Petar. I onda): no number follows it.
      if (!IsSpaceByte(s[q])) wordBefore = false;
    }
    if (wordBefore) {
      std::size_t start = q;
      while (start > 0 && IsLatinRunsLetterByte(s, start - 1)) --start;
      unsigned char lower[kPrevWordMax * 2];
      const std::size_t length = q - start;
      if (length > sizeof lower) return false;
      for (std::size_t k = 0; k < length; ++k) {
        const unsigned char b = s[start + k];
        lower[k] = b < 0x80 ? static_cast<unsigned char>(b | 0x20) : b;
      }
      // Č Ć Đ Š Ž: second bytes one below those of č ć đ š ž.
      const bool wide = s[start] >= 0x80;
      const unsigned char second = wide ? s[start + 1] : 0;
      const bool capital = wide ? second == 0x8C || second == 0x86 || second == 0x90 ||
                                      second == 0xA0 || second == 0xBD
                                : s[start] <= 'Z';
      if (wide && capital) ++lower[1];
      if (capital && length > (wide ? 2u : 1u)) return false;  // title case
      for (const char* noun : kNumberedNouns) {
        if (std::strlen(noun) == length && std::memcmp(noun, lower, length) == 0) return false;
      }
    }
    // The word after, as Next finds it.
    std::size_t r = at + 1;
    for (; r < n && r - (at + 1) < kGapLook && !IsLatinRunsLetterByte(s, r); ++r) {
      if (isBreak(s[r])) return true;
      if (s[r] >= 0x80) return false;
    }
    if (r - (at + 1) >= kGapLook) return true;
    for (const char* century : kCenturyWords) {
      const std::size_t length = std::strlen(century);
      if (r + length > n) return false;
      bool same = true;
      for (std::size_t k = 0; k < length && same; ++k) {
        const unsigned char b = s[r + k];
        same = (b < 0x80 ? (b | 0x20) : b) == static_cast<unsigned char>(century[k]);
      }
      if (same) return false;
    }
    return true;
  }

 private:
  std::uint16_t Class(char32_t c) const {
    return c < kClassTableSize ? m_table.bits[c] : ClassOfRare(c);
  }

  char32_t CyrillicOf(char32_t c) const {
    return c < kClassTableSize ? m_table.cyrillic[c] : LatinToCyrillicLetter(c);
  }

  // The plain runs from i on (small letters after an optional capital, no
  // pair the rules must look at, nothing that may stay Latin), letter by
  // letter; returns where the first other run starts, or where the last
  // run starts if the text ends in it (it may go on).
  std::size_t Plain(std::size_t i, std::vector<char32_t>& out) {
    // The window grows while the text stays plain, so that the room made
    // ready for a run that is not plain stays small.
    std::size_t window = 64;
    for (;;) {
      bool blocked = false;
      const std::size_t end = std::min(m_length, i + window);
      const std::size_t stop = PlainWindow(i, end, out, blocked);
      if (blocked || end == m_length || stop == i) return stop;
      i = stop;
      window = std::min(window * 2, kPlainWindow);
    }
  }

  // Plain over [i, end); blocked when a run needs a closer look.
  std::size_t PlainWindow(std::size_t i, std::size_t end, std::vector<char32_t>& out,
                          bool& blocked) {
    const std::size_t outStart = out.size();
    out.resize(outStart + (end - i));
    char32_t* const o0 = out.data() + outStart;
    char32_t* o = o0;
    char32_t* oRun = o0;  // where the output of the run started
    const char32_t* const t = m_text;
    const std::uint16_t* const bits = m_table.bits;
    const char16_t* const cyrillic = m_table.cyrillic;
    std::size_t runStart = i;
    std::size_t wordStart = i;
    std::size_t wordEnd = i;
    bool word = false;       // the run has a word: [wordStart, wordEnd) is its last
    bool diacritic = false;  // the run has a letter beyond ASCII
    std::uint16_t prev = kSpace;
    std::size_t p = i;
    for (; p < end; ++p) {
      const char32_t c = t[p];
      const std::uint16_t k = c < kClassTableSize ? bits[c] : ClassOfRare(c);
      if ((prev & kUpper) && !(k & kLower)) {
        // A capital ends a word: fine for a word of one letter that is no
        // Roman numeral (U, A, S); a word in capitals needs a closer look.
        if ((k & kLatin) || wordEnd - wordStart != 1 || IsRomanLetter(t[wordStart])) break;
      }
      if (k & kSpace) {
        if (word) {
          const Vote vote = !(bits[t[wordStart]] & kUpper) ? Vote::small
                            : wordEnd - wordStart > 1      ? Vote::title
                                                           : Vote::none;
          SetPrevious(vote, wordStart, wordEnd);
        }
        if (diacritic) m_sawDiacritic = true;
        diacritic = false;
        if (k & kLineBreak) SetPrevious(Vote::none, 0, 0);
        *o++ = c;
        runStart = p + 1;
        oRun = o;
        word = false;
        prev = k;
        continue;
      }
      if ((k & kLook) || p - runStart >= kRunMax || c == U'<') break;
      if ((prev & kLower) && (k & kUpper)) break;
      if ((k & kDot) && (p + 1 >= m_length || !(Class(t[p + 1]) & kSpace))) break;
      if (k & kDigit) {
        if (prev & kLatin) break;  // MP3, 3D: a unit of letters and digits
        *o++ = c;
        prev = k;
        continue;
      }
      if (k & kLatin) {
        if (prev & kDigit) break;
        if ((prev & kLatin) && c < 0x80 && t[p - 1] < 0x80 &&
            IsForeignMark(static_cast<unsigned char>(t[p - 1]), static_cast<unsigned char>(c)) &&
            MayBeKeptForeignWord(t, m_length, p)) {
          break;
        }
        if (c >= 0x80) diacritic = true;
        if ((prev & kPairStart) && (k & kPairSecond)) {
          // A pair: the rules decide for the whole word.
          std::size_t q = 0;
          char32_t* const oWord = o - (p - wordStart);
          char32_t* const oEnd = PlainPairWord(wordStart, end, oWord, q, diacritic);
          if (oEnd == nullptr) break;
          o = oEnd;
          wordEnd = q;
          word = true;
          p = q - 1;
          prev = bits[t[q - 1]];
          continue;
        }
        if (!(prev & kLatin)) wordStart = p;
        wordEnd = p + 1;
        word = true;
        *o++ = cyrillic[c];
      } else {
        if (c == U'-' && MayStartCommandOption(t, m_length, p)) break;
        *o++ = c;
      }
      prev = k;
    }
    blocked = p < end;
    out.resize(outStart + static_cast<std::size_t>(oRun - o0));
    return runStart;
  }

  static bool IsRomanLetter(char32_t c) {
    return c == U'I' || c == U'V' || c == U'L' || c == U'C' || c == U'D' || c == U'M';
  }

  // A plain word with a pair from start: written to o with the rules;
  // returns the end of the output and sets end to the word's end, or
  // returns null when the word is not plain (a closer look decides).
  char32_t* PlainPairWord(std::size_t start, std::size_t limit, char32_t* o, std::size_t& end,
                          bool& diacritic) {
    if (m_options.djAsDje) return nullptr;
    const char32_t* const t = m_text;
    std::uint8_t letters[kRuleWordMax];
    std::size_t n = 0;
    std::size_t q = start;
    for (; q < limit; ++q) {
      const char32_t c = t[q];
      const std::uint16_t k = Class(c);
      if (!(k & kLatin)) {
        if (k & (kLook | kDigit)) return nullptr;
        break;
      }
      if ((k & kLook) || ((k & kUpper) && q != start) || n == kRuleWordMax) return nullptr;
      letters[n] = RuleLetter(c);
      if (letters[n] == kNoRuleLetter) return nullptr;
      ++n;
    }
    if (q == limit && (limit < m_length || !m_final)) return nullptr;  // it may go on
    bool split[kRuleWordMax] = {};
    m_pairs.Mark(letters, n, split);
    for (std::size_t r = start, index = 0; r < q; ++r, ++index) {
      const char32_t c = t[r];
      if (c >= 0x80) diacritic = true;
      if (r + 1 < q && !split[index]) {
        if (const char32_t folded = FoldLatinDigraph(c, t[r + 1])) {
          *o++ = folded;
          ++r;
          ++index;
          continue;
        }
      }
      *o++ = m_table.cyrillic[c];
    }
    end = q;
    return o;
  }

  // PlainPairWord over UTF-8: the word's output goes to o; returns its end
  // (a byte offset), or 0 when the word is not plain. out moves past it.
  std::size_t PlainPairWordUtf8(const unsigned char* s, std::size_t n, std::size_t start,
                                unsigned char* o, unsigned char*& out, bool& diacritic) {
    if (m_options.djAsDje) return 0;
    std::uint8_t letters[kRuleWordMax];
    char32_t codes[kRuleWordMax];
    std::size_t count = 0;
    std::size_t q = start;
    while (q < n) {
      char32_t c = s[q];
      std::size_t len = 1;
      if (c >= 0x80) {
        const Utf8Step step = DecodeUtf8Step(s + q, n - q, false);
        if (!step.valid || step.length == 0) return 0;
        c = step.codePoint;
        len = step.length;
      }
      const std::uint16_t k = Class(c);
      if (!(k & kLatin)) {
        if (k & (kLook | kDigit)) return 0;
        break;
      }
      if ((k & kLook) || ((k & kUpper) && q != start) || count == kRuleWordMax) return 0;
      letters[count] = RuleLetter(c);
      if (letters[count] == kNoRuleLetter) return 0;
      codes[count++] = c;
      q += len;
    }
    if (q == n) return 0;  // the word may go on
    bool split[kRuleWordMax] = {};
    m_pairs.Mark(letters, count, split);
    for (std::size_t r = 0; r < count; ++r) {
      char32_t cyrillic = m_table.cyrillic[codes[r]];
      if (codes[r] >= 0x80) diacritic = true;
      if (r + 1 < count && !split[r]) {
        if (const char32_t folded = FoldLatinDigraph(codes[r], codes[r + 1])) {
          cyrillic = folded;
          ++r;
        }
      }
      *o++ = static_cast<unsigned char>(0xC0 | (cyrillic >> 6));
      *o++ = static_cast<unsigned char>(0x80 | (cyrillic & 0x3F));
    }
    out = o;
    return q;
  }

  // The previous word the runs of blocks [s, s + n) leave, as the steps
  // of RunPlainUtf8 would: the last word of the last run that has one,
  // unless a line break follows it. The blocks end in a space or line
  // break, and hold no characters of more than one byte but letters of two
  // and punctuation of three that starts with E2.
  void NoteBlocks(const unsigned char* s, std::size_t n, bool& kept) {
    auto isLetter = [&](std::size_t q) { return IsLatinRunsLetterByte(s, q); };
    std::size_t i = n;
    while (i > 0) {
      bool line = false;
      for (; i > 0 && IsSpaceByte(s[i - 1]); --i)
        line = line || (s[i - 1] >= 0x0A && s[i - 1] <= 0x0D);
      if (line) {
        m_previous = Vote::none;
        m_prevLength = 0;
        m_prevInText = false;
        kept = false;
        return;
      }
      std::size_t end = i;
      while (end > 0 && !IsSpaceByte(s[end - 1]) && !isLetter(end - 1)) --end;
      if (end == 0 || IsSpaceByte(s[end - 1])) {
        // No word in the run: the one before it.
        i = end;
        continue;
      }
      std::size_t start = end;
      while (start > 0 && isLetter(start - 1)) --start;
      std::size_t count = 0, uppers = 0;
      bool firstUpper = false;
      for (std::size_t q = start; q < end; ++count) {
        char32_t c = s[q];
        if (c >= 0x80) {
          c = ((c & 0x1Fu) << 6) | (s[q + 1] & 0x3Fu);
          q += 2;
        } else {
          ++q;
        }
        const bool upper = (m_table.bits[c] & kUpper) != 0;
        if (count == 0) firstUpper = upper;
        uppers += upper;
        if (count < kPrevWordMax) m_prevWord[count] = LowerLatin(c);
      }
      // As VoteOf gives it.
      if (uppers == count) {
        m_previous = count >= 2 ? Vote::capitals : Vote::none;
      } else {
        m_previous = firstUpper && uppers == 1 ? Vote::title : Vote::small;
      }
      m_prevClosed = end < n && !IsSpaceByte(s[end]);
      m_prevLength = count <= kPrevWordMax ? count : 0;
      m_prevInText = false;
      kept = false;
      return;
    }
  }

  // The previous word's vote, and where its letters are in the text.
  void SetPrevious(Vote vote, std::size_t start, std::size_t end) {
    m_previous = vote;
    m_prevClosed = end > start && end < m_length && !(Class(m_text[end]) & kSpace);
    m_prevStart = start;
    m_prevEnd = end;
    m_prevInText = true;
  }

  // Before the text goes away: its letters, small, when few.
  void KeepPreviousWord() {
    if (!m_prevInText) return;
    m_prevInText = false;
    m_prevLength = 0;
    if (m_prevEnd - m_prevStart > kPrevWordMax) return;
    for (std::size_t p = m_prevStart; p < m_prevEnd; ++p) {
      m_prevWord[m_prevLength++] = LowerLatin(m_text[p]);
    }
  }

  bool PreviousWordIsOneOf(const char* const* words, std::size_t count) const {
    const char32_t* w = m_prevInText ? m_text + m_prevStart : m_prevWord;
    const std::size_t n = m_prevInText ? m_prevEnd - m_prevStart : m_prevLength;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t k = 0;
      const char* s = words[i];
      std::size_t at = 0;
      bool same = true;
      while (s[at] != 0 && same) {
        // ASCII, or č (C4 8D) and š (C5 A1) in UTF-8
        char32_t want = static_cast<unsigned char>(s[at]);
        std::size_t step = 1;
        if (want == 0xC4 && static_cast<unsigned char>(s[at + 1]) == 0x8D) {
          want = U'č';
          step = 2;
        } else if (want == 0xC5 && static_cast<unsigned char>(s[at + 1]) == 0xA1) {
          want = U'š';
          step = 2;
        }
        same = k < n && LowerLatin(w[k]) == want;
        at += step;
        ++k;
      }
      if (same && k == n) return true;
    }
    return false;
  }

  // The vote of a word [p, q) of letters (and markers, marks).
  Vote VoteOf(const char32_t* w, std::size_t n) const {
    std::size_t letters = 0;
    std::size_t uppers = 0;
    bool firstUpper = false;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint16_t c = Class(w[k]);
      if (!IsLetterClass(c)) continue;
      if (letters == 0) firstUpper = (c & kUpper) != 0;
      ++letters;
      uppers += (c & kUpper) != 0;
    }
    if (letters == 0) return Vote::none;
    // A capital alone (U, I, V.) is no name a numeral could follow.
    if (uppers == letters) return letters >= 2 ? Vote::capitals : Vote::none;
    return firstUpper && uppers == 1 ? Vote::title : Vote::small;
  }

  void UpdateVote(std::size_t i, std::size_t j) {
    std::size_t k = j;
    while (k > i && !IsLetterClass(Class(m_text[k - 1]))) --k;
    std::size_t s = k;
    while (s > i && (Class(m_text[s - 1]) & (kLatin | kCyrillic | kMark))) --s;
    if (k > s) SetPrevious(VoteOf(m_text + s, k - s), s, k);
  }

  // The next word from position p of the text, if the text holds enough to
  // tell (complete); a word after 64 characters of no letters is none.
  NextWord Next(std::size_t p, bool& complete) const {
    complete = true;
    NextWord next;
    const std::size_t from = p;
    while (p < m_length && p - from < kGapLook && !IsLetterClass(Class(m_text[p]))) {
      if (Class(m_text[p]) & kLineBreak) return next;  // no context across lines
      ++p;
    }
    if (p - from >= kGapLook) return next;
    if (p == m_length) {
      complete = m_final;
      return next;
    }
    const std::size_t start = p;
    while (p < m_length && p - start < kWordLook &&
           (Class(m_text[p]) & (kLatin | kCyrillic | kMark))) {
      ++p;
    }
    if (p == m_length && !m_final && p - start < kWordLook) {
      complete = false;
      return next;
    }
    next.start = start;
    next.length = p - start;
    next.vote = VoteOf(m_text + start, p - start);
    return next;
  }

  // Whether spaces or tabs on the line and then a long option (--help)
  // come at p, if the text holds enough to tell (complete).
  bool LongOptionFollows(std::size_t p, bool& complete) const {
    constexpr std::size_t kGap = 16;
    const char32_t* t = m_text;
    const std::size_t from = p;
    while (p < m_length && p - from < kGap && (t[p] == U' ' || t[p] == U'\t')) ++p;
    if (p == from || p - from >= kGap) return false;
    if (p + 3 > m_length) {
      complete = m_final;
      return false;
    }
    const char32_t c = t[p + 2];
    return t[p] == U'-' && t[p + 1] == U'-' && ((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
  }

  // A run [i, j) that is no address: placeholders and entities stay, the
  // rest goes a unit (letters joined by - ' and menu markers) at a time.
  void RunOf(std::size_t i, std::size_t j, std::vector<char32_t>& out) {
    const char32_t* t = m_text;
    std::size_t p = i;
    while (p < j) {
      const char32_t c = t[p];
      const std::uint16_t k = Class(c);
      std::size_t keep = 0;
      if (c == U'%') {
        keep = PercentPlaceholder(t + p, j - p);
      } else if (c == U'{') {
        keep = BracePlaceholder(t + p, j - p);
      } else if (c == U'&' && m_options.tagged) {
        keep = HtmlEntity(t + p, j - p);
      } else if (c == U'<' && !m_options.tagged) {
        keep = PlainTextTag(t + p, j - p);
        if (keep == kTagMayGoOn) keep = 0;
      }
      if (keep > 0) {
        out.insert(out.end(), t + p, t + p + keep);
        p += keep;
        continue;
      }
      const bool markerStart = IsMarker(c, m_options.tagged) && p + 1 < j &&
                               IsLetterClass(Class(t[p + 1])) &&
                               (p == i || !IsMarker(t[p - 1], m_options.tagged));
      if (!IsLetterClass(k) && !(k & kDigit) && !markerStart) {
        out.push_back(c);
        ++p;
        continue;
      }
      // A unit: letters and digits, joined by - ' between letters and by
      // markers before a letter.
      std::size_t q = p + 1;
      while (q < j) {
        const std::uint16_t kq = Class(t[q]);
        if (kq & (kLatin | kCyrillic | kMark | kDigit)) {
          ++q;
        } else if ((IsJoiner(t[q]) || IsMarker(t[q], m_options.tagged)) && q + 1 < j &&
                   IsLetterClass(Class(t[q + 1]))) {
          q += 2;
        } else {
          break;
        }
      }
      Unit(p, q, out);
      p = q;
    }
  }

  void Unit(std::size_t p, std::size_t q, std::vector<char32_t>& out) {
    const char32_t* t = m_text;
    std::uint16_t all = 0;
    int markers = 0;
    bool mixed = false;
    std::uint16_t before = 0;
    char32_t beforeChar = 0;
    for (std::size_t r = p; r < q; ++r) {
      const std::uint16_t k = Class(t[r]);
      all |= k;
      if (IsMarker(t[r], m_options.tagged)) {
        ++markers;
        continue;  // a menu marker does not break a word
      }
      if (!(k & (kLatin | kCyrillic | kMark))) {
        before = 0;
        continue;
      }
      if (k & kMark) continue;
      // Small after capital inside a word: a product name (iPhone, YouTube);
      // the small j of LjUBAV does not count.
      if ((before & kLower) && (k & kUpper) && (before & kLatin) &&
          !(r >= p + 2 && IsSecondOfPair(t[r - 2], beforeChar) && (Class(t[r - 2]) & kUpper))) {
        mixed = true;
      }
      before = k;
      beforeChar = t[r];
    }
    if (mixed && IsCapitalsAndI(t + p, q - p)) mixed = false;  // BiH, KiM
    // A letter Serbian lacks before a hyphen is a variable or a name of a
    // letter (x-osa, X-zraci): it stays, and what it joins goes on its own.
    if (q - p >= 3 && (Class(t[p]) & kForeign) && t[p] < 0x80 && t[p + 1] == U'-' &&
        IsLetterClass(Class(t[p + 2]))) {
      out.insert(out.end(), t + p, t + p + 2);
      SetPrevious(Vote::none, 0, 0);
      Unit(p + 2, q, out);
      return;
    }
    const bool cyrillic = (all & kCyrillic) != 0;
    // A unit that starts with a word Cyrillic keeps as its language spells
    // it (Google, Facebook-u).
    std::size_t lead = p;
    while (lead < q && t[lead] < 0x80 && (Class(t[lead]) & kLatin)) ++lead;
    const bool kept =
        (lead == q || !(Class(t[lead]) & (kLatin | kMark))) && IsKeptForeignWord(t + p, lead - p);
    // An identifier (snake_case) stays, unless it is made of Serbian words.
    const bool identifier =
        (markers >= 2 || (markers == 1 && (all & kDigit))) && !HasSerbianLetter(t + p, q - p);
    if (!cyrillic && (all & kLatin) && ((all & kForeign) || mixed || identifier || kept)) {
      const std::size_t ending = identifier ? 0 : HyphenCaseEnding(t + p, q - p);
      out.insert(out.end(), t + p, t + q - ending);
      NoteDiacritics(p, q);
      SetPrevious(VoteOf(t + p, q - p), p, q);
      if (ending > 0) Convert(q - ending, q, out);
      return;
    }
    // Word by word: letters with their markers and marks.
    std::size_t r = p;
    while (r < q) {
      const std::uint16_t k = Class(t[r]);
      const bool marker =
          IsMarker(t[r], m_options.tagged) && r + 1 < q && IsLetterClass(Class(t[r + 1]));
      if (!IsLetterClass(k) && !marker) {
        out.push_back(t[r]);
        ++r;
        continue;
      }
      std::size_t e = r + 1;
      while (e < q &&
             ((Class(t[e]) & (kLatin | kCyrillic | kMark)) ||
              (IsMarker(t[e], m_options.tagged) && e + 1 < q && IsLetterClass(Class(t[e + 1]))))) {
        ++e;
      }
      Word(r, e, out);
      r = e;
    }
  }

  // A word [p, q): stays Latin, or converts with the pair rules.
  void Word(std::size_t p, std::size_t q, std::vector<char32_t>& out) {
    const char32_t* t = m_text;
    // Its letters, without markers and marks.
    std::uint16_t all = 0;
    std::size_t letters = 0;
    std::size_t uppers = 0;
    char32_t upper[16];
    for (std::size_t r = p; r < q; ++r) {
      const std::uint16_t k = Class(t[r]);
      if (!IsLetterClass(k)) continue;
      all |= k;
      if (letters < 16) upper[letters] = t[r];
      ++letters;
      uppers += (k & kUpper) != 0;
    }
    const Vote vote = VoteOf(t + p, q - p);
    if (!(all & kCyrillic) && uppers == letters && letters > 0) {
      if (StaysLatinInCapitals(upper, letters, q)) {
        out.insert(out.end(), t + p, t + q);
        SetPrevious(vote, p, q);
        return;
      }
    }
    Convert(p, q, out);
    NoteDiacritics(p, q);
    SetPrevious(vote, p, q);
  }

  // An upper-case word: a Roman numeral or, as an option, an acronym.
  bool StaysLatinInCapitals(const char32_t* w, std::size_t n, std::size_t end) {
    bool complete = true;
    if (n <= 15 && IsRomanNumeral(w, n)) {
      if (!IsRomanAlsoWord(w, n)) return true;
      // A single letter with a dot is an initial (V. Karadžić).
      if (n == 1 && end < m_length && m_text[end] == U'.') return false;
      // After a name: a ruler's number (Luj XIV, Petar I), written in I V X.
      bool ivx = true;
      for (std::size_t k = 0; k < n; ++k)
        ivx = ivx && (w[k] == U'I' || w[k] == U'V' || w[k] == U'X');
      // Only right after the word: not "Petar. I onda", where I starts a
      // sentence.
      if (!m_prevClosed) {
        if (m_previous == Vote::title && ivx) return true;
        if (PreviousWordIsOneOf(kNumberedNouns, std::size(kNumberedNouns))) return true;
      }
      if (IsCenturyWord(Next(end, complete))) return true;
      if (IsRomanSerbianWord(w, n)) return false;
      // CD, MDI: an abbreviation, as the acronyms below
    }
    if (!m_options.keepAcronyms || n < 2 || n > 5) return false;
    for (std::size_t k = 0; k < n; ++k) {
      if (RuleLetter(w[k]) >= 26) return false;                       // Č Ć Đ Š Ž: Serbian
      if (k + 1 < n && IsSecondOfPair(w[k], w[k + 1])) return false;  // LJ NJ DŽ
    }
    if (m_previous == Vote::capitals) return false;  // a line in capitals
    const NextWord next = Next(end, complete);
    return next.vote != Vote::capitals;
  }

  bool HasSerbianLetter(const char32_t* w, std::size_t n) const {
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t letter = RuleLetter(w[k]);
      if (letter >= 26 && letter != kNoRuleLetter) return true;
    }
    return false;
  }

  // Capitals with one small i between them: Serbian abbreviations of
  // "X and Y" (BiH, KiM).
  bool IsCapitalsAndI(const char32_t* w, std::size_t n) const {
    std::size_t smalls = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint16_t c = Class(w[k]);
      if (!(c & kLower)) continue;
      if (w[k] != U'i' || k == 0 || k + 1 == n || ++smalls > 1) return false;
    }
    return smalls == 1;
  }

  bool IsCenturyWord(const NextWord& next) const {
    for (const char* word : kCenturyWords) {
      std::size_t i = 0;
      std::size_t k = 0;
      while (word[i] != 0 && k < next.length) {
        // Compare letter by letter; the words hold one non-ASCII letter (ć).
        const char32_t want =
            static_cast<unsigned char>(word[i]) < 0x80 ? static_cast<char32_t>(word[i]) : U'ć';
        if (LowerLatin(m_text[next.start + k]) != want) break;
        i += static_cast<unsigned char>(word[i]) < 0x80 ? 1 : 2;
        ++k;
      }
      if (word[i] == 0) return true;
    }
    return false;
  }

  // Whether the text has Latin letters beyond ASCII (č ć đ š ž ...): then it
  // is not written in ASCII, and dj is д+ј.
  void NoteDiacritics(std::size_t p, std::size_t q) {
    if (m_sawDiacritic) return;
    for (std::size_t r = p; r < q; ++r) {
      if (m_text[r] >= 0x80 && (Class(m_text[r]) & kLatin)) m_sawDiacritic = true;
    }
  }

  // Letter by letter, folding the pairs the rules do not keep apart.
  void Convert(std::size_t p, std::size_t q, std::vector<char32_t>& out) {
    const char32_t* t = m_text;
    // Where the letters are, and their rule letters, for the pair rules.
    std::uint8_t letters[kRuleWordMax];
    std::uint32_t at[kRuleWordMax];
    bool split[kRuleWordMax] = {};
    bool djSplit[kRuleWordMax] = {};
    std::size_t n = 0;
    bool ruled = true;
    bool pairs = false;
    bool dj = false;
    bool ascii = true;
    for (std::size_t r = p; r < q; ++r) {
      const char32_t c = t[r];
      const std::uint16_t k = Class(c);
      if (!IsLetterClass(k)) continue;
      ascii = ascii && c < 0x80;
      if (n == kRuleWordMax) {
        ruled = false;
        break;
      }
      char32_t base = c;
      char32_t mark = 0;
      if (c >= 0xC0 && RuleLetter(c) == kNoRuleLetter) DecomposeStressed(c, base, mark);
      const std::uint8_t letter = RuleLetter(base);
      if (letter == kNoRuleLetter) ruled = false;
      letters[n] = letter;
      at[n] = static_cast<std::uint32_t>(r);
      if (n > 0 && (Class(t[at[n - 1]]) & kPairStart)) {
        if (IsSecondOfPair(t[at[n - 1]], c)) pairs = true;
        if ((t[at[n - 1]] == U'd' || t[at[n - 1]] == U'D') && (c == U'j' || c == U'J')) dj = true;
      }
      ++n;
    }
    if (ruled && pairs) m_pairs.Mark(letters, n, split);
    const bool djAsDje = m_options.djAsDje && dj && ascii && !m_sawDiacritic && ruled;
    if (djAsDje) m_dj.Mark(letters, n, djSplit);

    std::size_t letter = 0;  // index of t[r] among the letters
    for (std::size_t r = p; r < q; ++r) {
      const char32_t c = t[r];
      if (!IsLetterClass(Class(c))) {
        out.push_back(c);
        continue;
      }
      const std::size_t index = letter++;
      if (Class(c) & kPairStart) {
        // The second letter of the pair, past markers between them.
        std::size_t s = r + 1;
        while (s < q && IsMarker(t[s], m_options.tagged)) ++s;
        if (s < q && IsLetterClass(Class(t[s]))) {
          char32_t folded = 0;
          if (!(ruled && index < kRuleWordMax && split[index])) folded = FoldLatinDigraph(c, t[s]);
          if (folded == 0 && djAsDje && index < kRuleWordMax && !djSplit[index] &&
              (c == U'd' || c == U'D') && (t[s] == U'j' || t[s] == U'J')) {
            folded = c == U'D' ? U'Ђ' : U'ђ';
          }
          if (folded != 0) {
            out.insert(out.end(), t + r + 1, t + s);  // the markers go before the letter
            out.push_back(folded);
            r = s;
            ++letter;
            continue;
          }
        }
      }
      char32_t base = 0;
      char32_t mark = 0;
      if (c >= 0xC0 && DecomposeStressed(c, base, mark)) {
        out.push_back(CyrillicOf(base));  // the stress mark stays on it
        out.push_back(mark);
        continue;
      }
      out.push_back(CyrillicOf(c));
    }
  }

  const AccurateOptions m_options;
  CLetterReferences m_references{[](char32_t c) { return IsLatinLetter(c); }};
  const CClassTable& m_table;
  const CPairRules& m_pairs;
  const CPairRules& m_dj;
  const char32_t* m_text = nullptr;
  std::size_t m_length = 0;
  bool m_final = false;
  static constexpr std::size_t kPrevWordMax = 16;
  Vote m_previous = Vote::none;
  std::size_t m_prevStart = 0, m_prevEnd = 0;  // the previous word in m_text
  bool m_prevInText = false;                   // else in m_prevWord
  bool m_prevClosed = false;                   // a mark follows it (Petar. Karađorđe,)
  char32_t m_prevWord[kPrevWordMax] = {};
  std::size_t m_prevLength = 0;
  bool m_sawDiacritic = false;  // č ć đ š ž: the text is no ASCII-only text
  bool m_raw = false;           // inside script or style
  // dj as đ takes every word with a pair the long way.
  const bool m_blocks = PlainBlocksSupported() && !m_options.djAsDje;
};

}  // namespace

std::unique_ptr<CLatinToCyrillicStage> MakeLatinToCyrillic(const AccurateOptions& options) {
  return std::make_unique<CLatinToCyrillic>(options);
}

}  // namespace tavrik::accurate
