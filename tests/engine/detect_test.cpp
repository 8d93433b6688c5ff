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

std::optional<CodePage> PageOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::cp1250: return CodePage::Cp1250;
    case Encoding::cp1251: return CodePage::Cp1251;
    case Encoding::iso8859_5: return CodePage::Iso8859_5;
    case Encoding::yusciiLatin: return CodePage::LatinYuscii;
    case Encoding::yusciiCyrillic: return CodePage::CyrillicYuscii;
    case Encoding::utf8: return std::nullopt;
  }
  return std::nullopt;
}

// The bytes of text in an encoding, or nothing when it cannot hold it.
std::optional<Bytes> Encode(const std::u16string& text, Encoding encoding) {
  Bytes out;
  const std::optional<CodePage> page = PageOf(encoding);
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
  if (const std::optional<CodePage> page = PageOf(encoding)) {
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
    {"AsciiLatin", Raw("Sisana je kupila hleb."), true, Encoding::utf8, Script::latin},
    {"AsciiWithBracketsApart", Raw("Vidi [1] i {2}."), true, Encoding::utf8, Script::latin},
    {"Utf8Latin", Text(u"Čaša vode, molim.", Encoding::utf8), true, Encoding::utf8, Script::latin},
    {"Utf8Cyrillic", Text(u"Чаша воде, молим.", Encoding::utf8), true, Encoding::utf8,
     Script::cyrillic},
    {"Utf8CutAtTheEnd", Bytes{'N', 'o', 0xC4, 0x87, ' ', 0xC4}, true, Encoding::utf8,
     Script::latin},
    // An overlong slash, then Latin in CP1250 after it.
    {"OverlongFallsToEightBit", Bytes{0xC0, 0xAF, 'k', 'u', 0xE6, 'a', ' ', 'i', ' ', 0x9A, 'u',
                                     'm', 'a'},
     true, Encoding::cp1250, Script::latin},
    // Valid UTF-8 up to a lead byte in the middle.
    {"CutInTheMiddleFallsToEightBit", Text(u"Ključ je ispod otirača.", Encoding::cp1250), true,
     Encoding::cp1250, Script::latin},
    // A last E8 (č) would start a CJK character in UTF-8, a last C4 a Latin letter.
    {"Cp1250EndingInALeadByte", Text(u"Nema ključ", Encoding::cp1250), true, Encoding::cp1250,
     Script::latin},
    {"AsciiThenACutUtf8Letter", Bytes{'k', 'l', 'j', 'u', 0xC4}, false, Encoding::utf8,
     Script::latin},
    {"ShortCp1250", Text(u"Moć će doći.", Encoding::cp1250), true, Encoding::cp1250,
     Script::latin},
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
      {{0xC5, 0xA1}, false, true},              // š
      {{0xF0, 0x9F, 0x98, 0x80}, false, true},  // U+1F600
      {{0xE2, 0x80}, true, true},               // the start of an en dash
      {{0xE2, 0x80}, false, false},             // the same in the middle
      {{0xC1, 0x81}, false, false},             // overlong A
      {{0xE0, 0x80, 0xAF}, false, false},       // overlong slash
      {{0xED, 0xA0, 0x80}, false, false},       // surrogate D800
      {{0xF4, 0x90, 0x80, 0x80}, false, false}, // above U+10FFFF
      {{0x9A}, false, false},                   // lone continuation byte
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
  Bytes bytes(64 * 1024, 'a');
  for (std::size_t i = 5; i < bytes.size(); i += 6) bytes[i] = ' ';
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

// ASCII with none of YUSCII's letter marks next to a letter: every page but
// YUSCII reads it as the same text, so it is taken for that text.
bool PlainAscii(const Bytes& bytes) {
  auto letter = [](unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; };
  const std::string marks = "@[\\]^`{|}~";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x80) return false;
    if (marks.find(static_cast<char>(bytes[i])) == std::string::npos) continue;
    const bool before = i > 0 && letter(bytes[i - 1]);
    if (before || (i + 1 < bytes.size() && letter(bytes[i + 1]))) return false;
  }
  return true;
}

struct Tally {
  int right = 0, unsure = 0, wrong = 0;
  int wrongAscii = 0;  // of the wrong ones, plain ASCII: no reading could tell
  int total() const { return right + unsure + wrong; }
  double Share(int n) const { return total() ? 100.0 * n / total() : 0; }
};

constexpr std::size_t kLengths[] = {16, 64, 256, 1024};

struct Column {
  Encoding encoding;
  bool latin;
  // Least share of right answers (%) at each length, a little below what
  // the detector gives.
  double floor[std::size(kLengths)];
};

// In YUSCII, Latin text without lj nj dž and Cyrillic text without љ њ џ are
// the same bytes, which leaves many short samples unsure; Cyrillic YUSCII
// text without ж ш ђ ћ ч is plain ASCII.
const Column kColumns[] = {
    {Encoding::cp1250, true, {99.5, 99.8, 99.9, 99.9}},
    {Encoding::yusciiLatin, true, {52, 45, 88, 99.5}},
    {Encoding::utf8, true, {99.9, 99.9, 99.9, 99.9}},
    {Encoding::cp1251, false, {99.5, 99.9, 99.9, 99.9}},
    {Encoding::iso8859_5, false, {99.5, 99.9, 99.9, 99.9}},
    {Encoding::yusciiCyrillic, false, {6, 55, 97, 99.5}},
    {Encoding::utf8, false, {99.9, 99.9, 99.9, 99.9}},
};

// Most wrong answers (%) outside plain ASCII, in any column.
constexpr double kWrongCeiling = 0.2;

TEST(DetectAccuracy, SerbianRunningTextInEveryEncoding) {
  const Corpus corpus = LoadCorpus();
  ASSERT_GT(corpus.latinStarts.size(), 1000u) << "missing " TAVRIK_TEST_DATA "/serbian_samples.txt";
  ASSERT_GT(corpus.cyrillicStarts.size(), 1000u);

  std::printf("%-6s %-10s %5s %6s %7s %6s %6s %7s\n", "length", "encoding", "n", "right",
              "unsure", "wrong", "ascii", "right%");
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
        const bool plain = PlainAscii(*bytes);
        if (plain) {
          EXPECT_TRUE(d.sure && d.encoding == Encoding::utf8) << "plain ASCII taken otherwise";
        }
        if (!d.sure) {
          ++tally.unsure;
        } else if (Decode(*bytes, d.encoding) == sample) {
          ++tally.right;
        } else {
          ++tally.wrong;
          tally.wrongAscii += plain;
        }
      }
      std::string name = EncodingName(column.encoding);
      if (column.encoding == Encoding::utf8) name += column.latin ? " lat" : " cyr";
      std::printf("%-6zu %-10s %5d %6d %7d %6d %6d %6.2f%%\n", length, name.c_str(),
                  tally.total(), tally.right, tally.unsure, tally.wrong, tally.wrongAscii,
                  tally.Share(tally.right));
      EXPECT_GT(tally.total(), 1000) << name << " at " << length;
      EXPECT_GE(tally.Share(tally.right), column.floor[l]) << name << " at " << length;
      EXPECT_LE(tally.Share(tally.wrong - tally.wrongAscii), kWrongCeiling)
          << name << " at " << length;
    }
  }
}

}  // namespace
}  // namespace tavrik
