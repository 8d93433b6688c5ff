// The accurate rules on real-text cases, one table per rule, and their
// independence from how the text is cut into blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/accurate/stages.h"
#include "engine/code_point.h"
#include "engine/converter.h"
#include "engine/script_stage.h"

namespace tavrik::test {
namespace {

// Checks the accurate stages with tables of source and expected text, then compares different ways
// of feeding them the same text. Run and ExpectRows decode a UTF-8 row, pass it whole through a
// new stage and encode the result. RunCut feeds a stage in pieces and hands back what it left
// unread, while RunMixed alternates between the byte path and the code points of one stage. The
// later tests hold ConvertString and CConverter, on random and shifted texts and in small chunks,
// to the result of the code-point way.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int more = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = more == 0 ? b : b & (0x3F >> more);
    for (int k = 1; k <= more; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += 1 + more;
  }
  return out;
}

// Raw bytes are tested for first, so that each goes out as the one byte it stands for and is not
// encoded as a character. The rest take one to four bytes by size.
std::string Encode(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) {
    if (IsRawByte(c)) {
      out += static_cast<char>(RawByteValue(c));
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Runs a stage over text cut at the given points (ascending), as the
// converter does: what a call leaves comes back at the front of the next.
std::u32string RunCut(CScriptStage& stage, const std::u32string& text,
                      const std::vector<std::size_t>& cuts) {
  std::vector<char32_t> out;
  std::u32string pending;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
    pending += text.substr(from, to - from);
    from = to;
    const bool final = k == cuts.size();
    const std::size_t used = stage.Run(pending.data(), pending.size(), final, out);
    // Whatever the stage leaves for the next call has to stay within kStageMaxHold, however the
    // text is cut.
    EXPECT_LE(pending.size() - used, kStageMaxHold);
    if (final) {
      // On the final call nothing may be left, since no further call would pick it up.
      EXPECT_EQ(used, pending.size());
    }
    pending.erase(0, used);
  }
  // Clears the context carried from this text, so a caller can run the same stage again from a
  // fresh start.
  stage.Reset();
  return std::u32string(out.begin(), out.end());
}

// Makes a new stage for each text, so one table row cannot influence the next.
std::string Run(ScriptChange change, const std::string& text, AccurateOptions options = {}) {
  auto stage = MakeAccurateStage(change, options);
  return Encode(RunCut(*stage, Decode(text), {}));
}

struct Row {
  const char* from;
  const char* to;
};

// Uses EXPECT, so a failing row does not hide those after it, and prints the source text to tell
// which row it was.
void ExpectRows(ScriptChange change, const std::vector<Row>& rows, AccurateOptions options = {}) {
  for (const Row& row : rows) EXPECT_EQ(Run(change, row.from, options), row.to) << row.from;
}

constexpr ScriptChange kToCyrillic = ScriptChange::latinToCyrillic;
constexpr ScriptChange kToLatin = ScriptChange::cyrillicToLatin;

// One Cyrillic capital becomes two Latin letters, and the case of the second comes from the
// neighbours: Њујорк gives Nj, ЊУЈОРК gives NJ. In КРАЉ the digraph is last, so the letters before
// it have to decide. The Russian Ю also gives two letters and follows the same rule.
TEST(AccurateCapitals, DigraphCapitalsFollowTheLettersAround) {
  ExpectRows(kToLatin, {
                           {"Љубав", "Ljubav"},
                           {"ЉУБАВ", "LJUBAV"},
                           {"Њујорк и ЊУЈОРК", "Njujork i NJUJORK"},
                           {"Џорџ Вашингтон", "Džordž Vašington"},
                           {"ЏЕМПЕР", "DŽEMPER"},
                           {"КРАЉ и Краљ", "KRALJ i Kralj"},
                           {"ЊЕГОШ", "NJEGOŠ"},
                           {"краљ, коњ, џем", "kralj, konj, džem"},
                           {"Јуриј Юрий ЮРИЙ", "Jurij Jurij JURIJ"},
                       });
}

// A digraph alone in its word has no letters beside it, so the words around decide. СЛОВО Џ takes
// capitals from the word before and Џ ЏАК from the word after, but small letters after it win in
// ВЕЛИКО Њ се. The stage must therefore see the next word before it can write this one.
TEST(AccurateCapitals, OneLetterWordTakesTheCaseOfTheWordsAround) {
  ExpectRows(kToLatin, {
                           {"Љ је слово", "Lj je slovo"},
                           {"слово Џ", "slovo Dž"},
                           {"СЛОВО Џ ЈЕ ПОСЛЕДЊЕ", "SLOVO DŽ JE POSLEDNJE"},
                           {"СЛОВО Џ", "SLOVO DŽ"},
                           {"Џ ЏАК", "DŽ DŽAK"},
                           {"Њ. В. краљ", "Nj. V. kralj"},
                           {"Љ", "Lj"},
                           {"ВЕЛИКО Њ се пише", "VELIKO Nj se piše"},
                       });
}

// у followed by the combining mark U+0301 has to come out as the single character ú. The last row
// shows that a mark after a letter that was Latin already is left as a separate character.
TEST(AccurateCapitals, LatinComesOutComposed) {
  ExpectRows(kToLatin, {
                           {"ку\u0301ћа", "kúća"},
                           {"Ра\u030Fдио", "Rȁdio"},
                           {"гра\u0300д", "gràd"},
                           {"x\u0301", "x\u0301"},  // not ours: as it came
                       });
}

// In these words the two Latin letters stand for two sounds, so nj gives нј and dž gives дж where
// plain folding would give њ and џ. The rows also cover a capital first letter and a word all in
// capitals.
TEST(AccurateDigraphs, DictionaryPairsThatAreTwoLetters) {
  ExpectRows(kToCyrillic, {
                              {"konjunkcija i injekcija", "конјункција и инјекција"},
                              {"Konjugacija glagola", "Конјугација глагола"},
                              {"KONJUNKTURA", "КОНЈУНКТУРА"},
                              {"nadživeti, podžanr, odžaliti", "надживети, поджанр, оджалити"},
                              {"Nadživeo je sve", "Надживео је све"},
                              {"Tanjug", "Танјуг"},
                          });
}

// The reverse of the composed Latin above: Cyrillic has no single character for these stressed
// vowels, so ú becomes у and a combining mark. In kònjugácija the marks must not hide the word
// from the rule that keeps нј apart.
TEST(AccurateDigraphs, StressMarksStayOnTheirVowel) {
  ExpectRows(kToCyrillic, {
                              {"kúća, rȁdio", "ку\u0301ћа, ра\u030Fдио"},
                              {"kònjugácija", "ко\u0300нјуга\u0301ција"},
                          });
}

// Guards against separating too much. Konjušnica folds to њ although it shares its first five
// letters with konjunktura, which does not. Nadjačan keeps дј, as dj is not folded unless djAsDje
// is set.
TEST(AccurateDigraphs, OrdinaryPairsStillFold) {
  ExpectRows(kToCyrillic, {
                              {"konj, konjski, konjušnica", "коњ, коњски, коњушница"},
                              {"odžak i džem", "оџак и џем"},
                              {"Ljubav NJEGOŠ Džordž", "Љубав ЊЕГОШ Џорџ"},
                              {"LjUBAV", "ЉУБАВ"},
                              {"injekcijom nadjačan", "инјекцијом надјачан"},
                          });
}

// The prefixes nad, pod and pred before ž give дж even in derived words. The first word needs both
// decisions at once: dž stays two letters while the nj after it folds to њ.
TEST(AccurateDigraphs, ProductivePrefixesCoverWordsTheDictionaryLacks) {
  ExpectRows(kToCyrillic, {
                              {"nadžnjeveni podžanrovski", "наджњевени поджанровски"},
                              {"predželudačni", "преджелудачни"},
                          });
}

// The letters inside a placeholder must survive, but the word after it converts: in "%d datoteka"
// only %d stays. A percent sign after a number is plain text, so "50% popusta" converts, although
// "% p" could be read as a format.
TEST(AccurateStaysLatin, Placeholders) {
  ExpectRows(kToCyrillic, {
                              {"Otvori %s", "Отвори %s"},
                              {"%1$s od %2$s", "%1$s од %2$s"},
                              {"%d datoteka, %5.2f sekundi, %lu bajtova",
                               "%d датотека, %5.2f секунди, %lu бајтова"},
                              {"%.*s je %-10s", "%.*s је %-10s"},
                              {"Kopiram %1 u %2", "Копирам %1 у %2"},
                              {"{0} stavki, {name} je, {0:d}", "{0} ставки, {name} је, {0:d}"},
                              {"%count% poruka", "%count% порука"},
                              {"%(name)s je", "%(name)s је"},
                              {"50% popusta, 100%", "50% попуста, 100%"},
                              {"%a %e. %b %H:%M, %-d. %Ey", "%a %e. %b %H:%M, %-d. %Ey"},
                          });
}

// The tagged option is off here, so a tag has to be recognised by its look. Known tags stay with
// their attributes, while words in angle brackets such as <naziv> convert, and lone < and > are
// taken as signs.
TEST(AccurateStaysLatin, TagsInUntaggedText) {
  ExpectRows(kToCyrillic,
             {
                 {"U domenu <b>%s</b>: <key name='%s'> i <a href=\"x.html\">veza</a><br/>",
                  "У домену <b>%s</b>: <key name='%s'> и <a href=\"x.html\">веза</a><br/>"},
                 // Placeholders in the text's language, and signs.
                 {"<naziv> <ime datoteke> <default> a < b > c <i>",
                  "<назив> <име датотеке> <дефаулт> а < б > ц <i>"},
             });
}

// A slash or a dot alone does not make a path or a file name: i/ili and km/h convert, and so does
// Kraj.Pocetak, where the space after the full stop was left out. The full stop that ends a
// sentence after an address is no obstacle to recognising it.
TEST(AccurateStaysLatin, AddressesPathsAndFileNames) {
  ExpectRows(
      kToCyrillic,
      {
          {"Posetite http://www.example.com/put?a=b.", "Посетите http://www.example.com/put?a=b."},
          {"na www.rts.rs i (https://sr.wikipedia.org/wiki/Srbija)",
           "на www.rts.rs и (https://sr.wikipedia.org/wiki/Srbija)"},
          {"Pišite na pera.peric@example.com.", "Пишите на pera.peric@example.com."},
          {"u /usr/share/doc ili ~/.config/tavrik", "у /usr/share/doc или ~/.config/tavrik"},
          {"C:\\Windows\\System32 i src/engine/file.cpp",
           "C:\\Windows\\System32 и src/engine/file.cpp"},
          {"Otvori datoteka.txt ili README.md", "Отвори datoteka.txt или README.md"},
          {"i/ili, km/h", "и/или, км/х"},
          {"Kraj.Pocetak", "Крај.Поцетак"},
      });
}

// A short option stays Latin when a long one follows on the same line or when it takes a value
// with =. In "-h\n--help" the line end comes between, so -h converts. After =, a value in capitals
// converts and one in small letters, as in --color=auto, stays.
TEST(AccurateStaysLatin, CommandLineOptions) {
  ExpectRows(
      kToCyrillic,
      {
          {"Pokrenite sa --help ili -h, --version.", "Покрените са --help или -h, --version."},
          {"(--domain) i \"--no-wintab\", --x=1 --color=auto",
           "(--domain) и \"--no-wintab\", --x=1 --color=auto"},
          // A name in capitals for the value is translated.
          {"--domain=DOMEN, --color[=KADA] -o=DATOTEKA",
           "--domain=ДОМЕН, --color[=КАДА] -o=ДАТОТЕКА"},
          // A short option alone before its long one.
          {"  -h --help\t\tPomoć\n  -V\t--version", "  -h --help\t\tПомоћ\n  -V\t--version"},
          // A dash before a word is dialogue, a list's item or a hyphen.
          {"-A zašto? -I ja. -mleko, -h crno-beli PNG-a --\n-h\n--help",
           "-А зашто? -И ја. -млеко, -х црно-бели ПНГ-а --\n-х\n--help"},
      });
}

// Three signs keep a word Latin: a letter Serbian lacks, a capital inside the word, and a foreign
// spelling made of Serbian letters. The ending after a hyphen converts on its own, as in XML-а.
// The rows with najjači and othraniti check that doubled letters and th, which also occur in
// Serbian words, are not taken as proof of a foreign one.
TEST(AccurateStaysLatin, ForeignWordsAndProductNames) {
  ExpectRows(kToCyrillic,
             {
                 {"Windows i Linux", "Windows и Linux"},
                 {"Wi-Fi mreža", "Wi-Fi мрежа"},
                 // A letter Serbian lacks before a hyphen: a variable's name.
                 {"x-osa, X-zraci, x-y ravan i x-a", "x-оса, X-зраци, x-y раван и x-а"},
                 {"iPhone, YouTube i McDonald's", "iPhone, YouTube и McDonald's"},
                 {"Müller je rekao", "Müller је рекао"},
                 {"Express i Yahoo", "Express и Yahoo"},
                 // Spelt with Serbian letters, but misspelt letter by letter
                 // (Гоогле), with a case ending too.
                 {"Google, Facebooku, (Apple) i GOOGLE-a", "Google, Facebooku, (Apple) и GOOGLE-а"},
                 // A case ending after a hyphen is Serbian, and written in Cyrillic.
                 {"XML-a, YouTube-u, Google-om, iPhone-a; Wi-fi, Wi-Fi",
                  "XML-а, YouTube-у, Google-ом, iPhone-а; Wi-fi, Wi-Fi"},
                 {"Photoshop, Goethe i Beethoven", "Photoshop, Goethe и Beethoven"},
                 {"Nutellu i Messija", "Nutellu и Messija"},
                 {"Shakespeare, #hashtag", "Shakespeare, #hashtag"},
                 // Serbian words with the same marks convert.
                 {"najjači, zoološki, oddaljiti, othraniti, shvatiti",
                  "најјачи, зоолошки, оддаљити, отхранити, схватити"},
                 {"Googlić i gugl", "Гооглић и гугл"},
             });
}

TEST(AccurateStaysLatin, RomanNumeralsInContext) {
  ExpectRows(kToCyrillic,
             {
                 {"Uroš II i Luj XIV", "Урош II и Луј XIV"},
                 {"XXI vek, VI vek i III milenijum", "XXI век, VI век и III миленијум"},
                 {"Petar I Karađorđević", "Петар I Карађорђевић"},
                 {"poglavlje IV", "поглавље IV"},
                 {"I onda je rekao: DA LI VI ZNATE?", "И онда је рекао: ДА ЛИ ВИ ЗНАТЕ?"},
                 {"Reče Petar. I tako, član. I", "Рече Петар. И тако, члан. И"},
                 {"MI SMO DIV", "МИ СМО ДИВ"},
                 {"Da li ste i VI bili tu?", "Да ли сте и ВИ били ту?"},
                 {"V. Karadžić", "В. Караџић"},
                 {"U/I greška", "У/И грешка"},
                 {"Naziv C odrednika", "Назив Ц одредника"},
             });
}

// The marker must not hide the word it stands in. In Podešavan_je it falls between n and j, which
// become the one letter њ, so it moves in front of that letter. Underscores also join identifiers,
// which stay Latin, unless their parts are Serbian words.
TEST(AccurateStaysLatin, MenuMarkersStayAndTheirLetterConverts) {
  ExpectRows(kToCyrillic, {
                              {"_Otvori", "_Отвори"},
                              {"Sač_uvaj kao", "Сач_увај као"},
                              {"~Datoteka", "~Датотека"},
                              {"&Izlaz", "&Излаз"},
                              {"Podešavan_je", "Подешава_ње"},
                              {"GTK_THEME_NAME", "GTK_THEME_NAME"},
                              {"niske_g_ui_kanala_čitanja",
                               "ниске_г_уи_канала_читања"},  // translated: Serbian words
                          });
}

// With keepAcronyms set, capitals alone do not make an acronym: headings such as SRPSKI JEZIK and
// the single word PAŽNJA still convert. The second table repeats two of the texts with the option
// off, where only the acronyms come out differently.
TEST(AccurateStaysLatin, AcronymsAsAnOption) {
  AccurateOptions keep;
  keep.keepAcronyms = true;
  ExpectRows(kToCyrillic,
             {
                 {"Sačuvaj kao PDF ili HTML", "Сачувај као PDF или HTML"},
                 {"SRPSKI JEZIK", "СРПСКИ ЈЕЗИК"},
                 {"UPOZORENJE: disk je pun", "УПОЗОРЕЊЕ: диск је пун"},
                 {"PAŽNJA", "ПАЖЊА"},
                 {"USB-a", "USB-а"},
                 {"Priključi CD", "Прикључи CD"},
             },
             keep);
  AccurateOptions convert;
  convert.keepAcronyms = false;
  ExpectRows(kToCyrillic,
             {
                 {"Sačuvaj kao PDF ili HTML", "Сачувај као ПДФ или ХТМЛ"},
                 {"MDI vrednost. Priključi CD", "МДИ вредност. Прикључи ЦД"},
                 {"SRPSKI JEZIK", "СРПСКИ ЈЕЗИК"},
             },
             convert);
}

// Letters already in the target script pass through, and the words in the other one convert. The
// Latin o inside a Cyrillic word is read as part of that word and comes out Cyrillic.
TEST(AccurateStaysLatin, MixedScriptText) {
  ExpectRows(kToCyrillic,
             {
                 {"Ovo je ћирилица, a ovo latinica", "Ово је ћирилица, а ово латиница"},
                 {"Њемцoм", "Њемцом"},  // a Latin o inside a Cyrillic word
             });
  ExpectRows(kToLatin, {
                           {"Ово је latinica, а ово ћирилица", "Ovo je latinica, a ovo ćirilica"},
                       });
}

// References to letters of the source script are read as letters: &#269; and &#x10D; are the same
// code, 269 = 0x10D, and both give ч. Those to other characters stay as written, as do unknown
// names. Without its semicolon &amp is no reference, so its letters convert.
TEST(AccurateStaysLatin, HtmlEntitiesInTaggedText) {
  AccurateOptions tagged;
  tagged.tagged = true;
  ExpectRows(
      kToCyrillic,
      {
          {"&nbsp;Dobar dan&amp;hvala &#x10D; &#269;", "&nbsp;Добар дан&amp;хвала ч ч"},
          {"Tom & Jerry", "Том & Jerry"},
          // A reference to a letter is that letter, in its word.
          {"&scaron;uma, ko&#353;ulja, &Scaron;ta, lj&#x17E;", "шума, кошуља, Шта, љж"},
          {"&#268;a&#269;ak i &#x110;ak", "Чачак и Ђак"},
          {"&#1096; &#65533; &#xD800; &scaronx; &amp", "&#1096; &#65533; &#xD800; &scaronx; &амп"},
      },
      tagged);
  // In this direction the roles change: the references to Cyrillic letters convert, while &#269;,
  // a Latin letter, now stays.
  ExpectRows(kToLatin,
             {
                 {"&#1096;ума, ко&#x448;уља, &#1033;убав &amp; &#269;",
                  "šuma, košulja, Ljubav &amp; &#269;"},
             },
             tagged);
}

// With the option on, dj gives ђ except in words where д and ј meet, as in nadjacati or gdje. The
// last row shows that it does not apply once the text has a letter with its proper mark: after
// Čaša, Djordje gives дј again.
TEST(AccurateDj, AsciiDjIsDjeWithTheDictionaryExceptions) {
  AccurateOptions dj;
  dj.djAsDje = true;
  ExpectRows(kToCyrillic,
             {
                 {"Djordje i Djurdja", "Ђорђе и Ђурђа"},
                 {"DJORDJE", "ЂОРЂЕ"},
                 {"nadjacati, podjednako, odjednom", "надјацати, подједнако, одједном"},
                 {"gdje je djed", "гдје је дјед"},
                 {"nadjem", "нађем"},
             },
             dj);
  ExpectRows(kToCyrillic, {{"Djordje", "Дјордје"}});                  // off: as written
  ExpectRows(kToCyrillic, {{"Čaša. Djordje", "Чаша. Дјордје"}}, dj);  // text with č ć š ž đ
}

// Љ becomes two letters in Latin, so the five code points give six there and five in Cyrillic. It
// stands last so that the raw bytes keep places 1 and 3 in both directions.
TEST(AccurateStage, RawBytesPassThrough) {
  for (ScriptChange change : {kToCyrillic, kToLatin}) {
    auto stage = MakeAccurateStage(change, {});
    const std::u32string text = {U'a', RawByte(0xFF), U'b', RawByte(0x80), U'Љ'};
    const std::u32string out = RunCut(*stage, text, {});
    ASSERT_EQ(out.size(), change == kToLatin ? 6u : 5u);
    EXPECT_EQ(out[1], RawByte(0xFF));
    EXPECT_EQ(out[3], RawByte(0x80));
  }
}

TEST(AccurateStage, OutputDoesNotDependOnTheBlocks) {
  const std::string latin =
      "Uroš II i SRPSKI JEZIK: konjunkcija, %1$s {name} http://example.com/a.txt PDF "
      "Nadživeti _Otvori Windows iPhone Google Facebooku I onda MI SMO. Djordje nadjacati &nbsp; "
      "VI vek "
      "&scaron;uma ko&#353;ulja &#x10D; ";
  const std::string cyrillic =
      "Љубав ЉУБАВ Џ ЏАК Њ. В. ку\u0301ћа СЛОВО Џ ЈЕ слово Љ &#1096;ума ко&#x448;уља ";
  // The fixed seed gives the same cuts on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  AccurateOptions options;
  options.djAsDje = true;
  options.tagged = true;
  for (auto [change, text] : {std::pair{kToCyrillic, latin}, std::pair{kToLatin, cyrillic}}) {
    auto stage = MakeAccurateStage(change, options);
    std::u32string source;
    // Three copies in a row put the end of the text before its beginning, so the context rules
    // also work across that join.
    for (int k = 0; k < 3; ++k) source += Decode(text);
    const std::u32string whole = RunCut(*stage, source, {});
    // Tries each single cut, then 200 sets with a cut at about one place in four, which makes many
    // blocks of just a few characters. The stage is reused throughout, so this also relies on
    // Reset clearing all context.
    for (std::size_t cut = 1; cut < source.size(); ++cut) {
      ASSERT_EQ(RunCut(*stage, source, {cut}), whole) << cut;
    }
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<std::size_t> cuts;
      for (std::size_t p = 1; p < source.size(); ++p) {
        if (rng() % 4 == 0) cuts.push_back(p);
      }
      ASSERT_EQ(RunCut(*stage, source, cuts), whole);
    }
  }
}

// As the converter would use the byte path: plain runs straight in UTF-8,
// the rest through Run, cut at the given points.
std::string RunMixed(accurate::CLatinToCyrillicStage& stage, const std::string& text,
                     std::size_t cut) {
  std::string out;
  std::u32string pending;
  std::vector<char32_t> changed;
  std::size_t pos = 0;
  unsigned char buffer[4096];
  while (pos < text.size() || !pending.empty()) {
    // The loop below moves the end past continuation bytes (10xxxxxx), so a piece never stops
    // inside a character and Decode gets whole ones.
    std::size_t end = std::min(text.size(), pos + cut);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    // The byte path may run only when nothing is pending; otherwise its output would come before
    // that of earlier text still waiting for Run.
    if (pending.empty() && pos < end) {
      const auto* source = reinterpret_cast<const unsigned char*>(text.data()) + pos;
      // Half the buffer, because a one-byte Latin letter becomes a two-byte Cyrillic one: 2048
      // bytes in can give 4096 out.
      const std::size_t n = std::min<std::size_t>(end - pos, sizeof buffer / 2);
      const accurate::PlainUtf8Result r = stage.RunPlainUtf8(source, n, buffer);
      out.append(reinterpret_cast<const char*>(buffer), r.written);
      pos += r.consumed;
    }
    // The next piece, to the next space, through Run.
    std::size_t stop = pos;
    while (stop < end && text[stop] != ' ') ++stop;
    // Takes the space along with the word, so that Run sees where the word ends.
    if (stop < end) ++stop;
    if (stop == pos && pos < end) stop = end;
    pending += Decode(text.substr(pos, stop - pos));
    pos = stop;
    const bool final = pos >= text.size();
    changed.clear();
    const std::size_t used = stage.Run(pending.data(), pending.size(), final, changed);
    pending.erase(0, used);
    out += Encode(std::u32string(changed.begin(), changed.end()));
    // Without this a stage that left text unread on the final call would keep the loop going for
    // ever.
    if (final && !pending.empty()) break;
  }
  stage.Reset();
  return out;
}

// The text mixes plain words with numerals, acronyms and an address, so the two paths keep taking
// over from each other. Uroš II and poglavlje IV come out right only if the word before the
// numeral is remembered across that change. A cut of 5000 is longer than the text and offers it
// whole.
TEST(AccurateStage, TheUtf8PathKeepsTheRulesAndTheirContext) {
  const std::string text =
      "Ljubav i konjunkcija, nadživeti: Uroš II i Luj XIV. A onda poglavlje IV "
      "SRPSKI JEZIK i PDF, ćevapi, Đorđe 1999. godine %s http://a.b/c "
      "Njegoš U raju MI SMO, zemlja njiva; „navodnici“ — crtica.\nVI vek\n";
  for (bool keep : {true, false}) {
    AccurateOptions options;
    options.keepAcronyms = keep;
    const auto whole = accurate::MakeLatinToCyrillic(options);
    const std::string expected = Encode(RunCut(*whole, Decode(text), {}));
    for (std::size_t cut : {1u, 7u, 16u, 61u, 5000u}) {
      const auto stage = accurate::MakeLatinToCyrillic(options);
      EXPECT_EQ(RunMixed(*stage, text, cut), expected) << cut;
    }
  }
}

// "zemlja i nebo " is 6 + 1 + 1 + 1 + 4 + 1 = 14 bytes, and Pdf is left because no space shows
// that the word has ended. A word in capitals is refused even with its space, as it needs the
// acronym and numeral rules.
TEST(AccurateStage, TheUtf8PathTakesOnlyCompleteRuns) {
  const auto stage = accurate::MakeLatinToCyrillic({});
  unsigned char out[64];
  const std::string text = "zemlja i nebo Pdf";
  const auto r =
      stage->RunPlainUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), r.written), "земља и небо ");
  EXPECT_EQ(r.consumed, 14u);
  const std::string capitals = "PDF ";
  const auto none = stage->RunPlainUtf8(reinterpret_cast<const unsigned char*>(capitals.data()),
                                        capitals.size(), out);
  EXPECT_EQ(none.consumed, 0u);
}

