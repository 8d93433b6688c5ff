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
  m_before.assign(65536 / 64, 0);
  // The last bytes of letters: ASCII and the second bytes of č ć đ š ž
  // and their capitals; any other byte before a word's first letter.
  auto endsLetter = [](unsigned b) {
    return ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == 0x8D || b == 0x87 || b == 0x91 ||
           b == 0xA1 || b == 0xBE || b == 0x8C || b == 0x86 || b == 0x90 || b == 0xA0 || b == 0xBD;
  };
  auto variants = [](unsigned b) {
    // Either case: ASCII, and the second bytes of č ć đ š ž (one above
    // those of the capitals).
    std::vector<unsigned> v{b};
    if (b >= 'a' && b <= 'z') v.push_back(b - 0x20);
    if (b == 0x8D || b == 0x87 || b == 0x91 || b == 0xA1 || b == 0xBE) v.push_back(b - 1);
    return v;
  };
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
    // The two bytes before the pair's first letter, or whatever is no
    // letter where the word starts there.
    const std::size_t before = bytes.size() - 2;  // the bytes before the first letter
    std::vector<unsigned> c2s, c3s;
    if (before == 0) {
      // A pair at the start of a word: any bytes before it.
      m_before.assign(m_before.size(), ~std::uint64_t{0});
      m_splitsAtWordStart = true;
      continue;
    }
    c2s = variants(bytes[before - 1]);
    if (before >= 2) {
      c3s = variants(bytes[before - 2]);
    } else {
      for (unsigned b = 0; b < 256; ++b) {
        if (!endsLetter(b)) c3s.push_back(b);
      }
    }
    for (const unsigned c3 : c3s) {
      for (const unsigned c2 : c2s) {
        const std::size_t bit = c3 << 8 | c2;
        m_before[bit / 64] |= std::uint64_t{1} << (bit % 64);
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
