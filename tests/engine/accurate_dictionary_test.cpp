// The accurate rules against every word form of the hunspell-sr dictionary
// (its affixes expanded here): Latin to Cyrillic gives the dictionary's
// Cyrillic, Cyrillic to Latin its Latin in any case, and the accurate rules
// differ from the literal ones only where the dictionary says the literal
// rule is wrong. Skipped when the dictionary is not installed
// (apt-get install hunspell-sr).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/converter.h"
#include "engine/script_stage.h"

namespace tavrik::test {
namespace {

// Builds a word list by applying the suffix and prefix rules of an .aff file to the stems of a
// .dic file, then converts that list with the script stages and compares the result line by line.
// SetUpTestSuite fills the shared static lists once and the tests only read them; a word's
// Cyrillic and Latin stand at the same index in s_cyrillic and s_latin. InCase spells a form in
// both scripts, RunLines converts a whole list in one call, and Spelt settles Latin words that
// stand for several Cyrillic ones. The tests print figures before checking counts, except the
// last, which compares bytes.
std::string DictionaryDir() {
  const char* dir = std::getenv("TAVRIK_HUNSPELL_DIR");
  return dir != nullptr ? dir : "/usr/share/hunspell";
}

// The lead byte gives the number of bytes that follow, and 0x3F >> more masks off its length bits.
// For š (C5 A1) more is 1, 0xC5 & 0x1F is 5, and 5 << 6 | 0x21 is 0x161. A character cut off at
// the end of the string is built from the bytes there are, and the step past the end stops the
// loop.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int more = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = more == 0 ? b : b & (0x3F >> more);
    for (int k = 1; k <= more && i + k < s.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += 1 + more;
  }
  return out;
}

// The inverse of Decode for code points up to U+FFFF, which covers both Serbian alphabets. The
// longest form written is three bytes, so a larger code point must not be passed in.
std::string Encode(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The range joins two neighbouring runs: а to я at 0x430-0x44F, then ѐ to џ at 0x450-0x45F, where
// ђ, ј, љ, њ, ћ and џ are.
bool IsSmallCyrillic(char32_t c) { return c >= 0x430 && c <= 0x45F; }
// For capitals the two runs stand the other way round: Ѐ to Џ at 0x400-0x40F come before А to Я at
// 0x410-0x42F. That is why the case functions below need two offsets.
bool IsCapitalCyrillic(char32_t c) { return c >= 0x400 && c <= 0x42F; }
// а (0x430) loses 0x20 and becomes А (0x410), while љ (0x459) loses 0x50 and becomes Љ (0x409).
// Any other character, a capital included, comes back as it is.
char32_t CyrillicUpper(char32_t c) {
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}
char32_t CyrillicLower(char32_t c) {
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// The dictionary's Latin of a small Cyrillic letter (its Latin list is a
// letter-by-letter copy of the Cyrillic one).
const char32_t* LatinOf(char32_t small) {
  // Built on the first call and kept. The values point to string literals, so a returned pointer
  // stays valid for the whole run.
  static const std::unordered_map<char32_t, const char32_t*> kLatin = {
      {U'а', U"a"}, {U'б', U"b"},  {U'в', U"v"}, {U'г', U"g"}, {U'д', U"d"},  {U'ђ', U"đ"},
      {U'е', U"e"}, {U'ж', U"ž"},  {U'з', U"z"}, {U'и', U"i"}, {U'ј', U"j"},  {U'к', U"k"},
      {U'л', U"l"}, {U'љ', U"lj"}, {U'м', U"m"}, {U'н', U"n"}, {U'њ', U"nj"}, {U'о', U"o"},
      {U'п', U"p"}, {U'р', U"r"},  {U'с', U"s"}, {U'т', U"t"}, {U'ћ', U"ć"},  {U'у', U"u"},
      {U'ф', U"f"}, {U'х', U"h"},  {U'ц', U"c"}, {U'ч', U"č"}, {U'џ', U"dž"}, {U'ш', U"š"},
  };
  // A null result marks a letter outside these thirty, such as ы or щ. InCase turns it into a
  // refusal of the whole word.
  const auto it = kLatin.find(small);
  return it == kLatin.end() ? nullptr : it->second;
}

// The five letters with diacritics are listed because their capitals are not 0x20 away as in
// ASCII: ž is 0x17E and Ž is 0x17D.
char32_t LatinUpper(char32_t c) {
  switch (c) {
    case U'č': return U'Č';
    case U'ć': return U'Ć';
    case U'đ': return U'Đ';
    case U'š': return U'Š';
    case U'ž': return U'Ž';
    default: return c >= U'a' && c <= U'z' ? c - 0x20 : c;
  }
}

// asIs keeps the case of each letter of the form, title raises the first letter and lowers the
// rest, and capitals raises them all.
enum class Case { asIs, title, capitals };

// A word in the case asked for; false for a word with letters the
// dictionary's own alphabet lacks (its Roman numerals, a stray Latin o).
bool InCase(const std::u32string& word, Case wanted, std::u32string& cyrillic,
            std::u32string& latin) {
  cyrillic.clear();
  latin.clear();
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char32_t c = word[i];
    if (!IsSmallCyrillic(c) && !IsCapitalCyrillic(c)) return false;
    const bool capital = wanted == Case::capitals || (wanted == Case::title && i == 0) ||
                         (wanted == Case::asIs && IsCapitalCyrillic(c));
    const char32_t* latinLetters = LatinOf(CyrillicLower(c));
    if (latinLetters == nullptr) return false;
    cyrillic.push_back(capital ? CyrillicUpper(c) : CyrillicLower(c));
    for (const char32_t* l = latinLetters; *l != 0; ++l) {
      // A title-case digraph writes its second letter small: Lj.
      const bool up = wanted == Case::capitals ? true : capital && l == latinLetters;
      latin.push_back(up ? LatinUpper(*l) : *l);
    }
  }
  return !word.empty();
}

// Makes the key of s_spellings, so that njiva, Njiva and NJIVA all find the same entry.
std::u32string LowerLatin(const std::u32string& s) {
  std::u32string out = s;
  for (char32_t& c : out) {
    switch (c) {
      case U'Č': c = U'č'; break;
      case U'Ć': c = U'ć'; break;
      case U'Đ': c = U'đ'; break;
      case U'Š': c = U'š'; break;
      case U'Ž': c = U'ž'; break;
      default:
        if (c >= U'A' && c <= U'Z') c += 0x20;
    }
  }
  return out;
}

// Looks at the Latin spelling, so it finds both a word with њ and a word with н followed by ј.
// These are the words where Latin alone does not say which Cyrillic is meant.
bool HasPair(const std::u32string& latin) {
  for (std::size_t i = 0; i + 1 < latin.size(); ++i) {
    // Setting bit 0x20 folds N, L and D to small letters, and no other character can become n, l
    // or d by it. The same trick fails for Ž, whose code already has that bit, so the second
    // letter is compared in both cases.
    const char32_t a = latin[i] | 0x20;
    const char32_t b = latin[i + 1];
    if ((a == U'n' || a == U'l') && (b == U'j' || b == U'J')) return true;
    if (a == U'd' && (b == U'ž' || b == U'Ž')) return true;
  }
  return false;
}

// Every form of the dictionary, expanded from its affix classes.
std::vector<std::u32string> ExpandDictionary(const std::string& dic, const std::string& aff) {
  // Text to take off the word's end, or its beginning when prefix is set, and the text to put
  // there instead. Either may be empty.
  struct Rule {
    std::u32string strip, add;
    bool prefix;
  };
  std::unordered_map<std::string, std::vector<Rule>> rules;
  std::ifstream affFile(aff);
  std::string line;
  while (std::getline(affFile, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string kind, flag, strip, add, condition;
    // A rule has at least four fields, so shorter lines and those of any other kind drop out here.
    if (!(fields >> kind >> flag >> strip >> add) || (kind != "SFX" && kind != "PFX")) continue;
    // A class header has the same first four fields as a rule: in "SFX 1 Y 12" the Y lands in
    // strip and the 12 in add. The absent fifth field tells it apart, and without this test 12
    // would be added to words as a suffix.
    if ((strip == "Y" || strip == "N") && !(fields >> condition)) continue;  // a class header
    // Cuts off flags written after a slash in the added text. With no slash, find gives npos and
    // the text stays whole.
    add = add.substr(0, add.find('/'));
    rules[flag].push_back(
        {strip == "0" ? U"" : Decode(strip), add == "0" ? U"" : Decode(add), kind == "PFX"});
  }
  std::vector<std::u32string> forms;
  std::ifstream dicFile(dic);
  std::getline(dicFile, line);  // the count
  std::vector<std::u32string> base;
  while (std::getline(dicFile, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A stem without flags has no slash; npos then makes the substr below take the whole line.
    const std::size_t slash = line.find('/');
    const std::u32string word = Decode(line.substr(0, slash));
    std::vector<std::string> flags;
    if (slash != std::string::npos) {
      std::istringstream list(line.substr(slash + 1));
      std::string flag;
      while (std::getline(list, flag, ',')) flags.push_back(flag);
    }
    base.assign(1, word);
    for (const std::string& flag : flags) {
      // Indexing the map with an unknown flag creates an empty rule list, so such a flag adds no
      // forms.
      for (const Rule& rule : rules[flag]) {
        // The length test must come first: the sizes are unsigned, and for a strip text longer
        // than the word the subtraction would wrap and compare would throw.
        if (rule.prefix || word.size() < rule.strip.size() ||
            word.compare(word.size() - rule.strip.size(), rule.strip.size(), rule.strip) != 0) {
          continue;
        }
        // Cuts word, not an entry already in base, so two suffixes never stack on one stem.
        base.push_back(word.substr(0, word.size() - rule.strip.size()) + rule.add);
      }
    }
    // base now holds the stem and its suffixed forms. It is copied out before the prefixes, whose
    // results go straight to forms, so base does not change while the loop below walks it.
    forms.insert(forms.end(), base.begin(), base.end());
    for (const std::string& flag : flags) {
      for (const Rule& rule : rules[flag]) {
        if (!rule.prefix) continue;
        for (const std::u32string& b : base) {
          if (b.compare(0, rule.strip.size(), rule.strip) == 0) {
            forms.push_back(rule.add + b.substr(rule.strip.size()));
          }
        }
      }
    }
  }
  // unique drops only neighbours that are equal, so the sort has to come first. Several rules can
  // give the same form, which would otherwise be counted more than once.
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

// Words one a line, in one string.
class CLines {
 public:
  void Add(std::u32string_view word) {
    m_start.push_back(m_text.size());
    m_text += word;
    m_text += U'\n';
  }
  // Finds the starts again from the line ends. A converted word may be longer or shorter than its
  // source, so the starts of the source list cannot be reused.
  void Index() {
    m_start.clear();
    std::size_t from = 0;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
      if (m_text[i] == U'\n') {
        m_start.push_back(from);
        from = i + 1;
      }
    }
  }
  std::size_t size() const { return m_start.size(); }
  std::u32string_view operator[](std::size_t i) const {
    const std::size_t end = i + 1 < m_start.size() ? m_start[i + 1] : m_text.size();
    return std::u32string_view(m_text).substr(m_start[i], end - m_start[i] - 1);
  }
  const std::u32string& Text() const { return m_text; }
  std::u32string& Text() { return m_text; }

 private:
  std::u32string m_text;
  std::vector<std::size_t> m_start;
};

// The stage over the lines.
CLines RunLines(ScriptChange change, const CLines& words, bool literal,
                AccurateOptions options = {}) {
  auto stage = literal ? MakeLiteralStage(change) : MakeAccurateStage(change, options);
  std::vector<char32_t> out;
  out.reserve(words.Text().size() + words.Text().size() / 4);
  // The whole list goes in as one final block, so the stage sees neighbouring lines as context and
  // has no later text to wait for.
  stage->Run(words.Text().data(), words.Text().size(), true, out);
  CLines lines;
  lines.Text().assign(out.begin(), out.end());
  lines.Index();
  return lines;
}

class AccurateDictionary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string dic = DictionaryDir() + "/sr_RS.dic";
    const std::string aff = DictionaryDir() + "/sr_RS.aff";
    // Leaves s_loaded false when either file cannot be opened, and SetUp then skips each test.
    if (!std::ifstream(dic) || !std::ifstream(aff)) return;
    const std::vector<std::u32string> forms = ExpandDictionary(dic, aff);
    s_forms = forms.size();
    std::u32string cyrillic, latin;
    for (const std::u32string& form : forms) {
      // A refused form enters none of the lists, which keeps the Cyrillic and Latin lists
      // parallel.
      if (!InCase(form, Case::asIs, cyrillic, latin)) {
        ++s_skipped;
        continue;
      }
      s_cyrillic.Add(cyrillic);
      s_latin.Add(latin);
      // Only forms with nj, lj or dž get a spelling entry, so Spelt answers false for all other
      // words.
      if (HasPair(latin)) {
        s_pairForms.push_back(form);
        s_spellings[LowerLatin(latin)].push_back(Encode(cyrillic));
      }
    }
    s_loaded = true;
  }

  void SetUp() override {
    if (!s_loaded) GTEST_SKIP() << "hunspell-sr is not installed (sr_RS.dic, sr_RS.aff)";
  }

  // Whether the dictionary spells this Latin word (any case) as cyrillic,
  // and whether it spells it in more than one way.
  static bool Spelt(std::u32string_view latinWord, std::u32string_view cyrillicWord,
                    bool* twoWays = nullptr) {
    const auto it = s_spellings.find(LowerLatin(std::u32string(latinWord)));
    if (it == s_spellings.end()) return false;
    auto small = [](std::u32string s) {
      for (char32_t& c : s) c = CyrillicLower(c);
      return s;
    };
    const std::u32string wanted = small(std::u32string(cyrillicWord));
    // Comparing each spelling with the first is enough: if none differs from it, they are all the
    // same. Both sides are lowered, so a name and a common word that differ only in capitals do
    // not count as two spellings.
    const std::u32string first = small(Decode(it->second.front()));
    bool found = false;
    bool differ = false;
    for (const std::string& spelling : it->second) {
      const std::u32string s = small(Decode(spelling));
      found = found || s == wanted;
      differ = differ || s != first;
    }
    if (twoWays != nullptr) *twoWays = differ;
    return found;
  }

  static inline bool s_loaded = false;
  static inline std::size_t s_forms = 0;
  static inline std::size_t s_skipped = 0;
  static inline CLines s_cyrillic, s_latin;               // every form, as it is
  static inline std::vector<std::u32string> s_pairForms;  // forms with nj lj dž
  static inline std::unordered_map<std::u32string, std::vector<std::string>> s_spellings;
};

const char* CaseName(Case c) {
  return c == Case::asIs ? "as written" : c == Case::title ? "title case" : "capitals";
}

TEST_F(AccurateDictionary, LatinToCyrillicGivesTheDictionarysCyrillic) {
  std::size_t pairs = 0, wrong = 0, literalWrong = 0, twoWays = 0, apart = 0;
  std::vector<std::string> examples;
  std::ostringstream perCase;
  for (Case c : {Case::asIs, Case::title, Case::capitals}) {
    const std::size_t wrongBefore = wrong;
    CLines latin, cyrillic;
    std::u32string cyr, lat;
    for (const std::u32string& form : s_pairForms) {
      // The result can be ignored, since forms enter s_pairForms only after InCase has accepted
      // them.
      InCase(form, c, cyr, lat);
      latin.Add(lat);
      cyrillic.Add(cyr);
    }
    const auto accurate = RunLines(ScriptChange::latinToCyrillic, latin, false);
    // Left empty for the other two cases, so each use of literal[i] below must test for Case::asIs
    // first.
    const auto literal =
        c == Case::asIs ? RunLines(ScriptChange::latinToCyrillic, latin, true) : CLines();
    ASSERT_EQ(accurate.size(), latin.size());
    for (std::size_t i = 0; i < latin.size(); ++i) {
      bool ambiguous = false;
      // Another Cyrillic word is accepted only if the dictionary has it for this Latin and has
      // more than one. Spelt runs only when the direct comparison fails. A Latin word with two
      // spellings has a line for each, so when the output is one of them, it is counted in twoWays
      // on the other's line.
      const bool right =
          accurate[i] == cyrillic[i] || (Spelt(latin[i], accurate[i], &ambiguous) && ambiguous);
      twoWays += ambiguous && c == Case::asIs;
      // Of the forms spelt both ways, those written with two letters.
      apart += ambiguous && c == Case::asIs && accurate[i] != literal[i];
      pairs += c == Case::asIs;
      if (!right) {
        ++wrong;
        if (examples.size() < 10) {
          examples.push_back(Encode(std::u32string(latin[i])) + " -> " +
                             Encode(std::u32string(accurate[i])) + ", not " +
                             Encode(std::u32string(cyrillic[i])));
        }
      }
      literalWrong += c == Case::asIs && literal[i] != cyrillic[i];
    }
    perCase << "; " << CaseName(c) << " " << latin.size() - (wrong - wrongBefore) << " right, "
            << wrong - wrongBefore << " wrong";
  }
  std::cout << "[ figures  ] dictionary forms " << s_forms << " (" << s_skipped
            << " with letters outside its alphabet left out); with nj/lj/dž " << pairs
            << ", of them spelt both ways by the dictionary " << twoWays << " (written with two "
            << "letters " << apart << ", with one " << twoWays - apart << ")\n"
            << "[ figures  ] Latin to Cyrillic of the forms with nj/lj/dž" << perCase.str()
            << "; the literal rules " << literalWrong << " wrong as written\n";
  // Reports up to ten examples as failures of their own, so the words show in the test's result
  // beside the bare count checked below.
  for (const std::string& e : examples) ADD_FAILURE() << e;
  EXPECT_EQ(wrong, 0u);
}

TEST_F(AccurateDictionary, CyrillicToLatinGivesTheDictionarysLatinInEveryCase) {
  std::size_t words = 0, wrong = 0, literalWrong = 0;
  std::vector<std::string> examples;
  std::ostringstream perCase;
  for (Case c : {Case::asIs, Case::title, Case::capitals}) {
    const std::size_t wrongBefore = wrong, literalBefore = literalWrong;
    // Every form as it is written; the forms with a digraph in title case
    // and in capitals too.
    CLines someLatin, someCyrillic;
    // In the two other cases these refer to the local lists, which are still empty here and are
    // filled just below, before the stage runs.
    const CLines& latin = c == Case::asIs ? s_latin : someLatin;
    const CLines& cyrillic = c == Case::asIs ? s_cyrillic : someCyrillic;
    std::u32string cyr, lat;
    if (c != Case::asIs) {
      for (const std::u32string& form : s_pairForms) {
        // A one-letter word alone on its line has no capitals around it:
        // it is written as in title case (Lj).
        InCase(form, form.size() == 1 ? Case::title : c, cyr, lat);
        someLatin.Add(lat);
        someCyrillic.Add(cyr);
      }
    }
    // The literal rules are counted on the capitals, where they differ.
    const auto accurate = RunLines(ScriptChange::cyrillicToLatin, cyrillic, false);
    const auto literal =
        c != Case::asIs ? RunLines(ScriptChange::cyrillicToLatin, cyrillic, true) : CLines();
    ASSERT_EQ(accurate.size(), cyrillic.size());
    for (std::size_t i = 0; i < cyrillic.size(); ++i) {
      ++words;
      literalWrong += c != Case::asIs && literal[i] != latin[i];
      if (accurate[i] != latin[i]) {
        ++wrong;
        if (examples.size() < 10) {
          examples.push_back(Encode(std::u32string(cyrillic[i])) + " -> " +
                             Encode(std::u32string(accurate[i])) + ", not " +
                             Encode(std::u32string(latin[i])));
        }
      }
    }
    perCase << "; " << CaseName(c)
            << (c == Case::asIs ? " (every form) " : " (forms with a digraph) ") << cyrillic.size()
            << ": " << wrong - wrongBefore << " wrong";
    if (c != Case::asIs) perCase << " (literal rules " << literalWrong - literalBefore << ")";
  }
  std::cout << "[ figures  ] Cyrillic to Latin, " << words << " words" << perCase.str() << "\n";
  for (const std::string& e : examples) ADD_FAILURE() << e;
  EXPECT_EQ(wrong, 0u);
}

TEST_F(AccurateDictionary, DiffersFromTheLiteralRulesOnlyWhereTheyAreWrong) {
  // Acronyms kept Latin are the one rule the dictionary cannot judge (it
  // writes its own in Cyrillic); they are counted apart.
  AccurateOptions convertAcronyms;
  convertAcronyms.keepAcronyms = false;
  // With acronyms converted, any difference from the literal rules comes from the other rules,
  // which the dictionary can judge. The run in kept uses the default options and feeds only a
  // printed figure.
  const auto accurate = RunLines(ScriptChange::latinToCyrillic, s_latin, false, convertAcronyms);
  const auto kept = RunLines(ScriptChange::latinToCyrillic, s_latin, false);
  const auto literal = RunLines(ScriptChange::latinToCyrillic, s_latin, true);
  ASSERT_EQ(accurate.size(), s_latin.size());
  std::size_t differ = 0, regressions = 0, keptLatin = 0;
  std::vector<std::string> examples;
  for (std::size_t i = 0; i < s_latin.size(); ++i) {
    keptLatin += kept[i] == s_latin[i] && literal[i] != s_latin[i];
    // A word both rule sets get equally wrong passes here; for forms with nj, lj or dž the Latin
    // to Cyrillic test above catches it.
    if (accurate[i] == literal[i]) continue;
    ++differ;
    bool ambiguous = false;
    // A difference counts as right if it gives the dictionary's word, or another Cyrillic word
    // when the dictionary has several for this Latin. The second way is open only to forms with
    // nj, lj or dž.
    const bool dictionarySaysSo = (accurate[i] == s_cyrillic[i] && literal[i] != s_cyrillic[i]) ||
                                  (Spelt(s_latin[i], accurate[i], &ambiguous) && ambiguous);
    if (!dictionarySaysSo) {
      ++regressions;
      if (examples.size() < 10) {
        examples.push_back(Encode(std::u32string(s_latin[i])) + " -> " +
                           Encode(std::u32string(accurate[i])) + ", literal " +
                           Encode(std::u32string(literal[i])) + ", dictionary " +
                           Encode(std::u32string(s_cyrillic[i])));
      }
    }
  }
  std::cout << "[ figures  ] Latin to Cyrillic over " << s_latin.size()
            << " forms: accurate differs from literal in " << differ
            << ", against the dictionary in " << regressions << "; with acronyms kept Latin "
            << keptLatin << " of the dictionary's words stay Latin\n";
  for (const std::string& e : examples) ADD_FAILURE() << e;
  EXPECT_EQ(regressions, 0u);
}

// All-capital words kept Latin or converted, on the Latin running text of
// tests/data (made of the dictionary's words, so each such word has the
// dictionary's Cyrillic to be judged by): the figures for the default.
TEST_F(AccurateDictionary, AcronymsKeptOrConvertedOnTheSamples) {
  std::ifstream in(TAVRIK_TEST_DATA "/serbian_samples.txt", std::ios::binary);
  ASSERT_TRUE(in) << "missing " TAVRIK_TEST_DATA "/serbian_samples.txt";
  std::string line, latinText;
  bool latin = false;
  while (std::getline(in, line)) {
    if (line == "[latin]" || line == "[cyrillic]") {
      latin = line == "[latin]";
      continue;
    }
    // Lines before the first section mark are left out, as latin starts false. Lines beginning
    // with # are left out too.
    if (latin && (line.empty() || line[0] != '#')) latinText += line + "\n";
  }
  const std::u32string text = Decode(latinText);
  auto run = [&](bool keep) {
    AccurateOptions options;
    options.keepAcronyms = keep;
    auto stage = MakeAccurateStage(ScriptChange::latinToCyrillic, options);
    std::vector<char32_t> out;
    stage->Run(text.data(), text.size(), true, out);
    return std::u32string(out.begin(), out.end());
  };
  const std::u32string kept = run(true), converted = run(false);
  auto isCapital = [](char32_t c) {
    return (c >= U'A' && c <= U'Z') || c == U'Č' || c == U'Ć' || c == U'Đ' || c == U'Š' ||
           c == U'Ž';
  };
  auto isLetter = [&](char32_t c) {
    return isCapital(c) || (c >= U'a' && c <= U'z') || c == U'č' || c == U'ć' || c == U'đ' ||
           c == U'š' || c == U'ž';
  };
  // Text in words (runs without spaces); a conversion keeps their number.
  auto split = [](const std::u32string& t) {
    std::vector<std::u32string> tokens;
    std::u32string token;
    for (const char32_t c : t) {
      if (c == U' ' || c == U'\n') {
        if (!token.empty()) tokens.push_back(token);
        token.clear();
      } else {
        token += c;
      }
    }
    if (!token.empty()) tokens.push_back(token);
    return tokens;
  };
  const auto source = split(text), keptTokens = split(kept), convertedTokens = split(converted);
  // The outputs are matched to the source by word number alone, so one word more or less would
  // shift every later comparison.
  ASSERT_EQ(keptTokens.size(), source.size());
  ASSERT_EQ(convertedTokens.size(), source.size());
  // The runs that are one all-capital word of two to five letters between
  // punctuation, and that word's letters in each output.
  struct Word {
    std::u32string latin, kept, converted;
  };
  std::vector<Word> words;
  std::unordered_map<std::u32string, std::u32string> cyrillicOf;
  for (std::size_t t = 0; t < source.size(); ++t) {
    const std::u32string& token = source[t];
    // Trims what is not a letter from both ends: in "(USB)," begin is 1, end is 4 and tail is 2. A
    // word with something else inside, such as USB-a, fails the capitals test below.
    std::size_t begin = 0, end = token.size();
    while (begin < end && !isLetter(token[begin])) ++begin;
    while (end > begin && !isLetter(token[end - 1])) --end;
    bool capitals = end - begin >= 2 && end - begin <= 5;
    for (std::size_t i = begin; i < end && capitals; ++i) capitals = isCapital(token[i]);
    if (!capitals) continue;
    const std::size_t tail = token.size() - end;
    // Cuts the same punctuation off a converted word, counting the tail from its end because the
    // length can change. "(NJIVA)," has 8 characters and "(ЊИВА)," 7, so the core is 7 - 1 - 2 = 4
    // letters.
    auto core = [&](const std::u32string& out) {
      return out.size() >= begin + tail ? out.substr(begin, out.size() - begin - tail) : out;
    };
    words.push_back(
        {token.substr(begin, end - begin), core(keptTokens[t]), core(convertedTokens[t])});
    // Indexing creates empty entries for the word as written and for its small form. The loop
    // below then fills just these in one pass over the dictionary, keeping the first match.
    cyrillicOf[words.back().latin];
    cyrillicOf[LowerLatin(words.back().latin)];
  }
  for (std::size_t i = 0; i < s_latin.size(); ++i) {
    const auto it = cyrillicOf.find(std::u32string(s_latin[i]));
    if (it != cyrillicOf.end() && it->second.empty()) it->second = s_cyrillic[i];
  }
  // Judged by the dictionary's form in capitals, else its small word in
  // capitals.
  std::size_t abbreviations = 0, keptRight = 0, convertedRight = 0, keptLatin = 0,
              convertedLatin = 0, inCapitals = 0, keptWordsRight = 0, convertedWordsRight = 0;
  for (const Word& w : words) {
    keptLatin += w.kept == w.latin;
    convertedLatin += w.converted == w.latin;
    // Found under the exact capitals, the word is an abbreviation of the dictionary's own.
    // Otherwise its small form is looked up and raised to capitals, and a word with neither is
    // left to the unknown ones.
    const std::u32string& exact = cyrillicOf[w.latin];
    if (!exact.empty()) {
      ++abbreviations;
      keptRight += w.kept == exact;
      convertedRight += w.converted == exact;
      continue;
    }
    std::u32string word = cyrillicOf[LowerLatin(w.latin)];
    if (word.empty()) continue;
    for (char32_t& c : word) c = CyrillicUpper(c);
    ++inCapitals;
    keptWordsRight += w.kept == word;
    convertedWordsRight += w.converted == word;
  }
  const std::size_t known = abbreviations;
  std::cout << "[ figures  ] acronyms on the Latin samples (" << text.size()
            << " characters): " << words.size()
            << " all-capital words of 2-5 letters: " << abbreviations
            << " abbreviations the dictionary writes in Cyrillic, " << inCapitals
            << " small words of it in capitals, " << words.size() - abbreviations - inCapitals
            << " unknown to it\n"
            << "[ figures  ] acronyms kept Latin: " << keptLatin << " stay Latin; right "
            << keptRight << " of " << abbreviations << " abbreviations, " << keptWordsRight
            << " of " << inCapitals << " words in capitals\n"
            << "[ figures  ] acronyms converted: " << convertedLatin << " stay Latin; right "
            << convertedRight << " of " << abbreviations << " abbreviations, "
            << convertedWordsRight << " of " << inCapitals << " words in capitals\n";
  // Guards the next check, which would hold trivially at 0 >= 0 if the samples had no abbreviation
  // known to the dictionary.
  EXPECT_GT(known, 0u);
  EXPECT_GE(convertedRight, keptRight);
}

// UTF-8 to UTF-8 the converter takes plain words a block at a time: every
// form, one a line and as running text, comes out as the rules give it.
TEST_F(AccurateDictionary, TheUtf8ByteWayGivesTheRulesForms) {
  for (const ScriptChange change : {ScriptChange::latinToCyrillic, ScriptChange::cyrillicToLatin}) {
    const CLines& words = change == ScriptChange::latinToCyrillic ? s_latin : s_cyrillic;
    ConversionParams params;
    params.from = params.to = Encoding::utf8;
    params.change = change;
    params.accurate = true;
    for (const bool running : {false, true}) {
      std::u32string text = words.Text();
      if (running) {
        // Lines of ten forms, a sentence of five, then a capital.
        for (std::size_t i = 0, word = 0; i < text.size(); ++i) {
          if (text[i] != U'\n') continue;
          ++word;
          if (word % 10 != 0) text[i] = U' ';
          if (word % 5 == 0 && i + 1 < text.size() && text[i + 1] >= U'a' && text[i + 1] <= U'z') {
            text[i + 1] -= 0x20;
          }
        }
      }
      auto stage = MakeAccurateStage(change, {});
      std::vector<char32_t> out;
      stage->Run(text.data(), text.size(), true, out);
      const std::string expected = Encode(std::u32string(out.begin(), out.end()));
      const std::string got = ConvertString(params, Encode(text));
      // Equal sizes are required before the loop below, which uses one index for both strings.
      ASSERT_EQ(got.size(), expected.size()) << int(change) << " " << running;
      std::size_t differ = 0;
      for (std::size_t i = 0; i < got.size() && differ == 0; ++i) {
        if (got[i] != expected[i]) {
          // Storing i + 1 keeps the value nonzero for a difference at byte 0, so the loop stops at
          // the first difference wherever it is.
          differ = i + 1;
          const std::size_t from = i < 40 ? 0 : i - 40;
          ADD_FAILURE() << "at " << i << ": " << got.substr(from, 80) << " | "
                        << expected.substr(from, 80);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavrik::test
