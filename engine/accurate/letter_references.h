// In HTML a character reference to a letter (&scaron; &#269; &#x10D;) is
// that letter, and belongs to the word around it: "&scaron;uma" is šuma,
// and its Cyrillic шума, not a Latin š before Cyrillic.
#pragma once

#include <cstddef>
#include <vector>

namespace tavrik::accurate {

// A text with each reference to a letter of one script put as the letter
// itself, and where each of its code points came from.
class CLetterReferences {
 public:
  explicit CLetterReferences(bool (*isLetter)(char32_t)) : m_isLetter(isLetter) {}

  // Takes text[0, length): all of it when final, else up to a "&" near the
  // end whose reference may go on in the next text. Returns how much.
  std::size_t Take(const char32_t* text, std::size_t length, bool final);

  const char32_t* data() const { return m_text.data(); }
  std::size_t size() const { return m_text.size(); }
  // Where in the text taken the k-th code point of data() began; size()
  // gives the end of what was taken.
  std::size_t SourceOf(std::size_t k) const { return m_from[k]; }

 private:
  bool (*m_isLetter)(char32_t);
  std::vector<char32_t> m_text;
  std::vector<std::size_t> m_from;
};

}  // namespace tavrik::accurate
