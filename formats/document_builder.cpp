/*
 * Cuts a document into consecutive pieces and joins them again after conversion. Format readers
 * move through the source by calling Text, TextAs, Mark, Keep and Replace with ascending end
 * offsets; each call starts where the last one ended and records a segment. The text pieces gather
 * in one flow, which Finish runs as a whole before writing the segments out in source order. If
 * the target cannot hold some character, no output is given, only the earliest place where that
 * happened.
 */
#include "formats/document_builder.h"

#include <algorithm>
#include <limits>

namespace tavrik::formats {
namespace {

// Larger than any real offset, so the first stop found always compares as earlier.
constexpr std::uint64_t kNoStop = std::numeric_limits<std::uint64_t>::max();

ConversionParams EncodingOnly(ConversionParams params) {
  params.change = ScriptChange::none;
  params.accurate = false;
  params.tagged = false;
  params.addBom = false;
  return params;
}

// The offset of a line and column (as a report gives them) in text whose
// characters map one for one.
std::size_t OffsetOfPlace(std::string_view text, std::uint64_t line, std::uint64_t column,
                          Encoding encoding) {
  std::size_t at = 0;
  for (std::uint64_t l = 1; l < line; ++l) {
    const std::size_t found = text.find('\n', at);
    if (found == std::string_view::npos) break;
    at = found + 1;
  }
  for (std::uint64_t c = 1; c < column && at < text.size(); ++c) {
    ++at;
    // In UTF-8 a column is a whole character, so the continuation bytes (0x80-0xBF) after its
    // first byte are passed over.
    if (!IsEightBit(encoding)) {
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
  }
  return at;
}

// Markup is ASCII but for a few words, and ASCII is itself in every
// encoding but YUSCII.
bool KeepsAscii(Encoding encoding) {
  return encoding != Encoding::yusciiLatin && encoding != Encoding::yusciiCyrillic;
}

bool IsAscii(std::string_view bytes) {
  // One byte of 0x80 or more leaves the top bit set in the union of all; an empty range counts as
  // ASCII.
  unsigned char high = 0;
  for (const char c : bytes) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}

}  // namespace

std::string LineOf(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const auto lines = std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n');
  return "line " + std::to_string(lines + 1);
}

void PlaceOf(std::string_view text, std::size_t offset, Encoding encoding, std::uint64_t& line,
             std::uint64_t& column) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  line = static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t lineStart = before.rfind('\n');
  const std::string_view start =
      lineStart == std::string_view::npos ? before : before.substr(lineStart + 1);
  // Columns count characters from 1, not bytes: an offset right after a newline is column 1.
  column = CharacterCount(start, encoding) + 1;
}

CDocumentBuilder::CDocumentBuilder(std::string_view source, const ConversionParams& params)
    : m_source(source),
      m_params(params),
      m_flow(params),
      m_keep(EncodingOnly(params)),
      m_asciiStays(KeepsAscii(params.from) && KeepsAscii(params.to)) {
  m_flow.Reserve(source.size());
  // A guess of one piece per 32 bytes; the vector still grows if there are more.
  m_segments.reserve(source.size() / 32);
  AdviseLargePages(m_segments.data(), m_segments.capacity() * sizeof(Segment));
}

void CDocumentBuilder::Advance(std::size_t end) {
  // Pieces may neither go back nor pass the end, so the segments cover the source without overlap.
  // Breaking this is an error in a format reader, not in the document.
  if (end < m_at || end > m_source.size()) {
    throw std::logic_error("document pieces out of order");
  }
  m_at = end;
}

void CDocumentBuilder::Text(std::size_t end) {
  const std::size_t begin = m_at;
  Advance(end);
  if (begin == end) return;
  // The segment keeps the number Add returns, by which Finish fetches the converted piece. The
  // flow also gets begin, to place a stop in the source.
  m_segments.push_back(
      Segment{Kind::text, begin, end, m_flow.Add(m_source.substr(begin, end - begin), begin)});
}

void CDocumentBuilder::TextAs(std::size_t end, std::string_view bytes) {
  const std::size_t begin = m_at;
  Advance(end);
  // Unlike Text, it records an empty range too, so text can be put in where the source has none.
  m_segments.push_back(Segment{Kind::text, begin, end, m_flow.Add(bytes, begin)});
}

void CDocumentBuilder::Mark(std::size_t end) {
  const std::size_t begin = m_at;
  Advance(end);
  if (begin == end) return;
  // Neighbouring kept pieces become one segment, so AppendKept converts them in a single call.
  if (!m_segments.empty() && m_segments.back().kind == Kind::kept) {
    m_segments.back().end = end;
  } else {
    m_segments.push_back(Segment{Kind::kept, begin, end, 0});
  }
}

void CDocumentBuilder::Keep(std::size_t end, char separator) {
  const std::size_t begin = m_at;
  Mark(end);
  // Mark alone lets the text on both sides run on as one; Keep puts the separator between them in
  // the flow, unless nothing was kept.
  if (begin != end) m_flow.Separate(separator);
}

void CDocumentBuilder::Replace(std::size_t end, std::string bytes, char separator) {
  const std::size_t begin = m_at;
  Advance(end);
  // Takes the index before the string is added; in the other order it would point one past it.
  m_segments.push_back(Segment{Kind::replaced, begin, end, m_replacements.size()});
  m_replacements.push_back(std::move(bytes));
  m_flow.Separate(separator);
}

void CDocumentBuilder::AppendKept(std::size_t begin, std::size_t end, std::string& out,
                                  ConversionReport& report, std::uint64_t& stopAt) {
  const std::string_view bytes = m_source.substr(begin, end - begin);
  if (m_params.from == m_params.to || (m_asciiStays && IsAscii(bytes))) {
    out.append(bytes);
    return;
  }
  const std::size_t room = CConverter::OutputRoom(bytes.size());
  // The buffer only grows and serves all kept pieces in turn.
  if (m_keptRoom.size() < room) m_keptRoom.resize(room);
  auto* to = reinterpret_cast<unsigned char*>(m_keptRoom.data());
  std::size_t n =
      m_keep.Convert(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), to);
  // Finish may still write bytes, which go right after those of Convert.
  n += m_keep.Finish(to + n);
  out.append(m_keptRoom.data(), n);
  const ConversionReport& part = m_keep.Report();
  if (part.invalidBytes > 0) {
    // The part counts from its own start: offset 4 in a piece that begins at 100 is 104 in the
    // source, and replaces a first offset of 250.
    if (report.invalidBytes == 0 || begin + part.firstInvalidOffset < report.firstInvalidOffset) {
      report.firstInvalidOffset = begin + part.firstInvalidOffset;
    }
    report.invalidBytes += part.invalidBytes;
  }
  report.replaced += part.replaced;
  if (part.stopped) {
    // The part's line and column are relative to the piece, so they are turned into an offset that
    // can be compared with stops elsewhere.
    const std::uint64_t at = begin + OffsetOfPlace(bytes, part.line, part.column, m_params.from);
    if (at < stopAt) {
      stopAt = at;
      report.unmappable = part.unmappable;
    }
  }
}

