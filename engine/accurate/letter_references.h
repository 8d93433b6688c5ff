// In HTML a character reference to a letter (&scaron; &#269; &#x10D;) is
// that letter, and belongs to the word around it: "&scaron;uma" is šuma,
// and its Cyrillic шума, not a Latin š before Cyrillic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tavrik::accurate {

// A text with each reference to a letter of one script put as the letter
// itself, and where each of its code points came from.
class CLetterReferences {
 public:
  explicit CLetterReferences(bool (*isLetter)(char32_t)) : m_isLetter(isLetter) {}

  // run(text, length, final), a stage's Run, over text with the references
  // put as their letters; returns how much of text it took.
  template <typename RunFn>
  std::size_t Through(const char32_t* text, std::size_t length, bool final, RunFn run) {
    if (std::find(text, text + length, U'&') == text + length) return run(text, length, final);
    const std::size_t taken = Take(text, length, final);
    return m_from[run(m_text.data(), m_text.size(), final && taken == length)];
  }

 private:
  // Takes text[0, length): all of it when final, else up to a "&" near the
  // end whose reference may go on in the next text. Returns how much; m_from
  // holds where each code point of m_text began, and then that end.
  std::size_t Take(const char32_t* text, std::size_t length, bool final);

  bool (*m_isLetter)(char32_t);
  std::vector<char32_t> m_text;
  std::vector<std::size_t> m_from;
};

}  // namespace tavrik::accurate
