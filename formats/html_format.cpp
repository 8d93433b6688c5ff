// HTML: the text between tags, and the attributes people read (title,
// alt, placeholder, aria-label, a description's content, a button's
// value); lang follows the script, meta charset the
// encoding. Scripts, styles, code and translate="no" stay as they are, and
// so does every character reference but one to a letter of the script
// being changed, which is that letter.
#include <array>
#include <vector>

#include "engine/character_reference.h"
#include "engine/code_page_text.h"
#include "engine/script_letters.h"
#include "formats/text_formats.h"

namespace tavrik::formats {
namespace {

// A word goes on across these tags: in "<b>š</b>uma" the conversion sees "šuma". Other tags put a
// line end between the words on their two sides.
constexpr auto kInline = std::to_array<std::string_view>(
    {"a",      "abbr", "b",   "bdi",  "bdo",  "big", "cite",  "data",  "dfn",  "em",
     "font",   "i",    "ins", "del",  "mark", "q",   "s",     "small", "span", "strike",
     "strong", "sub",  "sup", "time", "tt",   "u",   "label", "nobr"});
// These have no end tag. StartTag must not look for one: an img with translate="no" would
// otherwise keep the rest of the document.
constexpr auto kVoid =
    std::to_array<std::string_view>({"area", "base", "br", "col", "embed", "hr", "img", "input",
                                     "link", "meta", "param", "source", "track", "wbr"});
// Their content is code or data, not prose.
constexpr auto kCode = std::to_array<std::string_view>({"code", "kbd", "samp", "var"});
// A "<" in their content is not markup, so the content is skipped by searching for the end tag,
// with no counting of nested elements.
constexpr auto kRaw = std::to_array<std::string_view>({"script", "style"});
constexpr auto kReadAttributes =
    std::to_array<std::string_view>({"title", "alt", "placeholder", "aria-label"});
// Meta tags whose content people read: in search results and link previews.
constexpr auto kReadMetaNames = std::to_array<std::string_view>(
    {"description", "keywords", "twitter:title", "twitter:description", "og:title",
     "og:description", "og:site_name"});
// Inputs whose value is the label of a button.
constexpr auto kButtonInputs = std::to_array<std::string_view>({"submit", "button", "reset"});

// Names as views, so that a comparison does not measure them first.
template <std::size_t N>
bool OneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  for (const std::string_view n : names) {
    if (EqualsIgnoringCase(name, n)) return true;
  }
  return false;
}

bool IsNameChar(char c) { return !IsBlank(c) && c != '/' && c != '>' && c != '=' && c != '<'; }

// The name is a view into the source and the offsets count from the source's start, so they can be
// handed to the builder as they are. hasValue tells a bare attribute from one with an empty value.
struct Attribute {
  std::string_view name;
  std::size_t valueBegin = 0, valueEnd = 0;  // inside the quotes
  bool hasValue = false;
};

// A start tag from its "<" to after its ">", with its attributes.
struct Tag {
  std::string_view name;
  std::size_t end = 0;
  bool selfClosing = false;
  std::vector<Attribute> attributes;

