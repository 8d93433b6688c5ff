#include "engine/accurate/pair_rules.h"

#include <algorithm>
#include <stdexcept>

namespace tavrik::accurate {
namespace {

#include "engine/accurate/digraph_exceptions.inc"

// One code point of UTF-8 text at s, advancing s.
char32_t NextCodePoint(const char8_t*& s) {
  const char32_t b = *s++;
  if (b < 0x80) return b;
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> more);
  while (more-- > 0) c = (c << 6) | (*s++ & 0x3F);
  return c;
}

}  // namespace

std::uint8_t RuleLetter(char32_t c) {
  if (c >= U'a' && c <= U'z') return static_cast<std::uint8_t>(c - U'a');
  if (c >= U'A' && c <= U'Z') return static_cast<std::uint8_t>(c - U'A');
  switch (c) {
    case U'č':
    case U'Č': return 26;
    case U'ć':
    case U'Ć': return 27;
    case U'đ':
    case U'Đ': return 28;
    case U'š':
    case U'Š': return 29;
    case U'ž':
    case U'Ž': return 30;
    default: return kNoRuleLetter;
  }
}

CPairRules::CPairRules(const char8_t* const* rules, std::size_t count, Filters filters) {
  std::vector<std::vector<Mark_>> marks(1);
  m_next.assign(kRuleLetters, 0);
  for (std::size_t r = 0; r < count; ++r) {
    std::size_t node = 0;
    std::size_t depth = 0;
    Mark_ mark{0, false, false};
    for (const char8_t* s = rules[r]; *s != 0;) {
      const char32_t c = NextCodePoint(s);
      if (c == U'|' || c == U'=') {
        mark.pos = static_cast<std::uint8_t>(depth - 1);
        mark.split = c == U'|';
        continue;
      }
      if (c == U'$') {
        mark.whole = true;
        continue;
      }
      const std::uint8_t letter = RuleLetter(c);
      if (letter == kNoRuleLetter || depth >= kRuleWordMax) {
        throw std::logic_error("digraph rule outside the rule letters");
      }
      std::uint16_t& next = m_next[node * kRuleLetters + letter];
      if (next == 0) {
        next = static_cast<std::uint16_t>(marks.size());
        marks.emplace_back();
        m_next.resize(m_next.size() + kRuleLetters, 0);
      }
      node = m_next[node * kRuleLetters + letter];
      ++depth;
    }
    marks[node].push_back(mark);
  }
  // A whole-word rule is longer than the prefix rule of the same letters.
  m_markStart.reserve(marks.size() + 1);
  for (auto& list : marks) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Mark_& a, const Mark_& b) { return !a.whole && b.whole; });
    m_markStart.push_back(static_cast<std::uint32_t>(m_marks.size()));
    m_marks.insert(m_marks.end(), list.begin(), list.end());
  }
  m_markStart.push_back(static_cast<std::uint32_t>(m_marks.size()));
  if (filters == Filters::built) BuildFilter(rules, count);
}

void CPairRules::BuildFilter(const char8_t* const* rules, std::size_t count) {
  m_splitFilter.assign((std::size_t{1} << kFilterBits) / 64, 0);
  m_splitAfter.assign(m_splitFilter.size(), 0);
  m_around.assign(std::size_t{1} << 17 >> 6, 0);
  for (std::size_t r = 0; r < count; ++r) {
    // The bytes of the letters up to the split mark and the first byte of
    // the letter after it.
    std::vector<unsigned char> bytes;
    const char8_t* s = rules[r];
    while (*s != 0 && *s != u8'|' && *s != u8'=') bytes.push_back(static_cast<unsigned char>(*s++));
    if (*s != u8'|' || s[1] == 0) continue;
    bytes.push_back(static_cast<unsigned char>(s[1]));
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < kPairKeyBytes && k < bytes.size(); ++k) {
      key |= std::uint64_t{bytes[bytes.size() - 1 - k]} << (8 * k);
    }
    // The two bytes after, 0 past a rule of the whole word.
    std::uint32_t after = 0;
    std::size_t known = 0;
    for (const char8_t* a = s + 2; known < 2 && *a != 0; ++a) {
      if (*a == u8'$') {
        known = 2;
        break;
      }
      after |= std::uint32_t{static_cast<unsigned char>(*a)} << (8 * known++);
    }
    if (known < 2) {
      const std::size_t hash = FilterHash(key);
      m_splitFilter[hash / 64] |= std::uint64_t{1} << (hash % 64);
    } else {
      const std::size_t hash = FilterHash(key | std::uint64_t{after} << 48);
      m_splitAfter[hash / 64] |= std::uint64_t{1} << (hash % 64);
    }
    // The two bytes before the pair's first letter (where the word starts,
    // whatever is no letter), and the first byte after its second letter
    // (past a rule, any byte; past a rule of the whole word, none).
    const std::size_t before = bytes.size() - 2;  // the bytes before the first letter
    if (before == 0) {
      // A pair at the start of a word: any bytes before it.
      m_around.assign(m_around.size(), ~std::uint64_t{0});
      m_splitsAtWordStart = true;
      continue;
    }
    const unsigned c2 = kByteCodes.of[bytes[before - 1]];
    const unsigned c3 = before >= 2 ? kByteCodes.of[bytes[before - 2]] : 0;
    const unsigned pair = kByteCodes.pair[bytes[before]];
    const char8_t* next = s + 1;  // the pair's second letter
    next += *next >= 0x80 ? 2 : 1;
    for (unsigned a = 0; a < 32; ++a) {
      const bool any = *next == 0, none = *next == u8'$';
      if (any || (none && a == 0) ||
          (!none && a == kByteCodes.of[static_cast<unsigned char>(*next)])) {
        const std::size_t bit = AroundBit(c3, c2, pair, a);
        m_around[bit / 64] |= std::uint64_t{1} << (bit % 64);
      }
    }
  }
}

void CPairRules::Mark(const std::uint8_t* letters, std::size_t n, bool* split) const {
  std::size_t node = 0;
  for (std::size_t depth = 1; depth <= n; ++depth) {
    node = m_next[node * kRuleLetters + letters[depth - 1]];
    if (node == 0) return;
    for (std::uint32_t m = m_markStart[node]; m < m_markStart[node + 1]; ++m) {
      if (!m_marks[m].whole || depth == n) split[m_marks[m].pos] = m_marks[m].split;
    }
  }
}

const CPairRules& DigraphRules() {
  static const CPairRules rules(kDigraphRules, std::size(kDigraphRules),
                                CPairRules::Filters::built);
  return rules;
}

const CPairRules& DjRules() {
  // The blocks do not run where dj is đ.
  static const CPairRules rules(kDjRules, std::size(kDjRules), CPairRules::Filters::none);
  return rules;
}

}  // namespace tavrik::accurate
