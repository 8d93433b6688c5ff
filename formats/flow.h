// The text pieces of a document, converted as one text so that a word
// split between pieces (two formatting runs, two lines of a .po string)
// still converts as one word, then cut back into the pieces.
//
// The conversion never adds, drops or changes whitespace, so the output
// lines up with the input at every run of whitespace; a piece boundary
// inside a word goes where the converted part of the word before it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/converter.h"

namespace tavrik::formats {

// Source bytes, or a converter's output, in one encoding.
std::size_t CharacterCount(std::string_view bytes, Encoding encoding);

// Asks for large pages under a big buffer about to be written: its pages
// are then faulted in a few at a time, not 4 KiB by 4 KiB.
void AdviseLargePages(const void* data, std::size_t size);

// Bytes grown without being filled first: a converter is given four times
// its input as room and most of it is never written.
class CBytes {
 public:
  void Clear() { m_size = 0; }
  std::size_t Size() const { return m_size; }
  // Room for n more bytes after the end, to be taken with Grow().
  char* Room(std::size_t n);
  void Grow(std::size_t n) { m_size += n; }
  std::string_view View() const { return std::string_view(m_data.get(), m_size); }

 private:
  std::unique_ptr<char[]> m_data;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

class CFlow {
 public:
  // The params' tagged and addBom are ignored: the pieces are text.
  explicit CFlow(const ConversionParams& params);

  // Room for the text of a document of this many bytes.
  void Reserve(std::size_t bytes) {
    m_text.reserve(bytes);
    AdviseLargePages(m_text.data(), m_text.capacity());
    m_pieces.reserve(bytes / 64);
    AdviseLargePages(m_pieces.data(), m_pieces.capacity() * sizeof(Piece));
  }
  // A piece of text, at sourceOffset of the document; returns its number.
  // A piece that follows another directly continues its words.
  std::size_t Add(std::string_view text, std::uint64_t sourceOffset);
  // Words do not go on across this point; c is the whitespace the
  // conversion sees there (' ', '\t' or '\n': a line end tells the rules
  // more than a space).
  void Separate(char c);

  // Converts every piece. False when a character the target cannot hold
  // stopped it: Report() then says which, StopOffset() where.
  bool Run();

  std::string_view Output(std::size_t piece) const;
  std::size_t Count() const { return m_pieces.size(); }
  // Invalid bytes, replacements; firstInvalidOffset is a source offset.
  const ConversionReport& Report() const { return m_report; }
  std::uint64_t StopOffset() const { return m_stopOffset; }
  // Whether the output could not be lined up and each piece went alone.
  bool WentPieceByPiece() const { return m_pieceByPiece; }

 private:
  struct Piece {
    std::size_t begin, end;  // in m_text
    std::uint64_t source;
    std::size_t outBegin = 0, outEnd = 0;
  };
  struct Stretch {
    std::size_t begin, end;
    bool space;
  };

  void Convert(CConverter& converter, std::string_view text, CBytes& out);
  bool LineUp();
  void PieceByPiece();
  std::uint64_t SourceOffset(std::size_t textOffset) const;
  std::size_t StopTextOffset() const;
  std::size_t SplitInWord(const Stretch& in, const Stretch& out, std::size_t at);

  ConversionParams m_params;
  std::string m_text;
  std::vector<Piece> m_pieces;
  CBytes m_out;
  ConversionReport m_report;
  std::uint64_t m_stopOffset = 0;
  bool m_pieceByPiece = false;
  CConverter m_converter;
  CConverter m_part;  // the start of a word, to find where a boundary in it goes
  CBytes m_scratch;
  std::size_t m_checkedWord = static_cast<std::size_t>(-1);  // the word m_lettersTell is of
  bool m_lettersTell = false;
};

}  // namespace tavrik::formats
