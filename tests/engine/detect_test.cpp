// The encoding detector: the cases that decide a reading, and its accuracy
// on Serbian running text in every encoding that can hold it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/code_page_text.h"
#include "engine/detect.h"
#include "engine/script_letters.h"
#include "engine/utf8.h"

namespace tavrik {
namespace {

using Bytes = std::vector<unsigned char>;

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = DecodeUtf8Step(bytes + i, text.size() - i, true);
    out += static_cast<char16_t>(step.codePoint);
    i += step.length;
  }
  return out;
}

std::optional<CodePage> EightBitPage(Encoding encoding) {
  if (!IsEightBit(encoding)) return std::nullopt;
  return PageOf(encoding);
}

// The bytes of text in an encoding, or nothing when it cannot hold it.
std::optional<Bytes> Encode(const std::u16string& text, Encoding encoding) {
  Bytes out;
  const std::optional<CodePage> page = EightBitPage(encoding);
  for (const char16_t ch : text) {
    if (!page) {
      unsigned char buffer[4];
      out.insert(out.end(), buffer, PutUtf8(ch, buffer));
      continue;
    }
    const int byte = EncodeChar(*page, ch);
    if (byte < 0) return std::nullopt;
    out.push_back(static_cast<unsigned char>(byte));
  }
  return out;
}

// The text of bytes read in an encoding, or nothing for invalid UTF-8.
std::optional<std::u16string> Decode(const Bytes& bytes, Encoding encoding) {
  std::u16string out;
  if (const std::optional<CodePage> page = EightBitPage(encoding)) {
    for (const unsigned char b : bytes) out += DecodeByte(*page, b);
    return out;
  }
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = DecodeUtf8Step(bytes.data() + i, bytes.size() - i, true);
    if (!step.valid || step.codePoint > 0xFFFF) return std::nullopt;
    out += static_cast<char16_t>(step.codePoint);
    i += step.length;
  }
  return out;
}

Detection Detect(const Bytes& bytes) { return DetectEncoding(bytes.data(), bytes.size()); }

Bytes Must(const std::optional<Bytes>& bytes) { return bytes.value(); }

// ---------------------------------------------------------------------------
// Cases written by hand.

