// The pieces of a Latin text that a Serbian Cyrillic text keeps in Latin:
// placeholders, addresses, paths and file names, HTML entities, Roman
// numerals. Each takes a span of code points.
#pragma once

#include <cstddef>

#include "engine/foreign_words.h"

namespace tavrik::accurate {

// The length of the printf, Qt, strftime or %name% placeholder at
// text[0] == '%' (%s %1$s %.*s %-5d %1 %L1 %(name)s %count% %H %b %-d), or 0.
std::size_t PercentPlaceholder(const char32_t* text, std::size_t n);

// The length of a {0} {name} {0:d} placeholder at text[0] == '{', or 0.
std::size_t BracePlaceholder(const char32_t* text, std::size_t n);

// The length of a markup tag in untagged text at text[0] == '<': a closing
// tag (</b>), a tag with attributes (<key name='%s'>, <a href="x">), one
// that closes itself (<br/>) or one of HTML's own (<b>, <i>, <tt>); but
// <naziv> or <ime datoteke> is a placeholder in the text's language. 0 for
// none, kTagMayGoOn when the text ends before that can be told.
constexpr std::size_t kTagMayGoOn = static_cast<std::size_t>(-1);
std::size_t PlainTextTag(const char32_t* text, std::size_t n);

// The length of an HTML entity (&nbsp; &#269; &#x10D;) at text[0] == '&', or 0.
std::size_t HtmlEntity(const char32_t* text, std::size_t n);

// Whether a run of text without spaces, with the punctuation around it
// taken off, is a URL, an e-mail address, a path or a file name.
bool IsAddressOrPath(const char32_t* text, std::size_t n);

// Whether a run of text without spaces is a command-line option, after
// ( [ " ' if any: --help, --no-wintab, --domain=DOMAIN, with punctuation
// after it, or one letter with a comma or = after it (-h, -o=FILE). Help
// texts and manuals keep them as they are typed. A dash before a word is
// also a line of dialogue (-A zašto?) or a list's item (-mleko). Gives how
// much of the run stays: all of it, or up to the = before a value in
// capitals, which is a name for what goes there and is translated with
// the text (--domain=DOMEN, --color[=KADA]); 0 for none.
std::size_t CommandOptionLength(const char32_t* text, std::size_t n);

// Whether a run is a dash and one letter (-h, -V) alone, which is an option
// where a long one follows it on the line (-h --help), and dialogue or a
// list's item elsewhere.
bool IsShortOptionAlone(const char32_t* text, std::size_t n);

// Whether the '-' at text[at] may start one: not after an ASCII letter or
// digit (crno-beli, PNG-a) and before a letter or another '-'. The fast
// paths leave such a run to the closer look; past the end of the text, or
// after what is not ASCII (an invalid byte ends a run), it may.
template <typename Char>
bool MayStartCommandOption(const Char* text, std::size_t n, std::size_t at) {
  const auto alnum = [](Char c) {
    return c < 0x80 && ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'));
  };
  if (at > 0 && alnum(text[at - 1])) return false;
  if (at + 1 >= n) return true;
  const Char next = text[at + 1];
  return next == '-' || (next < 0x80 && (next | 0x20) >= 'a' && (next | 0x20) <= 'z');
}

// The run without the punctuation before and after it: [*begin, *end).
void TrimPunctuation(const char32_t* text, std::size_t n, std::size_t* begin, std::size_t* end);

// Whether a word of ASCII letters is one that Serbian Latin text keeps from
// another language as it is spelt there and Cyrillic keeps in Latin
// (Google, Photoshop), in any case, or that with a Serbian case ending
// (Facebooku, Facebookom).
bool IsKeptForeignWord(const char32_t* word, std::size_t n);

// Whether the word of ASCII letters around text[at] (in text[0, n), which
// starts at a word's start) is one IsKeptForeignWord keeps, or may be one,
// as it runs to the end of the text. The fast paths ask it where they find
// a foreign mark, and leave such a word to the closer look.
template <typename Char>
bool MayBeKeptForeignWord(const Char* text, std::size_t n, std::size_t at) {
  const auto letter = [](Char c) { return c < 0x80 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  std::size_t begin = at, end = at;
  while (begin > 0 && letter(text[begin - 1])) --begin;
  while (end < n && letter(text[end])) ++end;
  if (end == n) return true;
  constexpr std::size_t kLongest = 24;
  if (end - begin < 2 || end - begin > kLongest ||
      !MayStartKeptForeignWord(static_cast<unsigned char>(text[begin]),
                               static_cast<unsigned char>(text[begin + 1]))) {
    return false;
  }
  char32_t word[kLongest];
  for (std::size_t i = begin; i < end; ++i) word[i - begin] = static_cast<char32_t>(text[i]);
  return IsKeptForeignWord(word, end - begin);
}

// The length of the Serbian case ending after the last hyphen of a unit
// of letters (XML-a, YouTube-u, Google-om), or 0. Cyrillic text that keeps
// a name in Latin writes its ending in Cyrillic: XML-а, YouTube-у.
std::size_t HyphenCaseEnding(const char32_t* unit, std::size_t n);

// Whether an upper-case word is a well-formed Roman numeral (I ... MMMCMXCIX).
bool IsRomanNumeral(const char32_t* word, std::size_t n);

// Whether an upper-case Roman numeral is also a Serbian word (LI, MI, VI,
// DIV ...) or an abbreviation (CD, MDI): only the words around it tell.
bool IsRomanAlsoWord(const char32_t* word, std::size_t n);

// Whether it is one of those Serbian words, or a single letter (the
// conjunction I, an initial).
bool IsRomanSerbianWord(const char32_t* word, std::size_t n);

}  // namespace tavrik::accurate
