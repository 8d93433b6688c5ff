/*
 * Picks a document's format from its name or first bytes, settles the source encoding and drives
 * the conversion. In ConvertDocumentText packages leave at once, subtitles are tested for mixed
 * lines, a declared charset outranks a guess from the bytes, and plain text is converted in one
 * call. For the other formats a Build function cuts the text into pieces and the builder's Finish
 * fills the outcome. The target is fixed before YUSCII is turned into UTF-8, because that step
 * changes the source encoding.
 */
#include "formats/document.h"

#include <cstdio>

#include "engine/detect.h"
#include "engine/utf8.h"
#include "formats/document_builder.h"
#include "formats/package.h"
#include "formats/text_formats.h"

namespace tavrik::formats {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Detect reads at most these 65536 bytes, so a letter that first appears later has no say in the
// guess.
constexpr std::size_t kDetectionSample = 64 * 1024;

struct Named {
  const char* name;
  DocumentFormat format;
};

// Serves both as format names and as file endings, since ChooseFormat hands the ending to
// ParseFormat. Each string FormatName returns must stay here, or it could not be parsed back.
constexpr Named kNames[] = {
    {"text", DocumentFormat::text},
    {"txt", DocumentFormat::text},
    {"html", DocumentFormat::html},
    {"htm", DocumentFormat::html},
    {"xhtml", DocumentFormat::html},
    {"po", DocumentFormat::po},
    {"pot", DocumentFormat::po},
    {"srt", DocumentFormat::srt},
    {"vtt", DocumentFormat::vtt},
    {"md", DocumentFormat::markdown},
    {"markdown", DocumentFormat::markdown},
    {"mdown", DocumentFormat::markdown},
    {"mkd", DocumentFormat::markdown},
    {"docx", DocumentFormat::docx},
    {"odt", DocumentFormat::odt},
    {"sub", DocumentFormat::sub},
};

bool ValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = DecodeUtf8Step(bytes + i, text.size() - i, true);
    // A step of length 0 counts as invalid too; accepting it would leave i in place and loop
    // forever.
    if (!step.valid || step.length == 0) return false;
    i += step.length;
  }
  return true;
}

bool HasNonAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

Detection Detect(std::string_view text) {
  return DetectEncoding(reinterpret_cast<const unsigned char*>(text.data()),
                        std::min(text.size(), kDetectionSample));
}

// For passes that come before the real conversion: the script change is left to the later pass,
// and addBom is off so that no mark lands in the middle of lines joined together.
ConversionParams EncodingOnly(ConversionParams params, Encoding from, Encoding to) {
  params.from = from;
  params.to = to;
  params.change = ScriptChange::none;
  params.accurate = false;
  params.tagged = false;
  params.addBom = false;
  return params;
}

bool StartsLike(std::string_view text, std::string_view start) {
  return StartsWithIgnoringCase(text, start);
}

// A cue number alone on its line, then a timing line. In "1\r\n00:00:01,000 --> 00:00:02,000" the
// digits end at 1, the carriage return is skipped, and the timing has its ':' at index 2.
bool LooksLikeSrt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const std::size_t digits = i;
  while (i < text.size() && IsAsciiDigit(text[i])) ++i;
  if (i == digits) return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\r')) ++i;
  if (i >= text.size() || text[i] != '\n') return false;
  const std::size_t lineEnd = text.find('\n', i + 1);
  const std::string_view timing = text.substr(
      i + 1, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - i - 1);
  // The size test comes first because it guards the indexing; 12 is the length of "00:00:01,000".
  return timing.size() >= 12 && IsAsciiDigit(timing[0]) && timing[2] == ':' &&
         timing.find("-->") != std::string_view::npos;
}

bool LooksLikePo(std::string_view text) {
  const auto lineStarting = [&](std::string_view word) {
    // The word carries a leading newline, so find matches only at a line's start; the first line
    // has no newline before it and is compared without it. "msgstr" has no space after it, so
    // "msgstr[0]" fits as well.
    return text.rfind(word.substr(1), 0) == 0 || text.find(word) != std::string_view::npos;
  };
  return lineStarting("\nmsgid \"") && lineStarting("\nmsgstr");
}

