// The two stages of the accurate rules (engine/script_stage.h has the
// contract and MakeAccurateStage).
#pragma once

#include <cstddef>
#include <memory>

#include "engine/script_stage.h"

namespace tavrik::accurate {

// Cyrillic to Latin with the capitals of Lj, Nj, Dž (and Ju, Ja ... of the
// other Cyrillic letters) set by the letters around them.
std::unique_ptr<CScriptStage> MakeCyrillicToLatin();

struct PlainUtf8Result {
  std::size_t consumed = 0;  // source bytes
  std::size_t written = 0;   // destination bytes
};

// Latin to Cyrillic with the dictionary's two-letter pairs, and what a
// Serbian Cyrillic text keeps in Latin.
class CLatinToCyrillicStage : public CScriptStage {
 public:
  // In tagged mode, the text of each tag (between < and >, in order with
  // the text): the contents of script and style elements stay as they are.
  virtual void Markup(const char32_t* tag, std::size_t length) = 0;

  // The same rules straight from UTF-8 to UTF-8, for the runs that need no
  // closer look (small letters after an optional capital, no pair the
  // rules keep apart, nothing that stays Latin): converts the complete
  // runs from the start of source up to the first run that is not plain
  // (or that the end of source may cut) and leaves that to Run. Call it
  // only when Run holds nothing back and the text is outside markup; it
  // keeps the same context Run would. destination needs 2 bytes for each
  // source byte.
  virtual PlainUtf8Result RunPlainUtf8(const unsigned char* source, std::size_t length,
                                       unsigned char* destination) = 0;
};

std::unique_ptr<CLatinToCyrillicStage> MakeLatinToCyrillic(const AccurateOptions& options);

}  // namespace tavrik::accurate
