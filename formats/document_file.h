// A document on disk converted in place as its format says (the one-step
// conversion and the window's packages, which have no text to preview).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "formats/document.h"

namespace tavrik::formats {

// The document could not be converted; nothing was changed. what() is
// one line naming the file and the place: "a.po: line 4: msgstr without
// msgid".
class CDocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest document read whole.
inline constexpr std::uint64_t kLargestDocument = 1ull << 30;

// Reads the whole file, converts it (format by name and content unless
// given) and replaces it safely (CSafeReplacement: locked, checked, a
// read-only file refused untouched); with keepBackup the old version
// becomes fileName + ".bak". File errors raise CFileException, a document
// that cannot be converted CDocumentError. Returns the outcome without its
// output, for the warnings it holds (invalid bytes, replacements).
DocumentOutcome ConvertDocumentFile(const std::string& fileName, const ConversionSpec& spec,
                                    bool keepBackup,
                                    std::optional<DocumentFormat> format = std::nullopt,
                                    const DocumentOptions& options = {});

}  // namespace tavrik::formats
