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

class CPairRules {
 public:
  // rules: generated strings (see digraph_exceptions.inc).
  CPairRules(const char8_t* const* rules, std::size_t count);

  // For a word of n rule letters, sets split[p] for every p whose pair
  // (letters p and p + 1) a rule keeps as two letters; the others are
  // left false. n is at most kRuleWordMax.
  void Mark(const std::uint8_t* letters, std::size_t n, bool* split) const;

  std::size_t NodeCount() const { return m_next.size() / kRuleLetters; }

  // Whether any rule starts with this rule letter: a word whose first
  // letter starts none keeps every pair folded.
  bool AnyStartsWith(std::uint8_t letter) const { return m_next[letter] != 0; }

 private:
  struct Mark_ {
    std::uint8_t pos;
    bool split;
    bool whole;
  };
  std::vector<std::uint16_t> m_next;       // node * kRuleLetters + letter -> node, 0 none
  std::vector<std::uint32_t> m_markStart;  // node -> first of its marks, node + 1 past
  std::vector<Mark_> m_marks;
};

// The nj/lj/dž rules and the dj rules, built once.
const CPairRules& DigraphRules();
const CPairRules& DjRules();

}  // namespace tavrik::accurate