void CDocumentBuilder::Finish(DocumentOutcome& outcome) {
  // Whatever the reader left at the end is kept, so no source bytes are lost.
  Mark(m_source.size());
  std::uint64_t stopAt = kNoStop;
  // Must run before any Output call, which reads its results.
  const bool whole = m_flow.Run();
  ConversionReport report = m_flow.Report();
  if (!whole) stopAt = m_flow.StopOffset();
  // The size it will have when the encoding stays, so that it is not
  // copied as it grows.
  std::size_t size = 0;
  for (const Segment& segment : m_segments) {
    switch (segment.kind) {
      case Kind::text: size += whole ? m_flow.Output(segment.piece).size() : 0; break;
      case Kind::kept: size += segment.end - segment.begin; break;
      case Kind::replaced: size += m_replacements[segment.piece].size(); break;
    }
  }
  std::string out;
  out.reserve(size);
  AdviseLargePages(out.data(), out.capacity());
  for (const Segment& segment : m_segments) {
    switch (segment.kind) {
      case Kind::text:
        if (whole) out.append(m_flow.Output(segment.piece));
        break;
      case Kind::kept:
        // Converted even after a stop: the earliest place is the one to report.
        AppendKept(segment.begin, segment.end, out, report, stopAt);
        break;
      case Kind::replaced: out.append(m_replacements[segment.piece]); break;
    }
  }
  outcome.report = report;
  if (stopAt != kNoStop) {
    outcome.report.stopped = true;
    // The place is worked out again from the source, since a stop in a kept piece has only an
    // offset by now.
    PlaceOf(m_source, stopAt, m_params.from, outcome.report.line, outcome.report.column);
    outcome.report.offset = stopAt;
    outcome.converted = false;
    return;
  }
  outcome.report.stopped = false;
  outcome.output = std::move(out);
  outcome.converted = true;
}

}  // namespace tavrik::formats
