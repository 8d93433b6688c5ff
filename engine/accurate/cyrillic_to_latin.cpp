// Cyrillic to Latin. A capital that is two Latin letters (Љ Њ Џ, and Ю Я
// Щ ... of the other Cyrillic alphabets) writes its second letter small
// when the word goes on in small letters (Ljubav), capital inside a word
// in capitals (LJUBAV), and, as a word of its own, capital only between
// words in capitals. Vowels with combining stress marks come out
// precomposed where Unicode has the letter (NFC).
#include <cstdint>
#include <cstring>

#include "engine/accurate/char_class.h"
#include "engine/accurate/letter_references.h"
#include "engine/accurate/plain_blocks.h"
#include "engine/accurate/stages.h"
#include "engine/script_letters.h"
#include "engine/utf8.h"

namespace tavrik::accurate {
namespace {

// How far a one-letter word looks for the next word, and how much of it.
constexpr std::size_t kGapLook = 64;
constexpr std::size_t kWordLook = 64;
// A longer run of letters is taken in pieces of this size.
constexpr std::size_t kWordMax = 1024;

enum class Vote { none, small, capitals };

char32_t LowerOfSecond(char32_t c) {
  switch (c) {
    case U'J': return U'j';
    case U'Ž': return U'ž';
    case U'Č': return U'č';
    case U'U': return U'u';
    case U'A': return U'a';
    case U'E': return U'e';
    case U'I': return U'i';
    case U'Z': return U'z';
    default: return c;
  }
}

// The Latin of each Cyrillic letter in UTF-8, for the byte path: as it is
// (small letters, and capitals of one Latin letter) and, for the capitals
// of two, with the second small.
struct CLatinBytes {
  struct Entry {
    unsigned char bytes[8];
    std::uint8_t length;
  };
  Entry capitals[0x100];
  Entry title[0x100];
  bool pair[0x100];  // a capital of two Latin letters
};

CLatinBytes BuildLatinBytes() {
  CLatinBytes table{};
  for (char32_t c = 0x400; c < 0x500; ++c) {
    char32_t latin[3];
    const int m = CyrillicToLatinLetter(c, latin);
    CLatinBytes::Entry& caps = table.capitals[c - 0x400];
    CLatinBytes::Entry& title = table.title[c - 0x400];
    unsigned char* o = caps.bytes;
    unsigned char* t = title.bytes;
    for (int q = 0; q < m; ++q) {
      o = PutUtf8(latin[q], o);
      t = PutUtf8(q == 0 ? latin[q] : LowerOfSecond(latin[q]), t);
    }
    caps.length = static_cast<std::uint8_t>(o - caps.bytes);
    title.length = static_cast<std::uint8_t>(t - title.bytes);
    table.pair[c - 0x400] = m > 1 && IsUpperLetter(c);
  }
  return table;
}

const CLatinBytes& LatinBytes() {
  static const CLatinBytes table = BuildLatinBytes();
  return table;
}

class CCyrillicToLatin final : public CUtf8Stage {
 public:
  explicit CCyrillicToLatin(bool tagged) : m_tagged(tagged) {}

