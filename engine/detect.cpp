#include "engine/detect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/code_page_text.h"
#include "engine/detect_lexicon.h"
#include "engine/foreign_words.h"
#include "engine/script_letters.h"
#include "engine/utf8.h"

namespace tavrik {
namespace {

constexpr std::size_t kSampleLimit = 64 * 1024;

// Costs are -ln(probability) in tenths of a nat: a reading's cost is how
// unlikely the sample is as text read that way (Serbian, or for ASCII also
// English).
constexpr int Nats(double nats) { return static_cast<int>(nats * 10 + 0.5); }
int CostOf(double probability) {
  return static_cast<int>(std::lround(-10 * std::log(probability)));
}

// Below this margin the two best readings are too close to call.
constexpr int kSureMargin = Nats(4);

// Word shapes that Serbian text does not have.
constexpr int kScriptSwitch = Nats(11.5);   // one script per word
constexpr int kWordScriptSwitch = Nats(6);  // and mostly one per text
constexpr int kCaseFlip = Nats(11.5);       // a capital after a small letter
constexpr int kCapsTail = Nats(4.6);        // a small letter after two capitals
constexpr int kAfterCloser = Nats(4.6);     // ")a", ";a": code, not prose
constexpr int kWrapped = Nats(9.2);         // a word in [ ], { } or ` `
constexpr int kLoneLetter = Nats(4.6);      // č ć š ž đ љ њ џ alone are no word
// лј нј дж are rare in Cyrillic where lj nj dž are common in Latin (the
// letter pairs below weigh that), and where they are found they never begin
// a word, and дж follows only над- од- под- пред-.
constexpr int kCyrillicPairOutOfPlace = Nats(9.8);
// A bracket before a word that the word does not close, or after a word
// that it did not open.
constexpr int kUnclosed = Nats(4.6);
// Latin text has a foreign word (Windows, show, WiFi) now and then, spelt
// with English letter shares and letter pairs, and capitals anywhere. The
// pairs make an English word cheaper than its letters alone, so that "wuh"
// is dearer than "web"; a foreign word costs this much besides.
constexpr int kForeignWord = Nats(11);
constexpr int kForeignWordLength = 3;  // "we", "qu" are too short to tell
// A word with q w x y joined to another by _ or to a digit (week_start,
// win32, x86_64) is program text, English at any length. Without those
// letters both YUSCII readings of it are the same.
constexpr int kIdentifierWord = Nats(2);
// A word of the list of those Latin text takes from English as they are
// (Windows, web, Wi-Fi) is foreign at a glance: it costs its English
// letters and this, at any length. Read as Cyrillic YUSCII, its bytes are
// no Serbian word (Њиндоњс, Њи-Фи, Еџит), which the letter pairs alone do
// not see; that reading pays the other.
constexpr int kKnownForeignWord = Nats(2);
constexpr int kForeignWordAsCyrillic = Nats(6);
// A Roman numeral with an X in it (XXI vek, Luj XIV) costs this in place of
// its letters, which are few and dear in Serbian; a lone X may as well be
// a lone Џ.
constexpr int kRomanNumeral = Nats(7);
// Latin text has acronyms with q w x y in them (XML, XPM, WWW, WC), where
// Cyrillic text has few with Љ Њ Џ: an all-capital word of a-z with two
// letters and no vowel, or more letters and one vowel at most, costs this
// and each of its letters as one of 26, if that is less. Cyrillic words in
// capitals (КЉУЧ, РАДЊУ, ОДЕЉАК, ЉУ) have č ć š ž đ or vowels in their
// Latin reading.
constexpr int kAcronym = Nats(5);
// An x right after a number is a times sign (2x dnevno, 4x6, 1920x1080).
constexpr int kTimesSign = Nats(2);
constexpr int kAcronymLetter = Nats(3.26);  // ln 26
// Read as Cyrillic YUSCII, a word with Љ Њ Џ (q w x) is mostly a form of
// the dictionary in Serbian text, and a made-up word seldom: the letters
// alone cannot tell њоке (gnocchi; the Latin reading "woke") from Еџец
// ("Exec"). A form costs that reading less by the one, any other word more
// by the other, which is less, as names and new words (Њузбин, крајњост)
// are no forms either.
constexpr int kLexiconForm = Nats(3);
constexpr int kNoLexiconForm = Nats(2);

// The Serbian alphabet in Cyrillic order. A Latin letter shares the index
// of its Cyrillic one, so the two YUSCII readings of a text cost the same
// except where lj nj dž and q w x tell them apart.
constexpr char16_t kCyrillicSmall[] = u"абвгдђежзијклљмнњопрстћуфхцчџш";
constexpr char16_t kCyrillicCapital[] = u"АБВГДЂЕЖЗИЈКЛЉМНЊОПРСТЋУФХЦЧЏШ";
constexpr char16_t kLatinSmall[] = u"abvgdđežzijkl\0mn\0oprstćufhcč\0š";
constexpr char16_t kLatinCapital[] = u"ABVGDĐEŽZIJKL\0MN\0OPRSTĆUFHCČ\0Š";
constexpr int kAlphabetSize = 30;
static_assert(kLexiconAlphabet == std::u16string_view(kCyrillicSmall, kAlphabetSize));
static_assert(std::size(kCyrillicSmall) == kAlphabetSize + 1 &&
              std::size(kCyrillicCapital) == kAlphabetSize + 1 &&
              std::size(kLatinSmall) == kAlphabetSize + 1 &&
              std::size(kLatinCapital) == kAlphabetSize + 1);

// The alphabet in two rows, as clang-format would not.
// clang-format off
enum Letter : std::uint8_t {
  kA, kB, kV, kG, kD, kDj, kE, kZh, kZ, kI, kJ, kK, kL, kLj, kM,
  kN, kNj, kO, kP, kR, kS, kT, kTj, kU, kF, kH, kC, kCh, kDzh, kSh,
};
// clang-format on

constexpr bool IsNoWordAlone(int letter) {
  return letter == kDj || letter == kZh || letter == kLj || letter == kNj || letter == kTj ||
         letter == kCh || letter == kDzh || letter == kSh;
}

// Share of each letter among the letters of ordinary Serbian prose, in
// per mille.
constexpr double kLetterShare[kAlphabetSize] = {
    110, 15, 35, 17, 34, 2,  85, 7, 16, 95, 45, 36, 28, 5,   32,
    58,  5,  90, 28, 48, 49, 45, 9, 43, 3,  8,  10, 11, 0.5, 9,
};

constexpr double kLetterMass = 0.8;           // of all characters
constexpr double kForeignAsciiLetter = 1e-6;  // q w x y in a Serbian word
constexpr double kOtherLetter = 3e-6;         // á ë ы я ...

enum : std::uint8_t {
  kLetter = 1,
  kUpper = 2,
  kLatin = 4,
  kCyrillic = 8,
  kOdd = 16,       // ASCII punctuation that YUSCII uses for letters
  kCloser = 32,    // punctuation that a word does not follow without a space
  kNotAlone = 64,  // a letter that is no word by itself
  kRoman = 128,    // I V X L C D M in a Latin page
};

constexpr std::uint8_t kNoCyrillic = 31;
constexpr std::uint8_t kEnglishEdge = 26, kNoEnglish = 27;

// A letter that no foreign word in Latin letters has: Cyrillic, č ć đ š ž.
constexpr std::int16_t kNoForeignWord = -1000;

// A byte as one page reads it.
struct ByteClass {
  std::int16_t cost = 0;
  std::uint8_t flags = 0;
  std::uint8_t cyrillic = kNoCyrillic;  // the Letter of a Serbian Cyrillic letter
  std::uint8_t index = kNoCyrillic;     // the Letter of a Serbian letter of either script
  std::uint8_t english = kNoEnglish;    // a-z as 0-25, for English letter pairs
  std::uint8_t spelt = kNoEnglish;      // the byte's letter a-z as 0-25, in any script
  std::uint8_t before = 0;              // an odd mark before a letter only
  std::uint8_t after = 0;               // an odd mark after a letter only
  std::uint8_t inside = 0;              // an odd mark between two letters
  // How much dearer the letter is in a Serbian word than in an English one.
  std::int16_t overForeign = kNoForeignWord;
};

using ByteClasses = std::array<ByteClass, 256>;

// The Letter of a Serbian letter of either script, or -1.
int AlphabetIndex(char16_t c) {
  for (int i = 0; i < kAlphabetSize; ++i) {
    if (c == kCyrillicSmall[i] || c == kCyrillicCapital[i]) return i;
    if (c != 0 && (c == kLatinSmall[i] || c == kLatinCapital[i])) return i;
  }
  return -1;
}

// The ASCII marks that YUSCII reads as Ž Š Đ Ć Č ž š đ ć č (Ж Ш Ђ Ћ Ч ...).
bool IsYusciiPosition(unsigned char b) {
  switch (b) {
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '~': return true;
    default: return false;
  }
}

// How often a character that is no letter turns up in Serbian text.
double NonLetterProbability(char16_t c) {
  if (c == ' ' || c == '\n' || c == '\r' || c == '\t') return 0.15;
  if (c < 0x20 || c == 0x7F) return 1e-8;
  if (c >= '0' && c <= '9') return 0.005;
  switch (c) {
    case '.':
    case ',':
    case ';':
    case ':':
    case '!':
    case '?':
    case '-':
    case '(':
    case ')':
    case '"':
    case '\'':
    case '/': return 0.005;
    case '#':
    case '$':
    case '%':
    case '&':
    case '*':
    case '+':
    case '<':
    case '=':
    case '>':
    case '_': return 5e-4;
    // Common in markup and code, which is ASCII too.
    case '[':
    case ']':
    case '{':
    case '}': return 4e-4;
    case '@':
    case '\\':
    case '|':
    case '~':
    case '^':
    case '`': return 1e-4;
    // Typography of Serbian text.
    case u'„':
    case u'“':
    case u'”': return 1e-3;
    case u'‘':
    case u'’':
    case u'–':
    case u'—':
    case u'…':
    case u'«':
    case u'»':
    case 0xA0:
    case u'€':
    case u'§':
    case u'°': return 5e-4;
    default: break;
  }
  if (c >= 0x80 && c <= 0x9F) return 1e-9;      // C1 controls, unassigned
  if (c >= 0x2200 && c <= 0x25FF) return 1e-7;  // maths, box drawing, blocks
  return 1e-6;                                  // Greek of CP437, other signs
}

// How often a character that is no letter turns up in English text and in
// programs.
double ForeignNonLetterProbability(char16_t c) {
  if (c == ' ' || c == '\n' || c == '\r' || c == '\t') return 0.15;
  if (c < 0x20 || c >= 0x7F) return c < 0x80 ? 1e-8 : 1e-9;
  if (c >= '0' && c <= '9') return 0.005;
  switch (c) {
    case '@':
    case '\\':
    case '^':
    case '`':
    case '~':
    case '$':
    case '%':
    case '?': return 0.002;
    default: return 0.01;
  }
}

// ASCII Serbian is either typed without marks (c for c č ć, s for s š, z
// for z ž, d for d đ) or text that happens to have none: half of each.
double PlainShare(int letter) {
  switch (letter) {
    case kC: return kLetterShare[kC] + (kLetterShare[kCh] + kLetterShare[kTj]) / 2;
    case kS: return kLetterShare[kS] + kLetterShare[kSh] / 2;
    case kZ: return kLetterShare[kZ] + kLetterShare[kZh] / 2;
    case kD: return kLetterShare[kD] + kLetterShare[kDj] / 2;
    default: return kLetterShare[letter];
  }
}

// Share of each ASCII letter a-z in English, the most common text in ASCII
// that is not Serbian, in per mille.
constexpr double kEnglishShare[26] = {
    82, 15, 28, 43, 127, 22, 20, 61, 70, 1.5, 8,   40, 24,
    67, 75, 19, 1,  60,  63, 91, 28, 10, 24,  1.5, 20, 0.7,
};

enum class Model { serbian, plain, foreign };

// Byte b read as c; yuscii: the page reads the odd marks as letters;
// plain: letters counted as in text typed without marks; foreign: ASCII
// letters as in English.
ByteClass Classify(char16_t c, unsigned char b, bool yuscii, Model model) {
  const bool plain = model == Model::plain;
  ByteClass out;
  if (IsLatinLetter(c) || IsCyrillicLetter(c)) {
    out.flags = kLetter | (IsLatinLetter(c) ? kLatin : kCyrillic) | (IsUpperLetter(c) ? kUpper : 0);
    const int letter = AlphabetIndex(c);
    double p;
    if (model == Model::foreign) {
      p = c < 0x80 ? kLetterMass * kEnglishShare[(c | 0x20) - 'a'] / 1000 : kOtherLetter;
    } else if (letter >= 0) {
      if (out.flags & kCyrillic) out.cyrillic = static_cast<std::uint8_t>(letter);
      out.index = static_cast<std::uint8_t>(letter);
      if (IsNoWordAlone(letter)) out.flags |= kNotAlone;
      p = kLetterMass * (plain ? PlainShare(letter) : kLetterShare[letter]) / 1000;
    } else if (c == 'q' || c == 'w' || c == 'x' || c == 'y' || c == 'Q' || c == 'W' || c == 'X' ||
               c == 'Y') {
      p = kLetterMass * kForeignAsciiLetter;
    } else {
      p = kOtherLetter;
    }
    out.cost = static_cast<std::int16_t>(CostOf(p));
    if (c < 0x80) out.english = static_cast<std::uint8_t>((c | 0x20) - 'a');
    if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')
      out.spelt = static_cast<std::uint8_t>((b | 0x20) - 'a');
    if (c < 0x80 && std::u16string_view(u"IVXLCDM").find(c) != std::u16string_view::npos) {
      out.flags |= kRoman;
    }
    if (model == Model::foreign) {
      out.overForeign = 0;
    } else if (c < 0x80) {
      out.overForeign = static_cast<std::int16_t>(
          out.cost - CostOf(kLetterMass * kEnglishShare[(c | 0x20) - 'a'] / 1000));
    }
    return out;
  }
  if (model == Model::foreign) {
    // English and program text: marks come often, anywhere.
    out.cost = static_cast<std::int16_t>(CostOf(ForeignNonLetterProbability(c)));
    return out;
  }
  out.cost = static_cast<std::int16_t>(CostOf(NonLetterProbability(c)));
  switch (c) {
    case ')':
    case ']':
    case '}':
    case ';':
    case '=':
    case '<':
    case '>':
    case '+':
    case '*':
    case '&':
    case '%':
    case '$':
    case '#':
    case '!':
    case '?':
    case ',':
    case ':': out.flags |= kCloser; break;
    default: break;
  }
  if (!yuscii && IsYusciiPosition(b)) {
    out.flags |= kOdd;
    // Brackets and braces open before a word and close after it in ordinary
    // text, and '@' sits inside mail addresses; the rest next to a letter
    // is odd.
    const bool opener = b == '[' || b == '{', closer = b == ']' || b == '}';
    out.before = static_cast<std::uint8_t>(opener ? Nats(2.3) : Nats(4.6));
    out.after = static_cast<std::uint8_t>(closer ? Nats(2.3) : Nats(4.6));
    out.inside = static_cast<std::uint8_t>(b == '@' ? 0 : Nats(9.2));
  }
  return out;
}

// The readings: the five 8-bit pages in the order of the Encoding values,
// then ASCII as Serbian without marks and ASCII as English, which go for
// UTF-8 and need only the ASCII half of CP1250.
constexpr CodePage kPages[] = {CodePage::Cp1250,      CodePage::Cp1251,         CodePage::Iso8859_5,
                               CodePage::LatinYuscii, CodePage::CyrillicYuscii, CodePage::Cp1250,
                               CodePage::Cp1250};
constexpr Encoding kEncodings[] = {
    Encoding::cp1250,         Encoding::cp1251, Encoding::iso8859_5, Encoding::yusciiLatin,
    Encoding::yusciiCyrillic, Encoding::utf8,   Encoding::utf8};
constexpr int kReadingCount = 7;
constexpr int kCp1250 = 0, kCp1251 = 1, kIso8859_5 = 2, kLatinYuscii = 3, kCyrillicYuscii = 4,
              kPlainAscii = 5, kForeignAscii = 6;

// ASCII that is not Serbian must look clearly foreign to be taken so: a
// short Serbian sample can match English letter shares by chance.
constexpr int kForeignPrior = Nats(12);

// The pages that read ASCII as ASCII, and give it the same costs.
constexpr bool SharesAscii(int reading) { return reading <= kIso8859_5; }

const std::array<ByteClasses, kReadingCount>& Classes() {
  static const std::array<ByteClasses, kReadingCount> classes = [] {
    std::array<ByteClasses, kReadingCount> built{};
    for (int reading = 0; reading < kReadingCount; ++reading) {
      const CodePage page = kPages[reading];
      const bool yuscii = page == CodePage::LatinYuscii || page == CodePage::CyrillicYuscii;
      for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const char16_t c = DecodeByte(page, byte);
        const Model model = reading == kPlainAscii     ? Model::plain
                            : reading == kForeignAscii ? Model::foreign
                                                       : Model::serbian;
        built[reading][byte] = Classify(c, byte, yuscii, model);
      }
    }
    return built;
  }();
  return classes;
}

constexpr bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }

