// What the callers that convert documents on disk share: the error of a
// document that cannot be converted, and how large a document may be.
#pragma once

#include <cstdint>
#include <stdexcept>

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

}  // namespace tavrik::formats
