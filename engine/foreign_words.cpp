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

constexpr std::size_t CountWords(std::string_view words) {
  return static_cast<std::size_t>(std::count(words.begin(), words.end(), ' '));
}

constexpr auto kSpellings = [] {
  std::array<std::uint64_t, CountWords(kWords)> spellings{};
  std::size_t n = 0;
  std::uint64_t spelling = 0;
  for (const char c : kWords) {
    if (c == ' ') {
      spellings[n++] = spelling;
      spelling = 0;
    } else {
      spelling = SpellNext(spelling, static_cast<unsigned>(c - 'a'));
    }
  }
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}();

static_assert(std::adjacent_find(kSpellings.begin(), kSpellings.end()) == kSpellings.end(),
              "a word twice");
static_assert(std::find(kSpellings.begin(), kSpellings.end(), kUnspelt) == kSpellings.end(),
              "a word that is not a-z or too long");

}  // namespace

bool IsKnownForeignWord(std::uint64_t spelling) {
  return std::binary_search(kSpellings.begin(), kSpellings.end(), spelling);
}

}  // namespace tavrik