// Subtitles that mix UTF-8 lines with 8-bit ones, each line in UTF-8.
std::optional<std::string> MixedLinesInUtf8(std::string_view text, const ConversionParams& params) {
  bool utf8Line = false;
  std::string eightBit;  // the other lines, to tell their encoding together
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, end - at);
    if (at == 0 && line.substr(0, 3) == kBom) line.remove_prefix(3);  // no letter of the text
    if (!ValidUtf8(line)) {
      eightBit.append(line);
    } else if (HasNonAscii(line)) {
      utf8Line = true;
    }
    at = end;
  }
  // Only a text with both kinds of line is mixed; otherwise the caller goes on with one encoding
  // for the whole.
  if (!utf8Line || eightBit.empty()) return std::nullopt;
  // A stray byte in a UTF-8 file is no 8-bit line: it passes as it is.
  const Detection together = Detect(eightBit);
  if (!together.sure || !IsEightBit(together.encoding)) return std::nullopt;
  const Encoding usual = together.encoding;
  std::string out;
  // Half as much again, because an 8-bit letter takes two or more bytes in UTF-8.
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    if (ValidUtf8(line)) {
      // A valid first line keeps its byte order mark here; ConvertDocumentText takes it off later.
      out.append(line);
    } else {
      const Detection alone = Detect(line);
      // A line that is clear on its own keeps its own encoding, so one file may hold several; a
      // short or doubtful line takes the one found for all the 8-bit lines together.
      const Encoding encoding = alone.sure && IsEightBit(alone.encoding) ? alone.encoding : usual;
      out += ConvertString(EncodingOnly(params, encoding, Encoding::utf8), line);
    }
    at = end;
  }
  return out;
}

// The lines of text that are UTF-8 with a letter beyond ASCII.
std::size_t Utf8LineCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, end - at);
    // The mark itself is beyond ASCII and would make a first line of plain ASCII count.
    if (at == 0 && line.substr(0, 3) == kBom) line.remove_prefix(3);
    count += ValidUtf8(line) && HasNonAscii(line);
    at = end;
  }
  return count;
}

std::string CodePointText(char32_t c) {
  // "U+" and at most eight hexadecimal digits with the final null take 11 characters.
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
  unsigned char utf8[4];
  const std::size_t n = static_cast<std::size_t>(PutUtf8(c, utf8) - utf8);
  return std::string(number) + " '" + std::string(reinterpret_cast<char*>(utf8), n) + "'";
}

}  // namespace

const char* FormatName(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::text: return "text";
    case DocumentFormat::html: return "html";
    case DocumentFormat::po: return "po";
    case DocumentFormat::srt: return "srt";
    case DocumentFormat::vtt: return "vtt";
    case DocumentFormat::markdown: return "md";
    case DocumentFormat::docx: return "docx";
    case DocumentFormat::odt: return "odt";
    case DocumentFormat::sub: return "sub";
  }
  return "text";
}

std::optional<DocumentFormat> ParseFormat(std::string_view name) {
  for (const Named& named : kNames) {
    if (EqualsIgnoringCase(name, named.name)) return named.format;
  }
  return std::nullopt;
}

// A known ending wins over the content; the bytes are looked at only when the name settles
// nothing.
DocumentFormat ChooseFormat(std::string_view fileName, std::string_view start) {
  const std::size_t slash = fileName.find_last_of('/');
  // The folder is cut off first, so that the dot in "v1.2/notes" is not taken for an ending. A dot
  // at index 0, as in ".srt", is no ending either.
  const std::string_view base = fileName.substr(slash == std::string_view::npos ? 0 : slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) {
    if (auto format = ParseFormat(base.substr(dot + 1))) return *format;
  }
  if (start.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    if (auto kind = PackageKind(start)) return *kind;
    // In a zip the first entry's name begins at byte 30, and "mimetype" fills bytes 30 to 37. The
    // size test also keeps substr from throwing on a short start.
    if (start.size() > 38 && start.substr(30, 8) == "mimetype" &&
        start.find("application/vnd.oasis.opendocument.text") != std::string_view::npos) {
      return DocumentFormat::odt;
    }
    if (start.find("word/document.xml") != std::string_view::npos ||
        start.substr(30, 19) == "[Content_Types].xml") {
      return DocumentFormat::docx;
    }
    return DocumentFormat::text;
  }
  std::string_view text = start;
  if (text.substr(0, 3) == kBom) text.remove_prefix(3);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const std::string_view from = text.substr(i);
  if (from.rfind("WEBVTT", 0) == 0) return DocumentFormat::vtt;
  if (StartsLike(from, "<!doctype html") || StartsLike(from, "<html")) return DocumentFormat::html;
  if (LooksLikeSrt(text)) return DocumentFormat::srt;
  if (MicroDvdFramesEnd(from, 0) != 0) return DocumentFormat::sub;
  if (LooksLikePo(text)) return DocumentFormat::po;
  return DocumentFormat::text;
}

