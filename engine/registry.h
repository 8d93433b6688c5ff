// The one registry of conversions: every numbered conversion the programs
// offer, with what it reads, what it writes and how. Everything that lists
// or names conversions (the command line, its help and man page, the
// window's list, the benchmarks, the fuzz target) takes it from here.
//
// Numbers 0-6 are the seven conversions of the settings record and keep
// their meaning for ever; new ones are appended and never renumbered.
#pragma once

#include <span>
#include <string_view>

#include "engine/convert.h"
#include "engine/encoding.h"

namespace tavrik {

enum class ConversionMethod {
  bytes,     // one byte for one byte through a table
  pairs,     // one or two bytes for one byte (pair codes)
  digraphs,  // the Latin-to-Cyrillic digraph pass over a table
  general,   // decoded to characters, changed, encoded again
};

struct ConversionEntry {
  ConversionKind number;
  const char* id;        // the command line's name, e.g. "lat-cyr-utf8"
  const char* listText;  // the list text, UTF-8
  Encoding from;
  Encoding to;
  ScriptChange change;
  ConversionMethod method;
  const ConversionTable* table;  // the seven only; nullptr for general ones
  bool inWindow;                 // shown in the window's list
};

// Whether the accurate rules are the conversion's own when none are asked
// for: the new conversions that change the script. The seven keep their
// letter-by-letter rules.
constexpr bool AccurateByDefault(const ConversionEntry& entry) {
  return entry.table == nullptr && entry.change != ScriptChange::none;
}

// Every conversion, by number.
std::span<const ConversionEntry> Conversions();

// The conversion with that number, or nullptr.
const ConversionEntry* FindConversion(ConversionKind number);

// The conversion with that id, or nullptr.
const ConversionEntry* FindConversion(std::string_view id);

// The numbered conversion that does exactly this, or nullptr.
const ConversionEntry* FindConversion(Encoding from, Encoding to, ScriptChange change);

// The highest number in use, plus one.
ConversionKind ConversionCount();

}  // namespace tavrik
