// How the command line names the seven conversions.
#pragma once

#include <optional>
#include <string>

#include "engine/convert.h"

namespace tavrik::cli {

struct KindName {
  const char* id;        // short id, e.g. "cyr1251-iso88595"
  const char* listText;  // the window's list text, UTF-8
};

// Indexed by kind 0..6.
extern const KindName kKindNames[kKindCount];

// A kind given as its number 0-6 or its short id.
std::optional<ConversionKind> ParseKind(const std::string& text);

// The -l listing: one line per kind with number, id and list text.
std::string KindList();

}  // namespace tavrik::cli
