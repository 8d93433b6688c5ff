// Which Latin letter pairs of a word are two Cyrillic letters: the rules of
// digraph_exceptions.inc in a trie over the lower-case Latin word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrik::accurate {

// The letters the rules are written in: a-z, then č ć đ š ž.
inline constexpr int kRuleLetters = 31;
inline constexpr std::uint8_t kNoRuleLetter = 0xFF;

// The rule letter of a Latin letter in either case, or kNoRuleLetter.
std::uint8_t RuleLetter(char32_t c);

// The longest word the rules look at; letters past it take no rule.
inline constexpr std::size_t kRuleWordMax = 48;
// A pair's key: the last kPairKeyBytes bytes of its word in small letters
// in UTF-8, up to and with the first byte of its second letter, that one
// lowest, 0 for those before the word; and the two bytes after that one,
// small, 0 from the word's end. Enough to tell the few words the rules
// keep apart from the many they fold.
inline constexpr std::size_t kPairKeyBytes = 6;

class CPairRules {
 public:
  // Whether the filters of MaySplitAround and MaySplit are built: only the
  // rule sets that the blocks of UTF-8 text ask need them.
  enum class Filters { none, built };

  // rules: generated strings (see digraph_exceptions.inc).
  CPairRules(const char8_t* const* rules, std::size_t count, Filters filters);

  // For a word of n rule letters, sets split[p] for every p whose pair
  // (letters p and p + 1) a rule keeps as two letters; the others are
  // left false. n is at most kRuleWordMax.
  void Mark(const std::uint8_t* letters, std::size_t n, bool* split) const;

  std::size_t NodeCount() const { return m_next.size() / kRuleLetters; }

  // With the filters built. Before the key: whether a rule may keep apart
  // the pair of first (l n d) and its second letter, by the bytes c3 c2
  // before it in its word (c2 not a letter: the word starts with the pair,
  // c3 not a letter: one letter before it) and the first byte after it,
  // in UTF-8 text, in either case.
  bool MaySplitAround(unsigned char c3, unsigned char c2, unsigned char first,
                      unsigned char after) const {
    const std::size_t bit = AroundBit(kByteCodes.of[c3], kByteCodes.of[c2], kByteCodes.pair[first],
                                      kByteCodes.of[after]);
    return (m_around[bit / 64] >> (bit % 64)) & 1u;
  }

  // Whether a rule keeps a pair that starts a word apart; if none does, a
  // pair asks the two calls here only after a letter.
  bool SplitsAtWordStart() const { return m_splitsAtWordStart; }

  // Whether a rule may keep a pair apart, by the key of its letters and
  // the two bytes after (above): false means it folds, true asks Mark.
  bool MaySplit(std::uint64_t key, std::uint32_t after) const {
    const std::size_t any = FilterHash(key);
    const std::size_t these = FilterHash(key | std::uint64_t{after} << 48);
    return ((m_splitFilter[any / 64] >> (any % 64)) | (m_splitAfter[these / 64] >> (these % 64))) &
           1u;
  }

 private:
  static constexpr int kFilterBits = 16;
  // Bytes as the filter before the key tells them: a letter of a-z, or
  // the second byte of č ć đ š ž, in either case, as 1-31, anything else
  // (the lead bytes too) as 0; and l n d as 0-2.
  struct ByteCodes {
    std::uint8_t of[256];
    std::uint8_t pair[256];
  };
  static constexpr ByteCodes kByteCodes = [] {
    ByteCodes t{};
    for (int c = 0; c < 26; ++c) t.of['a' + c] = t.of['A' + c] = static_cast<std::uint8_t>(c + 1);
    const unsigned char seconds[] = {0x8D, 0x87, 0x91, 0xA1, 0xBE};  // č ć đ š ž
    for (int k = 0; k < 5; ++k) {
      t.of[seconds[k]] = t.of[seconds[k] - 1] = static_cast<std::uint8_t>(27 + k);
    }
    for (const unsigned char c : {'n', 'N'}) t.pair[c] = 1;
    for (const unsigned char c : {'d', 'D'}) t.pair[c] = 2;
    return t;
  }();
  static constexpr std::size_t AroundBit(unsigned c3, unsigned c2, unsigned pair, unsigned after) {
    return std::size_t{c3} << 12 | c2 << 7 | pair << 5 | after;
  }

  static std::size_t FilterHash(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kFilterBits));
  }
  void BuildFilter(const char8_t* const* rules, std::size_t count);

  struct Mark_ {
    std::uint8_t pos;
    bool split;
    bool whole;
  };
  std::vector<std::uint16_t> m_next;       // node * kRuleLetters + letter -> node, 0 none
  std::vector<std::uint32_t> m_markStart;  // node -> first of its marks, node + 1 past
  std::vector<Mark_> m_marks;
  // Bits by the hash of the keys of the split marks, of those followed by
  // fewer than two bytes of the rule (any bytes after), and of the others
  // with those two bytes.
  std::vector<std::uint64_t> m_splitFilter;
  std::vector<std::uint64_t> m_splitAfter;
  std::vector<std::uint64_t> m_around;  // bits by AroundBit (MaySplitAround)
  bool m_splitsAtWordStart = false;
};

// The nj/lj/dž rules and the dj rules, built once.
const CPairRules& DigraphRules();
const CPairRules& DjRules();

}  // namespace tavrik::accurate
