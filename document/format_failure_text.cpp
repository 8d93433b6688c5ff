/*
 * Puts an English failure reason into Serbian by plain substitution, without parsing it.
 * SerbianFailureText changes the quotes, then an opening word, then applies the phrase table from
 * top to bottom, each entry working on what the earlier ones left. Both the order of these steps
 * and the order of the table therefore matter. Words that match nothing stay as they came.
 */
#include "document/format_failure_text.h"

#include <cstring>
#include <iterator>

namespace tavrik {
namespace {

// The English side is matched byte for byte, with its spaces and punctuation, so a reason reworded
// at its source needs the same change here or it stays English.
struct Phrase {
  const char* english;
  const char* serbian;
};

// Longer phrases before the shorter ones they hold. Names in quotes are
// already in „“ when these apply.
constexpr Phrase kPhrases[] = {
    // catalogues
    {"msgid_plural without msgid", "msgid_plural bez msgid"},
    {"msgid without msgstr", "msgid bez msgstr"},
    {"msgctxt without msgid", "msgctxt bez msgid"},
    {"msgstr[ without ]", "msgstr[ bez ]"},
    {"msgstr without msgid", "msgstr bez msgid"},
    {"a second msgstr for one msgid", "drugi msgstr za isti msgid"},
    {"a string with no keyword before it", "niska bez ključne reči ispred nje"},
    {" needs a string in double quotes", " traži nisku pod navodnicima"},
    {"a space must follow ", "razmak mora da stoji posle "},
    {"unknown keyword ", "nepoznata ključna reč "},
    {"unexpected text after a string", "neočekivan tekst posle niske"},
    {"string not closed", "niska nije zatvorena"},
    // packages
    {"not a readable zip package (", "nije ispravan zip paket ("},
    {"cannot write the package: ", "paket ne može da se zapiše: "},
    {"not a .docx package (no word/document.xml in it)",
     "nije paket .docx (u njemu nema word/document.xml)"},
    {"not an .odt package (no OpenDocument text mimetype in it)",
     "nije paket .odt (u njemu nema oznake OpenDocument teksta)"},
    {": written in UTF-16; only UTF-8 members can be converted",
     ": zapisan je u UTF-16; pretvaraju se samo delovi zapisani u UTF-8"},
    {": the text could not be converted", ": tekst nije mogao da se pretvori"},
    {"declares a document type, which a package member never has; refused (its entities could "
     "expand without end or read other files)",
     "navodi tip dokumenta, koji deo paketa nikad nema; odbijeno (njegovi entiteti bi mogli da "
     "se šire bez kraja ili da čitaju druge datoteke)"},
    {"declares an entity; refused", "navodi entitet; odbijeno"},
    {" is named to lie outside the package; refused", " po imenu leži van paketa; odbijeno"},
    {"member „", "deo „"},
    {": damaged compressed data", ": sažeti podaci su oštećeni"},
    {": CRC error, the member is damaged", ": greška CRC, deo paketa je oštećen"},
    {": unpacks to less than the ", ": raspakovan zauzima manje od "},
    {" it declares", " koliko navodi"},
    {": unpacks to more than the ", ": raspakovan zauzima više od "},
    {": unpacks to ", ": raspakovan zauzima "},
    {" a member may have; refused", " koliko deo paketa sme da ima; odbijeno"},
    {" members, more than the ", " delova, više od "},
    {" a document may have; refused", " koliko dokument sme da ima; odbijeno"},
    {", more than the ", ", više od "},
    {"; refused", "; odbijeno"},
    {" bytes", " bajtova"},
    // any document
    {"cannot tell the encoding (perhaps ", "ne vidi se koja je kodna strana (možda "},
    {"); name it with --from", ")"},
    {" cannot be written in ", " ne može da se zapiše u "},
};

// The search resumes after the inserted text, so a replacement that contains its own phrase is not
// replaced again. An empty from would match at each position and never finish.
void ReplaceAll(std::string& text, const char* from, const char* to) {
  const std::size_t fromSize = std::strlen(from);
  const std::size_t toSize = std::strlen(to);
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + toSize))
    text.replace(at, fromSize, to);
}

// 'name' -> „name“, as a Serbian sentence quotes.
std::string SerbianQuotes(const std::string& text) {
  std::string out;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A quote opens only at the start, after a space or after a bracket, so the apostrophe in
    // "can't" stays when no quote is open. Once one is open, the next mark closes it whatever
    // stands before it.
    const bool startsWord = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(';
    if (text[i] == '\'' && (open || startsWord)) {
      out += open ? "“" : "„";
      open = !open;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string SerbianFailureText(const std::string& failure) {
  // First, because the phrase for a package member is written with the „ that this step puts in.
  std::string text = SerbianQuotes(failure);
  // Searching backwards from position 0 tests the beginning alone; "line " further on is left as
  // it is.
  if (text.rfind("line ", 0) == 0) text.replace(0, 5, "red ");
  if (text.rfind("holds ", 0) == 0) text.replace(0, 6, "ima ");
  // "holds 5000 members, more than the " is by now "ima 5000 members, more than the " and becomes
  // "ima 5000 delova, više od ". Were ", more than the " applied first, the longer phrase would no
  // longer match and "members" would stay.
  for (const Phrase& phrase : kPhrases) ReplaceAll(text, phrase.english, phrase.serbian);
  return text;
}

}  // namespace tavrik