// The stage cannot wait for the end of a 20000-letter word, since RunCut checks what it holds
// after each 100 letters. It has to write part of the word early, and the Nj after the space shows
// that it then goes on normally.
TEST(AccurateStage, LongRunsWithoutSpacesAreTakenInPieces) {
  std::u32string text(20000, U'a');
  text += U" Nj";
  auto stage = MakeAccurateStage(kToCyrillic, {});
  std::vector<std::size_t> cuts;
  for (std::size_t p = 100; p < text.size(); p += 100) cuts.push_back(p);
  const std::u32string out = RunCut(*stage, text, cuts);
  EXPECT_EQ(out, std::u32string(20000, U'а') + U" Њ");
}

// The converter shows the stage its tags: script and style elements keep
// their text, in UTF-8 and from CP1250, whatever the chunks.
TEST(AccurateStaysLatin, ScriptAndStyleInTaggedText) {
  const std::string text =
      "<p>Zdravo</p><script>var poruka = \"Zdravo\"; if (a < b && c > d) {}</script>\n"
      "<STYLE type=\"text/css\">p { color: red }</STYLE><p>Ljubav</p><script src=\"a.js\"/>"
      "<p>Kraj</p>";
  const std::string expected =
      "<p>Здраво</p><script>var poruka = \"Zdravo\"; if (a < b && c > d) {}</script>\n"
      "<STYLE type=\"text/css\">p { color: red }</STYLE><p>Љубав</p><script src=\"a.js\"/>"
      "<p>Крај</p>";
  // The text is plain ASCII, so the same bytes are valid in both encodings and one expected result
  // serves for both.
  for (const Encoding from : {Encoding::utf8, Encoding::cp1250}) {
    ConversionParams params;
    params.from = from;
    params.to = Encoding::utf8;
    params.change = ScriptChange::latinToCyrillic;
    // The converter and the stage each have a tagged setting, and both are set here.
    params.tagged = params.accurateOptions.tagged = true;
    params.accurate = true;
    EXPECT_EQ(ConvertString(params, text), expected);
    // The same conversion by the code-point way, which the last argument asks for.
    EXPECT_EQ(ConvertString(params, text, nullptr, true), expected);
    for (const std::size_t chunk : {1u, 7u}) {
      CConverter converter(params);
      std::string out;
      std::vector<unsigned char> room(CConverter::OutputRoom(chunk));
      for (std::size_t at = 0; at < text.size(); at += chunk) {
        const std::size_t written =
            converter.Convert(reinterpret_cast<const unsigned char*>(text.data()) + at,
                              std::min(chunk, text.size() - at), room.data());
        out.append(reinterpret_cast<const char*>(room.data()), written);
      }
      // Finish writes what the converter still holds after the last chunk; without it the end of
      // the text could be lost.
      out.append(reinterpret_cast<const char*>(room.data()), converter.Finish(room.data()));
      EXPECT_EQ(out, expected) << chunk;
    }
  }
}