struct Case {
  const char* name;
  Bytes bytes;
  bool sure;
  Encoding encoding;
  Script script;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

Bytes Text(const char16_t* text, Encoding encoding) { return Must(Encode(text, encoding)); }

Bytes Raw(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// Text typed without marks, n times, with one stray brace inside a word.
Bytes PlainWithStrayBrace(int n) {
  Bytes bytes;
  for (int i = 0; i < n; ++i) {
    const Bytes line = Raw("Danas je lepo i sunce sija nad celom zemljom, a deca se igraju. ");
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  bytes[bytes.size() / 2 + 3] = '{';
  return bytes;
}

Bytes WithBom(Bytes bytes) {
  bytes.insert(bytes.begin(), {0xEF, 0xBB, 0xBF});
  return bytes;
}

class DetectCases : public testing::TestWithParam<Case> {};

TEST_P(DetectCases, TheExpectedReading) {
  const Case& c = GetParam();
  const Detection d = Detect(c.bytes);
  EXPECT_EQ(d.sure, c.sure);
  EXPECT_EQ(EncodingName(d.encoding), std::string(EncodingName(c.encoding)));
  EXPECT_EQ(ScriptName(d.script), std::string(ScriptName(c.script)));
  EXPECT_FALSE(d.bom);
}

const Case kCases[] = {
    {"Empty", {}, true, Encoding::utf8, Script::none},
    {"AsciiWithoutLetters", Raw("12:30 [1] {}\r\n"), true, Encoding::utf8, Script::none},
    // Serbian in ASCII letters is as well Cyrillic YUSCII: "Сисана је купила хлеб."
    {"SerbianAsciiMayBeCyrillicYuscii", Raw("Sisana je kupila hleb."), false, Encoding::utf8,
     Script::latin},
    // лј and нј begin no Cyrillic word; q w x y are in no Latin one.
    {"AsciiLatinByItsDigraphs", Raw("Ljubav i njiva."), true, Encoding::utf8, Script::latin},
    {"English", Raw("The quick brown fox jumps over the lazy dog."), true, Encoding::utf8,
     Script::latin},
    {"Code", Raw("int main() { return x[i] + y; }"), true, Encoding::utf8, Script::latin},
    // A foreign word in Latin text is no run of љ њ џ.
    {"ForeignWordsInAsciiLatin", Raw("Koristim Twitter i WiFi svaki dan"), true, Encoding::utf8,
     Script::latin},
    // Words that Latin text takes as they are, and Roman numerals, read as
    // Cyrillic YUSCII are no Serbian words: Њиндоњс, Њи-Фи, Еџит, ЏЏИ.
    {"KnownForeignWordIsNoCyrillicYuscii", Raw("Instalirao sam Windows juce"), true, Encoding::utf8,
     Script::latin},
    {"ShortKnownForeignWords", Raw("Wi-Fi mreza u hotelu nije radila."), true, Encoding::utf8,
     Script::latin},
    {"KnownForeignName", Raw("Na festivalu Exit svirali su mnogi bendovi."), true, Encoding::utf8,
     Script::latin},
    {"RomanNumeralIsNoCyrillicYuscii", Raw("Na pocetku XXI veka grad je rastao."), true,
     Encoding::utf8, Script::latin},
    // Acronyms with an X or a W, and x as a times sign, are Latin; Cyrillic
    // words in capitals with Љ Њ stay Cyrillic.
    {"AcronymIsNoCyrillicYuscii", Raw("XPM datoteka ima neispravan broj boja"), true,
     Encoding::utf8, Script::latin},
    {"TimesSignIsNoCyrillicYuscii", Raw("Uzimati 2x dnevno, slike 10x15"), true, Encoding::utf8,
     Script::latin},
    {"AcronymInYusciiLatin", Text(u"XBM datoteka je oštećena", Encoding::yusciiLatin), true,
     Encoding::yusciiLatin, Script::latin},
    // Identifiers are program text, English whatever their length: no
    // њеек_старт or њин32.
    {"IdentifiersInYusciiLatin",
     Text(u"Nepoznata opcija week_start u kalendaru, proverite podešavanja", Encoding::yusciiLatin),
     true, Encoding::yusciiLatin, Script::latin},
    {"IdentifierWithDigitsInAsciiLatin", Raw("Greska u funkciji win32_poll pri citanju datoteke"),
     true, Encoding::utf8, Script::latin},
    {"CyrillicCapitalsStayCyrillic",
     Text(u"Извршава РАДЊУ на свакој тачки", Encoding::yusciiCyrillic), true,
     Encoding::yusciiCyrillic, Script::cyrillic},
    // The words with Љ Њ Џ, read as Cyrillic YUSCII: a word of the
    // dictionary (њоке, where Latin has "woke") or none (пиџбуф).
    {"DictionaryWordInYusciiCyrillic", Text(u"Асигнант њоке златарство.", Encoding::yusciiCyrillic),
     true, Encoding::yusciiCyrillic, Script::cyrillic},
    {"NoDictionaryWordInYusciiCyrillic",
     Raw("Ne mogu da obezbedim novi pixbuf Ne mogu da obezbedim privremene"), false,
     Encoding::yusciiCyrillic, Script::cyrillic},
    {"YusciiCyrillicInAsciiLetters", Text(u"Њива и поље", Encoding::yusciiCyrillic), true,
     Encoding::yusciiCyrillic, Script::cyrillic},
    {"ShortYusciiLatinByDzh", Text(u"Džep je pun.", Encoding::yusciiLatin), true,
     Encoding::yusciiLatin, Script::latin},
    {"ShortYusciiCyrillicByDzhe", Text(u"Џеп је пун.", Encoding::yusciiCyrillic), true,
     Encoding::yusciiCyrillic, Script::cyrillic},
    {"QuotesInCp1251", Text(u"Рекао је „да“.", Encoding::cp1251), true, Encoding::cp1251,
     Script::cyrillic},
    {"Cp1251WithLatinName", Text(u"Програм Tavrik ради.", Encoding::cp1251), true, Encoding::cp1251,
     Script::cyrillic},
    {"Utf8BothScripts", Text(u"Ћирилица, ћирилица и latinica", Encoding::utf8), true,
     Encoding::utf8, Script::cyrillic},
    {"AsciiWithBracketsApart", Raw("Vidi [1] i {2}."), true, Encoding::utf8, Script::latin},
    {"Utf8Latin", Text(u"Čaša vode, molim.", Encoding::utf8), true, Encoding::utf8, Script::latin},
    {"Utf8Cyrillic", Text(u"Чаша воде, молим.", Encoding::utf8), true, Encoding::utf8,
     Script::cyrillic},
    {"Utf8CutAtTheEnd", Bytes{'N', 'o', 0xC4, 0x87, ' ', 0xC4}, true, Encoding::utf8,
     Script::latin},
    // An overlong slash, then Latin in CP1250 after it.
    {"OverlongFallsToEightBit",
     Bytes{0xC0, 0xAF, 'k', 'u', 0xE6, 'a', ' ', 'i', ' ', 0x9A, 'u', 'm', 'a'}, true,
     Encoding::cp1250, Script::latin},
    // Valid UTF-8 up to a lead byte in the middle.
    {"CutInTheMiddleFallsToEightBit", Text(u"Ključ je ispod otirača.", Encoding::cp1250), true,
     Encoding::cp1250, Script::latin},
    // A last E8 (č) would start a CJK character in UTF-8, a last C4 a Latin letter.
    {"Cp1250EndingInALeadByte", Text(u"Nema ključ", Encoding::cp1250), true, Encoding::cp1250,
     Script::latin},
    {"AsciiThenACutUtf8Letter", Bytes{'k', 'l', 'j', 'u', 0xC4}, false, Encoding::utf8,
     Script::latin},
    {"ShortCp1250", Text(u"Moć će doći.", Encoding::cp1250), true, Encoding::cp1250, Script::latin},
    // „ and “ are the same bytes in CP1250 and CP1251.
    {"QuotesReadAlikeInBothWindowsPages", Text(u"Rekao je „da“.", Encoding::cp1250), true,
     Encoding::cp1250, Script::latin},
    {"ShortCp1251", Text(u"Добар дан.", Encoding::cp1251), true, Encoding::cp1251,
     Script::cyrillic},
    {"ShortIso8859_5", Text(u"Добар дан.", Encoding::iso8859_5), true, Encoding::iso8859_5,
     Script::cyrillic},
    {"Cp1251CapitalsOnly", Text(u"ЖИВЕЛИ", Encoding::cp1251), true, Encoding::cp1251,
     Script::cyrillic},
    {"YusciiLatinByItsDigraphs", Text(u"Ljudi žive u kući.", Encoding::yusciiLatin), true,
     Encoding::yusciiLatin, Script::latin},
    {"YusciiCyrillicByItsDigraphs", Text(u"Људи живе у кући.", Encoding::yusciiCyrillic), true,
     Encoding::yusciiCyrillic, Script::cyrillic},
    // "kuća" and "кућа" are the same bytes in the two YUSCII encodings.
    {"YusciiLatinOrCyrillicIsNotSure", Raw("ku}a"), false, Encoding::yusciiLatin, Script::latin},
    // YUSCII text would have far more č ć š ž đ than one.
    {"LongTextWithOneStrayBraceIsAscii", PlainWithStrayBrace(100), true, Encoding::utf8,
     Script::latin},
    {"BracketedWordsAreNotYuscii", Raw("See [Smith] and {ref}."), true, Encoding::utf8,
     Script::latin},
    {"MailAddressIsNotYuscii", Raw("Pisite na pera@primer.rs ili zovite."), true, Encoding::utf8,
     Script::latin},
};

INSTANTIATE_TEST_SUITE_P(Detect, DetectCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(DetectBom, IsUtf8AndTakesTheScriptAfterIt) {
  struct Row {
    Bytes bytes;
    Script script;
  };
  const Row rows[] = {
      {WithBom({}), Script::none},
      {WithBom(Raw("abc")), Script::latin},
      {WithBom(Text(u"Ћао, свете", Encoding::utf8)), Script::cyrillic},
      // The mark wins even over what is not UTF-8 after it.
      {WithBom(Text(u"Ćao", Encoding::cp1250)), Script::latin},
  };
  for (const Row& row : rows) {
    const Detection d = Detect(row.bytes);
    EXPECT_TRUE(d.bom);
    EXPECT_TRUE(d.sure);
    EXPECT_TRUE(d.nonAscii);
    EXPECT_EQ(d.encoding, Encoding::utf8);
    EXPECT_EQ(d.script, row.script);
  }
}

TEST(DetectUtf8, StrictButForACutAtTheEnd) {
  const Bytes before = Text(u"Ђак учи ", Encoding::utf8);
  const Bytes after = Text(u" и пише", Encoding::utf8);
  struct Row {
    Bytes sequence;
    bool atEnd;  // the sequence ends the sample
    bool utf8;
  };
  const Row rows[] = {
      {{0xC5, 0xA1}, false, true},               // š
      {{0xF0, 0x9F, 0x98, 0x80}, false, true},   // U+1F600
      {{0xE2, 0x80}, true, true},                // the start of an en dash
      {{0xE2, 0x80}, false, false},              // the same in the middle
      {{0xC1, 0x81}, false, false},              // overlong A
      {{0xE0, 0x80, 0xAF}, false, false},        // overlong slash
      {{0xED, 0xA0, 0x80}, false, false},        // surrogate D800
      {{0xF4, 0x90, 0x80, 0x80}, false, false},  // above U+10FFFF
      {{0x9A}, false, false},                    // lone continuation byte
  };
  for (const Row& row : rows) {
    Bytes bytes = before;
    bytes.insert(bytes.end(), row.sequence.begin(), row.sequence.end());
    if (!row.atEnd) bytes.insert(bytes.end(), after.begin(), after.end());
    const Detection d = Detect(bytes);
    EXPECT_EQ(d.encoding == Encoding::utf8, row.utf8) << EncodingName(d.encoding);
    if (row.utf8) {
      EXPECT_TRUE(d.sure);
      EXPECT_EQ(d.script, Script::cyrillic);
    }
  }
}

TEST(DetectSample, LooksOnlyAtTheFirst64KiB) {
  Bytes bytes;
  while (bytes.size() < 64 * 1024) bytes.push_back("Ljiljan i "[bytes.size() % 10]);
  const Bytes tail = Text(u"Ћирилица", Encoding::cp1251);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  const Detection d = Detect(bytes);
  EXPECT_FALSE(d.nonAscii);
  EXPECT_EQ(d.encoding, Encoding::utf8);
  EXPECT_TRUE(d.sure);
}

TEST(DetectSample, BytesThatAreNoTextInAnyPageAreNotSure) {
  Bytes every;
  for (int round = 0; round < 4; ++round) {
    for (int b = 0; b < 256; ++b) every.push_back(static_cast<unsigned char>(b * 97 + round));
  }
  EXPECT_FALSE(Detect(every).sure);
}

TEST(DetectSample, NonAsciiIsAnyByteAboveSeventyF) {
  EXPECT_FALSE(Detect(Raw("plain")).nonAscii);
  EXPECT_TRUE(Detect(Bytes{'a', 0x80}).nonAscii);
  EXPECT_TRUE(Detect(Text(u"ž", Encoding::utf8)).nonAscii);
}

// ---------------------------------------------------------------------------
// Accuracy on running text.

struct Corpus {
  std::u16string latin, cyrillic;
  std::vector<std::size_t> latinStarts, cyrillicStarts;  // where samples begin
};

// Sentences join with a space inside a paragraph and a line break between
// paragraphs; samples begin at each sentence and at a word in its middle.
Corpus LoadCorpus() {
  std::ifstream in(TAVRIK_TEST_DATA "/serbian_samples.txt", std::ios::binary);
  Corpus corpus;
  std::u16string* text = nullptr;
  std::vector<std::size_t>* starts = nullptr;
  bool paragraphEnds = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("#")) continue;
    if (line == "[latin]" || line == "[cyrillic]") {
      const bool latin = line == "[latin]";
      text = latin ? &corpus.latin : &corpus.cyrillic;
      starts = latin ? &corpus.latinStarts : &corpus.cyrillicStarts;
      paragraphEnds = false;
      continue;
    }
    if (text == nullptr) continue;
    if (line.empty()) {
      paragraphEnds = true;
      continue;
    }
    if (!text->empty()) *text += paragraphEnds ? u'\n' : u' ';
    paragraphEnds = false;
    const std::u16string sentence = FromUtf8(line);
    starts->push_back(text->size());
    const std::size_t middle = sentence.find(u' ', sentence.size() / 2);
    if (middle != std::u16string::npos && middle + 1 < sentence.size()) {
      starts->push_back(text->size() + middle + 1);
    }
    *text += sentence;
  }
  return corpus;
}

// The same text in the other script: Latin with Lj Nj Dž folded into one
// Cyrillic letter, Cyrillic letter by letter.
std::u16string OtherScript(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsLatinLetter(c)) {
      const char32_t folded = i + 1 < text.size() ? FoldLatinDigraph(c, text[i + 1]) : 0;
      out += static_cast<char16_t>(folded != 0 ? folded : LatinToCyrillicLetter(c));
      i += folded != 0;
    } else {
      char32_t latin[3];
      const int n = CyrillicToLatinLetter(c, latin);
      for (int k = 0; k < n; ++k) out += static_cast<char16_t>(latin[k]);
    }
  }
  return out;
}