  // The first of several attributes with the same name wins. The pointer is good as long as the
  // tag's vector is not changed.
  const Attribute* Find(std::string_view attribute) const {
    for (const Attribute& a : attributes) {
      if (EqualsIgnoringCase(a.name, attribute)) return &a;
    }
    return nullptr;
  }
};

// Empty for a null attribute, for one without a value and for an empty value alike, so the result
// of Find can be passed straight in.
std::string_view ValueOf(std::string_view s, const Attribute* a) {
  if (a == nullptr || !a->hasValue) return {};
  return s.substr(a->valueBegin, a->valueEnd - a->valueBegin);
}

// Whether people read an attribute's value as text: title, alt ..., the
// content of a description meta tag, the value of a button input.
bool IsReadValue(std::string_view s, const Tag& tag, const Attribute& attribute) {
  if (OneOf(attribute.name, kReadAttributes)) return true;
  if (EqualsIgnoringCase(attribute.name, "content") && EqualsIgnoringCase(tag.name, "meta")) {
    // The deciding attribute may stand before or after content, which works because the tag has
    // been parsed whole by now.
    const std::string_view name = ValueOf(s, tag.Find("name"));
    const std::string_view property = ValueOf(s, tag.Find("property"));
    return (!name.empty() && OneOf(name, kReadMetaNames)) ||
           (!property.empty() && OneOf(property, kReadMetaNames));
  }
  if (EqualsIgnoringCase(attribute.name, "value") && EqualsIgnoringCase(tag.name, "input")) {
    const std::string_view type = ValueOf(s, tag.Find("type"));
    // An input without a type is not a button, so its value stays as it is.
    return !type.empty() && OneOf(type, kButtonInputs);
  }
  return false;
}

// Expects the "<" at at. Each pass of the loop takes a slash, the tag's end or one attribute. A
// ">" inside a quoted value does not end the tag, because the value is skipped as a whole.
Tag ParseStartTag(std::string_view s, std::size_t at) {
  Tag tag;
  std::size_t i = at + 1;
  const std::size_t nameStart = i;
  while (i < s.size() && IsNameChar(s[i])) ++i;
  tag.name = s.substr(nameStart, i - nameStart);
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i >= s.size()) break;
    if (s[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    if (s[i] == '/') {
      ++i;
      if (i < s.size() && s[i] == '>') {
        tag.selfClosing = true;
        tag.end = i + 1;
        return tag;
      }
      // A slash elsewhere than before ">" is passed over and the attributes go on.
      continue;
    }
    Attribute attribute;
    const std::size_t name = i;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    // Without this step i would stay where it is and the loop would never end.
    if (i == name) ++i;  // a stray "=" or "<"
    attribute.name = s.substr(name, i - name);
    // j looks ahead over blanks for the "=" while i waits after the name. In "<input disabled
    // value=x>" the character found is "v", so disabled has no value and the next pass starts
    // right behind it.
    std::size_t j = i;
    while (j < s.size() && IsBlank(s[j])) ++j;
    if (j < s.size() && s[j] == '=') {
      ++j;
      while (j < s.size() && IsBlank(s[j])) ++j;
      if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
        const char quote = s[j];
        // With no closing quote the value runs to the end of the text, and so does the tag.
        const std::size_t close = s.find(quote, j + 1);
        attribute.valueBegin = j + 1;
        attribute.valueEnd = close == std::string_view::npos ? s.size() : close;
        i = close == std::string_view::npos ? s.size() : close + 1;
      } else {
        // An unquoted value ends at a blank or ">", not at a slash: "<a href=x/>" has the value
        // "x/" and is not self-closing.
        attribute.valueBegin = j;
        while (j < s.size() && !IsBlank(s[j]) && s[j] != '>') ++j;
        attribute.valueEnd = j;
        i = j;
      }
      attribute.hasValue = true;
    }
    tag.attributes.push_back(attribute);
  }
  tag.end = s.size();  // never closed: the rest is part of it
  return tag;
}

// After the element's end tag, counting the same elements inside it.
std::size_t ElementEnd(std::string_view s, std::size_t from, std::string_view name) {
  // The start tag before from is already open. In "a<code>b</code>c</code>" the depth goes 1, 2,
  // 1, 0, and the result lies after the second end tag.
  int depth = 1;
  std::size_t i = from;
  while ((i = s.find('<', i)) != std::string_view::npos) {
    // Tags inside a comment must not change the depth.
    if (s.compare(i, 4, "<!--") == 0) {
      const std::size_t close = s.find("-->", i + 4);
      if (close == std::string_view::npos) return s.size();
      i = close + 3;
      continue;
    }
    const bool closing = i + 1 < s.size() && s[i + 1] == '/';
    const std::size_t nameAt = i + (closing ? 2 : 1);
    const std::size_t after = nameAt + name.size();
    // The character after the name is tested too, so that "<variant>" does not count as "<var>".
    if (after <= s.size() && EqualsIgnoringCase(s.substr(nameAt, name.size()), name) &&
        (after == s.size() || !IsNameChar(s[after]))) {
      const std::size_t close = s.find('>', after);
      if (close == std::string_view::npos) return s.size();
      if (closing) {
        if (--depth == 0) return close + 1;
      } else if (s[close - 1] != '/') {
        ++depth;
      }
      i = close + 1;
      continue;
    }
    ++i;
  }
  return s.size();
}

// When nothing is found the result is s.size(), not npos: callers use it directly as an end, or
// compare it with the size.
std::size_t FindIgnoringCase(std::string_view s, std::string_view what, std::size_t from) {
  for (std::size_t i = from; i + what.size() <= s.size(); ++i) {
    if (EqualsIgnoringCase(s.substr(i, what.size()), what)) return i;
  }
  return s.size();
}