// Whether byte, just after a word, is a ] or } that no [ or { before the
// word opened, in a page that reads them as brackets.
constexpr bool UnopenedCloser(std::uint8_t flags, unsigned char byte, unsigned char opener) {
  return (flags & kOdd) && (byte == ']' || byte == '}') && opener != byte - 2;
}

// Whether a word from first to last is wrapped in a pair of marks that
// YUSCII reads as letters.
bool Wrapped(unsigned char first, unsigned char last) {
  return (first == '[' && last == ']') || (first == '{' && last == '}') ||
         (first == '`' && last == '`');
}

// Costs of two letters in a row within a word, by the letter, capital and
// script bits of both: one script per word, no capital after a small letter.
using PairCosts = std::array<std::int16_t, 256>;

constexpr PairCosts MakePairCosts() {
  PairCosts costs{};
  for (int previous = 0; previous < 16; ++previous) {
    for (int current = 0; current < 16; ++current) {
      if (!(previous & current & kLetter)) continue;
      int cost = 0;
      if ((previous ^ current) & (kLatin | kCyrillic)) cost += kScriptSwitch;
      if ((current & kUpper) && !(previous & kUpper)) cost += kCaseFlip;
      costs[previous << 4 | current] = static_cast<std::int16_t>(cost);
    }
  }
  return costs;
}