// UTF-8 to UTF-8, the converter takes the plain text through the stages'
// byte path and the rest through the code points: the bytes and the report
// are those of the code points alone, whatever the chunks.
TEST(AccurateStage, TheConverterByteWayGivesTheCodePointWaysBytes) {
  // Joined at random, so each piece meets many neighbours. Some are broken on purpose: \xFF, \xC4
  // and \xD0 are not complete UTF-8 characters and exercise the count of invalid bytes. Others end
  // in a combining mark or hold half a tag.
  static const char* const kPieces[] = {
      "ljubav", "Ljubav", "LJUBAV", "konjunkcija", "Nadživeti", "njiva", "Džep", "i", "U", "I",
      "Uroš II", "Luj XIV.", "poglavlje IV", "PDF", "GIF i PNG", "%s", "{0}", "http://a.b/c",
      "Windows", "iPhone", "snake_case", "ćevapi", "šuma,", "đak.", "1999.", "MP3", "&nbsp;",
      "c\xCC\x8C", "a\xCC\x81", "\xFF", "\xC4", "<b>", "</b>", "<a href=\"x\">", "\n", "\r\n",
      "Љубав", "ЉУБАВ", "Њ", "Џ", "ЊЕГОШ", "Џорџ", "њива", "шећер", "Ђурђевдан", "ИИ", "а", "Щука",
      "Юг", "ЯМА", "е\xCC\x81", "\xD0", "—", "„navodnici“", "~Datoteka", "_Otvori", "<b>ljubav</b>",
      "reč<i>", "</i>njiva", "PDF</b>", "U<b>", "Њ<i>", "<p>ЊЕГОШ</p>", "a<b", "<i č>", "x>y",
      "<!-- a -->", "шума<b>", "</b>Џ",
      // What the Latin blocks take, and
      // what stops them.
      "Čačak", "Šenjang", "Ž", "Džon", "udžbenik", "nadživeti", "odjednom", "Konjugacija",
      "injekcija", "konj", "(zagrada)", "\"navod\"", "pitanje?", "tačka;", "crno-beli", "2026",
      "3d", "a1", "\t", "…", "V.", "A,", "x",
      "njaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Petar I", "poglavlje I", "I vek",
      "I onda", "član I", "I,", "Šta I", "Petar.", "član,", "Petar:", "NATO", "ŠTA", "ČAČAK",
      "NATO-a", "USB,", "CD", "DIV", "XYZ", "MP3", "EUnet", "ĐAK.", "NJEGOŠ", "PODŽANR", "AB",
      "&scaron;uma", "ko&#353;ulja", "&#x10D;", "&amp", "&#1096;ума", "ко&#x448;уља", "&#1033;",
      // Words kept as their language spells them, and Serbian ones that
      // look alike to the blocks.
      "Google", "Facebooku", "(Apple)", "GOOGLE-a", "Goethe", "najjači", "zoološki", "othraniti",
      "Shakespeare", "shvatiti",
      // Options, and dashes that are none.
      "--help", "-h,", "(--domain=DOMEN)", "--no-wintab.", "-A", "-mleko", "-", "--", "a-", "-1",
      "o\xCC-f,", "š-h,", "-h", "-V", "--domain=DOMEN", "-o=DATOTEKA", "--color[=KADA]", "x-osa",
      "X-zraci", "-h\t--help", "XML-a", "YouTube-u", "Google-om", "Wi-fi",
      // Tags and strftime's placeholders in untagged text.
      "<key name='%s'>", "<naziv>", "<ime datoteke>", "<br/>", "%H:%M", "a<", "<b"};
  std::mt19937 rng(11);
  for (const ScriptChange change : {ScriptChange::latinToCyrillic, ScriptChange::cyrillicToLatin}) {
    for (const bool tagged : {false, true}) {
      for (const bool keep : {true, false}) {
        // One set of params for each mix of direction, tags and acronyms: 2 * 2 * 2 = 8 sets with
        // 20 random texts each, 160 texts in all.
        ConversionParams params;
        params.from = params.to = Encoding::utf8;
        params.change = change;
        params.tagged = tagged;
        params.accurate = true;
        params.accurateOptions.tagged = tagged;
        params.accurateOptions.keepAcronyms = keep;
        for (int round = 0; round < 20; ++round) {
          std::string text;
          // From 1 to 300 pieces, so both very short texts and ones much longer than a chunk
          // occur.
          const std::size_t words = 1 + rng() % 300;
          for (std::size_t w = 0; w < words; ++w) {
            text += kPieces[rng() % std::size(kPieces)];
            text += rng() % 8 == 0 ? "\n" : " ";
          }
          ConversionReport slow, fast;
          const std::string expected = ConvertString(params, text, &slow, true);
          // Stops at the first difference and prints the text, since one failing text is enough to
          // work from.
          ASSERT_EQ(ConvertString(params, text, &fast), expected) << text;
          EXPECT_EQ(fast.invalidBytes, slow.invalidBytes);
          EXPECT_EQ(fast.firstInvalidOffset, slow.firstInvalidOffset);
          // Chunks of 1 split each multi-byte character and each tag, so whatever the converter
          // needs from earlier bytes has to be kept between calls.
          for (const std::size_t chunk : {1u, 5u, 64u}) {
            CConverter converter(params);
            std::string out;
            std::vector<unsigned char> room(CConverter::OutputRoom(chunk));
            for (std::size_t at = 0; at < text.size(); at += chunk) {
              const std::size_t n = std::min(chunk, text.size() - at);
              const std::size_t written = converter.Convert(
                  reinterpret_cast<const unsigned char*>(text.data()) + at, n, room.data());
              out.append(reinterpret_cast<const char*>(room.data()), written);
            }
            const std::size_t written = converter.Finish(room.data());
            out.append(reinterpret_cast<const char*>(room.data()), written);
            ASSERT_EQ(out, expected) << "chunks of " << chunk << ": " << text;
          }
        }
      }
    }
  }
}

