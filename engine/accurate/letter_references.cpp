/*
 * Turns references to accepted letters into single code points and records where each began, so a
 * stage's count over the rewritten text maps back to a source offset. A reference cut off by the
 * end of a non-final text is left untaken.
 */
#include "engine/accurate/letter_references.h"

#include <string_view>

#include "engine/accurate/stays_latin.h"
#include "engine/character_reference.h"

namespace tavrik::accurate {
namespace {

// The longest reference HtmlEntity takes, "&" and ";" included.
constexpr std::size_t kLongest = 36;

// Whether text[0, n) (a "&" and what follows it, no ";") may still become
// a reference.
bool MayGoOn(const char32_t* text, std::size_t n) {
  // The ";" must still fit, so at most 35 code points are held back.
  if (n >= kLongest) return false;
  for (std::size_t i = 1; i < n; ++i) {
    const char32_t c = text[i];
    const bool letterOrDigit =
        (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (!letterOrDigit && !(i == 1 && c == U'#')) return false;
  }
  return true;
}

}  // namespace

std::size_t CLetterReferences::Take(const char32_t* text, std::size_t length, bool final) {
  m_text.clear();
  m_from.clear();
  std::size_t end = length;
  if (!final) {
    // The last "&" decides alone: an earlier one would have it in its tail, which MayGoOn rejects.
    for (std::size_t k = length; k > 0 && length - k < kLongest; --k) {
      if (text[k - 1] == U'&') {
        if (MayGoOn(text + k - 1, length - k + 1)) end = k - 1;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < end;) {
    if (text[i] == U'&') {
      const std::size_t n = HtmlEntity(text + i, end - i);
      const char32_t letter = n > 0 ? ReferencedCharacter(std::u32string_view(text + i, n)) : 0;
      if (letter != 0 && m_isLetter(letter)) {
        m_text.push_back(letter);
        m_from.push_back(i);
        i += n;
        continue;
      }
    }
    m_text.push_back(text[i]);
    m_from.push_back(i);
    ++i;
  }
  // Lets a stage that took all of m_text index m_from too: "&scaron;uma", with š accepted, gives
  // 0, 8, 9, 10, then 11.
  m_from.push_back(end);
  return end;
}

}  // namespace tavrik::accurate