constexpr PairCosts kPairCosts = MakePairCosts();

// лј нј дж by the Letter of both; kNoCyrillic has none.
using CyrillicPairs = std::array<std::array<bool, 32>, 32>;

constexpr CyrillicPairs MakeCyrillicPairs() {
  CyrillicPairs pairs{};
  pairs[kL][kJ] = pairs[kN][kJ] = pairs[kD][kZh] = true;
  return pairs;
}

constexpr CyrillicPairs kCyrillicPairs = MakeCyrillicPairs();

// Up to the first four letters of a word, five bits a letter.
constexpr int kHeadLength = 4;
constexpr std::uint32_t Head(std::uint32_t head, std::uint8_t letter) { return head << 5 | letter; }
template <std::size_t N>
constexpr std::uint32_t HeadOf(const Letter (&letters)[N]) {
  std::uint32_t head = 0;
  for (const Letter letter : letters) head = Head(head, letter);
  return head;
}

// Whether a word so far is од- над- под- пред-: the prefixes before ж that
// give the дж of Cyrillic.
constexpr bool DzhPrefix(std::uint32_t head) {
  constexpr Letter od[] = {kO, kD}, nad[] = {kN, kA, kD}, pod[] = {kP, kO, kD},
                   pred[] = {kP, kR, kE, kD};
  return head == HeadOf(od) || head == HeadOf(nad) || head == HeadOf(pod) || head == HeadOf(pred);
}