// The letter of the source script a reference at [begin, end) stands for,
// in the source's encoding; empty for any other reference.
std::string ReferencedLetterBytes(const CDocumentBuilder& b, std::size_t begin, std::size_t end) {
  const ConversionParams& params = b.Params();
  if (params.change == ScriptChange::none) return {};
  const std::string_view bytes = b.Source().substr(begin, end - begin);
  const std::u32string reference(bytes.begin(), bytes.end());  // ASCII
  const char32_t c = ReferencedCharacter(reference);
  const bool letter =
      params.change == ScriptChange::latinToCyrillic ? IsLatinLetter(c) : IsCyrillicLetter(c);
  // From Latin to Cyrillic, "&scaron;" gives the bytes of š, while "&amp;" gives an empty string
  // and stays a reference.
  return letter ? EncodeCharacter(params.from, c) : std::string();
}

// Text up to end, character references kept; one to a letter of the script
// being changed is that letter, converted with its word (&scaron;uma is
// шума, not š before Cyrillic).
void TextWithReferences(CDocumentBuilder& b, std::size_t end) {
  const std::string_view s = b.Source();
  std::size_t i = b.Position();
  while (i < end) {
    // Cutting the view at end but not at its start keeps offsets those of the source, and no
    // reference can reach past end, for instance over an attribute's closing quote.
    const std::size_t amp = s.substr(0, end).find('&', i);
    if (amp == std::string_view::npos) break;
    const std::size_t entity = EntityEnd(s.substr(0, end), amp);
    if (entity != 0) {
      // The text before the reference has to become a piece first, since pieces are cut front to
      // back.
      b.Text(amp);
      const std::string letter = ReferencedLetterBytes(b, amp, entity);
      if (letter.empty()) {
        // Words stop at a kept reference, whereas a letter given through TextAs joins the text on
        // both sides.
        b.Keep(entity);
      } else {
        b.TextAs(entity, letter);
      }
      i = entity;
    } else {
      // No reference starts here. The "&" is left uncut and goes out with the text that follows
      // it.
      i = amp + 1;
    }
  }
  b.Text(end);
}

// Walks the source once, from "<" to "<". i is where the search goes on, the builder's position is
// how far the pieces reach; after each tag or comment i is set from the builder, because StartTag
// may have taken the element's content as well.
class CHtml {
 public:
  explicit CHtml(CDocumentBuilder& builder) : m_b(builder), m_s(builder.Source()) {}

  void Run() {
    std::size_t i = 0;
    while (i < m_s.size()) {
      const std::size_t next = m_s.find('<', i);
      if (next == std::string_view::npos) break;
      if (next + 1 >= m_s.size()) break;
      const char c = m_s[next + 1];
      if (m_s.compare(next, 4, "<!--") == 0) {
        TextWithReferences(m_b, next);
        const std::size_t close = m_s.find("-->", next + 4);
        // An unclosed comment keeps all the rest. The default separator, a space, stands for a
        // comment, a line end for a declaration.
        m_b.Keep(close == std::string_view::npos ? m_s.size() : close + 3);
      } else if (c == '!' || c == '?') {
        TextWithReferences(m_b, next);
        const std::size_t close = m_s.find('>', next);
        m_b.Keep(close == std::string_view::npos ? m_s.size() : close + 1, '\n');
      } else if (c == '/' && next + 2 < m_s.size() && IsAsciiLetter(m_s[next + 2])) {
        TextWithReferences(m_b, next);
        std::size_t j = next + 2;
        while (j < m_s.size() && IsNameChar(m_s[j])) ++j;
        const std::string_view name = m_s.substr(next + 2, j - next - 2);
        const std::size_t close = m_s.find('>', j);
        const std::size_t end = close == std::string_view::npos ? m_s.size() : close + 1;
        if (OneOf(name, kInline)) {
          m_b.Mark(end);
        } else {
          m_b.Keep(end, '\n');
        }
      } else if (IsAsciiLetter(c)) {
        TextWithReferences(m_b, next);
        StartTag(next);
      } else {
        // The search moves on but the builder does not, so the "<" in "a < b" stays in the text
        // around it.
        i = next + 1;  // a "<" of the text
        continue;
      }
      i = m_b.Position();
    }
    // Also takes what is left when the loop breaks off, such as a lone "<" at the very end.
    TextWithReferences(m_b, m_s.size());
  }

