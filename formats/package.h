// Word-processor packages (.docx, .odt): zip archives of XML. Only the
// text runs of the members that hold the document's text change; every
// other member is copied as it was, compressed bytes and all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/document.h"

namespace tavrik::formats {

// What a package may take before it is refused as hostile.
struct PackageLimits {
  std::uint64_t memberSize = 256u << 20;  // one XML member, unpacked
  std::uint64_t totalSize = 1024u << 20;  // all the members read, unpacked
  std::uint64_t entries = 100000;
};

// docx or odt, by the members a zip archive holds; nothing for any other
// bytes.
std::optional<DocumentFormat> PackageKind(std::string_view bytes);

// format must be docx or odt; the outcome's error names the member and
// the place in it.
DocumentOutcome ConvertPackage(DocumentFormat format, const ConversionParams& params,
                               std::string_view bytes, const PackageLimits& limits = {});

// The XML of one member with its text runs converted (exposed for the
// tests). name is for messages.
std::string ConvertPackageXml(DocumentFormat format, const ConversionParams& params,
                              std::string_view xml, const std::string& name);

}  // namespace tavrik::formats