Script ScriptOf(const std::u16string& text) {
  std::size_t latin = 0, cyrillic = 0;
  for (const char16_t c : text) {
    latin += IsLatinLetter(c);
    cyrillic += IsCyrillicLetter(c);
  }
  if (latin == 0 && cyrillic == 0) return Script::none;
  return cyrillic > latin ? Script::cyrillic : Script::latin;
}

constexpr Encoding kEncodings[] = {Encoding::cp1250,         Encoding::cp1251,
                                   Encoding::iso8859_5,      Encoding::yusciiLatin,
                                   Encoding::yusciiCyrillic, Encoding::utf8};

// Whether another encoding reads the bytes as the same Serbian text in the
// other script: "kuća" and "кућа" in the two YUSCII pages, "Ovo je dobar
// dan" in ASCII and in Cyrillic YUSCII. Nothing in the bytes tells which
// was meant.
bool Ambiguous(const Bytes& bytes, const std::u16string& text) {
  const std::u16string other = OtherScript(text);
  if (other == text) return false;
  for (const Encoding encoding : kEncodings) {
    if (Decode(bytes, encoding) == other) return true;
  }
  return false;
}

struct Tally {
  int right = 0, unsure = 0, wrong = 0;
  int ambiguous = 0;       // of all, the ones no reading could tell
  int rightDecidable = 0;  // of the right ones, those that could be told
  int guessed = 0;         // sure of an ambiguous one
  int total() const { return right + unsure + wrong; }
  int decidable() const { return total() - ambiguous; }
  static double Share(int n, int of) { return of ? 100.0 * n / of : 100; }
};