// How much dearer, in tenths of a nat, a letter is after another (or at the
// start of a word, or the word's end after a letter: place kWordEdge) than
// on its own. One table for both scripts, so that the two YUSCII readings
// cost the same but for lj nj dž: Latin l+j n+j d+ž are mostly one letter,
// and cost what that letter's share makes them. Counted from the words of
// hunspell-sr (GPL-2+, LGPL-2.1 or MPL-1.1, as tests/data/README.md says).
constexpr int kWordEdge = 30;
// clang-format off
constexpr std::int8_t kLetterPairs[31][31] = {
    // Made by scripts/make-detect-samples --pairs from hunspell-sr.
    {68, 0, -5, -2, -2, -8, 33, -5, -3, 37, -4, 0, -6, 3, -4, -9, -15, 29, 5, -3, 1, -6, 10,
     13, -2, -1, -11, -7, -4, -6, -5},
    {-6, 59, 34, 38, 15, 34, -8, 34, 23, -4, 0, 41, -7, -13, 27, 14, 18, -7, 46, -9, 34, 57,
     67, -12, 37, 38, 42, 68, 4, 47, 23},
    {-11, 57, 59, 28, 27, 21, -3, 40, 44, -7, 0, 15, 9, -11, 53, 4, 16, -6, 41, 4, 13, 42, 46,
     6, 57, 36, 5, 9, 16, 26, 5},
    {-4, 28, 13, 68, 13, 30, -2, 39, 10, 1, 39, 46, -11, 0, 8, 5, -1, -10, 44, -10, 31, 38, 66,
     -9, 24, 23, 43, 41, -1, 66, 6},
    {-2, 5, 1, 6, 41, 38, -9, 18, 16, -5, 2, 37, 9, 3, 5, -1, 2, -7, 36, -4, 8, 46, 49, -8, 24,
     18, 37, 42, 26, 19, 9},
    {-7, 50, 59, 49, 54, 31, -16, 21, 50, -7, 53, 49, 57, 44, 38, 33, 35, 4, 56, 65, 36, 63,
     48, -18, 24, 17, 50, 49, 23, 47, 25},
    {31, 2, -5, -4, -7, -13, 45, -8, -5, 31, 3, -2, -5, -10, -3, -9, -9, 15, 0, -6, -3, -4, 0,
     13, -3, -1, 7, -1, 3, -6, -2},
    {-6, -3, 10, 18, -7, -13, -11, 43, 56, -9, 8, 50, 16, -11, 10, -3, -10, 14, 62, 27, 66, 58,
     54, -10, 46, 45, 56, 55, -8, 53, 15},
    {-11, -9, -3, -9, -7, 31, 4, 56, 59, -3, 9, 68, -1, 14, -5, 0, 18, -5, 50, 9, 79, 72, 67,
     -1, 59, 58, 59, 68, 26, 67, 18},
    {49, 6, -5, 3, 4, 10, 46, 4, -10, 61, -14, -1, 0, 4, 1, -2, -2, 13, 8, 3, -4, -1, -19, 44,
     -2, 2, -11, -10, 5, -4, -9},
    {-12, 20, 26, 23, 10, 42, -15, 59, 18, 11, 74, 5, 11, 40, 9, 7, 37, 10, 26, 34, 0, 21, 47,
     -13, 17, 24, 20, 5, -5, 20, 15},
    {-7, 42, 9, 47, 49, 60, 10, 66, 63, -6, 34, 89, -2, 3, 23, 20, 16, -10, 52, -2, 4, 5, 35,
     -7, 29, 32, 7, 28, 32, 19, 2},
    {-8, 13, 22, 15, 11, 57, -7, 32, 24, -9, 67, 13, 83, 70, 14, 2, 45, -9, 23, 55, 17, 13, 46,
     -8, 5, 18, 19, 16, 13, 26, 12},
    {-8, 47, 48, 46, 33, 44, -15, 50, 63, -8, 65, -1, 70, 57, 38, 13, 37, 14, 69, 77, 14, 47,
     61, -13, 36, 51, 25, 12, 13, 18, 4},
    {-7, -4, 38, 40, 16, 54, -9, 29, 27, -6, 1, 27, 10, -8, 58, 10, 16, -7, -2, 9, 14, 39, 28,
     -6, 4, 40, 33, 9, 5, 24, 5},
    {-2, 27, 27, -1, -2, 1, 1, 13, 10, -9, 37, 5, 37, 26, 41, 69, 68, -7, 37, 49, 3, 0, 41, 1,
     2, 10, 1, 1, -10, 23, -7},
    {-8, 65, 74, 40, 42, 46, -23, 52, 65, 2, 68, 23, 72, 48, 69, 79, 61, 23, 71, 80, 22, 79,
     63, 7, 55, 54, 25, 25, 38, 33, 22},
    {32, -9, -14, -11, -10, -3, 32, -9, -3, 26, -3, 0, -7, -2, -8, -3, 6, 29, -6, -4, -11, 1,
     13, 17, -7, -3, 5, 1, 6, -6, 8},
    {-2, 50, 62, 50, 47, 40, -4, 62, 65, 3, 11, 19, -5, -10, 46, 18, 23, -12, 59, -15, 7, 11,
     32, -4, 26, 26, 17, 7, 24, 8, 23},
    {-8, 3, 12, 3, 5, 0, -8, 1, 10, -3, 14, 0, 16, 4, 3, 6, 11, -6, 14, 57, 3, 10, 25, -3, 5,
     2, 10, 3, -1, 5, 5},
    {1, 31, 5, 40, 40, 60, 0, 66, 63, 4, 6, -14, -2, 19, 1, 8, 32, 8, -6, 16, 51, -18, 77, -2,
     1, 3, 8, 67, 32, 65, 11},
    {-1, 39, 5, 40, 30, 63, -3, 58, 67, -11, 17, 6, 17, 6, 23, 7, 19, -4, 15, -4, 16, 47, 64,
     -1, 25, 20, 34, 28, 55, 29, -4},
    {8, 67, 52, 55, 71, 48, -2, 54, 67, -7, 53, 15, 58, 41, 49, 21, 27, 22, 49, 81, 46, 80, 65,
     3, 41, 56, 51, 65, 40, 64, -18},
    {24, -11, 4, -8, -6, -11, 29, -17, -7, 27, -4, -5, -8, -8, -9, 0, 2, 24, -7, -4, -5, -6,
     -16, 38, 2, -7, -3, -10, -8, -16, 29},
    {-2, 48, 68, 31, 52, 40, -6, 35, 37, -10, 25, 15, -6, 6, 29, 16, 55, -9, 54, -4, 12, 9, 35,
     -6, 49, 37, 43, 33, 31, 45, 9},
    {-6, 34, 4, 57, 42, 39, -7, 45, 58, -7, 22, 43, 0, 16, 13, 6, 13, -9, 40, -2, 41, 9, 34,
     -5, 31, 46, 58, 34, 30, 21, 11},
    {-10, 34, 9, 43, 54, 50, -5, 56, 70, -10, 9, 6, 32, 34, 21, 26, 29, 19, 51, 9, 79, 63, 67,
     12, 32, 30, 70, 68, 26, 47, -8},
    {-7, 57, 15, 67, 61, 49, -10, 55, 68, -7, 15, -12, 19, 16, 17, -6, 11, 13, 50, 48, 78, 55,
     65, -2, 35, 56, 48, 66, 40, 65, 4},
    {-6, 2, 35, 25, 46, 23, -10, 29, 42, -14, 33, 51, 37, 35, 26, 55, 38, -3, 26, 40, 52, 27,
     40, -8, 31, 30, 42, 40, 14, 39, 15},
    {-3, 38, 15, 46, 45, 47, -7, 53, 67, -4, 22, -9, 12, -14, 9, 5, -15, 12, 8, 33, 65, -11,
     -9, -4, 56, 24, 18, -5, 39, 63, 5},
    {11, -13, 0, -9, -9, -5, 13, -7, -9, 9, 2, -7, 2, 9, -10, 2, 25, 4, -16, 2, -7, 4, 13, -3,
     -12, -15, 2, 0, -11, -7, 108},
};
// clang-format on

