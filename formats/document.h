// Documents of the kinds people convert, not byte streams: each format
// says which pieces of a file are text and which are kept (markup, code,
// keys, timings); the text pieces are converted, the kept ones only change
// encoding when the encoding changes. Nothing here knows Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/converter.h"

namespace tavrik::formats {

// sub: MicroDVD ({1}{25}text|text) or SubViewer (.sub) subtitles.
enum class DocumentFormat { text, html, po, srt, vtt, markdown, docx, odt, sub };

// "text", "html", "po", "srt", "vtt", "md", "docx", "odt", "sub".
const char* FormatName(DocumentFormat format);
// A name above or a usual one ("markdown", "htm", "pot"), any letter case.
std::optional<DocumentFormat> ParseFormat(std::string_view name);
// By the ending of the file's name, else by the first bytes of the file
// (a few KiB are plenty). Unknown ones are plain text.
DocumentFormat ChooseFormat(std::string_view fileName, std::string_view start);
// A zip package of XML: no text to show, written whole or not at all.
constexpr bool IsPackage(DocumentFormat format) {
  return format == DocumentFormat::docx || format == DocumentFormat::odt;
}

struct DocumentOptions {
  // params.from is read from the document: the .po header's charset, the
  // HTML meta charset, else the bytes themselves; subtitles mixing UTF-8
  // and 8-bit lines are told line by line.
  bool detectSource = false;
  bool targetFollowsSource = false;  // params.to is then the same as params.from
};

struct DocumentOutcome {
  bool converted = false;  // output holds the whole converted document
  std::string output;
  // Invalid bytes and replacements; a stop names the line and column of
  // the source document.
  ConversionReport report;
  Encoding from = Encoding::utf8;  // as used, after detection
  Encoding to = Encoding::utf8;
  // Subtitles read in the 8-bit encoding they were said to be in: their
  // lines that are UTF-8 all the same, converted as the encoding said.
  std::size_t utf8Lines = 0;
  // Why the document could not be converted, with the place ("line 7:
  // ..."), unless a character the target cannot hold stopped it.
  std::string error;
};

// The document's bytes converted as the format says. Packages (.docx,
// .odt) stay UTF-8 inside: only the script changes. Never throws for bad
// input: the outcome says what is wrong.
DocumentOutcome ConvertDocumentText(DocumentFormat format, const ConversionParams& params,
                                    std::string_view bytes, const DocumentOptions& options = {});

// One line for the user about an outcome that was not converted, without
// the file's name: "line 4: msgstr without msgid", "3:17: U+0436 'ж'
// cannot be written in cp1250".
std::string FailureText(const DocumentOutcome& outcome);

}  // namespace tavrik::formats
