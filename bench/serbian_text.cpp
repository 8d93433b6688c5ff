/*
 * Makes repeatable running text by drawing words from a seeded generator, first as Latin CP1250
 * and then, if the kind reads something else, recoded or transliterated from that. The word list
 * is loaded once per process: built-in words first, then those of the first dictionary that opens.
 * The same arguments give the same bytes as long as that list is the same. The other encodings are
 * derived with the engine's own tables and ConvertText, so a change there also changes the text
 * made here.
 */
#include "bench/serbian_text.h"

#include <fstream>
#include <random>

namespace tavrik::bench {
namespace {

// Tried in order; the first that opens is used and the other is not read.
const char* const kDictionaries[] = {
    "/usr/share/hunspell/sr_Latn_RS.dic",
    "/usr/share/hunspell/sr-Latn.dic",
};

// Frequent words first, so running text looks like running text.
const char* const kCommonWords[] = {
    "i",      "je",     "da",    "u",     "se",     "na",    "su",    "za",     "od",     "sa",
    "ne",     "to",     "kao",   "što",   "ali",    "ili",   "koji",  "koja",   "kada",   "već",
    "biti",   "može",   "samo",  "još",   "godine", "ljudi", "njega", "njihov", "ljubav", "džep",
    "dan",    "život",  "među",  "ćerka", "čovek",  "šuma",  "đak",   "konj",   "polje",  "učenje",
    "nježno", "zemlja", "grad",  "reči",  "vreme",  "posle", "kuća",  "voda",   "svet",   "rad",
    "knjiga", "srce",   "pismo", "jezik", "njiva",
};

// Decodes without validating. The lead byte gives the number of further bytes, and 0x3F >> extra
// masks off its length bits: č is C4 8D, so 0xC4 & 0x1F is 4, and 4 << 6 | 0x0D is 0x10D. A
// sequence cut off by the end of the text yields what was gathered so far.
std::vector<char32_t> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Serbian Latin in CP1250; false for a word with any other letter.
bool ToCp1250(const std::string& word, std::string& out) {
  out.clear();
  for (char32_t c : DecodeUtf8(word)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case U'č': out += '\xE8'; break;
      case U'ć': out += '\xE6'; break;
      case U'ž': out += '\x9E'; break;
      case U'š': out += '\x9A'; break;
      case U'đ': out += '\xF0'; break;
      case U'Č': out += '\xC8'; break;
      case U'Ć': out += '\xC6'; break;
      case U'Ž': out += '\x8E'; break;
      case U'Š': out += '\x8A'; break;
      case U'Đ': out += '\xD0'; break;
      default: return false;
    }
  }
  // Refusing an empty word drops blank dictionary lines and lets LatinText read piece[0] of any
  // word. After a false return, out may hold part of the word.
  return !out.empty();
}

std::vector<std::string> LatinWords() {
  std::vector<std::string> words;
  std::string word;
  for (const char* common : kCommonWords) {
    if (ToCp1250(common, word)) words.push_back(word);
  }
  for (const char* path : kDictionaries) {
    std::ifstream in(path);
    if (!in) continue;
    std::string line;
    std::getline(in, line);  // the word count
    while (std::getline(in, line)) {
      // Drops the affix flags after the slash and a carriage return, so "grad/AB" becomes "grad".
      // With neither present, find_first_of gives npos and the whole line stays.
      line = line.substr(0, line.find_first_of("/\r"));
      if (ToCp1250(line, word)) words.push_back(word);
    }
    break;
  }
  return words;
}

const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = LatinWords();
  return words;
}