  // Mirrors Run and Word over the bytes; a word with a mark, a word the
  // end of source may cut, and a one-letter word of a capital of two
  // letters go to Run.
  PlainUtf8Result RunPlainUtf8(const unsigned char* s, std::size_t n, unsigned char* d) override {
    if (m_tagged) {
      // A character reference may stand for a letter: Run looks at it.
      if (const void* amp = std::memchr(s, '&', n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(amp) - s);
      }
    }
    const CClassTable& table = ClassTable();
    const CLatinBytes& latin = LatinBytes();
    std::size_t p = 0;
    unsigned char* o = d;
    std::size_t wordStart = 0;
    unsigned char* oWord = d;
    std::size_t letters = 0;   // of the word so far
    bool small = false;        // the word has a small letter
    bool lastUpper = false;    // the last letter written was a capital
    int pending = -1;          // a capital of two letters waiting for the next letter
    std::size_t failedAt = n;  // where a block was last refused
    bool beforePendingUpper = false;
    while (p < n) {
      char32_t c = s[p];
      std::size_t len = 1;
      if (c >= 0x80) {
        if (c >= 0xC2 && c <= 0xDF && p + 1 < n && (s[p + 1] & 0xC0) == 0x80) {
          c = ((c & 0x1F) << 6) | (s[p + 1] & 0x3F);
          len = 2;
        } else {
          const Utf8Step step = DecodeUtf8Step(s + p, n - p, false);
          if (!step.valid || step.length == 0) break;  // no UTF-8, or cut: Run decides
          c = step.codePoint;
          len = step.length;
        }
      }
      if (letters == 0 && m_blocks && p > 0 && p != failedAt && p + kPlainBlock + 1 <= n) {
        // Whole blocks from here, where the processor has them.
        const std::size_t blocksStart = p;
        for (;;) {
          const BlockResult block = CyrillicBlock(s + p, o);
          if (block.taken == 0) {
            failedAt = p;
            break;
          }
          p += block.taken;
          o += block.written;
          if (p + kPlainBlock + 1 > n) break;
        }
        if (p > blocksStart) {
          NoteBlocks(s + blocksStart, p - blocksStart);
          continue;
        }
      }
      const std::uint16_t k = c < kClassTableSize ? table.bits[c] : ClassOfRare(c);
      if (k & kMark) break;
      if (IsLetterClass(k)) {
        if (letters == 0) {
          wordStart = p;
          oWord = o;
          small = false;
        }
        if (++letters >= kWordMax) break;  // Run takes it in pieces
        const bool upper = (k & kUpper) != 0;
        small = small || (k & kLower);
        if (pending >= 0) {
          const CLatinBytes::Entry& e = upper ? latin.capitals[pending] : latin.title[pending];
          std::memcpy(o, e.bytes, sizeof e.bytes);
          o += e.length;
          pending = -1;
        }
        if ((k & kCyrillic) && c >= 0x400 && c < 0x500) {
          const std::size_t at = c - 0x400;
          if (latin.pair[at]) {
            pending = static_cast<int>(at);
            beforePendingUpper = lastUpper;
          } else {
            std::memcpy(o, latin.capitals[at].bytes, sizeof latin.capitals[at].bytes);
            o += latin.capitals[at].length;
          }
        } else {
          std::memcpy(o, s + p, len);
          o += len;
        }
        lastUpper = upper;
        p += len;
        continue;
      }
      if (letters > 0) {
        if (pending >= 0) {
          if (letters == 1) break;  // the words around it tell
          const CLatinBytes::Entry& e =
              beforePendingUpper ? latin.capitals[pending] : latin.title[pending];
          std::memcpy(o, e.bytes, sizeof e.bytes);
          o += e.length;
          pending = -1;
        }
        if (small) {
          m_previous = Vote::small;
        } else if (letters >= 2) {
          m_previous = Vote::capitals;
        }
        letters = 0;
        lastUpper = false;
      }
      if (c == U'<') break;  // a tag, in tagged text: the converter takes it
      if (k & kLineBreak) m_previous = Vote::none;
      std::memcpy(o, s + p, len);
      o += len;
      p += len;
    }
    if (letters > 0) {
      // A word not ended here: Run takes it.
      p = wordStart;
      o = oWord;
    }
    return {p, static_cast<std::size_t>(o - d)};
  }

  // The vote the words of blocks [s, s + n) leave, as Word would set it:
  // the last word with a small letter or of two letters or more, unless a
  // line break comes after it. The blocks hold ASCII and two-byte letters
  // and end in an ASCII byte that is no letter.
  void NoteBlocks(const unsigned char* s, std::size_t n) {
    const CClassTable& table = ClassTable();
    std::size_t i = n;
    while (i > 0) {
      const unsigned char b = s[i - 1];
      if (b < 0x80) {
        const std::uint16_t k = table.bits[b];
        if (k & kLineBreak) {
          m_previous = Vote::none;
          return;
        }
        if (!IsLetterClass(k)) {
          --i;
          continue;
        }
      }
      // A word ends at i: its letters, back to its start.
      std::size_t letters = 0;
      bool small = false;
      while (i > 0) {
        const unsigned char c = s[i - 1];
        std::uint16_t k;
        if (c < 0x80) {
          k = table.bits[c];
          if (!IsLetterClass(k)) break;
          --i;
        } else {
          k = table.bits[((s[i - 2] & 0x1Fu) << 6) | (c & 0x3Fu)];  // a second byte and its lead
          i -= 2;
        }
        ++letters;
        small = small || (k & kLower);
      }
      if (small) {
        m_previous = Vote::small;
        return;
      }
      if (letters >= 2) {
        m_previous = Vote::capitals;
        return;
      }
    }
  }

  std::size_t Run(const char32_t* text, std::size_t length, bool final,
                  std::vector<char32_t>& out) override {
    if (!m_tagged) return RunText(text, length, final, out);
    // References to Cyrillic letters go as the letters they stand for.
    return m_references.Through(text, length, final, [&](const char32_t* t, std::size_t n, bool f) {
      return RunText(t, n, f, out);
    });
  }

  void Reset() override { m_previous = Vote::none; }

 private:
  // The text as it is.
  std::size_t RunText(const char32_t* text, std::size_t length, bool final,
                      std::vector<char32_t>& out) {
    const CClassTable& table = ClassTable();
    auto classOf = [&](char32_t c) { return c < kClassTableSize ? table.bits[c] : ClassOfRare(c); };
    std::size_t i = 0;
    while (i < length) {
      const char32_t c = text[i];
      const std::uint16_t k = classOf(c);
      if (!IsLetterClass(k)) {
        out.push_back(c);  // a mark here follows no letter of ours: it stays
        if (k & kLineBreak) m_previous = Vote::none;  // no context across lines
        ++i;
        continue;
      }
      // A word: letters and the marks on them.
      std::size_t j = i + 1;
      while (j < length && j - i < kWordMax && (classOf(text[j]) & (kLatin | kCyrillic | kMark)))
        ++j;
      if (j == length && !final && j - i < kWordMax) break;  // it may go on
      Vote next = Vote::none;
      if (IsOneCapitalPair(text + i, j - i, classOf)) {
        bool complete = false;
        next = VoteAfter(text, j, length, final, classOf, complete);
        if (!complete) break;
      }
      Word(text + i, j - i, next, classOf, out);
      i = j;
    }
    return i;
  }