// The same for English, a-z and kEnglishEdge, counted from the licence texts
// of Debian's base-files.
// clang-format off
constexpr std::int8_t kEnglishPairs[27][27] = {
    {73, -9, -2, 3, 78, 14, -5, 67, 8, -1, -10, -11, -6, -12, 75, 0, -2, -8, 0, -8, 8, -3, 7,
     11, -3, 20, 7},
    {3, 45, 42, 41, -3, 49, 44, 53, 1, -37, 32, -20, 22, 59, 8, 32, 17, -7, 11, 28, -20, 40,
     42, 26, -18, 6, 21},
    {-2, 53, 7, 61, -8, 42, 53, -10, 4, 23, -10, -4, 57, 67, -14, 57, 2, 16, 44, -3, -7, 49,
     51, 35, 37, 15, 15},
    {5, 52, 61, 5, -8, 34, 12, 61, -10, -4, 40, 23, 44, 66, 1, 55, 25, 27, 20, 47, 3, 14, 19,
     34, 15, 14, -9},
    {9, 26, -3, -10, 16, 8, 7, 40, 19, 34, 52, 7, 2, -6, 35, 8, -20, -9, -3, 19, 37, -2, 11,
     -22, 13, 26, -8},
    {10, 49, 58, 56, 6, -4, 48, 58, -5, 19, 37, 21, 52, 63, -9, 52, 22, -5, 42, 2, 2, 44, 47,
     31, -3, 11, -9},
    {0, 44, 53, 51, -7, 29, 2, -13, 0, 14, 32, 13, 18, 0, 18, 10, 17, -9, 23, 42, 4, 40, 42,
     26, 36, 6, -5},
    {-9, 42, 62, 45, -16, 58, 53, 62, -6, 23, 41, 42, 57, 43, 0, 57, 26, 24, 33, 5, 19, 49, 35,
     35, 21, 15, 4},
    {10, -15, -12, 5, 10, -8, -9, 70, 40, 31, 15, 0, -2, -12, -5, 8, 12, 11, -9, -4, 26, -12,
     59, 10, 64, -17, 44},
    {-1, 14, 23, 22, -17, 19, 14, 23, 31, -16, 2, 22, 18, 28, -1, 2, -13, 29, 27, 32, -21, 10,
     12, -4, 18, -24, 23},
    {3, 32, 41, 40, -6, 37, 32, 41, -1, 2, 20, 11, 36, 2, 49, 35, 5, 47, -6, 49, 12, 28, 30,
     14, 35, -6, -11},
    {-4, 41, 39, 2, -5, 13, 41, 61, -15, 22, 40, -11, 56, 66, 7, 55, 25, 36, 11, 19, -4, 14,
     34, 34, -13, 14, 1},
    {-12, -9, 27, 55, -8, 52, 47, 57, -1, 18, 36, 22, -1, 30, -4, -13, 21, 62, -4, 65, -5, 19,
     46, 30, 51, 9, 1},
    {6, 59, 0, -15, 5, 10, -18, 67, 14, 9, -2, 15, 32, 28, 2, 30, 21, 54, -10, -6, 6, -1, 56,
     40, -7, 20, -3},
    {49, 7, 7, -3, 31, -17, -3, 38, 34, 31, 15, 6, -8, -12, 26, -9, 34, -11, 10, 4, -13, -12,
     -4, 14, 24, -10, 6},
    {-9, 48, 57, 28, -1, 52, 31, 14, 4, 18, 35, -13, 29, 46, 0, -11, 21, -13, 25, 8, -13, 43,
     46, 30, -16, 9, 26},
    {31, 17, 26, 25, 37, 22, 17, 26, 34, -13, 5, 25, 21, 31, 34, 21, -10, 32, 30, 35, -36, 13,
     15, -1, 21, -21, 42},
    {-6, 16, 5, 9, -6, 18, 7, 68, -5, 29, -22, 27, -8, 26, 0, 10, 32, 12, 1, 10, 16, 6, 10, 41,
     -6, 21, -4},
    {14, 58, 11, 38, -7, 20, 33, 2, 0, 27, 8, 18, 26, 72, 1, 0, 5, 56, 4, -2, -5, 53, 44, 39,
     19, 19, -9},
    {4, 40, 71, 47, 0, 42, 61, -22, -7, 32, 49, 12, 36, 42, -1, 26, 35, 3, 5, 23, 16, 57, -4,
     44, -1, 23, -1},
    {10, -15, -5, -1, 17, 28, 5, 59, 10, 20, 38, -2, -12, -5, 40, 6, 23, -6, -9, -8, 40, 46,
     48, 21, 54, 12, 1},
    {-6, 40, 49, 48, -20, 44, 40, 49, -7, 10, 28, 48, 43, 54, 14, 43, 13, 55, 53, 57, 46, 36,
     38, 22, 43, 2, 39},
    {-11, 42, 51, 50, 5, 47, 42, -15, -12, 12, 30, 14, 46, 11, -11, 46, 15, 10, 28, 60, 48, 38,
     5, 24, 46, 4, 6},
    {0, 26, -18, 34, -8, 31, 26, 1, 9, -4, 14, 34, 8, 40, 43, -16, -1, 41, 39, -13, 32, 22, 24,
     -3, -7, -12, 18},
    {26, 32, 57, 55, 25, 52, 47, 57, 12, 18, 35, 30, 29, 36, -12, 17, 21, 4, 11, 37, 54, 43,
     46, 30, 29, -23, -14},
    {-11, 6, 15, 14, -9, 11, 6, 15, -11, -24, -6, 14, 9, 20, 23, -2, -21, 21, 19, 23, 12, 2, 4,
     -12, 9, -32, -1},
    {-7, -7, -7, -2, 15, -6, -1, 11, 0, -4, 9, -4, -6, 8, -3, -10, 7, 8, -1, -7, 2, -3, -14,
     15, -3, 15, 94},
};
// clang-format on

