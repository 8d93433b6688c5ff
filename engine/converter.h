// A conversion from any of the six encodings to any other, with or without
// a change of script, over a text handed over in chunks of any size. The
// seven numbered 8-bit conversions keep their exact bytes: with literal
// rules they run the tables of engine/convert.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/convert.h"
#include "engine/encoding.h"
#include "engine/fast_paths.h"
#include "engine/registry.h"
#include "engine/script_stage.h"

namespace tavrik {

// What to do with a character the target encoding cannot hold.
enum class Unmappable { stop, replace };

struct ConversionParams {
  Encoding from = Encoding::cp1250;
  Encoding to = Encoding::cp1250;
  ScriptChange change = ScriptChange::none;
  bool tagged = false;    // nothing between "<" and ">" changes script
  bool accurate = false;  // the accurate rules instead of the literal ones
  AccurateOptions accurateOptions;
  Unmappable unmappable = Unmappable::stop;
  char replacement = '?';  // written for an unmappable character
  bool addBom = false;     // start UTF-8 output with a byte-order mark
};

// The params of a registry entry: its encodings and script change, literal
// rules (the seven's exact bytes) unless accurate.
ConversionParams ParamsOf(const ConversionEntry& entry, bool tagged, bool accurate);

// The numbered kind whose tables do exactly these params, or -1.
ConversionKind LegacyKindOf(const ConversionParams& params);

// What a text held that was not plain sailing.
struct ConversionReport {
  std::uint64_t invalidBytes = 0;        // bytes that were no UTF-8, passed as they were
  std::uint64_t firstInvalidOffset = 0;  // source offset of the first of them
  std::uint64_t replaced = 0;            // unmappable characters replaced
  bool stopped = false;                  // an unmappable character stopped the text
  char32_t unmappable = 0;               // the character that stopped it
  std::uint64_t line = 0, column = 0;    // where (1-based; column in characters)
  std::uint64_t offset = 0;              // source byte offset of it
};

class CConverter {
 public:
  // With referenceOnly, the general conversions run only their plain path
  // (the yardstick the fast one is tested against).
  explicit CConverter(const ConversionParams& params, ConvertPath path = BestPath(),
                      bool referenceOnly = false);
  ~CConverter();
  CConverter(const CConverter&) = delete;
  CConverter& operator=(const CConverter&) = delete;

  // Room a destination needs for a chunk of length bytes, or for Finish
  // (length 0). The converter may use all of it, but nothing beyond it.
  static constexpr std::size_t OutputRoom(std::size_t length) {
    return 4 * length + 4 * 4 * kStageMaxHold + 64;
  }

  // Converts the next chunk; returns the bytes written. Once Stopped(),
  // writes nothing more.
  std::size_t Convert(const unsigned char* chunk, std::size_t length, unsigned char* destination);

  // Ends the text: writes what was held back, and makes the converter ready
  // for a new text (the report stays until the next Convert).
  std::size_t Finish(unsigned char* destination);

  // The text began before this converter's first chunk (a piece of a longer
  // text cut where nothing is held, converted on its own): no byte-order
  // mark is looked for or added at its start.
  void ContinueText();

  bool Stopped() const;
  const ConversionReport& Report() const;

 private:
  class CImpl;
  std::unique_ptr<CImpl> m_impl;
};

// A whole text at once; report may be null.
std::string ConvertString(const ConversionParams& params, std::string_view text,
                          ConversionReport* report = nullptr, bool referenceOnly = false);

}  // namespace tavrik