  template <typename ClassOfFn>
  static bool IsOneCapitalPair(const char32_t* word, std::size_t n, ClassOfFn classOf) {
    std::size_t letters = 0;
    for (std::size_t k = 0; k < n; ++k) letters += (classOf(word[k]) & kMark) == 0;
    if (letters != 1 || (classOf(word[0]) & (kCyrillic | kUpper)) != (kCyrillic | kUpper)) {
      return false;
    }
    char32_t latin[3];
    return CyrillicToLatinLetter(word[0], latin) > 1;
  }

  // The vote of the next word after position from, if the text holds
  // enough to tell (complete).
  template <typename ClassOfFn>
  static Vote VoteAfter(const char32_t* text, std::size_t from, std::size_t length, bool final,
                        ClassOfFn classOf, bool& complete) {
    complete = true;
    std::size_t p = from;
    while (p < length && p - from < kGapLook && !IsLetterClass(classOf(text[p]))) {
      if (classOf(text[p]) & kLineBreak) return Vote::none;
      ++p;
    }
    if (p - from >= kGapLook) return Vote::none;
    if (p == length) {
      complete = final;
      return Vote::none;
    }
    const std::size_t start = p;
    std::size_t letters = 0;
    bool small = false;
    while (p < length && p - start < kWordLook) {
      const std::uint16_t k = classOf(text[p]);
      if (!(k & (kLatin | kCyrillic | kMark))) break;
      if (k & kLower) small = true;
      letters += (k & kMark) == 0;
      ++p;
    }
    if (p == length && !final && p - start < kWordLook) {
      complete = false;
      return Vote::none;
    }
    if (small) return Vote::small;
    return letters >= 2 ? Vote::capitals : Vote::none;
  }

  template <typename ClassOfFn>
  void Word(const char32_t* word, std::size_t n, Vote next, ClassOfFn classOf,
            std::vector<char32_t>& out) {
    bool small = false;
    std::size_t letters = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint16_t kc = classOf(word[k]);
      if (kc & kMark) {
        // Precompose with the Latin letter just written, where there is one.
        const char32_t composed = out.empty() || k == 0 ? 0 : ComposeStressed(out.back(), word[k]);
        if (composed != 0 && (classOf(word[k - 1]) & kCyrillic)) {
          out.back() = composed;
        } else {
          out.push_back(word[k]);
        }
        continue;
      }
      ++letters;
      if (kc & kLower) small = true;
      if (!(kc & kCyrillic)) {
        out.push_back(word[k]);
        continue;
      }
      char32_t latin[3];
      const int m = CyrillicToLatinLetter(word[k], latin);
      if (m > 1 && (kc & kUpper) && !CapitalsAt(word, n, k, next, classOf)) {
        for (int q = 1; q < m; ++q) latin[q] = LowerOfSecond(latin[q]);
      }
      out.insert(out.end(), latin, latin + m);
    }
    if (small) {
      m_previous = Vote::small;
    } else if (letters >= 2) {
      m_previous = Vote::capitals;
    }
  }

  // Whether the capital at k of the word writes all its letters capital.
  template <typename ClassOfFn>
  bool CapitalsAt(const char32_t* word, std::size_t n, std::size_t k, Vote next,
                  ClassOfFn classOf) const {
    for (std::size_t q = k + 1; q < n; ++q) {
      const std::uint16_t kc = classOf(word[q]);
      if (kc & kMark) continue;
      return (kc & kUpper) != 0;  // the next letter tells
    }
    for (std::size_t q = k; q-- > 0;) {
      const std::uint16_t kc = classOf(word[q]);
      if (kc & kMark) continue;
      return (kc & kUpper) != 0;  // the last letter of a word: the one before tells
    }
    // A word of one letter: capitals only among capitals.
    if (m_previous == Vote::small || next == Vote::small) return false;
    return m_previous == Vote::capitals || next == Vote::capitals;
  }

  Vote m_previous = Vote::none;
  const bool m_blocks = PlainBlocksSupported();
  const bool m_tagged;
  CLetterReferences m_references{[](char32_t c) { return IsCyrillicLetter(c); }};
};

}  // namespace

std::unique_ptr<CUtf8Stage> MakeCyrillicToLatin(const AccurateOptions& options) {
  return std::make_unique<CCyrillicToLatin>(options.tagged);
}

}  // namespace tavrik::accurate