 private:
  // Cuts the tag at the values that change and keeps what lies between them. Attributes are
  // visited in source order, as the builder needs, and the first Keep also covers the "<" and the
  // tag's name. Afterwards it decides whether the element's content is skipped too.
  void StartTag(std::size_t at) {
    const Tag tag = ParseStartTag(m_s, at);
    const bool inlineTag = OneOf(tag.name, kInline);
    const char separator = inlineTag ? ' ' : '\n';
    bool touched = false;
    for (const Attribute& attribute : tag.attributes) {
      if (!attribute.hasValue) continue;
      const std::string_view value =
          m_s.substr(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin);
      if (IsReadValue(m_s, tag, attribute)) {
        // The line end keeps the value's words apart from the text in front of the tag.
        m_b.Keep(attribute.valueBegin, '\n');
        TextWithReferences(m_b, attribute.valueEnd);
        touched = true;
      } else if (EqualsIgnoringCase(attribute.name, "lang") ||
                 EqualsIgnoringCase(attribute.name, "xml:lang")) {
        // Without a changed tag nothing is cut here, and an inline tag can still be a mark.
        if (auto changed = ChangedLanguageTag(value, m_b.Params().change)) {
          m_b.Keep(attribute.valueBegin, separator);
          m_b.Replace(attribute.valueEnd, *changed, separator);
          touched = true;
        }
      } else if (EqualsIgnoringCase(tag.name, "meta") && m_b.Params().from != m_b.Params().to &&
                 CharsetName(m_b.Params().to) != nullptr) {
        // Reached when the encoding changes and the target has a charset name. By default the
        // whole value is replaced, which is right for the charset attribute.
        std::size_t begin = attribute.valueBegin;
        std::size_t end = attribute.valueEnd;
        if (EqualsIgnoringCase(attribute.name, "content")) {
          const std::size_t named = FindIgnoringCase(value, "charset=", 0);
          if (named == value.size()) continue;
          // Only the name after "charset=" (8 characters) gives way. In "text/html;
          // charset=windows-1250" named is 11, so begin moves on by 19 to the "w", and end stops
          // at a blank, a ";" or the value's end.
          begin += named + 8;
          end = begin;
          while (end < attribute.valueEnd && !IsBlank(m_s[end]) && m_s[end] != ';') ++end;
        } else if (!EqualsIgnoringCase(attribute.name, "charset")) {
          continue;
        }
        m_b.Keep(begin, separator);
        m_b.Replace(end, CharsetName(m_b.Params().to), separator);
        touched = true;
      }
    }
    // An inline tag is a mark only while uncut. Once a value inside it became a piece of its own,
    // the words around the tag are separated.
    if (inlineTag && !touched) {
      m_b.Mark(tag.end);
    } else {
      m_b.Keep(tag.end, separator);
    }
    if (tag.selfClosing || OneOf(tag.name, kVoid)) return;
    if (OneOf(tag.name, kRaw)) {
      // Kept up to the "</", not past it: Run then meets the end tag in the usual way. With no end
      // tag the rest of the document is kept.
      m_b.Keep(FindIgnoringCase(m_s, std::string("</") + std::string(tag.name), tag.end), '\n');
      return;
    }
    const Attribute* translate = tag.Find("translate");
    const bool notTranslated =
        translate != nullptr && translate->hasValue &&
        EqualsIgnoringCase(
            m_s.substr(translate->valueBegin, translate->valueEnd - translate->valueBegin), "no");
    if (notTranslated || OneOf(tag.name, kCode)) {
      // Here the matching end tag is kept as well, along with every tag in between, so Run goes on
      // after the element.
      m_b.Keep(ElementEnd(m_s, tag.end, tag.name), separator);
    }
  }

  CDocumentBuilder& m_b;
  // The same text as the builder's source, so offsets found here are builder positions.
  std::string_view m_s;
};

}  // namespace

void BuildHtml(CDocumentBuilder& builder) { CHtml(builder).Run(); }

// Searches the first 4096 bytes without parsing tags, which finds both a charset attribute and a
// "charset=" inside content. The first match decides; with none the result is nullopt.
std::optional<Encoding> HtmlDeclaredCharset(std::string_view text) {
  const std::string_view head = text.substr(0, 4096);
  const std::size_t named = FindIgnoringCase(head, "charset=", 0);
  if (named == head.size()) return std::nullopt;
  std::size_t i = named + 8;
  while (i < head.size() && (head[i] == '"' || head[i] == '\'')) ++i;
  std::size_t end = i;
  // The name ends at the first character that cannot belong to it, such as a quote, ";" or ">".
  while (end < head.size() && (IsAsciiLetter(head[end]) || IsAsciiDigit(head[end]) ||
                               head[end] == '-' || head[end] == '_')) {
    ++end;
  }
  return ParseEncoding(head.substr(i, end - i));
}

}  // namespace tavrik::formats