DocumentOutcome ConvertDocumentText(DocumentFormat format, const ConversionParams& params,
                                    std::string_view bytes, const DocumentOptions& options) {
  // Returns before any detection, so the options have no effect on packages.
  if (IsPackage(format)) return ConvertPackage(format, params, bytes);
  DocumentOutcome outcome;
  ConversionParams s = params;
  std::optional<std::string> mixed;
  const bool subtitles = format == DocumentFormat::srt || format == DocumentFormat::vtt ||
                         format == DocumentFormat::sub;
  // When the caller names an 8-bit encoding, that holds for every line; lines that are UTF-8 all
  // the same are then only counted, further down.
  if (subtitles && (options.detectSource || s.from == Encoding::utf8)) {
    mixed = MixedLinesInUtf8(bytes, s);
  }
  if (mixed) {
    s.from = Encoding::utf8;
  } else if (options.detectSource) {
    std::optional<Encoding> declared;
    if (format == DocumentFormat::po) declared = PoDeclaredCharset(bytes);
    if (format == DocumentFormat::html) declared = HtmlDeclaredCharset(bytes);
    if (declared) {
      s.from = *declared;
    } else {
      const Detection found = Detect(bytes);
      // Empty input is let through unsure, since there is nothing in it to misread.
      if (!found.sure && !bytes.empty()) {
        outcome.error = std::string("cannot tell the encoding (perhaps ") +
                        EncodingName(found.encoding) + "); name it with --from";
        return outcome;
      }
      s.from = found.encoding;
    }
  }
  if (subtitles && !options.detectSource && IsEightBit(s.from)) {
    outcome.utf8Lines = Utf8LineCount(bytes);
  }
  // Must follow detection and precede the YUSCII step below: a YUSCII source then gives a YUSCII
  // target, not UTF-8. Mixed subtitles give UTF-8.
  if (options.targetFollowsSource) s.to = s.from;
  outcome.from = s.from;
  outcome.to = s.to;
  if (format == DocumentFormat::text) {
    outcome.output = ConvertString(s, bytes, &outcome.report);
    outcome.converted = !outcome.report.stopped;
    // A stop can leave part of the text behind, while output is promised to be whole or empty.
    if (!outcome.converted) outcome.output.clear();
    return outcome;
  }

  std::string_view text = mixed ? std::string_view(*mixed) : bytes;
  const bool bom = s.from == Encoding::utf8 && text.substr(0, 3) == kBom;
  // The format readers must see the document's first character at offset 0; the mark is put back
  // at the end if the target is UTF-8.
  if (bom) text.remove_prefix(3);
  std::string pivot;
  if (s.from == Encoding::yusciiLatin || s.from == Encoding::yusciiCyrillic) {
    // Its letters sit on ASCII's brackets and braces: the markup is read
    // once the letters are letters.
    pivot = ConvertString(EncodingOnly(s, s.from, Encoding::utf8), text);
    // text is now a view of pivot, which is declared outside this block because the builder reads
    // from it until Finish.
    text = pivot;
    s.from = Encoding::utf8;
  }
  try {
    CDocumentBuilder builder(text, s);
    switch (format) {
      case DocumentFormat::html: BuildHtml(builder); break;
      case DocumentFormat::po: BuildPo(builder); break;
      case DocumentFormat::srt: BuildSubtitles(builder, false); break;
      case DocumentFormat::vtt: BuildSubtitles(builder, true); break;
      case DocumentFormat::sub: BuildSub(builder); break;
      case DocumentFormat::markdown: BuildMarkdown(builder); break;
      // Text and packages have returned above. A format without a case would have no pieces, and
      // Finish would keep the whole source unconverted in script.
      default: break;
    }
    builder.Finish(outcome);
  } catch (const CFormatError& error) {
    // Starts afresh so that nothing half filled goes out with the error.
    outcome = DocumentOutcome{};
    outcome.from = params.from;
    outcome.to = s.to;
    outcome.error = error.what();
    return outcome;
  }
  if (outcome.converted && s.to == Encoding::utf8 && (bom || s.addBom)) {
    outcome.output.insert(0, kBom);
  }
  // Offsets were counted without the mark's three bytes: 5 in the stripped text is 8 in the file.
  // Without invalid bytes the offset means nothing and is left alone.
  if (bom && outcome.report.invalidBytes > 0) outcome.report.firstInvalidOffset += 3;
  return outcome;
}

std::string FailureText(const DocumentOutcome& outcome) {
  // A stop is described from the report, because Finish and the plain text path leave error empty
  // for it.
  if (outcome.report.stopped) {
    return std::to_string(outcome.report.line) + ":" + std::to_string(outcome.report.column) +
           ": " + CodePointText(outcome.report.unmappable) + " cannot be written in " +
           EncodingName(outcome.to);
  }
  return outcome.error;
}

}  // namespace tavrik::formats
