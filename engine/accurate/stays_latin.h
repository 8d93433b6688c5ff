// The pieces of a Latin text that a Serbian Cyrillic text keeps in Latin:
// placeholders, addresses, paths and file names, HTML entities, Roman
// numerals. Each takes a span of code points.
#pragma once

#include <cstddef>

namespace tavrik::accurate {

// The length of the printf, Qt or %name% placeholder at text[0] == '%'
// (%s %1$s %.*s %-5d %1 %L1 %(name)s %count%), or 0.
std::size_t PercentPlaceholder(const char32_t* text, std::size_t n);

// The length of a {0} {name} {0:d} placeholder at text[0] == '{', or 0.
std::size_t BracePlaceholder(const char32_t* text, std::size_t n);

// The length of an HTML entity (&nbsp; &#269; &#x10D;) at text[0] == '&', or 0.
std::size_t HtmlEntity(const char32_t* text, std::size_t n);

// Whether a run of text without spaces, with the punctuation around it
// taken off, is a URL, an e-mail address, a path or a file name.
bool IsAddressOrPath(const char32_t* text, std::size_t n);

// The run without the punctuation before and after it: [*begin, *end).
void TrimPunctuation(const char32_t* text, std::size_t n, std::size_t* begin, std::size_t* end);

// Whether an upper-case word is a well-formed Roman numeral (I ... MMMCMXCIX).
bool IsRomanNumeral(const char32_t* word, std::size_t n);

// Whether an upper-case Roman numeral is also a Serbian word (LI, MI, VI,
// DIV ...) or an abbreviation (CD, MDI): only the words around it tell.
bool IsRomanAlsoWord(const char32_t* word, std::size_t n);

// Whether it is one of those Serbian words, or a single letter (the
// conjunction I, an initial).
bool IsRomanSerbianWord(const char32_t* word, std::size_t n);

}  // namespace tavrik::accurate