constexpr std::size_t kLengths[] = {16, 64, 256, 1024};

struct Column {
  Encoding encoding;
  bool latin;
};

const Column kColumns[] = {
    {Encoding::cp1250, true},  {Encoding::yusciiLatin, true}, {Encoding::utf8, true},
    {Encoding::cp1251, false}, {Encoding::iso8859_5, false},  {Encoding::yusciiCyrillic, false},
    {Encoding::utf8, false},
};

// Least share (%) of right answers among the samples that can be told, at
// each length, a little below what the detector gives; most wrong answers
// (%) among all.
constexpr double kRightFloor[std::size(kLengths)] = {99.0, 99.9, 99.9, 99.9};
constexpr double kWrongCeiling = 0.1;

// A detection is right when the encoding it names reads the bytes as the
// text they were made from, in its script: ASCII named UTF-8 or CP1250 is
// the same text. Samples that read as Serbian in two encodings with two
// texts are ambiguous; the detector must not be sure of those.
TEST(DetectAccuracy, SerbianRunningTextInEveryEncoding) {
  const Corpus corpus = LoadCorpus();
  ASSERT_GT(corpus.latinStarts.size(), 1000u) << "missing " TAVRIK_TEST_DATA "/serbian_samples.txt";
  ASSERT_GT(corpus.cyrillicStarts.size(), 1000u);

  std::printf(
      "right: the named encoding reads the sample as its text; ambiguous: another encoding reads "
      "it as the same text in the other script; guessed: sure of an ambiguous one; tellable: "
      "right of those not ambiguous\n"
      "%-6s %-10s %5s %6s %7s %6s %9s %7s %7s %9s\n",
      "length", "encoding", "n", "right", "unsure", "wrong", "ambiguous", "guessed", "right%",
      "tellable");
  for (std::size_t l = 0; l < std::size(kLengths); ++l) {
    const std::size_t length = kLengths[l];
    for (const Column& column : kColumns) {
      const std::u16string& text = column.latin ? corpus.latin : corpus.cyrillic;
      const auto& starts = column.latin ? corpus.latinStarts : corpus.cyrillicStarts;
      Tally tally;
      for (const std::size_t start : starts) {
        if (start + length > text.size()) break;
        const std::u16string sample = text.substr(start, length);
        const std::optional<Bytes> bytes = Encode(sample, column.encoding);
        if (!bytes) continue;
        const Detection d = Detect(*bytes);
        const bool ambiguous = Ambiguous(*bytes, sample);
        tally.ambiguous += ambiguous;
        tally.guessed += ambiguous && d.sure;
        if (!d.sure) {
          ++tally.unsure;
        } else if (Decode(*bytes, d.encoding) == sample && d.script == ScriptOf(sample)) {
          ++tally.right;
          tally.rightDecidable += !ambiguous;
        } else {
          ++tally.wrong;
        }
      }
      std::string name = EncodingName(column.encoding);
      if (column.encoding == Encoding::utf8) name += column.latin ? " lat" : " cyr";
      const double right = Tally::Share(tally.right, tally.total());
      const double tellable = Tally::Share(tally.rightDecidable, tally.decidable());
      std::printf("%-6zu %-10s %5d %6d %7d %6d %9d %7d %6.2f%% %8.2f%%\n", length, name.c_str(),
                  tally.total(), tally.right, tally.unsure, tally.wrong, tally.ambiguous,
                  tally.guessed, right, tellable);
      EXPECT_GT(tally.total(), 1000) << name << " at " << length;
      EXPECT_GE(tellable, kRightFloor[l]) << name << " at " << length;
      EXPECT_LE(Tally::Share(tally.wrong, tally.total()), kWrongCeiling)
          << name << " at " << length;
      EXPECT_LE(Tally::Share(tally.guessed, tally.total()), kWrongCeiling)
          << name << " at " << length;
    }
  }
}

}  // namespace
}  // namespace tavrik