// Every letter, pair and punctuation mark of the byte way at every place
// in a block, and across the edge of one.
TEST(AccurateStage, TheByteWayGivesTheCodePointsAtEveryOffset) {
  const std::string sample =
      "Džon i Ljubica, udžbenik; nadživeti! Čačak (Šabac) „Žarko“ – konjugacija, konj "
      "U 2026. odjednom Đorđe? injekcija … Njegoš I onda Petar I i poglavlje I, član I I vek I. "
      "Zna NATO, ŠTA i ČAČAK, USB-a i DIV. MP3 i LJUBAV za NATO I, a NOB VI i ĐAK. "
      "Google i Facebooku, najjači Goethe, (Apple) zoološki othraniti. --help i -h, -A ja -mleko. "
      "  -h --help\t-o=DATOTEKA x-osa XML-a i YouTube-u <b>%s</b> <key name='x'> %H:%M ";
  ConversionParams params;
  params.from = params.to = Encoding::utf8;
  params.change = ScriptChange::latinToCyrillic;
  params.accurate = true;
  for (std::size_t shift = 0; shift < 64; ++shift) {
    const std::string text = std::string(shift, 'a') + " " + sample + sample + sample;
    ASSERT_EQ(ConvertString(params, text), ConvertString(params, text, nullptr, true)) << shift;
  }
}

// Runs without spaces longer than the byte way takes at once, and words
// too long for the rules, come out as the code points give them.
TEST(AccurateStage, TheByteWayTakesLongRunsAsTheCodePointsDo) {
  std::string commas, word(300, 'a');
  for (int k = 0; k < 400; ++k) commas += k % 7 == 0 ? "konjugacija," : "reč,";
  // Puts a pair in the middle of the long word, so that both ways have to treat it alike even
  // there.
  word.insert(150, "nj");
  ConversionParams params;
  params.from = params.to = Encoding::utf8;
  params.change = ScriptChange::latinToCyrillic;
  params.accurate = true;
  for (const std::string& run : {commas, word}) {
    // Each run stands once before a space and once before the line end, with short words around it
    // to show that normal handling resumes.
    const std::string text = "Ljubav " + run + " i " + run + "\n";
    EXPECT_EQ(ConvertString(params, text), ConvertString(params, text, nullptr, true));
  }
}

}  // namespace
}  // namespace tavrik::test
