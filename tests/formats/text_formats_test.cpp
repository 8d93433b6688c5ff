// The text formats: what changes, what stays byte for byte, the way back,
// encodings, and bad input.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "formats/document.h"
#include "tests/formats/fixtures.h"

namespace tavrik::formats {
namespace {

using test::Params;

// Starting points for the tests: one that needs the accurate rules or tagged input copies a
// constant and changes the copy.
const ConversionParams kToCyrillic = Params(ScriptChange::latinToCyrillic);
const ConversionParams kToLatin = Params(ScriptChange::cyrillicToLatin);

std::string Converted(DocumentFormat format, const ConversionParams& params,
                      const std::string& text, const DocumentOptions& options = {}) {
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
  // in a function that returns one. After a failure the output is still returned and the caller's
  // comparison goes on.
  const DocumentOutcome outcome = ConvertDocumentText(format, params, text, options);
  EXPECT_TRUE(outcome.converted) << FailureText(outcome);
  return outcome.output;
}

struct Golden {
  const char* what;
  std::string in;
  std::string out;  // Latin to Cyrillic, literal rules
};

// A mismatch does not stop the loop, so one run reports each failing case, told apart by what.
void CheckGoldens(DocumentFormat format, const std::vector<Golden>& goldens) {
  for (const Golden& golden : goldens) {
    EXPECT_EQ(Converted(format, kToCyrillic, golden.in), golden.out) << golden.what;
  }
}

// There and back: the Cyrillic result converted to Latin is the original
// (with the accurate rules, whose capitals give "Lj" back for "Љ" before
// small letters).
void CheckWayBack(DocumentFormat format, const std::string& latin) {
  ConversionParams there = kToCyrillic;
  ConversionParams back = kToLatin;
  there.accurate = back.accurate = true;
  const std::string cyrillic = Converted(format, there, latin);
  // Without this check a converter that changed nothing would pass the round trip.
  EXPECT_NE(cyrillic, latin);
  EXPECT_EQ(Converted(format, back, cyrillic), latin);
}

// ---- HTML ----

const std::string kPage =
    "<!DOCTYPE html>\n"
    "<html lang=\"sr-Latn\">\n<head>\n<meta charset=\"utf-8\">\n<title>Vesti dana</title>\n"
    "<style>p { font-family: \"Noto Serif\"; }</style>\n"
    "<script>var poruka = \"Zdravo\"; if (a < b && c > d) {}</script>\n</head>\n"
    "<body>\n<!-- glavni deo -->\n"
    "<p class=\"uvod\" title=\"Naslov vesti\">Danas &scaron;ume &amp; polja, "
    "<a href=\"/vesti/danas.html\">opširnije</a>.</p>\n"
    "<img src=\"slike/reka.jpg\" alt=\"Reka u jesen\" width=\"300\">\n"
    "<input type=\"text\" name=\"pretraga\" placeholder=\"Pretraži vesti\">\n"
    "<p>Kod: <code>ime = vrednost</code>, <span translate=\"no\">Tavrik <b>Pro</b></span> "
    "i <span>vesti</span>.</p>\n"
    "</body>\n</html>\n";

// In kPage the style, script, comment, code element and translate="no" part hold text that must
// stay, as do the values of class, name, href and src. The title, alt and placeholder values are
// shown to people and change. The lang value goes from sr-Latn to sr-Cyrl, and &scaron; is written
// out as the converted letter.
TEST(FormatHtml, TextAndReadAttributesChangeEverythingElseStays) {
  // When an inline tag cuts a digraph, the whole letter goes where its first half was: "L" in bold
  // and "jubav" after it give "Љ" and "убав". A block tag ends the word, so "L" and "j" in two
  // paragraphs stay two letters. The reference &#1096; is Cyrillic already and is kept as written.
  // In the description case content stands before name, so whether it changes depends on
  // attributes that come later in the tag.
  CheckGoldens(
      DocumentFormat::html,
      {
          {"page", kPage,
           "<!DOCTYPE html>\n"
           "<html lang=\"sr-Cyrl\">\n<head>\n<meta charset=\"utf-8\">\n<title>Вести дана</title>\n"
           "<style>p { font-family: \"Noto Serif\"; }</style>\n"
           "<script>var poruka = \"Zdravo\"; if (a < b && c > d) {}</script>\n</head>\n"
           "<body>\n<!-- glavni deo -->\n"
           "<p class=\"uvod\" title=\"Наслов вести\">Данас шуме &amp; поља, "
           "<a href=\"/vesti/danas.html\">опширније</a>.</p>\n"
           "<img src=\"slike/reka.jpg\" alt=\"Река у јесен\" width=\"300\">\n"
           "<input type=\"text\" name=\"pretraga\" placeholder=\"Претражи вести\">\n"
           "<p>Код: <code>ime = vrednost</code>, <span translate=\"no\">Tavrik <b>Pro</b></span> "
           "и <span>вести</span>.</p>\n"
           "</body>\n</html>\n"},
          {"a digraph across an inline tag", "<p><b>L</b>jubav i <i>N</i>jegoš</p>",
           "<p><b>Љ</b>убав и <i>Њ</i>егош</p>"},
          {"a block tag between letters stops the word", "<p>L</p><p>j</p>", "<p>Л</p><p>ј</p>"},
          {"unquoted and single-quoted attributes", "<img alt=Reka title='Most'>",
           "<img alt=Река title='Мост'>"},
          {"a lone < and & are text", "a < b & c", "а < б & ц"},
          {"a reference to a Latin letter is that letter",
           "<p title=\"&Scaron;ta\">ko&#353;ulja &#x10D; &nbsp;&amp; &#1096;</p>",
           "<p title=\"Шта\">кошуља ч &nbsp;&amp; &#1096;</p>"},
          {"a tag never closed is kept", "tekst <a href=\"x", "текст <a href=\"x"},
          {"the content of a description, the value of a button",
           "<meta content=\"Vesti dana\" name=\"description\"><meta property=\"og:title\" "
           "content=\"Naslov\"><meta name=\"author\" content=\"Jelena\">"
           "<input type=\"submit\" value=\"Pošalji\"><input type=\"text\" value=\"Jelena\">",
           "<meta content=\"Вести дана\" name=\"description\"><meta property=\"og:title\" "
           "content=\"Наслов\"><meta name=\"author\" content=\"Jelena\">"
           "<input type=\"submit\" value=\"Пошаљи\"><input type=\"text\" value=\"Jelena\">"},
      });
}

// Going to Latin, the script has to be named, since plain "sr" is taken for Cyrillic: "sr" becomes
// "sr-Latn", and "sr-RS" becomes "sr-Latn-RS" with the script before the region. Going to
// Cyrillic, plain "sr" already fits and stays. The case of the script is kept, "latn" giving
// "cyrl". Another language, or no change of script, leaves the tag alone.
TEST(FormatHtml, LangFollowsTheScript) {
  const struct {
    const char* in;
    ScriptChange change;
    const char* out;
  } cases[] = {
      {"<html lang=\"sr-Latn-RS\">", ScriptChange::latinToCyrillic, "<html lang=\"sr-Cyrl-RS\">"},
      {"<html lang=\"sr-latn\">", ScriptChange::latinToCyrillic, "<html lang=\"sr-cyrl\">"},
      {"<html lang=\"sr\">", ScriptChange::latinToCyrillic, "<html lang=\"sr\">"},
      {"<html lang=\"sr-Cyrl\">", ScriptChange::cyrillicToLatin, "<html lang=\"sr-Latn\">"},
      {"<html lang=\"sr\">", ScriptChange::cyrillicToLatin, "<html lang=\"sr-Latn\">"},
      {"<html lang=\"sr-RS\">", ScriptChange::cyrillicToLatin, "<html lang=\"sr-Latn-RS\">"},
      {"<html xml:lang=\"sr-Cyrl\">", ScriptChange::cyrillicToLatin, "<html xml:lang=\"sr-Latn\">"},
      {"<html lang=\"hr\">", ScriptChange::cyrillicToLatin, "<html lang=\"hr\">"},
      {"<html lang=\"sr-Latn\">", ScriptChange::none, "<html lang=\"sr-Latn\">"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Converted(DocumentFormat::html, Params(c.change), c.in), c.out) << c.in;
  }
}

TEST(FormatHtml, MetaCharsetFollowsTheEncoding) {
  // Names the encoding in both forms, the charset attribute and the http-equiv content. Byte 8A is
  // Š in CP1250, so the text shows whether the bytes were really read in that encoding.
  const std::string page =
      "<meta charset=\"windows-1250\"><meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=windows-1250\"><p>\x8A"
      "uma</p>";
  EXPECT_EQ(
      Converted(DocumentFormat::html,
                Params(ScriptChange::latinToCyrillic, Encoding::cp1250, Encoding::utf8), page),
      "<meta charset=\"UTF-8\"><meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=UTF-8\"><p>Шума</p>");
  // detectSource sets aside the UTF-8 given in the parameters; from then reports what was found,
  // here the CP1250 that the page names.
  DocumentOptions detect;
  detect.detectSource = true;
  const DocumentOutcome found = ConvertDocumentText(
      DocumentFormat::html, Params(ScriptChange::latinToCyrillic, Encoding::utf8, Encoding::utf8),
      page, detect);
  EXPECT_EQ(found.from, Encoding::cp1250);
}

// The counterpart of the Latin references: &#1096; is ш and gives "š", &#x45A; is њ and gives the
// two letters "nj". &#269; is č, Latin already, so it stays a reference.
TEST(FormatHtml, AReferenceToACyrillicLetterIsThatLetterInLatin) {
  EXPECT_EQ(Converted(DocumentFormat::html, kToLatin, "<p>&#1096;uma &#x45A;iva &#269;</p>"),
            "<p>šuma njiva &#269;</p>");
}

TEST(FormatHtml, ThereAndBack) {
  // A reference to a letter comes back as the letter itself.
  std::string page = kPage;
  // 8 is the length of "&scaron;" in bytes. The replacement puts the letter there from the start,
  // which is the form the way back produces.
  page.replace(page.find("&scaron;"), 8, "š");
  CheckWayBack(DocumentFormat::html, page);
}

// ---- gettext ----

const std::string kCatalogue =
    "# Serbian translation of Tavrik.\n"
    "# Copyright (C) 2024\n"
    "#\n"
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Project-Id-Version: tavrik 2.5\\n\"\n"
    "\"Report-Msgid-Bugs-To: \\n\"\n"
    "\"POT-Creation-Date: 2024-03-01 10:00+0100\\n\"\n"
    "\"PO-Revision-Date: 2024-03-02 11:00+0100\\n\"\n"
    "\"Last-Translator: Marko Markovic <marko@example.org>\\n\"\n"
    "\"Language-Team: Serbian (Latin)\\n\"\n"
    "\"Language: sr@latin\\n\"\n"
    "\"MIME-Version: 1.0\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Content-Transfer-Encoding: 8bit\\n\"\n"
    "\"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && "
    "n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n"
    "\n"
    "#: src/main.c:10\n"
    "#, c-format\n"
    "msgid \"Delete %s?\"\n"
    "msgstr \"Obrisati %s?\"\n"
    "\n"
    "#. Menu entry\n"
    "msgctxt \"menu\"\n"
    "msgid \"_File\"\n"
    "msgstr \"_Datoteka\"\n"
    "\n"
    "#, c-format\n"
    "msgid \"%d file\"\n"
    "msgid_plural \"%d files\"\n"
    "msgstr[0] \"%d datoteka\"\n"
    "msgstr[1] \"%d datoteke\"\n"
    "msgstr[2] \"%d datoteka\"\n"
    "\n"
    "#, python-format\n"
    "msgid \"Hello %(name)s, you have %(count)d new messages\"\n"
    "msgstr \"\"\n"
    "\"Zdravo %(name)s, imate %(count)d novih poruka \\\"danas\\\"\\n\"\n"
    "\"i <b>sutra</b> {link}\"\n"
    "\n"
    "msgid \"Quit\"\n"
    "msgstr \"Izlaz\"\n"
    "\n"
    "#~ msgid \"Old\"\n"
    "#~ msgstr \"Staro\"\n";

// The header entry has an empty msgid, and its msgstr holds fields, not a translation: of these
// just Language changes here, from sr@latin to sr, while the team's "Serbian (Latin)" stays.
// Comments, msgctxt, msgid, msgid_plural and the obsolete entry behind "#~" stay too. Inside a
// translation the directives, tags, names in braces and escapes are kept, and so is the underscore
// of "_Datoteka".
TEST(FormatPo, OnlyTranslationsChange) {
  // Strings in a row form one text, so "L" and "jubav" join and the letter lands in the first
  // string. An escape such as \n between "n" and "j" keeps them apart. In "50% popusta" the "% p"
  // could be read as a printf directive with a space flag, yet the word is converted. A quote
  // after an even number of backslashes closes the string; after an odd number it belongs to the
  // text. In the last case the first special character comes after 24 plain ones.
  CheckGoldens(
      DocumentFormat::po,
      {
          {"catalogue", kCatalogue,
           "# Serbian translation of Tavrik.\n"
           "# Copyright (C) 2024\n"
           "#\n"
           "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"Project-Id-Version: tavrik 2.5\\n\"\n"
           "\"Report-Msgid-Bugs-To: \\n\"\n"
           "\"POT-Creation-Date: 2024-03-01 10:00+0100\\n\"\n"
           "\"PO-Revision-Date: 2024-03-02 11:00+0100\\n\"\n"
           "\"Last-Translator: Marko Markovic <marko@example.org>\\n\"\n"
           "\"Language-Team: Serbian (Latin)\\n\"\n"
           "\"Language: sr\\n\"\n"
           "\"MIME-Version: 1.0\\n\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n"
           "\"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && "
           "n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n"
           "\n"
           "#: src/main.c:10\n"
           "#, c-format\n"
           "msgid \"Delete %s?\"\n"
           "msgstr \"Обрисати %s?\"\n"
           "\n"
           "#. Menu entry\n"
           "msgctxt \"menu\"\n"
           "msgid \"_File\"\n"
           "msgstr \"_Датотека\"\n"
           "\n"
           "#, c-format\n"
           "msgid \"%d file\"\n"
           "msgid_plural \"%d files\"\n"
           "msgstr[0] \"%d датотека\"\n"
           "msgstr[1] \"%d датотеке\"\n"
           "msgstr[2] \"%d датотека\"\n"
           "\n"
           "#, python-format\n"
           "msgid \"Hello %(name)s, you have %(count)d new messages\"\n"
           "msgstr \"\"\n"
           "\"Здраво %(name)s, имате %(count)d нових порука \\\"данас\\\"\\n\"\n"
           "\"и <b>сутра</b> {link}\"\n"
           "\n"
           "msgid \"Quit\"\n"
           "msgstr \"Излаз\"\n"
           "\n"
           "#~ msgid \"Old\"\n"
           "#~ msgstr \"Staro\"\n"},
          {"a word cut between two strings", "msgid \"love\"\nmsgstr \"L\"\n\"jubav\"\n",
           "msgid \"love\"\nmsgstr \"Љ\"\n\"убав\"\n"},
          {"escapes stop words", "msgid \"a\"\nmsgstr \"n\\nj\\tlj\"\n",
           "msgid \"a\"\nmsgstr \"н\\nј\\tљ\"\n"},
          {"a percent sign in plain text", "msgid \"a\"\nmsgstr \"50% popusta\"\n",
           "msgid \"a\"\nmsgstr \"50% попуста\"\n"},
          {"Qt's and positional directives", "msgid \"a\"\nmsgstr \"%1 od %2$s i %L3\"\n",
           "msgid \"a\"\nmsgstr \"%1 од %2$s и %L3\"\n"},
          {"CR LF lines", "msgid \"a\"\r\nmsgstr \"reka\"\r\n",
           "msgid \"a\"\r\nmsgstr \"река\"\r\n"},
          // Whether a quote ends the string is told by the backslashes before it.
          {"escaped backslash before the closing quote", "msgid \"a\"\nmsgstr \"reka\\\\\"\n",
           "msgid \"a\"\nmsgstr \"река\\\\\"\n"},
          {"escaped quotes, one after an escaped backslash",
           "msgid \"a\"\nmsgstr \"\\\"nj\\\" i \\\\\\\"lj\\\"\"\n",
           "msgid \"a\"\nmsgstr \"\\\"њ\\\" и \\\\\\\"љ\\\"\"\n"},
          {"specials past the first sixteen bytes",
           "msgid \"a\"\nmsgstr \"dugacka recenica ljubav %s i <b>njiva</b> {x} \\\"d\\\"\"\n",
           "msgid \"a\"\nmsgstr \"дугацка реценица љубав %s и <b>њива</b> {x} \\\"д\\\"\"\n"},
      });
}

// gettext writes Serbian in Latin with the modifier @latin, after the region if there is one:
// "sr_RS" gives "sr_RS@latin". Plain "sr" stands for Cyrillic. A name written with a hyphen and a
// script keeps that form, "sr-Cyrl" giving "sr-Latn", and "de" is left alone.
TEST(FormatPo, HeaderLanguageGoesBothWays) {
  // Builds both the input and the expected result, so nothing but the language may differ between
  // them, the charset line included.
  const auto header = [](const std::string& language) {
    return "msgid \"\"\nmsgstr \"\"\n\"Language: " + language +
           "\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  };
  const struct {
    const char* from;
    ScriptChange change;
    const char* to;
  } cases[] = {
      {"sr@latin", ScriptChange::latinToCyrillic, "sr"},
      {"sr_RS@latin", ScriptChange::latinToCyrillic, "sr_RS"},
      {"sr", ScriptChange::latinToCyrillic, "sr"},
      {"sr", ScriptChange::cyrillicToLatin, "sr@latin"},
      {"sr_RS", ScriptChange::cyrillicToLatin, "sr_RS@latin"},
      {"sr@latin", ScriptChange::cyrillicToLatin, "sr@latin"},
      {"sr-Cyrl", ScriptChange::cyrillicToLatin, "sr-Latn"},
      {"de", ScriptChange::cyrillicToLatin, "de"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Converted(DocumentFormat::po, Params(c.change), header(c.from)), header(c.to))
        << c.from;
  }
}

TEST(FormatPo, CharsetFollowsTheEncodingAndKeptTextIsReencoded) {
  // Byte 8A is Š in CP1250 and occurs twice, in a comment that is kept and in a translation that
  // is converted. The first shows re-encoding alone, the second re-encoding and the change of
  // script.
  const std::string cp1250 =
      "msgid \"\"\nmsgstr \"\"\n\"Language: sr@latin\\n\"\n"
      "\"Content-Type: text/plain; charset=CP1250\\n\"\n\n"
      "# Prevodilac: \x8A"
      "ime\n"
      "msgid \"Forest\"\nmsgstr \"\x8A"
      "uma\"\n";
  // The comment's Š stays Latin and is now in UTF-8, while the translation's becomes Ш. Charset
  // and Language in the header change together with them.
  EXPECT_EQ(
      Converted(DocumentFormat::po,
                Params(ScriptChange::latinToCyrillic, Encoding::cp1250, Encoding::utf8), cp1250),
      "msgid \"\"\nmsgstr \"\"\n\"Language: sr\\n\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "# Prevodilac: Šime\n"
      "msgid \"Forest\"\nmsgstr \"Шума\"\n");
  // The header names the source's encoding when asked to find it.
  DocumentOptions detect;
  // The parameters passed with this say UTF-8; the charset line of the catalogue has to prevail.
  detect.detectSource = true;
  const DocumentOutcome found = ConvertDocumentText(
      DocumentFormat::po, Params(ScriptChange::latinToCyrillic, Encoding::utf8, Encoding::utf8),
      cp1250, detect);
  ASSERT_TRUE(found.converted) << FailureText(found);
  EXPECT_EQ(found.from, Encoding::cp1250);
  EXPECT_NE(found.output.find("msgstr \"Шума\""), std::string::npos);
  // The comment's Š has no place in CP1251.
  const DocumentOutcome stopped = ConvertDocumentText(
      DocumentFormat::po, Params(ScriptChange::latinToCyrillic, Encoding::cp1250, Encoding::cp1251),
      cp1250);
  // The translation itself would fit in CP1251. It is the kept text that cannot be written, and
  // this stops the whole conversion instead of dropping the letter.
  EXPECT_FALSE(stopped.converted);
  EXPECT_EQ(FailureText(stopped), "6:15: U+0160 'Š' cannot be written in cp1251");
}

// The input is plain ASCII without a header entry and the script does not change, so no letter
// stands in the way. The refusal rests on the target encoding alone.
TEST(FormatPo, NoCharsetNameForYuscii) {
  const DocumentOutcome outcome = ConvertDocumentText(
      DocumentFormat::po, Params(ScriptChange::none, Encoding::utf8, Encoding::yusciiLatin),
      "msgid \"a\"\nmsgstr \"b\"\n");
  EXPECT_FALSE(outcome.converted);
  EXPECT_EQ(FailureText(outcome),
            "a catalogue cannot be written in yuscii-lat: gettext has no name for it");
}

TEST(FormatPo, SyntaxErrorsNameTheLine) {
  const struct {
    const char* in;
    const char* message;
  } cases[] = {
      {"msgid \"a\"\nmsgstr \"b\n", "line 2: string not closed"},
      {"msgid \"a\"\nmsgstr \"b\\\"\n", "line 2: string not closed"},
      {"msgid \"a\"\nmsgstr \"b\\\\\\\"\n", "line 2: string not closed"},
      {"msgid \"a\"\nmsgtsr \"b\"\n", "line 2: unknown keyword 'msgtsr'"},
      {"\"a\"\n", "line 1: a string with no keyword before it"},
      {"msgstr \"b\"\n", "line 1: msgstr without msgid"},
      {"msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"c\"\n", "line 1: msgid without msgstr"},
      {"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", "line 3: a second msgstr for one msgid"},
      {"msgid \"a\"\nmsgstr \"b\" x\n", "line 2: unexpected text after a string"},
      {"msgid a\nmsgstr \"b\"\n", "line 1: 'msgid' needs a string in double quotes"},
      {"msgid \"a\"\nmsgstr[0 \"b\"\n", "line 2: msgstr[ without ]"},
      {"msgid \"a\"\n", "line 1: msgid without msgstr"},
  };
  // The message is compared whole, line number included. A failed conversion must also give no
  // output, so that half a catalogue cannot be mistaken for a result.
  for (const auto& c : cases) {
    const DocumentOutcome outcome = ConvertDocumentText(DocumentFormat::po, kToCyrillic, c.in);
    EXPECT_FALSE(outcome.converted) << c.in;
    EXPECT_TRUE(outcome.output.empty());
    EXPECT_EQ(FailureText(outcome), c.message) << c.in;
  }
}

// The header makes the trip as well: sr@latin becomes sr and then sr@latin again.
TEST(FormatPo, ThereAndBack) { CheckWayBack(DocumentFormat::po, kCatalogue); }

using test::MsgfmtAccepts;

// Has an outside program judge the results, so it is skipped where msgfmt is not installed.
TEST(FormatPo, ResultsPassMsgfmtCheck) {
  if (!test::HaveMsgfmt()) GTEST_SKIP() << "no msgfmt";
  std::string log;
  // The source catalogue is checked first: if it were refused itself, the later checks would say
  // nothing about the conversion.
  ASSERT_TRUE(MsgfmtAccepts(kCatalogue, log)) << log;
  const std::string cyrillic = Converted(DocumentFormat::po, kToCyrillic, kCatalogue);
  EXPECT_TRUE(MsgfmtAccepts(cyrillic, log)) << log;
  // Both encodings have Cyrillic letters but no Latin letters with diacritics. That is enough here
  // because the text of kCatalogue that is kept is plain ASCII.
  for (const Encoding to : {Encoding::cp1251, Encoding::iso8859_5}) {
    const std::string eightBit = Converted(
        DocumentFormat::po, Params(ScriptChange::latinToCyrillic, Encoding::utf8, to), kCatalogue);
    EXPECT_TRUE(MsgfmtAccepts(eightBit, log)) << EncodingName(to) << "\n" << log;
  }
  // Starts from the Cyrillic result and not from kCatalogue, so there is text to convert when
  // going to Latin.
  const std::string latin1250 =
      Converted(DocumentFormat::po,
                Params(ScriptChange::cyrillicToLatin, Encoding::utf8, Encoding::cp1250), cyrillic);
  EXPECT_TRUE(MsgfmtAccepts(latin1250, log)) << log;
}

// ---- subtitles ----

const std::string kSubRip =
    "1\r\n00:00:01,000 --> 00:00:03,500\r\n<i>Gde si, Ljubo?</i>\r\nEvo me!\r\n\r\n"
    "2\r\n00:00:04,000 --> 00:00:06,000 X1:100 X2:200\r\n{\\an8}Njegoš &amp; Đorđe\r\n\r\n"
    "3\r\n00:00:07,000 --> 00:00:09,000\r\n<font color=\"#ffff00\">Dže<b>m</b></font> 1984\r\n";

// The fixture has CR LF line ends, coordinates after a timing, a position code in braces, a
// coloured font and a number that is cue text. All of these must come through as written, with
// just the letters changed.
TEST(FormatSubtitles, CueTextChangesNumbersTimingsAndTagsStay) {
  // The second case shows what a cut digraph leaves behind: "j" was the only text of its tag, so
  // after "N" becomes "Њ" the pair of tags stays but is empty.
  CheckGoldens(
      DocumentFormat::srt,
      {
          {"SubRip", kSubRip,
           "1\r\n00:00:01,000 --> 00:00:03,500\r\n<i>Где си, Љубо?</i>\r\nЕво ме!\r\n\r\n"
           "2\r\n00:00:04,000 --> 00:00:06,000 X1:100 X2:200\r\n{\\an8}Његош &amp; Ђорђе\r\n\r\n"
           "3\r\n00:00:07,000 --> 00:00:09,000\r\n<font color=\"#ffff00\">Џе<b>м</b></font> "
           "1984\r\n"},
          {"a digraph across a tag", "1\n00:00:01,000 --> 00:00:02,000\nN<i>j</i>iva\n",
           "1\n00:00:01,000 --> 00:00:02,000\nЊ<i></i>ива\n"},
      });
  // In WebVTT the header line, NOTE and STYLE blocks, the cue identifier "uvod" and the settings
  // after a timing are kept. So are the speaker's name in the voice tag and the class in the c
  // tag, as both are inside the tag and not in the cue text.
  CheckGoldens(
      DocumentFormat::vtt,
      {
          {"WebVTT",
           "WEBVTT - Prevod\n\nNOTE Ovo je napomena\nu dva reda\n\nSTYLE\n::cue { color: lime }\n\n"
           "uvod\n00:01.000 --> 00:04.000 line:0 position:20%\n<v Marko>Dobro jutro</v>\n\n"
           "00:05.000 --> 00:06.000\n<c.zuta>Laku noć</c> &lt;3\n",
           "WEBVTT - Prevod\n\nNOTE Ovo je napomena\nu dva reda\n\nSTYLE\n::cue { color: lime }\n\n"
           "uvod\n00:01.000 --> 00:04.000 line:0 position:20%\n<v Marko>Добро јутро</v>\n\n"
           "00:05.000 --> 00:06.000\n<c.zuta>Лаку ноћ</c> &lt;3\n"},
      });
}

// .sub comes as MicroDVD (frames, "|" between lines, control codes) or as
// SubViewer (a header, timing lines, "[br]").
const std::string kMicroDvd =
    "{1}{1}23.976\r\n{0}{25}{y:i}Gde si, Ljubo?|/Evo me!\r\n"
    "{30}{}Njego\xC5\xA1 <i>nj</i> {c:$0000FF}Lj\r\n";
// The title in the header is the same kind of word as the cue text but must stay Latin; conversion
// starts with the line after a timing. "[br]" is a line break inside a cue and stays too.
const std::string kSubViewer =
    "[INFORMATION]\n[TITLE]Ljubav\n[END INFORMATION]\n[SUBTITLE]\n"
    "00:00:01.00,00:00:03.50\nGde si,[br]Ljubo?\n\n00:00:04.00,00:00:05.00\nNjiva\n";

// In MicroDVD the frame numbers, an empty end frame, the control codes, the "|" and the slash
// after it are kept. The first line gives the frame rate, 23.976, in the place of a text.
TEST(FormatSubtitles, SubKeepsFramesCodesAndTimings) {
  CheckGoldens(DocumentFormat::sub,
               {
                   {"MicroDVD", kMicroDvd,
                    "{1}{1}23.976\r\n{0}{25}{y:i}Где си, Љубо?|/Ево ме!\r\n"
                    "{30}{}Његош <i>њ</i> {c:$0000FF}Љ\r\n"},
                   {"SubViewer", kSubViewer,
                    "[INFORMATION]\n[TITLE]Ljubav\n[END INFORMATION]\n[SUBTITLE]\n"
                    "00:00:01.00,00:00:03.50\nГде си,[br]Љубо?\n\n00:00:04.00,00:00:05.00\nЊива\n"},
               });
  // Both kinds come back byte for byte, since neither fixture cuts a digraph with a tag.
  CheckWayBack(DocumentFormat::sub, kMicroDvd);
  CheckWayBack(DocumentFormat::sub, kSubViewer);
}

TEST(FormatSubtitles, ThereAndBack) {
  // Without the cut digraph, whose letters cannot both be given back.
  CheckWayBack(DocumentFormat::srt, kSubRip);
}

// The encoding is decided line by line here. In the second cue the literal is split after \x8A
// because the next letter, "e", is a hex digit and would become part of the escape.
TEST(FormatSubtitles, LinesOfUtf8AndOfCp1250InOneFile) {
  // Two cues in UTF-8, one pasted from a CP1250 file, one from CP1251.
  const std::string mixed =
      "1\n00:00:01,000 --> 00:00:02,000\nŠuma je lepa.\n\n"
      "2\n00:00:03,000 --> 00:00:04,000\n\x8A"
      "etnja kroz \x9E"
      "ito polje\n\n"
      "3\n00:00:05,000 --> 00:00:06,000\nĐak čita.\n\n"
      "4\n00:00:07,000 --> 00:00:08,000\n\xC4\xEE\xE1\xF0\xEE \xBC\xF3\xF2\xF0\xEE, "
      "\xE4\xE5\xF6\xEE \xEC\xEE\xBC\xE0\n";
  DocumentOptions detect;
  detect.detectSource = true;
  // With targetFollowsSource the target is settled by what is found in the source and not by the
  // parameters. For this mixture the result is UTF-8, which can hold the letters of all the cues.
  detect.targetFollowsSource = true;
  const DocumentOutcome outcome = ConvertDocumentText(
      DocumentFormat::srt, Params(ScriptChange::latinToCyrillic), mixed, detect);
  ASSERT_TRUE(outcome.converted) << FailureText(outcome);
  EXPECT_EQ(outcome.to, Encoding::utf8);
  // No byte is left over as invalid: the lines that are not UTF-8 have each been read in an
  // encoding that fits them.
  EXPECT_EQ(outcome.report.invalidBytes, 0u);
  // The fourth cue was Cyrillic from the start, so it is re-encoded and its words stay the same.
  EXPECT_EQ(outcome.output,
            "1\n00:00:01,000 --> 00:00:02,000\nШума је лепа.\n\n"
            "2\n00:00:03,000 --> 00:00:04,000\nШетња кроз жито поље\n\n"
            "3\n00:00:05,000 --> 00:00:06,000\nЂак чита.\n\n"
            "4\n00:00:07,000 --> 00:00:08,000\nДобро јутро, децо моја\n");
  // The count is for UTF-8 lines read as something else. Here they were read as UTF-8, so there is
  // nothing to report.
  EXPECT_EQ(outcome.utf8Lines, 0u);

  // Said to be CP1250, it is read as CP1250, as asked; the two UTF-8 lines
  // are counted so that the user can be told.
  const DocumentOutcome asked = ConvertDocumentText(
      DocumentFormat::srt, Params(ScriptChange::latinToCyrillic, Encoding::cp1250), mixed, {});
  ASSERT_TRUE(asked.converted) << FailureText(asked);
  EXPECT_EQ(asked.from, Encoding::cp1250);
  // The lines are those of the first and third cue, which have letters outside ASCII. Pure ASCII
  // lines such as the timings read the same either way and are not counted.
  EXPECT_EQ(asked.utf8Lines, 2u);
}

// ---- Markdown ----

const std::string kMarkdown =
    "---\ntitle: Uputstvo\ntags: [srpski, latinica]\n---\n\n"
    "# Uputstvo za upotrebu {#uputstvo}\n\n"
    "Pokrenite `tavrikuj --help` i pročitajte [uputstvo](https://primer.rs/uputstvo \"Naslov\").\n"
    "Slika: ![Reka Drina](slike/drina.png). Pišite na pomoc@primer.rs ili "
    "posetite www.primer.rs/lj.\n\n"
    "```sh\ntavrikuj -k 0 ulaz.txt\n# komentar\n```\n\n"
    "    uvučeni kod ostaje\n    i ovaj red\n\n"
    "- stavka *jedan* i __dva__\n- stavka [tri][veza] i [veza]\n\n"
    "<span class=\"napomena\">Napomena &mdash; kraj</span>\n\n"
    "[veza]: https://primer.rs/veza\n";

// Kept are the front matter, the heading's {#uputstvo}, code spans, fenced and indented code,
// addresses, the link's title and the attributes of inline HTML. The text of a link changes, but a
// reference label must go on matching its definition: in [tri][veza] just the first part is
// converted, and [veza] alone, being text and label at once, is left as it is.
TEST(FormatMarkdown, ProseChangesCodeAndTargetsStay) {
  // Emphasis marks do not end a word, so a digraph cut by them is joined in its first half. A
  // fence that is never closed runs to the end of the text. Four spaces after a list item are no
  // code block: two of them belong to the item, whose text starts in column 3, and the other two
  // are fewer than the four that code needs.
  CheckGoldens(
      DocumentFormat::markdown,
      {
          {"document", kMarkdown,
           "---\ntitle: Uputstvo\ntags: [srpski, latinica]\n---\n\n"
           "# Упутство за употребу {#uputstvo}\n\n"
           "Покрените `tavrikuj --help` и прочитајте [упутство](https://primer.rs/uputstvo "
           "\"Naslov\").\n"
           "Слика: ![Река Дрина](slike/drina.png). Пишите на pomoc@primer.rs или "
           "посетите www.primer.rs/lj.\n\n"
           "```sh\ntavrikuj -k 0 ulaz.txt\n# komentar\n```\n\n"
           "    uvučeni kod ostaje\n    i ovaj red\n\n"
           "- ставка *један* и __два__\n- ставка [три][veza] и [veza]\n\n"
           "<span class=\"napomena\">Напомена &mdash; крај</span>\n\n"
           "[veza]: https://primer.rs/veza\n"},
          {"emphasis inside a word", "**L**jubav i _N_jiva\n", "**Љ**убав и _Њ_ива\n"},
          {"a fence never closed keeps the rest", "Tekst\n\n~~~\nkod\n", "Текст\n\n~~~\nkod\n"},
          {"a list item's indented paragraph is prose", "- jedan\n\n    dva\n",
           "- један\n\n    два\n"},
          {"an unmatched backtick is text", "a ` b\n", "а ` б\n"},
      });
}

TEST(FormatMarkdown, ThereAndBack) { CheckWayBack(DocumentFormat::markdown, kMarkdown); }

// ---- all of them ----

TEST(FormatText, YusciiSourcesAreReadOnceTheirLettersAreLetters) {
  // YUSCII Latin: "^" is Č, "@" is Ž; in a .po file too.
  const std::string yuscii = "msgid \"Book\"\nmsgstr \"^itanka @uta\"\n";
  // Decoding comes before the change of script: "^itanka" is read as "Čitanka" and then gives
  // "Читанка". Taken as punctuation, the two signs would stay in the result.
  EXPECT_EQ(Converted(DocumentFormat::po,
                      Params(ScriptChange::latinToCyrillic, Encoding::yusciiLatin, Encoding::utf8),
                      yuscii),
            "msgid \"Book\"\nmsgstr \"Читанка Жута\"\n");
}

// The literal is split after the byte order mark because the cue number 1 is a hex digit and would
// join the escape \xBF. The mark must not hide that number from the parser either.
TEST(FormatText, ByteOrderMarkStaysAndInvalidBytesPass) {
  const std::string marked =
      "\xEF\xBB\xBF"
      "1\n00:00:01,000 --> 00:00:02,000\nReka\xFF\n";
  const DocumentOutcome outcome = ConvertDocumentText(DocumentFormat::srt, kToCyrillic, marked);
  ASSERT_TRUE(outcome.converted);
  EXPECT_EQ(outcome.output,
            "\xEF\xBB\xBF"
            "1\n00:00:01,000 --> 00:00:02,000\nРека\xFF\n");
  // The byte is passed through and counted once, with the first place where one occurred.
  EXPECT_EQ(outcome.report.invalidBytes, 1u);
  // The offset counts bytes of the input, with the mark included: 3 for the mark, 2 for the number
  // line, 30 for the timing line and 4 for "Reka" give 39. In the output the byte stands further
  // on, as the Cyrillic letters take two bytes each.
  EXPECT_EQ(outcome.report.firstInvalidOffset, marked.find('\xFF'));
}

// For this format ConvertDocumentText must add no handling of its own, so the engine's result with
// the same parameters is the expected one. Both values of tagged are tried, to show that the flag
// reaches the engine.
TEST(FormatText, PlainTextIsTheEngineAlone) {
  ConversionParams tagged = kToCyrillic;
  tagged.tagged = true;
  const std::string text = "<p class=\"a\">Ljubav</p> ima\n";
  EXPECT_EQ(Converted(DocumentFormat::text, tagged, text), ConvertString(tagged, text));
  EXPECT_EQ(Converted(DocumentFormat::text, kToCyrillic, text), ConvertString(kToCyrillic, text));
}

// A known extension decides, in upper or lower case: beleske.txt is text although it holds a
// catalogue. Without one the start of the contents is looked at, past a byte order mark, leading
// spaces or a comment. ".po" is a file name beginning with a dot and not an extension. Braces need
// frame numbers to be MicroDVD, and a lone "1" without a timing line does not make a subtitle
// file.
TEST(FormatText, ChosenByNameThenByContent) {
  const struct {
    const char* name;
    std::string start;
    DocumentFormat format;
  } cases[] = {
      {"sr.po", "", DocumentFormat::po},
      {"dir.d/templates.POT", "", DocumentFormat::po},
      {"film.srt", "", DocumentFormat::srt},
      {"film.vtt", "", DocumentFormat::vtt},
      {"film.SUB", "", DocumentFormat::sub},
      {"README.md", "", DocumentFormat::markdown},
      {"vesti.HTML", "", DocumentFormat::html},
      {"pismo.docx", "", DocumentFormat::docx},
      {"pismo.odt", "", DocumentFormat::odt},
      {"beleske.txt", "msgid \"a\"\nmsgstr \"b\"\n", DocumentFormat::text},
      {"prevod", "# komentar\nmsgid \"\"\nmsgstr \"\"\n", DocumentFormat::po},
      {"film",
       "\xEF\xBB\xBF"
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nTekst\r\n",
       DocumentFormat::srt},
      {"film", "WEBVTT\n\n00:01.000 --> 00:02.000\nTekst\n", DocumentFormat::vtt},
      {"film", "{0}{25}Tekst|drugi red\n", DocumentFormat::sub},
      {"zagrade", "{Tekst}{u zagradama}\n", DocumentFormat::text},
      {"strana", "  <!DOCTYPE html>\n<html>", DocumentFormat::html},
      {"strana", "<HTML><body>", DocumentFormat::html},
      {"beleska", "Obična beleška\n1\n", DocumentFormat::text},
      {".po", "", DocumentFormat::text},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseFormat(c.name, c.start), c.format) << c.name;
  }
  // Names given by the user are matched whatever their case, and a short form is accepted. An
  // unknown name gives nullopt, so the caller can tell it from plain text.
  EXPECT_EQ(ParseFormat("Markdown"), DocumentFormat::markdown);
  EXPECT_EQ(ParseFormat("md"), DocumentFormat::markdown);
  EXPECT_EQ(ParseFormat("rtf"), std::nullopt);
}

// When detection fails the conversion fails too; it does not fall back to the encoding in the
// parameters, which would write wrong letters without a word to the user.
TEST(FormatText, EncodingThatCannotBeToldIsNotGuessed) {
  DocumentOptions detect;
  detect.detectSource = true;
  // Bytes that could be a letter of any of the 8-bit encodings.
  const DocumentOutcome outcome =
      ConvertDocumentText(DocumentFormat::markdown, kToCyrillic, "\x81\x83\x88", detect);
  EXPECT_FALSE(outcome.converted);
  EXPECT_NE(FailureText(outcome).find("cannot tell the encoding"), std::string::npos);
}

}  // namespace
}  // namespace tavrik::formats