constexpr int kLatinLJ = -25, kLatinNJ = -21, kLatinDZh = -24;  // from the same counts

// The pair cost of Latin first + second where they may be a digraph, or 0.
constexpr int LatinDigraph(int first, int second) {
  if (second == kJ && first == kL) return kLatinLJ;
  if (second == kJ && first == kN) return kLatinNJ;
  if (second == kZh && first == kD) return kLatinDZh;
  return 0;
}

// The running cost of one reading, fed the sample piece by piece.
class Reading {
 public:
  // rank: the earlier of two readings of the same cost wins.
  Reading(int page, int rank)
      : m_page(page),
        m_rank(rank),
        m_classes(&Classes()[page]),
        m_lexicon(page == kCyrillicYuscii) {
    if (page == kForeignAscii) {
      m_state.cost = kForeignPrior;
      m_state.english = true;
    }
  }

  int page() const { return m_page; }
  int rank() const { return m_rank; }
  std::int64_t cost() const { return m_state.cost; }
  // With the word or the odd mark after a letter that ends the sample.
  std::int64_t FinalCost() const {
    if (m_state.previous & kLetter) return m_state.cost - m_state.ForeignSaving(false);
    const bool pending = (m_state.previous & kOdd) && m_state.oddAfterLetter;
    if (!pending) return m_state.cost;
    return m_state.cost + m_state.oddAfter +
           (UnopenedCloser(m_state.previous, m_state.previousByte, m_state.opener) ? kUnclosed : 0);
  }

  // Pages that read ASCII alike and stand where another stands go on alike
  // through ASCII.
  bool TwinOnAscii(const Reading& other) const {
    return SharesAscii(m_page) && SharesAscii(other.m_page) && m_state == other.m_state;
  }
  void CopyState(const Reading& other) { m_state = other.m_state; }

  void Feed(const unsigned char* text, std::size_t begin, std::size_t end) {
    const ByteClasses& classes = *m_classes;
    // A local copy: the text's bytes could alias the members.
    State s = m_state;
    for (std::size_t i = begin; i < end; ++i) {
      const unsigned char byte = text[i];
      const ByteClass& c = classes[byte];
      const std::uint8_t flags = c.flags;
      s.cost += c.cost;
      const bool letter = flags & kLetter;
      if (letter == static_cast<bool>(s.previous & kLetter)) {
        if (letter) {
          const int pair = kPairCosts[(s.previous & 15) << 4 | (flags & 15)];
          s.cost += pair;
          s.overForeign += pair;  // YouTube, WiFi
          if (!((s.previous ^ flags) & (kLatin | kCyrillic))) s.AddPair(flags, c.index);
          s.AddEnglish(c.english);
          if (kCyrillicPairs[s.previousCyrillic][c.cyrillic]) {
            const bool outOfPlace = s.wordLength == 1 || (c.cyrillic == kZh && !DzhPrefix(s.head));
            if (outOfPlace) s.cost += kCyrillicPairOutOfPlace;
          }
          if (!(flags & kUpper) && s.capitals >= 2) s.cost += kCapsTail;
        } else {
          if ((s.previous & kOdd) && s.oddAfterLetter) s.cost += s.oddAfter;
          if (flags & kOdd) s.Odd(c, false);
        }
      } else if (letter) {  // a word begins
        s.wordStart = byte;
        s.wordLength = 0;
        s.previousIndex = kWordEdge;
        s.AddPair(flags, c.index);
        s.previousEnglish = kEnglishEdge;
        s.AddEnglish(c.english);
        s.opener = (s.previous & kOdd) && (s.previousByte == '[' || s.previousByte == '{')
                       ? s.previousByte
                       : 0;
        s.wordStartCost = s.cost - c.cost;
        s.spelling = 0;
        s.foreignLetters = false;
        s.afterDigit = IsDigit(s.previousByte);
        s.joined = s.afterDigit || s.previousByte == '_';
        s.digraphLetter = false;
        s.vowels = 0;
        s.roman = true;
        s.romanTen = false;
        if (s.previous & kCloser) s.cost += kAfterCloser;
        if (s.previous & kOdd) s.cost += s.oddAfterLetter ? s.oddInside : s.oddBefore;
        const std::uint8_t script = flags & (kLatin | kCyrillic);
        if (s.lastScript != 0 && script != s.lastScript) s.cost += kWordScriptSwitch;
        s.lastScript = script;
      } else {  // a word ends
        s.AddPair(s.previous, kWordEdge);
        s.AddEnglish(kEnglishEdge);
        s.cost -= s.ForeignSaving(byte == '_' || IsDigit(byte));
        if (s.digraphLetter) s.cost += s.LexiconCost();
        if (Wrapped(s.wordStart, s.previousByte)) s.cost += kWrapped;
        if (s.opener != 0 && byte != s.opener + 2) s.cost += kUnclosed;  // [ ] and { }
        if (UnopenedCloser(flags, byte, s.opener)) s.cost += kUnclosed;
        if (s.wordLength == 1 && (s.previous & kNotAlone)) s.cost += kLoneLetter;
        if (flags & kOdd) s.Odd(c, true);
      }
      if (letter && m_lexicon) s.Remember(c.cyrillic);
      s.wordLength = letter ? s.wordLength + 1 : 0;
      if (letter) s.Spell(c.spelt, flags);
      s.overForeign = letter ? s.overForeign + c.overForeign : 0;
      s.capitals = (flags & kUpper) ? s.capitals + 1 : 0;
      s.previousIndex = c.index;
      s.previousEnglish = c.english;
      if (!letter) {
        s.head = 0;
      } else if (s.wordLength <= kHeadLength) {
        s.head = Head(s.head, c.cyrillic);
      }
      s.previousCyrillic = c.cyrillic;
      s.previous = flags;
      s.previousByte = byte;
    }
    m_state = s;
  }

