// A text document cut into pieces, front to back: each piece runs from
// where the last one ended to the end given. Text pieces are converted
// together (see CFlow); kept ones change only their encoding.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/document.h"
#include "formats/flow.h"

namespace tavrik::formats {

// Bad input, with its place: "line 7: ...".
class CFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "line N" of an offset in text.
std::string LineOf(std::string_view text, std::size_t offset);

class CDocumentBuilder {
 public:
  // source must outlive the builder.
  CDocumentBuilder(std::string_view source, const ConversionParams& params);

  std::string_view Source() const { return m_source; }
  const ConversionParams& Params() const { return m_params; }
  std::size_t Position() const { return m_at; }

  void Text(std::size_t end);
  // Text that the source bytes up to end stand for: bytes (in the source's
  // encoding) are what is converted, with the words around them.
  void TextAs(std::size_t end, std::string_view bytes);
  // Kept; a word goes on across it (an inline tag between two letters).
  void Mark(std::size_t end);
  // Kept; words stop here. separator is what the rules see instead.
  void Keep(std::size_t end, char separator = ' ');
  // The source bytes up to end give way to bytes (ASCII: the same in
  // every encoding).
  void Replace(std::size_t end, std::string bytes, char separator = ' ');

  // Everything up to the end is kept. Converts; on a stop, outcome says
  // where in the source.
  void Finish(DocumentOutcome& outcome);

 private:
  enum class Kind { text, kept, replaced };
  struct Segment {
    Kind kind;
    std::size_t begin, end;  // source range
    std::size_t piece = 0;   // text: its number in the flow; replaced: in m_replacements
  };

  void Advance(std::size_t end);
  void AppendKept(std::size_t begin, std::size_t end, std::string& out, ConversionReport& report,
                  std::uint64_t& stopAt);

  std::string_view m_source;
  ConversionParams m_params;
  CFlow m_flow;
  CConverter m_keep;       // the encoding alone
  std::string m_keptRoom;  // m_keep's output, grown once, not cleared for each piece
  bool m_asciiStays;       // ASCII is itself in both encodings
  std::vector<Segment> m_segments;
  std::vector<std::string> m_replacements;
  std::size_t m_at = 0;
  bool m_wordOpen = false;  // the last piece was text or a mark
};

// Line and column (1-based, the column in characters) of an offset.
void PlaceOf(std::string_view text, std::size_t offset, Encoding encoding, std::uint64_t& line,
             std::uint64_t& column);

}  // namespace tavrik::formats
