// The text formats, each cutting its document into pieces with a
// CDocumentBuilder, and what they share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/document_builder.h"

namespace tavrik::formats {

void BuildHtml(CDocumentBuilder& builder);
void BuildPo(CDocumentBuilder& builder);
// vtt: WebVTT; otherwise SubRip.
void BuildSubtitles(CDocumentBuilder& builder, bool vtt);
// .sub: MicroDVD lines, or SubViewer's timings and [br].
void BuildSub(CDocumentBuilder& builder);
// The end of a MicroDVD line's frames ("{1}{25}") that start at at, or 0.
std::size_t MicroDvdFramesEnd(std::string_view text, std::size_t at);
void BuildMarkdown(CDocumentBuilder& builder);

// The encoding a .po header or an HTML meta tag declares.
std::optional<Encoding> PoDeclaredCharset(std::string_view text);
std::optional<Encoding> HtmlDeclaredCharset(std::string_view text);

// The end of the character reference ("&amp;", "&#1113;", "&#x409;") that
// starts at at, or 0 when none does.
std::size_t EntityEnd(std::string_view text, std::size_t at);

// A BCP 47 tag ("sr-Latn-RS", "sr") as the new script has it, or nothing
// when it stays: only Serbian tags change.
std::optional<std::string> ChangedLanguageTag(std::string_view tag, ScriptChange change);

// The charset name gettext and HTML know an encoding by; none for YUSCII.
const char* CharsetName(Encoding encoding);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view start);
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace tavrik::formats
