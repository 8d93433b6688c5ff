// The five code pages as text: every byte reads as a character of its own
// and writes back as itself; the charts agree with the system's iconv and
// the YUSCII letters with the conversion tables.
#include <iconv.h>

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/code_page_text.h"
#include "engine/convert.h"

namespace tavrik {
namespace {

// The EveryCodePage tests run once for each page listed here, so a new CodePage value gets no
// round-trip coverage until it is added.
constexpr CodePage kAllPages[] = {CodePage::Cp1250, CodePage::Cp1251, CodePage::Iso8859_5,
                                  CodePage::LatinYuscii, CodePage::CyrillicYuscii};

class EveryCodePage : public testing::TestWithParam<CodePage> {};

TEST_P(EveryCodePage, EachByteIsADistinctCharacterThatEncodesBack) {
  const CodePage page = GetParam();
  std::set<char16_t> seen;
  // The zero byte is left out because U+0000 counts as a failed read in the check below; the next
  // test covers zero. The counter is an int because an unsigned char would wrap from 255 to 0 and
  // never end the loop.
  for (int b = 1; b < 256; ++b) {
    const char16_t ch = DecodeByte(page, static_cast<unsigned char>(b));
    EXPECT_NE(ch, u'\0') << "byte " << b;
    EXPECT_TRUE(seen.insert(ch).second) << "byte " << b << " repeats U+" << std::hex << int(ch);
    EXPECT_EQ(EncodeChar(page, ch), b);
  }
}

// Goes the opposite way from the test above, trying each nonzero 16-bit value and counting those
// the page accepts. Each accepted character must decode back to itself, so no two can share a
// byte.
TEST_P(EveryCodePage, CharactersOutsideThePageDoNotEncode) {
  const CodePage page = GetParam();
  int held = 0;
  for (int ch = 1; ch < 0x10000; ++ch) {
    const int byte = EncodeChar(page, static_cast<char16_t>(ch));
    if (byte < 0) continue;
    ++held;
    EXPECT_EQ(DecodeByte(page, static_cast<unsigned char>(byte)), ch);
  }
  EXPECT_EQ(held, 255);
  EXPECT_EQ(EncodeChar(page, u'\0'), 0);
  // The loop skips any negative result, so this pins the exact refusal value, using the Unicode
  // replacement character.
  EXPECT_EQ(EncodeChar(page, 0xFFFD), -1);
}

INSTANTIATE_TEST_SUITE_P(All, EveryCodePage, testing::ValuesIn(kAllPages));

// The character iconv gives for one byte, or nothing where it has none.
std::optional<char16_t> IconvChar(const char* charset, unsigned char byte) {
  // The byte order is named because plain UTF-16 may make iconv write a byte order mark first,
  // which would break the two-byte check below.
  iconv_t cd = iconv_open("UTF-16LE", charset);
  // iconv_open reports failure as -1 cast to iconv_t, not as null. An unknown charset and an
  // unassigned byte therefore both come back as nullopt, and the caller has to tell them apart.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1, outLeft = sizeof out;
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // iconv lowers outLeft as it writes, so one UTF-16 unit takes it from 8 to 6. A surrogate pair
  // would leave 4 and be rejected.
  if (done == static_cast<std::size_t>(-1) || outLeft != sizeof out - 2) return std::nullopt;
  // Joins the low byte first whatever the host's byte order: 0x10, 0x04 becomes U+0410.
  return static_cast<char16_t>(out[0] | (out[1] << 8));
}

struct ChartCase {
  CodePage page;
  const char* charset;
  // Both ends are inclusive. The IBM437 rows start at 0x80 because the lower half of the YUSCII
  // pages holds letters of their own, checked by YusciiLowerHalf.
  int from, to;  // byte range compared
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChartCase.
void PrintTo(const ChartCase& c, std::ostream* os) { *os << c.charset << " as page " << int(c.page); }

class PublishedCharts : public testing::TestWithParam<ChartCase> {};

TEST_P(PublishedCharts, AgreeWithIconv) {
  const ChartCase& c = GetParam();
  // Probes with a letter the listed charsets all have. Without the skip, an unknown charset would
  // send every byte to the unassigned branch and fail there.
  if (!IconvChar(c.charset, 'A')) GTEST_SKIP() << c.charset << " unknown to iconv";
  for (int b = c.from; b <= c.to; ++b) {
    const std::optional<char16_t> expected = IconvChar(c.charset, static_cast<unsigned char>(b));
    const char16_t got = DecodeByte(c.page, static_cast<unsigned char>(b));
    if (expected) {
      EXPECT_EQ(got, *expected) << c.charset << " byte " << b;
    } else {
      // For example, where iconv rejects 0x98 in CP1251, the page must give U+0098.
      EXPECT_EQ(got, b) << c.charset << " unassigned byte " << b << " reads as its C1 control";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Charts, PublishedCharts,
    testing::Values(ChartCase{CodePage::Cp1250, "CP1250", 0x01, 0xFF},
                    ChartCase{CodePage::Cp1251, "CP1251", 0x01, 0xFF},
                    ChartCase{CodePage::Iso8859_5, "ISO-8859-5", 0x01, 0xFF},
                    ChartCase{CodePage::LatinYuscii, "IBM437", 0x80, 0xFF},
                    ChartCase{CodePage::CyrillicYuscii, "IBM437", 0x80, 0xFF}));

// The lower half of a YUSCII page is what the kind reading it turns it into.
struct YusciiCase {
  CodePage page;
  ConversionKind kind;     // reads the page
  CodePage resultPage;     // the page the kind writes
};

void PrintTo(const YusciiCase& c, std::ostream* os) { *os << "kind " << c.kind; }

class YusciiLowerHalf : public testing::TestWithParam<YusciiCase> {};

// Compares characters, not bytes: LatinYuscii 0x7E reads as č, so the kind 2 table must turn it
// into 0xE8, which is č in Cp1250. The table pointer is dereferenced unchecked, so each case needs
// a kind that has a table.
TEST_P(YusciiLowerHalf, MatchesTheConversionTable) {
  const YusciiCase& c = GetParam();
  const ConversionTable& table = *TableForKind(c.kind);
  for (int b = 1; b < 0x80; ++b) {
    const auto result = static_cast<unsigned char>(table[b]);
    EXPECT_EQ(DecodeByte(c.page, static_cast<unsigned char>(b)), DecodeByte(c.resultPage, result))
        << "byte " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Yuscii, YusciiLowerHalf,
    testing::Values(YusciiCase{CodePage::LatinYuscii, 2, CodePage::Cp1250},
                    YusciiCase{CodePage::CyrillicYuscii, 3, CodePage::Cp1251}));

TEST(YusciiLetters, SampleRows) {
  struct Row {
    CodePage page;
    unsigned char byte;
    char16_t ch;
  };
  const Row rows[] = {
      {CodePage::LatinYuscii, 0x40, u'Ž'},    {CodePage::LatinYuscii, 0x7E, u'č'},
      {CodePage::LatinYuscii, 0x41, u'A'},    {CodePage::LatinYuscii, 0xFF, 0x00A0},
      {CodePage::CyrillicYuscii, 0x5C, u'Ђ'}, {CodePage::CyrillicYuscii, 0x51, u'Љ'},
      {CodePage::CyrillicYuscii, 0x78, u'џ'}, {CodePage::CyrillicYuscii, 0x59, u'Y'},
      {CodePage::CyrillicYuscii, 0xC4, 0x2500},
  };
  for (const Row& r : rows) EXPECT_EQ(DecodeByte(r.page, r.byte), r.ch) << int(r.byte);
  // Byte 0x40 reads as Ž on this page, which leaves no byte for the at sign.
  EXPECT_EQ(EncodeChar(CodePage::LatinYuscii, u'@'), -1);
  EXPECT_EQ(EncodeChar(CodePage::CyrillicYuscii, u'A'), -1);
}

TEST(ConversionCodePages, SourceAndTargetOfEachKind) {
  struct Row {
    ConversionKind kind;
    CodePage source, target;
  };
  // The last two rows lie just outside kinds 0 to 6 and pin the fallback: Cp1250 on both sides.
  const Row rows[] = {
      {0, CodePage::Cp1250, CodePage::Cp1251},
      {1, CodePage::LatinYuscii, CodePage::Cp1251},
      {2, CodePage::LatinYuscii, CodePage::Cp1250},
      {3, CodePage::CyrillicYuscii, CodePage::Cp1251},
      {4, CodePage::Cp1251, CodePage::Cp1250},
      {5, CodePage::Cp1251, CodePage::Iso8859_5},
      {6, CodePage::Iso8859_5, CodePage::Cp1251},
      {-1, CodePage::Cp1250, CodePage::Cp1250},
      {7, CodePage::Cp1250, CodePage::Cp1250},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SourceCodePage(r.kind), r.source) << r.kind;
    EXPECT_EQ(TargetCodePage(r.kind), r.target) << r.kind;
  }
}

}  // namespace
}  // namespace tavrik
