// Latin to Cyrillic. Text is taken a run (no spaces) at a time: a run that
// is an address, a path or a file name stays; otherwise placeholders and
// entities stay, and each word converts unless it is foreign (q w x y,
// letters Serbian lacks), a product name (iPhone), an identifier
// (snake_case), a Roman numeral, or, as an option, an acronym. Where a
// word converts, the dictionary's rules say which Lj Nj Dž (and, as an
// option, dj) are two letters.
#include <cstdint>

#include "engine/accurate/char_class.h"
#include "engine/accurate/pair_rules.h"
#include "engine/accurate/stages.h"
#include "engine/accurate/stays_latin.h"
#include "engine/script_letters.h"

namespace tavrik::accurate {
namespace {

// A longer run without spaces is taken in pieces of this size.
constexpr std::size_t kRunMax = 1024;
// How far a word looks for the next word, and how much of it it reads.
constexpr std::size_t kGapLook = 64;
constexpr std::size_t kWordLook = 64;

enum class Vote { none, small, title, capitals };

bool IsMarker(char32_t c, bool tagged) { return c == U'_' || c == U'~' || (c == U'&' && !tagged); }
bool IsJoiner(char32_t c) { return c == U'-' || c == U'\'' || c == U'’'; }

bool IsSecondOfPair(char32_t first, char32_t second) { return FoldLatinDigraph(first, second) != 0; }

// The next word after a position: its vote and where it is.
struct NextWord {
  Vote vote = Vote::none;
  std::size_t start = 0;
  std::size_t length = 0;
};

class CLatinToCyrillic final : public CScriptStage {
 public:
  explicit CLatinToCyrillic(const AccurateOptions& options)
      : m_options(options), m_table(ClassTable()), m_pairs(DigraphRules()), m_dj(DjRules()) {}

  std::size_t Run(const char32_t* text, std::size_t length, bool final,
                  std::vector<char32_t>& out) override {
    m_text = text;
    m_length = length;
    m_final = final;
    if (m_raw) {
      out.insert(out.end(), text, text + length);
      return length;
    }
    std::size_t i = 0;
    while (i < length) {
      const char32_t c = text[i];
      std::uint16_t k = Class(c);
      if (k & kSpace) {
        out.push_back(c);
        ++i;
        continue;
      }
      // A run without spaces, and what in it needs a closer look.
      std::uint16_t all = 0;
      bool capitalEnd = false;  // a capital not followed by a small letter
      std::size_t j = i;
      std::uint16_t before = 0;
      while (j < length && j - i < kRunMax) {
        k = Class(text[j]);
        if (k & kSpace) break;
        all |= k;
        if ((before & kUpper) && !(k & kLower) && (before & kLatin)) capitalEnd = true;
        before = k;
        ++j;
      }
      if ((before & kUpper) && (before & kLatin)) capitalEnd = true;
      if (j == length && !final && j - i < kRunMax) break;  // the run may go on
      if (capitalEnd) {
        bool complete = true;
        (void)Next(j, complete);
        if (!complete) break;
      }
      if (!(all & (kLatin))) {
        out.insert(out.end(), text + i, text + j);
        UpdateVote(text + i, j - i);
      } else if ((all & kHard) && IsAddressOrPath(text + i, j - i)) {
        out.insert(out.end(), text + i, text + j);
        m_previous = Vote::none;
      } else {
        RunOf(i, j, out);
      }
      i = j;
    }
    return i;
  }

  void Reset() override {
    m_previous = Vote::none;
    m_sawDiacritic = false;
    m_raw = false;
  }

