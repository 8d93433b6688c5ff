// Converting a file on disk in place, without the preview.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/convert.h"
#include "engine/converter.h"
#include "engine/registry.h"
#include "formats/document.h"
#include "formats/document_file.h"

namespace tavrik {

// The largest file the engine's signed 32-bit lengths can convert: the
// result needs room for 2 * length + 1 bytes.
inline constexpr std::uint64_t kLargestConvertibleFile = (0x7fffffffULL - 1) / 2;

// The window's conversions keep the engine's exact bytes through
// ConvertText: one of the seven, unless the accurate rules are asked for a
// script change.
bool ByTheTables(const ConversionEntry& entry, bool accurate);

// The params the window converts by: a character the target cannot hold is
// written as '?' rather than ending the text half-way.
ConversionParams WindowParams(const ConversionEntry& entry, bool tagged, bool accurate);

// The format the window treats a file as: by its name, else by its first
// bytes, as tavrikuj does; HTML only with markup skipping on (without it
// the user asked for the tags to be converted too, as ever).
formats::DocumentFormat WindowFormat(std::string_view fileName, std::string_view start,
                                     bool tagged);

// A document that could not be converted: what() is "file: place: reason".
class CDocumentNotConverted : public formats::CDocumentError {
 public:
  CDocumentNotConverted(const std::string& fileName, const std::string& failure)
      : formats::CDocumentError(fileName + ": " + failure),
        m_fileName(fileName),
        m_failure(failure) {}
  const std::string& FileName() const { return m_fileName; }
  // The place and the reason: "line 4: msgstr without msgid".
  const std::string& Failure() const { return m_failure; }

 private:
  std::string m_fileName;
  std::string m_failure;
};

struct InPlaceOutcome {
  formats::DocumentFormat format = formats::DocumentFormat::text;
  std::uint64_t replaced = 0;  // characters the target cannot hold, written as '?'
};

// Reads the whole file (NUL bytes included), converts it as its format
// says (WindowFormat) and replaces it safely (see CSafeReplacement); with
// keepBackup the previous version becomes fileName + ".bak". Plain text
// goes through ConvertText where ByTheTables, else through the general
// converter; .po, subtitles, Markdown, HTML, .docx and .odt through the
// document layer, so that only their text changes. kind is a conversion
// of the registry.
// The file is opened for reading and writing first, so a read-only file is
// refused untouched, and one that another run holds raises EWOULDBLOCK. A
// file larger than kLargestConvertibleFile raises CFileException (EFBIG),
// a document that cannot be converted CDocumentNotConverted naming the
// file and the place; in both cases nothing changes and no backup is made.
InPlaceOutcome ConvertFileInPlace(const std::string& fileName, ConversionKind kind, bool tagged,
                                  bool keepBackup, bool accurate = false);

}  // namespace tavrik
