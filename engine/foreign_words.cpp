#include "engine/foreign_words.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tavrik {
namespace {

// Only words with q w x or y tell Latin from Cyrillic YUSCII, which reads
// q w x as љ њ џ: the rest read as Cyrillic words as well. None is read so
// as a word of the Cyrillic dictionary (hunspell-sr): "win" (њин), "tax"
// (таџ) are not here.
constexpr std::string_view kWords =
    "ajax aqua aquapark baby birthday bmw bollywood bowling box boxer boxing broadway browser "
    "city complex cowboy crazy crypto deluxe detox disney display docx download dropbox ebay "
    "ex excel exe exit expo express extra exyu faq fax firefox firewall firmware flex flow "
    "follow followers fox framework freeware happy hardware hawaii highway hobby hollywood "
    "homework hyundai inbox index interview iq jersey jquery keyboard lexus lifestyle linux "
    "lucky lux malware matrix max maxi mix mysql netflix network networking new news "
    "newsletter nginx overview oxford party password paypal pixel play player playoff "
    "playstation postgresql power powerbank powerpoint pptx prefix preview proxy python qr qt "
    "queen quiz reality relax remix review rolex royal sex sexy shareware show showbiz "
    "showroom skype software sony sql squash story style swarovski swatch swift swipe sydney "
    "sync syntax texas tokyo tower toyota tuxedo tweet twilight twin twitch twitter "
    "typescript unix view viewer volkswagen vw wagner wales wall wallpaper war warner wars "
    "washington wave way wayne wc web weber webinar webshop website weekend wellness wembley "
    "west whatsapp whiskey whisky white wi widget wifi wiki wikipedia william williams wilson "
    "wimbledon window windows wireless wizard wolf wolfgang wolt word wordpress workflow "
    "workout workshop workstation world wow wta wwe www xbox xeon xerox xiaomi xl xls xlsx "
    "xml xp xs xxl yacht yahoo yamaha yandex yellow yoga york youtube yu yugo ";

// Words spelt with Serbian letters that Cyrillic letter by letter would
// misspell (Гоогле, Фацебоок), kept as written, each with a mark that
// IsForeignMark finds. None is a word of the Latin dictionary, nor one with
// a case ending: "the" is (тхе).
constexpr std::string_view kKeptWords =
    "agatha apple arthur bach basketball beethoven bluetooth booking bosch british brussels "
    "bush business cannes cash chanel charles chelsea chevrolet chicago chopin christie "
    "chrome churchill coffee cookie cookies cool crash dallas dell elizabeth english facebook "
    "fashion feedback ferrari fitness flash football free fresh gabbana ghost goethe good "
    "google gotham gucci haaland hashtag headphones hello hitchcock horror illustrator iphone "
    "jeep jennifer joshua lamborghini liverpool madonna mall manchester marriott mbappe "
    "meeting meghan messi metallica michael mitchell nissan nothing nutella office offline "
    "phantom philadelphia philips photoshop porsche potter push reddit reebok rihanna rolling "
    "russell schumacher seattle shakespeare shanghai shell sherlock shopping shrek smartphone "
    "smith something street sushi thank thanks thanos thatcher theater theatre think thomas "
    "thompson thor threads thriller thrones thunderbird tottenham verstappen zoom zurich ";

constexpr std::size_t CountWords(std::string_view words) {
  return static_cast<std::size_t>(std::count(words.begin(), words.end(), ' '));
}

template <std::size_t N>
constexpr std::array<std::uint64_t, N> SortedSpellings(std::string_view words) {
  std::array<std::uint64_t, N> spellings{};
  std::size_t n = 0;
  std::uint64_t spelling = 0;
  for (const char c : words) {
    if (c == ' ') {
      spellings[n++] = spelling;
      spelling = 0;
    } else {
      spelling = SpellNext(spelling, static_cast<unsigned>(c - 'a'));
    }
  }
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}

constexpr auto kSpellings = SortedSpellings<CountWords(kWords)>(kWords);
constexpr auto kKeptSpellings = SortedSpellings<CountWords(kKeptWords)>(kKeptWords);

// Each kept word has a mark, and no q w x y (which keep a word Latin by
// themselves) nor a pair the rules decide (lj, nj).
constexpr bool KeptWordsAreMarked() {
  std::size_t start = 0;
  for (std::size_t i = 0; i < kKeptWords.size(); ++i) {
    if (kKeptWords[i] != ' ') continue;
    const std::string_view word = kKeptWords.substr(start, i - start);
    bool marked = false;
    for (std::size_t k = 0; k + 1 < word.size(); ++k) {
      const char a = word[k], b = word[k + 1];
      marked =
          marked || IsForeignMark(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
      if ((b == 'j' && (a == 'l' || a == 'n')) || a == 'q' || a == 'w' || a == 'x' || a == 'y') {
        return false;
      }
    }
    if (!marked) return false;
    start = i + 1;
  }
  return true;
}
static_assert(KeptWordsAreMarked(), "a kept word without a mark, or with q w x y, lj or nj");

template <std::size_t N>
constexpr bool Wellformed(const std::array<std::uint64_t, N>& spellings) {
  return std::adjacent_find(spellings.begin(), spellings.end()) == spellings.end() &&
         std::find(spellings.begin(), spellings.end(), kUnspelt) == spellings.end();
}
static_assert(Wellformed(kSpellings) && Wellformed(kKeptSpellings),
              "a word twice, or one that is not a-z or too long");

// The second letters that follow each first letter in a kept word.
constexpr auto kKeptStarts = [] {
  std::array<std::uint32_t, 26> starts{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < kKeptWords.size(); ++i) {
    if (kKeptWords[i] != ' ') continue;
    starts[kKeptWords[start] - 'a'] |= 1u << (kKeptWords[start + 1] - 'a');
    start = i + 1;
  }
  return starts;
}();

}  // namespace

bool IsKnownForeignWord(std::uint64_t spelling) {
  return std::binary_search(kSpellings.begin(), kSpellings.end(), spelling);
}

bool MayStartKeptForeignWord(unsigned char first, unsigned char second) {
  const unsigned a = (first | 0x20u) - 'a', b = (second | 0x20u) - 'a';
  return a < 26 && b < 26 && (kKeptStarts[a] >> b & 1) != 0;
}

bool IsKeptForeignWord(std::uint64_t spelling) {
  return std::binary_search(kKeptSpellings.begin(), kKeptSpellings.end(), spelling);
}

}  // namespace tavrik
