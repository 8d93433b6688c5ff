// .docx and .odt: packages written here with libzip, results read back with
// libzip and libxml2 (not the parser the conversion uses).
#include "formats/package.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/fixtures.h"

namespace tavrik::formats {
namespace {

using test::Member;
using test::Zip;

// Every member, in order, unpacked.
std::vector<std::pair<std::string, std::string>> Unzip(const std::string& bytes) {
  // Names stay beside contents in archive order, so the tests can compare two packages pair by
  // pair and also pick a member by its index. An archive that does not open fails the running test
  // and gives an empty list.
  std::vector<std::pair<std::string, std::string>> members;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads from bytes and does not free them, so
  // bytes must outlive the archive. They do, as the archive is discarded before the return.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  // ZIP_CHECKCONS makes libzip compare the local headers with the central directory while opening,
  // so a package whose two sets of headers disagree fails here even if its members could still be
  // unpacked.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  EXPECT_NE(archive, nullptr) << zip_error_strerror(&error);
  if (archive == nullptr) {
    // A successful open hands the source to the archive, which frees it later; after a failed open
    // it still belongs to the caller and has to be freed here.
    zip_source_free(source);
    return members;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    std::string content;
    char part[4096];
    zip_int64_t n;
    // zip_fread gives 0 at the end of the member and -1 on an error such as a checksum that does
    // not match. The loop ends on either; the check after it tells them apart.
    while ((n = zip_fread(file, part, sizeof part)) > 0)
      content.append(part, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0) << zip_file_strerror(file);
    zip_fclose(file);
    // The name is owned by the archive, so it has to be copied into the pair before zip_discard.
    members.emplace_back(zip_get_name(archive, index, 0), content);
  }
  zip_discard(archive);
  return members;
}

// Every member, in order, as stored: its compression method and its
// bytes still compressed.
std::vector<std::pair<zip_uint16_t, std::string>> Packed(const std::string& bytes) {
  // Index i is the same member here as in Unzip, which is how a test puts a name to an entry.
  // Comparing compressed bytes is stricter than comparing contents, since packing the same content
  // again can give other bytes.
  std::vector<std::pair<zip_uint16_t, std::string>> members;
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
  EXPECT_NE(archive, nullptr);
  if (archive == nullptr) {
    zip_source_free(source);
    return members;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_index(archive, index, 0, &stat);
    // ZIP_FL_COMPRESSED reads the stored data without inflating it, so the length to expect is
    // comp_size and not the unpacked size.
    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    std::string content(static_cast<std::size_t>(stat.comp_size), '\0');
    EXPECT_EQ(zip_fread(file, content.data(), content.size()),
              static_cast<zip_int64_t>(content.size()));
    zip_fclose(file);
    members.emplace_back(stat.comp_method, content);
  }
  zip_discard(archive);
  return members;
}

// Elements are recognised by namespace URI and not by prefix, since a prefix such as "w" is just
// what one document chose to bind.
const char* const kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

// libxml2 keeps the local name in node->name and the namespace apart in node->ns, which is null
// for an element in no namespace. That is tested before the comparison reads through it.
bool Is(const xmlNode* node, const char* ns, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The text of each paragraph as a reader shows it, in document order.
class CParagraphs {
 public:
  // m_word has to be set before Find runs, since it decides which elements are paragraphs. texts
  // holds copies, so the tree can be freed as soon as it has been walked. Input that is not
  // well-formed fails the test and leaves texts empty.
  CParagraphs(const std::string& xml, bool word) : m_word(word) {
    // XML_PARSE_NONET keeps the parser off the network. Character references arrive decoded in the
    // text nodes, so &#353; is compared as "š".
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "member.xml", nullptr,
                                XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr) << "not XML";
    if (doc == nullptr) return;
    Find(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
  }
  std::vector<std::string> texts;

 private:
  // ODF has a heading element of its own, text:h; in Word a heading is a w:p with a style.
  bool IsParagraph(const xmlNode* n) const {
    return m_word ? Is(n, kWordNs, "p") : (Is(n, kTextNs, "p") || Is(n, kTextNs, "h"));
  }

  // Looks through node, its following siblings and their children, so tables and lists are passed
  // through. At a paragraph it stops descending and leaves the inside to Paragraph, or nested
  // paragraphs would be listed twice.
  void Find(const xmlNode* node) {
    for (const xmlNode* n = node; n != nullptr; n = n->next) {
      if (IsParagraph(n)) {
        Paragraph(n);
      } else if (n->type == XML_ELEMENT_NODE) {
        Find(n->children);
      }
    }
  }

  // Nested paragraphs (a text box, a comment) come after the one around them.
  void Paragraph(const xmlNode* paragraph) {
    // The place in texts is taken before the children are read, because Collect may append nested
    // paragraphs meanwhile. It is kept as an index, as such an append can move the elements.
    // "Komentar", a note "Beleška" and " kraj" thus give "Komentar kraj", then "Beleška".
    const std::size_t slot = texts.size();
    texts.emplace_back();
    std::string text;
    Collect(paragraph->children, text, !m_word);
    texts[slot] = text;
  }

  // inRun says whether character data at this level counts as text. In Word it is true just for
  // the children of w:t, which leaves out whitespace between elements, field instructions and
  // w:delText. In ODF a paragraph's own characters count from the start, hence the !m_word in
  // Paragraph.
  void Collect(const xmlNode* node, std::string& text, bool inRun) {
    for (const xmlNode* n = node; n != nullptr; n = n->next) {
      if (n->type == XML_TEXT_NODE) {
        if (inRun) text += reinterpret_cast<const char*>(n->content);
        continue;
      }
      if (n->type != XML_ELEMENT_NODE) continue;
      if (IsParagraph(n)) {
        Paragraph(n);
        continue;
      }
      if (m_word) {
        // Tabs and breaks become characters so that the letters around them do not look adjacent:
        // "N", w:br, "j" reads as "N\nj", which must not be taken for a digraph.
        if (Is(n, kWordNs, "tab")) text += '\t';
        if (Is(n, kWordNs, "br")) text += '\n';
        Collect(n->children, text, Is(n, kWordNs, "t"));
      } else {
        if (Is(n, kTextNs, "tab")) text += '\t';
        if (Is(n, kTextNs, "line-break")) text += '\n';
        // One space for each text:s; its text:c count is not read. The fixture's text:c="2"
        // therefore shows as a single space in the expected texts.
        if (Is(n, kTextNs, "s")) text += ' ';
        // Elements of the text namespace, such as text:span and text:a, carry on the paragraph's
        // text. An element without a namespace is treated like a foreign one and just searched for
        // paragraphs.
        const bool textElement =
            n->ns != nullptr &&
            std::strcmp(reinterpret_cast<const char*>(n->ns->href), kTextNs) == 0;
        if (textElement) {
          Collect(n->children, text, true);
        } else {
          Find(n->children);  // an annotation's paragraphs, not its author
        }
      }
    }
  }

  bool m_word;
};

// Source and target are both UTF-8, so a difference after conversion comes from the change of
// script and not from re-encoding.
ConversionParams Params(ScriptChange change, bool accurate = false) {
  ConversionParams params;
  params.from = Encoding::utf8;
  params.to = Encoding::utf8;
  params.change = change;
  params.accurate = accurate;
  return params;
}

const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kWordOpen =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";

std::string WordDocument(const std::string& body) {
  return kXmlHead + kWordOpen + body +
         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"
         "</w:body></w:document>";
}

// Five paragraphs. The style id "Naslov" looks like a word but must stay. Two digraphs are cut
// between runs, "L" + "jubav" and "d" + "žem". A field instruction holds an address; "N" and "j"
// are kept apart by a break, with deleted text after them; the last paragraph sits in a table
// cell.
const std::string kWordBody =
    "<w:p><w:pPr><w:pStyle w:val=\"Naslov\"/></w:pPr><w:r><w:t>Ljubav i mir</w:t></w:r></w:p>"
    "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>L</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
    "<w:r><w:t xml:space=\"preserve\">jubav &amp; Njego&#353; </w:t></w:r>"
    "<w:r><w:tab/><w:t>d</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>žem</w:t></w:r></w:p>\r\n"
    "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
    " HYPERLINK \"http://primer.rs/lj\" </w:instrText></w:r><w:r><w:fldChar "
    "w:fldCharType=\"separate\"/></w:r><w:r><w:t>veza</w:t></w:r><w:r><w:fldChar "
    "w:fldCharType=\"end\"/></w:r></w:p>"
    "<w:p><w:r><w:t>N</w:t></w:r><w:r><w:br/><w:t>j</w:t></w:r><w:del w:id=\"1\" "
    "w:author=\"Ana\"><w:r><w:delText>staro</w:delText></w:r></w:del></w:p>"
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>ćelija</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";

// The order counts: tests take word/document.xml as members[2] and the header as members[4], and
// TooManyMembersAreRefused relies on there being seven. The words in the styles and core members
// are there to stay Latin. The image is given a length because its bytes include zeros, at which a
// plain literal would end.
std::vector<Member> Docx(const std::string& document) {
  return {
      {"[Content_Types].xml",
       kXmlHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
      {"_rels/.rels", kXmlHead + "<Relationships/>"},
      {"word/document.xml", document},
      {"word/styles.xml", kXmlHead + "<w:styles xmlns:w=\"" + kWordNs +
                              "\"><w:style w:styleId=\"Naslov\"><w:name w:val=\"Naslov\"/>"
                              "</w:style></w:styles>"},
      {"word/header1.xml", kXmlHead + "<w:hdr xmlns:w=\"" + kWordNs +
                               "\"><w:p><w:r><w:t>Zaglavlje strane</w:t></w:r></w:p></w:hdr>"},
      {"word/media/image1.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), true},
      {"docProps/core.xml", kXmlHead + "<cp:coreProperties xmlns:cp=\"urn:x\"><title>Naslov "
                                       "dokumenta</title></cp:coreProperties>"},
  };
}

const std::string kOdfOpen =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\">";

// Tests read content.xml as parts[2] and styles.xml as parts[3]; mimetype has to stay first. The
// styles hold a text:p, which is converted, beside a number:text, which is not, although its local
// name is "text".
std::vector<Member> Odt(const std::string& content) {
  return {
      {"mimetype", "application/vnd.oasis.opendocument.text", true},
      {"META-INF/manifest.xml", kXmlHead + "<manifest:manifest xmlns:manifest=\"urn:x\"/>"},
      {"content.xml", content},
      {"styles.xml",
       kXmlHead +
           "<office:document-styles "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\">"
           "<number:date-style><number:day/><number:text>. dan </number:text></number:date-style>"
           "<office:master-styles><style:master-page style:name=\"Standard\"><style:header>"
           "<text:p>Zaglavlje</text:p></style:header></style:master-page></office:master-styles>"
           "</office:document-styles>"},
      {"meta.xml", kXmlHead + "<office:document-meta xmlns:office=\"urn:x\"><title>Naslov</title>"
                              "</office:document-meta>"},
  };
}

// Gives five texts: heading, paragraph with spans, paragraph around the annotation, the
// annotation's own, and list item. "L" in a span before "jubav" is a cut digraph. The annotation's
// creator and the link address, which ends in "lj", must stay.
const std::string kOdtContent =
    kXmlHead + kOdfOpen +
    "<office:body><office:text>\n"
    "<text:h text:outline-level=\"1\">Naslov</text:h>\n"
    "<text:p text:style-name=\"P1\"><text:span text:style-name=\"T1\">L</text:span>jubav"
    "<text:s text:c=\"2\"/>i<text:tab/>nj<text:line-break/>j &lt;3</text:p>\n"
    "<text:p>Komentar<office:annotation><dc:creator>Petar Petrovic</dc:creator>"
    "<dc:date>2024-01-01T10:00:00</dc:date><text:p>Beleška</text:p></office:annotation> kraj"
    "</text:p>\n"
    "<text:list><text:list-item><text:p>Stavka <text:a xlink:href=\"http://primer.rs/lj\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\">veza</text:a></text:p></text:list-item>"
    "</text:list>\n"
    "</office:text></office:body></office:document-content>";

// The fixtures' members whose text is converted; the others must come out with the same compressed
// bytes. word/styles.xml is not among them, while ODF's styles.xml is, for its page header. A
// fixture with a new text member needs its name added here.
bool IsTextMemberName(const std::string& name) {
  return name == "word/document.xml" || name == "word/header1.xml" || name == "content.xml" ||
         name == "styles.xml";
}

// Everything but the text of the runs: the markup of a member (in ODF
// every character of a paragraph may be text, so none is kept there).
std::string Markup(const std::string& xml, bool word) {
  // Goes from tag to tag. Characters between tags are kept just for Word and outside a run: a w:t
  // around "Ljubav" comes out as an empty pair, while the content of w:instrText is kept and so
  // compared. A tag is taken to end at the next '>', so attribute values in the fixtures must not
  // contain one.
  std::string out;
  bool inRun = false;
  for (std::size_t i = 0; i < xml.size();) {
    // With no further '<' this becomes the end of the input: the tail is handled and the loop
    // stops.
    const std::size_t open = std::min(xml.find('<', i), xml.size());
    if (word && !inRun) out.append(xml, i, open - i);
    if (open == xml.size()) break;
    const std::size_t close = xml.find('>', open);
    const std::string tag = xml.substr(open, close - open + 1);
    // The name must be followed by '>' or a space, or w:tab and w:tbl, which also begin with w:t,
    // would open a run. A self-closing w:t has no content, so the characters after it are outside
    // already.
    inRun =
        (tag.starts_with("<w:t>") || tag.starts_with("<w:t ") || tag.starts_with("<w:delText")) &&
        !tag.ends_with("/>");
    out += tag;
    i = close + 1;
  }
  return out;
}

// format must name the kind of package that members make up, as ConvertPackage refuses a mismatch.
struct PackageCase {
  const char* what;
  DocumentFormat format;
  std::vector<Member> members;
};

// Eight conversions: two formats, two directions, two sets of rules. The fixtures are Latin, so
// with cyrillicToLatin the same checks run on text that has nothing to convert.
TEST(FormatPackage, OnlyTextRunsChangeTheRestIsByteIdentical) {
  const PackageCase cases[] = {
      {"docx", DocumentFormat::docx, Docx(WordDocument(kWordBody))},
      {"odt", DocumentFormat::odt, Odt(kOdtContent)},
  };
  for (const PackageCase& c : cases) {
    for (const ScriptChange change :
         {ScriptChange::latinToCyrillic, ScriptChange::cyrillicToLatin}) {
      for (const bool accurate : {false, true}) {
        const ConversionParams params = Params(change, accurate);
        const std::string original = Zip(c.members);
        const DocumentOutcome outcome = ConvertPackage(c.format, params, original);
        ASSERT_TRUE(outcome.converted) << c.what << ": " << outcome.error;
        const auto before = Unzip(original);
        const auto after = Unzip(outcome.output);
        const auto packedBefore = Packed(original);
        const auto packedAfter = Packed(outcome.output);
        // Asserted and not just expected, because the loop indexes all four lists with one i.
        ASSERT_EQ(before.size(), after.size()) << c.what;
        ASSERT_EQ(packedAfter.size(), after.size()) << c.what;
        for (std::size_t i = 0; i < before.size(); ++i) {
          const auto& [name, bytes] = before[i];
          ASSERT_EQ(after[i].first, name) << c.what;
          EXPECT_EQ(packedAfter[i].first, packedBefore[i].first) << c.what << " " << name;
          if (!IsTextMemberName(name)) {
            EXPECT_EQ(after[i].second, bytes) << c.what << " " << name;
            // Copied as it was, not unpacked and packed again.
            EXPECT_EQ(packedAfter[i].second, packedBefore[i].second) << c.what << " " << name;
            continue;
          }
          const bool word = c.format == DocumentFormat::docx;
          EXPECT_EQ(Markup(after[i].second, word), Markup(bytes, word)) << c.what << " " << name;
          const std::vector<std::string> was = CParagraphs(bytes, word).texts;
          const std::vector<std::string> is = CParagraphs(after[i].second, word).texts;
          ASSERT_EQ(is.size(), was.size()) << c.what << " " << name;
          for (std::size_t p = 0; p < was.size(); ++p) {
            // The engine is the reference: the paragraph converted as one string must equal its
            // converted runs joined together. This holds only if a digraph cut between runs is
            // treated as one letter, as "L" and "jubav" giving "Љубав".
            EXPECT_EQ(is[p], ConvertString(params, was[p])) << c.what << " " << name << " " << p;
          }
        }
      }
    }
  }
}

// The expected texts are written out, so that a mistake shared by ConvertString and
// ConvertPackage, which a comparison of the two cannot show, is caught here.
TEST(FormatPackage, WhatTheReaderSees) {
  const DocumentOutcome docx =
      ConvertPackage(DocumentFormat::docx, Params(ScriptChange::latinToCyrillic),
                     Zip(Docx(WordDocument(kWordBody))));
  ASSERT_TRUE(docx.converted) << docx.error;
  const auto members = Unzip(docx.output);
  const std::string& document = members[2].second;
  EXPECT_EQ(
      CParagraphs(document, true).texts,
      (std::vector<std::string>{"Љубав и мир", "Љубав & Његош \tџем", "веза", "Н\nј", "ћелија"}));
  // The cut digraph lands in the bold run; "&amp;" stays as it was written,
  // the reference to a letter is written out as the converted letter.
  EXPECT_NE(document.find("<w:b/></w:rPr><w:t>Љ</w:t>"), std::string::npos);
  EXPECT_NE(document.find("убав &amp; Његош </w:t>"), std::string::npos);
  EXPECT_NE(document.find("HYPERLINK \"http://primer.rs/lj\""), std::string::npos);
  // Deleted text is converted too, but CParagraphs leaves it out, so it is looked up in the raw
  // XML.
  EXPECT_NE(document.find("<w:delText>старо</w:delText>"), std::string::npos);
  EXPECT_EQ(members[4].second.find("Заглавље стране") != std::string::npos, true);

  const DocumentOutcome odt = ConvertPackage(
      DocumentFormat::odt, Params(ScriptChange::latinToCyrillic), Zip(Odt(kOdtContent)));
  ASSERT_TRUE(odt.converted) << odt.error;
  const auto parts = Unzip(odt.output);
  EXPECT_EQ(parts[0].first, "mimetype");
  EXPECT_EQ(parts[0].second, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(CParagraphs(parts[2].second, false).texts,
            (std::vector<std::string>{"Наслов", "Љубав и\tњ\nј <3", "Коментар крај", "Белешка",
                                      "Ставка веза"}));
  EXPECT_NE(parts[2].second.find("<dc:creator>Petar Petrovic</dc:creator>"), std::string::npos);
  EXPECT_NE(parts[3].second.find("<text:p>Заглавље</text:p>"), std::string::npos);
  EXPECT_NE(parts[3].second.find("<number:text>. dan </number:text>"), std::string::npos);
}

// No digraph is cut between runs here and no letter is written as a reference. Conversion gives up
// both forms, so the way back could not restore them.
TEST(FormatPackage, ThereAndBack) {
  const std::string body =
      "<w:p><w:r><w:t>Ljubav i mir, </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>Đorđe</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> i džem.</w:t></w:r></w:p>";
  const std::string latin = Zip(Docx(WordDocument(body)));
  const DocumentOutcome cyrillic =
      ConvertPackage(DocumentFormat::docx, Params(ScriptChange::latinToCyrillic, true), latin);
  ASSERT_TRUE(cyrillic.converted);
  const DocumentOutcome back = ConvertPackage(
      DocumentFormat::docx, Params(ScriptChange::cyrillicToLatin, true), cyrillic.output);
  ASSERT_TRUE(back.converted);
  // Members are compared unpacked, as the document has been compressed anew and the zips
  // themselves may differ.
  EXPECT_EQ(Unzip(back.output), Unzip(latin));
}

TEST(FormatPackage, NothingToChangeGivesTheSameBytes) {
  const std::string original = Zip(Docx(WordDocument(kWordBody)));
  const DocumentOutcome outcome =
      ConvertPackage(DocumentFormat::docx, Params(ScriptChange::cyrillicToLatin), original);
  ASSERT_TRUE(outcome.converted);
  EXPECT_EQ(outcome.output, original);  // Latin text: nothing to do
}

// The kind comes from the members, so a zip of something else, a bare zip signature and plain text
// have none. "pismo" has no extension, which leaves ChooseFormat the contents to go by.
TEST(FormatPackage, KnownByItsMembers) {
  EXPECT_EQ(PackageKind(Zip(Docx(WordDocument(kWordBody)))), DocumentFormat::docx);
  EXPECT_EQ(PackageKind(Zip(Odt(kOdtContent))), DocumentFormat::odt);
  EXPECT_EQ(PackageKind(Zip({{"a.txt", "tekst"}})), std::nullopt);
  EXPECT_EQ(PackageKind("PK\x03\x04 not really"), std::nullopt);
  EXPECT_EQ(PackageKind("Ljubav"), std::nullopt);
  EXPECT_EQ(ChooseFormat("pismo", Zip(Odt(kOdtContent))), DocumentFormat::odt);
  EXPECT_EQ(ChooseFormat("pismo", Zip(Docx(WordDocument(kWordBody)))), DocumentFormat::docx);
}

// Sets a member's unpacked size, in its local header and in the central
// directory alike, to size.
std::string WithDeclaredSize(std::string zip, const std::string& name, std::uint32_t size) {
  // Writes size least significant byte first, as ZIP stores numbers: 1000 is 0x3E8 and gives E8 03
  // 00 00. The zip keeps its length, so the offsets stored in it still hold.
  const auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i)
      zip[at + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
  };
  // In a local header the name starts at byte 30 and the unpacked size at byte 22. ++at steps past
  // the signature just found, or find would return it again.
  for (std::size_t at = 0; (at = zip.find("PK\x03\x04", at)) != std::string::npos; ++at) {
    if (zip.compare(at + 30, name.size(), name) == 0) put(at + 22);
  }
  // In a central directory entry the name is at byte 46 and the size at byte 24. Both copies get
  // the same value, so the package cannot be refused merely because they differ.
  for (std::size_t at = 0; (at = zip.find("PK\x01\x02", at)) != std::string::npos; ++at) {
    if (zip.compare(at + 46, name.size(), name) == 0) put(at + 24);
  }
  return zip;
}

// message is searched for inside the error, so a case can check the place or the reason alone.
// format stands last with a default because a single case needs odt.
struct Refusal {
  const char* what;
  std::string package;
  std::string message;  // a part of the message
  DocumentFormat format = DocumentFormat::docx;
};

TEST(FormatPackage, HostileAndBrokenPackagesAreRefusedWithAClearMessage) {
  const std::string good = Zip(Docx(WordDocument(kWordBody)));
  std::string corrupt = good;
  {  // garbage in the middle of the document's compressed bytes
    // The first occurrence of the name is in the member's local header. 40 bytes from its start is
    // past the 17 characters of the name, so the headers stay readable and the damage shows on
    // unpacking.
    const std::size_t at = corrupt.find("word/document.xml") + 40;
    for (std::size_t i = 0; i < 24; ++i) corrupt[at + i] = static_cast<char>(0xA5 ^ i);
  }
  // Each entity repeats the one before it eight times: a is 10 characters, b 80, c 640, d 5120,
  // and four references to d make 20480. The refusal expected is for the document type itself,
  // whatever its entities would expand to.
  const std::string laughs =
      kXmlHead +
      "<!DOCTYPE w:document [<!ENTITY a \"hahahahaha\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
      kWordOpen + "<w:p><w:r><w:t>&d;&d;&d;&d;</w:t></w:r></w:p></w:body></w:document>";
  const std::string external =
      kXmlHead + "<!DOCTYPE w:document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + kWordOpen +
      "<w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>";
  // 300000 letters and a few hundred bytes of markup, so the size begins with the digits 300 that
  // the expected message has.
  const std::string big =
      WordDocument("<w:p><w:r><w:t>" + std::string(300000, 'a') + "</w:t></w:r></w:p>");
  // The length is given because the text contains zero bytes: 2 bytes of byte order mark and 5
  // characters of 2 bytes make 12.
  const std::string utf16 = std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12);
  auto withMember = [](std::vector<Member> members, Member extra) {
    members.push_back(std::move(extra));
    return Zip(members);
  };
  // Some packages appear twice, to check the place and the reason separately. Half a zip is
  // unreadable because the central directory stands at its end. In "word/../../evil.sh" the first
  // ".." undoes word and the second leaves the package.
  const Refusal cases[] = {
      {"truncated", good.substr(0, good.size() / 2), "not a readable zip package"},
      {"no zip at all", "Ljubav nije zip", "not a readable zip package"},
      {"damaged data", corrupt, "word/document.xml: "},
      {"entity expansion", Zip(Docx(laughs)), "word/document.xml:2:"},
      {"entity expansion, said why", Zip(Docx(laughs)), "declares a document type"},
      {"external entity", Zip(Docx(external)), "declares a document type"},
      {"not well-formed", Zip(Docx(WordDocument("<w:p><w:r><w:t>a</w:r></w:p>"))),
       "word/document.xml:2:"},
      {"mismatched tag, said why", Zip(Docx(WordDocument("<w:p><w:r><w:t>a</w:r></w:p>"))),
       "mismatched tag"},
      {"UTF-16", Zip(Docx(utf16)), "word/document.xml: written in UTF-16"},
      {"parent folder", withMember(Docx(WordDocument(kWordBody)), {"../evil.sh", "rm -rf ~"}),
       "member '../evil.sh' is named to lie outside the package; refused"},
      {"deeper parent folder",
       withMember(Docx(WordDocument(kWordBody)), {"word/../../evil.sh", "x"}),
       "member 'word/../../evil.sh'"},
      {"absolute name", withMember(Docx(WordDocument(kWordBody)), {"/etc/cron.d/evil", "x"}),
       "member '/etc/cron.d/evil'"},
      {"drive letter", withMember(Docx(WordDocument(kWordBody)), {"C:/evil.bat", "x"}),
       "member 'C:/evil.bat'"},
      {"member larger than a document has", Zip(Docx(big)), "word/document.xml: unpacks to 300"},
      {"member unpacks to more than it says",
       WithDeclaredSize(Zip(Docx(big)), "word/document.xml", 1000), "word/document.xml: "},
      {"member unpacks to less than it says", WithDeclaredSize(good, "word/document.xml", 150000),
       "word/document.xml: "},
      {"an .odt is no .docx", Zip(Odt(kOdtContent)), "not a .docx package"},
      {"a .docx is no .odt", good, "not an .odt package", DocumentFormat::odt},
  };
  // 200000 lies between the sizes in the cases. The big document exceeds it when it declares its
  // true size; declaring 1000, it can be found out just by unpacking. The 150000 declared for the
  // good document is under the limit, so that case has to fail for ending short.
  PackageLimits limits;
  limits.memberSize = 200000;
  for (const Refusal& c : cases) {
    const DocumentOutcome outcome =
        ConvertPackage(c.format, Params(ScriptChange::latinToCyrillic), c.package, limits);
    EXPECT_FALSE(outcome.converted) << c.what;
    // A refusal must not hand back a partly written package.
    EXPECT_TRUE(outcome.output.empty()) << c.what;
    EXPECT_NE(outcome.error.find(c.message), std::string::npos)
        << c.what << ": \"" << outcome.error << "\"";
  }
}

TEST(FormatPackage, TooManyMembersAreRefused) {
  std::vector<Member> members = Docx(WordDocument(kWordBody));
  for (int i = 0; i < 50; ++i) members.push_back({"media/" + std::to_string(i), "x"});
  PackageLimits limits;
  // The fixture's 7 members and 50 more make 57, the count the message has to give. The fixture
  // alone would be within 40.
  limits.entries = 40;
  const DocumentOutcome outcome = ConvertPackage(
      DocumentFormat::docx, Params(ScriptChange::latinToCyrillic), Zip(members), limits);
  EXPECT_FALSE(outcome.converted);
  EXPECT_NE(outcome.error.find("57 members"), std::string::npos) << outcome.error;
}

}  // namespace
}  // namespace tavrik::formats