 private:
  struct State {
    std::int64_t cost = 0;
    std::uint8_t previous = 0;  // flags of the previous character
    std::uint8_t previousCyrillic = kNoCyrillic;
    std::uint32_t head = 0;    // the word's first Cyrillic letters, see Head
    unsigned char opener = 0;  // the [ or { just before this word
    unsigned char previousByte = 0;
    std::uint8_t lastScript = 0;  // of the last word
    int capitals = 0;             // capitals in a row just before
    int wordLength = 0;           // letters so far in this word
    unsigned char wordStart = 0;  // the byte of its first letter
    // The odd mark just before, if any.
    int oddBefore = 0, oddAfter = 0, oddInside = 0;
    bool oddAfterLetter = false;
    int overForeign = 0;                       // of the word so far
    std::uint8_t previousIndex = kNoCyrillic;  // the Letter of the letter before
    std::uint8_t previousEnglish = kNoEnglish;
    bool english = false;  // the English reading
    // The word so far: the spelling of its bytes (see SpellNext), whether
    // they have any of q w x y, whether it could be a Roman numeral and has
    // an X, and the cost before it.
    std::uint64_t spelling = 0;
    bool foreignLetters = false;
    bool afterDigit = false;  // the word follows a digit
    bool joined = false;      // a digit or _
    int vowels = 0;           // a e i o u
    // In Cyrillic YUSCII, the word's letters and whether it has Љ Њ Џ.
    std::array<std::uint8_t, kLexiconLongest> letters{};
    bool digraphLetter = false;
    bool roman = false, romanTen = false;
    std::int64_t wordStartCost = 0;

    void Spell(std::uint8_t index, std::uint8_t flags) {
      spelling = SpellNext(spelling, index);
      foreignLetters |=
          index == 'q' - 'a' || index == 'w' - 'a' || index == 'x' - 'a' || index == 'y' - 'a';
      vowels += index < 26 && ((0x104111u >> index) & 1);  // a e i o u
      roman = roman && (flags & kRoman);
      romanTen |= index == 'x' - 'a';
    }

    // The same in English: what the English reading costs, and in the
    // others what a foreign word costs.
    void AddEnglish(std::uint8_t index) {
      if (previousEnglish == kNoEnglish || index == kNoEnglish) return;
      const int pair = kEnglishPairs[previousEnglish][index];
      if (english) {
        cost += pair;
      } else {
        overForeign -= pair;
      }
    }

    // The pair of the letter before and this one (a Letter or kWordEdge),
    // in the script of flags.
    void AddPair(std::uint8_t flags, std::uint8_t index) {
      if (previousIndex == kNoCyrillic || index == kNoCyrillic) return;
      const int digraph = (flags & kLatin) ? LatinDigraph(previousIndex, index) : 0;
      const int pair = digraph != 0 ? digraph : kLetterPairs[previousIndex][index];
      cost += pair;
      overForeign += pair;
    }

    bool operator==(const State&) const = default;

    // What the word saves when taken for a foreign one or a numeral; less
    // than nothing for a known foreign word read as Cyrillic.
    std::int64_t ForeignSaving(bool joinedAfter) const {
      if (foreignLetters && IsKnownForeignWord(spelling)) {
        if (lastScript == kCyrillic) return -kForeignWordAsCyrillic;
        return std::max(0, overForeign - kKnownForeignWord);
      }
      if (afterDigit && wordLength == 1 && lastScript == kLatin &&
          spelling == SpellNext(0, 'x' - 'a')) {
        return std::max<std::int64_t>(0, cost - wordStartCost - kTimesSign);
      }
      if (roman && romanTen && wordLength >= 2)
        return std::max<std::int64_t>(0, cost - wordStartCost - kRomanNumeral);
      const bool identifier = (joined || joinedAfter) && foreignLetters && lastScript == kLatin;
      const std::int64_t foreign = identifier ? std::max(0, overForeign - kIdentifierWord)
                                   : wordLength >= kForeignWordLength
                                       ? std::max(0, overForeign - kForeignWord)
                                       : 0;
      if (foreignLetters && lastScript == kLatin && capitals == wordLength && wordLength >= 2 &&
          spelling != kUnspelt && vowels <= (wordLength > 2 ? 1 : 0)) {
        return std::max(
            foreign, cost - wordStartCost - kAcronym - std::int64_t{kAcronymLetter} * wordLength);
      }
      return foreign;
    }

    void Remember(std::uint8_t cyrillic) {
      if (wordLength < static_cast<int>(kLexiconLongest)) letters[wordLength] = cyrillic;
      digraphLetter |= cyrillic == kLj || cyrillic == kNj || cyrillic == kDzh;
    }

    int LexiconCost() const {
      // A lone Џ is an X as often (X ose, 4x6), and lone letters cost
      // their own.
      if (wordLength < 2 || wordLength > static_cast<int>(kLexiconLongest)) return 0;
      return IsLexiconWord(letters.data(), static_cast<std::size_t>(wordLength)) ? -kLexiconForm
                                                                                 : kNoLexiconForm;
    }

    void Odd(const ByteClass& c, bool afterLetter) {
      oddBefore = c.before;
      oddAfter = c.after;
      oddInside = c.inside;
      oddAfterLetter = afterLetter;
    }
  };

  int m_page;
  int m_rank;
  const ByteClasses* m_classes;
  bool m_lexicon;  // the reading asks the lexicon
  State m_state;
};

Script MajorityScript(std::size_t latin, std::size_t cyrillic) {
  if (latin == 0 && cyrillic == 0) return Script::none;
  return cyrillic > latin ? Script::cyrillic : Script::latin;
}

// How often each byte value comes in the sample.
struct ByteCounts {
  std::array<std::uint32_t, 256> of{};

  ByteCounts(const unsigned char* text, std::size_t length) {
    // Two tables, so that a run of one byte does not wait on itself.
    std::array<std::uint32_t, 256> odd{};
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
      ++of[text[i]];
      ++odd[text[i + 1]];
    }
    if (i < length) ++of[text[i]];
    for (int b = 0; b < 256; ++b) of[b] += odd[b];
  }
};

Script ScriptOfPage(int page, const ByteCounts& counts) {
  const ByteClasses& classes = Classes()[page];
  std::size_t latin = 0, cyrillic = 0;
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t flags = classes[b].flags;
    if (flags & kLatin) latin += counts.of[b];
    if (flags & kCyrillic) cyrillic += counts.of[b];
  }
  return MajorityScript(latin, cyrillic);
}

struct Utf8Scan {
  bool valid = true;
  bool cutAtEnd = false;      // the last sequence runs past the sample
  unsigned char cutLead = 0;  // its first byte
  std::size_t multiByte = 0;  // whole sequences of two bytes or more
  std::size_t latin = 0, cyrillic = 0;
};

// Latin-1, Extended-A and -B, Extended Additional; Cyrillic and its
// supplement, signs and marks aside.
bool IsLatinCodePoint(char32_t c) {
  return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF);
}
bool IsCyrillicCodePoint(char32_t c) {
  return c >= 0x400 && c <= 0x52F && !(c >= 0x482 && c <= 0x489);
}
bool IsAsciiLetter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