  // The text of a tag (between < and >) in tagged mode: the contents of
  // script and style elements stay as they are.
  void Markup(const char32_t* tag, std::size_t n) {
    auto is = [&](const char* name, std::size_t from) {
      std::size_t i = 0;
      for (; name[i] != 0; ++i) {
        if (from + i >= n || LowerLatin(tag[from + i]) != static_cast<char32_t>(name[i])) return false;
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

 private:
  std::uint16_t Class(char32_t c) const {
    return c < kClassTableSize ? m_table.bits[c] : ClassOfRare(c);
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
    if (uppers == letters) return letters >= 2 ? Vote::capitals : Vote::title;
    return firstUpper && uppers == 1 ? Vote::title : Vote::small;
  }

  void UpdateVote(const char32_t* run, std::size_t n) {
    std::size_t k = n;
    while (k > 0 && !IsLetterClass(Class(run[k - 1]))) --k;
    std::size_t s = k;
    while (s > 0 && (Class(run[s - 1]) & (kLatin | kCyrillic | kMark))) --s;
    if (k > s) m_previous = VoteOf(run + s, k - s);
  }

  // The next word from position p of the text, if the text holds enough to
  // tell (complete); a word after 64 characters of no letters is none.
  NextWord Next(std::size_t p, bool& complete) const {
    complete = true;
    NextWord next;
    const std::size_t from = p;
    while (p < m_length && p - from < kGapLook && !IsLetterClass(Class(m_text[p]))) ++p;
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
    const bool cyrillic = (all & kCyrillic) != 0;
    const bool identifier = markers >= 2 || (markers == 1 && (all & kDigit));
    if (!cyrillic && (all & kLatin) && ((all & kForeign) || mixed || identifier)) {
      out.insert(out.end(), t + p, t + q);
      NoteDiacritics(p, q);
      m_previous = VoteOf(t + p, q - p);
      return;
    }
    // Word by word: letters with their markers and marks.
    std::size_t r = p;
    while (r < q) {
      const std::uint16_t k = Class(t[r]);
      const bool marker = IsMarker(t[r], m_options.tagged) && r + 1 < q && IsLetterClass(Class(t[r + 1]));
      if (!IsLetterClass(k) && !marker) {
        out.push_back(t[r]);
        ++r;
        continue;
      }
      std::size_t e = r + 1;
      while (e < q && ((Class(t[e]) & (kLatin | kCyrillic | kMark)) ||
                       (IsMarker(t[e], m_options.tagged) && e + 1 < q &&
                        IsLetterClass(Class(t[e + 1]))))) {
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
        m_previous = vote;
        return;
      }
    }
    Convert(p, q, out);
    NoteDiacritics(p, q);
    m_previous = vote;
  }

  // An upper-case word: a Roman numeral or, as an option, an acronym.
  bool StaysLatinInCapitals(const char32_t* w, std::size_t n, std::size_t end) {
    bool complete = true;
    if (n <= 15 && IsRomanNumeral(w, n)) {
      if (!IsRomanAlsoWord(w, n)) return true;
      // A single letter with a dot is an initial (V. Karadžić).
      if (n == 1 && end < m_length && m_text[end] == U'.') return false;
      if (m_previous == Vote::title) return true;  // Luj XIV, Petar I
      const NextWord next = Next(end, complete);
      return IsCenturyWord(next);
    }
    if (!m_options.keepAcronyms || n < 2 || n > 5) return false;
    for (std::size_t k = 0; k < n; ++k) {
      if (RuleLetter(w[k]) >= 26) return false;  // Č Ć Đ Š Ž: Serbian
      if (k + 1 < n && IsSecondOfPair(w[k], w[k + 1])) return false;  // LJ NJ DŽ
    }
    if (m_previous == Vote::capitals) return false;  // a line in capitals
    const NextWord next = Next(end, complete);
    return next.vote != Vote::capitals;
  }

  bool IsCenturyWord(const NextWord& next) const {
    static constexpr const char* kWords[] = {"vek", "vijek", "stolje", "stoleć", "milenij"};
    for (const char* word : kWords) {
      std::size_t i = 0;
      std::size_t k = 0;
      while (word[i] != 0 && k < next.length) {
        // Compare letter by letter; the words hold one non-ASCII letter (ć).
        const char32_t want = static_cast<unsigned char>(word[i]) < 0x80
                                  ? static_cast<char32_t>(word[i])
                                  : U'ć';
        if (LowerLatin(m_text[next.start + k]) != want) break;
        i += static_cast<unsigned char>(word[i]) < 0x80 ? 1 : 2;
        ++k;
      }
      if (word[i] == 0) return true;
    }
    return false;
  }

  void NoteDiacritics(std::size_t p, std::size_t q) {
    if (m_sawDiacritic) return;
    for (std::size_t r = p; r < q; ++r) {
      const std::uint8_t letter = RuleLetter(m_text[r]);
      if (letter >= 26 && letter != kNoRuleLetter) m_sawDiacritic = true;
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
        out.push_back(LatinToCyrillicLetter(base));  // the stress mark stays on it
        out.push_back(mark);
        continue;
      }
      out.push_back(LatinToCyrillicLetter(c));
    }
  }

  const AccurateOptions m_options;
  const CClassTable& m_table;
  const CPairRules& m_pairs;
  const CPairRules& m_dj;
  const char32_t* m_text = nullptr;
  std::size_t m_length = 0;
  bool m_final = false;
  Vote m_previous = Vote::none;
  bool m_sawDiacritic = false;  // č ć đ š ž: the text is no ASCII-only text
  bool m_raw = false;           // inside script or style
};

}  // namespace

std::unique_ptr<CScriptStage> MakeLatinToCyrillic(const AccurateOptions& options) {
  return std::make_unique<CLatinToCyrillic>(options);
}

}  // namespace tavrik::accurate