// Latin CP1250 running text or HTML.
std::string LatinText(bool html, std::size_t size, unsigned seed) {
  const std::vector<std::string>& words = Words();
  // Relies on each of the 55 common words passing ToCp1250, so that they fill the first 55 places
  // of the list. If one were refused, this split would be off, and without a dictionary
  // words.size() - common would wrap around.
  const std::size_t common = sizeof kCommonWords / sizeof kCommonWords[0];
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(size + 256);
  std::size_t lineStart = 0;
  bool sentenceStart = true;
  if (html) text += "<html><body>\n<p>";
  while (text.size() < size) {
    // Half the words from the frequent ones, half from the whole list.
    const std::size_t rest = words.size() - common;
    const std::string& word =
        rest == 0 || rng() % 2 == 0 ? words[rng() % common] : words[common + rng() % rest];
    std::string piece = word;
    // Done before any tag is put around the word, while piece[0] is still its first letter. Just a
    // to z are raised; a word starting with a letter such as š keeps its small one.
    if (sentenceStart && piece[0] >= 'a' && piece[0] <= 'z')
      piece[0] = static_cast<char>(piece[0] - 32);
    if (html) {
      switch (rng() % 32) {
        case 0: piece = "<b>" + piece + "</b>"; break;
        case 1:
          piece = "<a href=\"/strana/" + std::to_string(rng() % 1000) + ".html\">" + piece + "</a>";
          break;
        case 2: piece = "<i class=\"naglasak\">" + piece + "</i>"; break;
        default: break;
      }
    }
    text += piece;
    sentenceStart = rng() % 12 == 0;
    if (sentenceStart)
      text += '.';
    else if (rng() % 10 == 0)
      text += ',';
    // Breaks at the first word that takes the line past 70 bytes, tags included.
    if (text.size() - lineStart > 70) {
      if (html && rng() % 4 == 0) text += "</p>\n<p>";
      text += '\n';
      lineStart = text.size();
    } else {
      text += ' ';
    }
  }
  // The loop ends at or past size, so this only cuts, perhaps inside a word or a tag.
  text.resize(size);
  return text;
}

// The first source byte below 0x80 that table turns into each output byte.
std::vector<int> InverseOfLowerHalf(const ConversionTable& table) {
  std::vector<int> inverse(256, -1);
  // Counts down so that, where several source bytes give the same output, the lowest is written
  // last and wins. Bytes that no source below 0x80 gives stay -1.
  for (int b = 0x7F; b >= 0; --b) inverse[static_cast<std::size_t>(table[b] & 0xFF)] = b;
  return inverse;
}

std::vector<unsigned char> Recode(const std::string& text, const std::vector<int>& inverse) {
  std::vector<unsigned char> out(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int b = inverse[static_cast<unsigned char>(text[i])];
    // A byte without an inverse is kept as it is, so the length does not change.
    out[i] = static_cast<unsigned char>(b >= 0 ? b : text[i]);
  }
  return out;
}

std::vector<unsigned char> Apply(const ConversionTable& table,
                                 const std::vector<unsigned char>& text) {
  std::vector<unsigned char> out(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(table[text[i]]);
  return out;
}

}  // namespace

std::vector<unsigned char> SerbianText(ConversionKind kind, bool html, std::size_t size,
                                       unsigned seed) {
  // Cyrillic comes from Latin through the engine's own transliteration,
  // which shrinks it a little, so make the Latin a little longer.
  const std::string latin = LatinText(html, kind <= 2 ? size : size + size / 8, seed);
  std::vector<unsigned char> bytes(latin.begin(), latin.end());
  if (kind <= 2) {
    // Both YUSCII kinds get the same source text.
    if (kind >= 1) bytes = Recode(latin, InverseOfLowerHalf(LatinYusciiToLatin1250));
    return bytes;
  }
  // ConvertText takes its length as a 32-bit signed number, so size plus an eighth must stay below
  // 2 GiB.
  std::vector<unsigned char> cyrillic(2 * bytes.size());  // the room ConvertText asks for
  // Markup stays Latin, as in a real page, because of markup skipping.
  const std::int32_t n =
      ConvertText(bytes.data(), cyrillic.data(), static_cast<std::int32_t>(bytes.size()), html, 0);
  // Cuts to size but does not pad. For 800 bytes the Latin has 900; if lj, nj and dž shrink it by
  // more than 100, the result is shorter than asked.
  cyrillic.resize(size < static_cast<std::size_t>(n) ? size : static_cast<std::size_t>(n));
  if (kind == 3) {
    const std::string text(cyrillic.begin(), cyrillic.end());
    return Recode(text, InverseOfLowerHalf(CyrillicYusciiToCyrillic1251));
  }
  if (kind == 6) return Apply(Cyrillic1251ToIso8859_5, cyrillic);
  return cyrillic;
}

std::string WordSource() {
  // More words than the built-in ones means that a dictionary was opened and gave at least one
  // usable word.
  return Words().size() > sizeof kCommonWords / sizeof kCommonWords[0] ? "hunspell-sr dictionary"
                                                                       : "built-in word list";
}

}  // namespace tavrik::bench