// Strict check that counts the letters on the way. A sequence cut by the
// end of the sample is no error, since the sample may be the start of a
// longer text. With lenient set, bytes that are no UTF-8 are passed over.
Utf8Scan ScanUtf8(const unsigned char* text, std::size_t length, bool lenient) {
  Utf8Scan scan;
  for (std::size_t i = 0; i < length;) {
    const unsigned char b = text[i];
    if (b < 0x80) {
      scan.latin += IsAsciiLetter(b);
      ++i;
      continue;
    }
    const Utf8Step step = DecodeUtf8Step(text + i, length - i, false);
    if (step.length == 0) {
      scan.cutAtEnd = true;
      scan.cutLead = b;
      break;
    }
    if (!step.valid) {
      scan.valid = false;
      if (!lenient) break;
      ++i;
      continue;
    }
    ++scan.multiByte;
    scan.latin += IsLatinCodePoint(step.codePoint);
    scan.cyrillic += IsCyrillicCodePoint(step.codePoint);
    i += step.length;
  }
  return scan;
}

bool HasAsciiLetter(const ByteCounts& counts) {
  for (int b = 0; b < 0x80; ++b) {
    if (counts.of[b] != 0 && IsAsciiLetter(static_cast<unsigned char>(b))) return true;
  }
  return false;
}

// Whether a cut-off sequence could begin a character of Serbian text:
// Latin letters with marks, Cyrillic, typographic punctuation. The others
// at the end of ASCII are more likely č ć đ of CP1250 than UTF-8.
bool MayStartSerbianChar(unsigned char lead) {
  return (lead >= 0xC2 && lead <= 0xC5) || lead == 0xD0 || lead == 0xD1 || lead == 0xE2;
}

// Two pages that agree on every byte of the sample give the same text, so
// either is right and neither is a rival of the other.
bool SameReading(int a, int b, const ByteCounts& counts) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto u = static_cast<unsigned char>(byte);
    if (counts.of[u] != 0 && DecodeByte(kPages[a], u) != DecodeByte(kPages[b], u)) return false;
  }
  return true;
}

struct Choice {
  int page = 0;
  bool sure = false;
};

// A reading this far behind the best has lost.
constexpr std::int64_t kLost = Nats(150);
// Serbian text costs about 3 a character; even the best reading of bytes
// that cost more than this is no text.
constexpr std::int64_t kMostPerByte = Nats(7);
constexpr std::size_t kPiece = 256;

// The cheapest of the given readings, and whether it beats every reading
// that gives another text by a margin. Readings that fall far behind are
// dropped as the sample is read; reading stops when one is left.
template <std::size_t N>
Choice Cheapest(const int (&pages)[N], const unsigned char* text, std::size_t length,
                const ByteCounts& counts) {
  std::array<Reading, N> readings = [&]<std::size_t... K>(std::index_sequence<K...>) {
    return std::array<Reading, N>{Reading(pages[K], K)...};
  }
  (std::make_index_sequence<N>());
  std::size_t live = N;  // readings[0, live) are still in the race
  std::size_t done = 0;
  while (done < length && live > 1) {
    const std::size_t end = std::min(length, done + kPiece);
    unsigned char high = 0;
    for (std::size_t i = done; i < end; ++i) high |= text[i];
    std::array<std::size_t, N> twin;  // the reading whose result this one takes
    for (std::size_t k = 0; k < live; ++k) {
      twin[k] = k;
      for (std::size_t j = 0; j < k && high < 0x80; ++j) {
        if (twin[j] == j && readings[k].TwinOnAscii(readings[j])) {
          twin[k] = j;
          break;
        }
      }
    }
    std::int64_t best = INT64_MAX;
    for (std::size_t k = 0; k < live; ++k) {
      if (twin[k] == k) {
        readings[k].Feed(text, done, end);
      } else {
        readings[k].CopyState(readings[twin[k]]);
      }
      best = std::min(best, readings[k].cost());
    }
    done = end;
    for (std::size_t k = 0; k < live;) {
      if (readings[k].cost() - best > kLost) {
        std::swap(readings[k], readings[--live]);
      } else {
        ++k;
      }
    }
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < live; ++k) {
    const std::int64_t a = readings[k].FinalCost(), b = readings[best].FinalCost();
    if (a < b || (a == b && readings[k].rank() < readings[best].rank())) best = k;
  }
  std::int64_t rival = INT64_MAX;
  for (std::size_t k = 0; k < live; ++k) {
    if (k != best && readings[k].FinalCost() < rival &&
        !SameReading(readings[k].page(), readings[best].page(), counts)) {
      rival = readings[k].FinalCost();
    }
  }
  const std::int64_t cost = readings[best].FinalCost();
  return {readings[best].page(),
          rival - cost >= kSureMargin && cost <= kMostPerByte * static_cast<std::int64_t>(done)};
}

}  // namespace

Detection DetectEncoding(const unsigned char* text, std::size_t length) {
  if (length > kSampleLimit) length = kSampleLimit;
  Detection result;
  unsigned char high = 0;
  for (std::size_t i = 0; i < length; ++i) high |= text[i];
  result.nonAscii = high >= 0x80;

  if (length >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) {
    result.sure = true;
    result.bom = true;
    result.encoding = Encoding::utf8;
    const Utf8Scan scan = ScanUtf8(text + 3, length - 3, true);
    result.script = MajorityScript(scan.latin, scan.cyrillic);
    return result;
  }

  if (!result.nonAscii) {
    result.encoding = Encoding::utf8;
    const ByteCounts counts(text, length);
    if (!HasAsciiLetter(counts)) {
      result.sure = true;
      return result;
    }
    // The three non-YUSCII pages read one and the same ASCII here.
    const int pages[] = {kPlainAscii, kForeignAscii, kLatinYuscii, kCyrillicYuscii};
    const Choice choice = Cheapest(pages, text, length, counts);
    result.sure = choice.sure;
    result.encoding = kEncodings[choice.page];
    result.script = ScriptOfPage(choice.page, counts);
    return result;
  }

  const Utf8Scan scan = ScanUtf8(text, length, false);
  if (scan.valid && scan.multiByte > 0) {
    result.sure = true;
    result.encoding = Encoding::utf8;
    result.script = MajorityScript(scan.latin, scan.cyrillic);
    return result;
  }
  if (scan.valid && MayStartSerbianChar(scan.cutLead)) {
    // ASCII, then the start of a letter or mark that the sample cuts off:
    // likely UTF-8, though an 8-bit page could end that way as well.
    result.encoding = Encoding::utf8;
    result.script = MajorityScript(scan.latin, scan.cyrillic);
    return result;
  }

  const ByteCounts counts(text, length);
  const int pages[] = {kCp1250, kCp1251, kIso8859_5, kLatinYuscii, kCyrillicYuscii};
  const Choice choice = Cheapest(pages, text, length, counts);
  result.sure = choice.sure;
  result.encoding = kEncodings[choice.page];
  result.script = ScriptOfPage(choice.page, counts);
  return result;
}

}  // namespace tavrik
