// The two stages of the accurate rules (engine/script_stage.h has the
// contract and MakeAccurateStage).
#pragma once

#include <cstddef>
#include <memory>

#include "engine/script_stage.h"

namespace tavrik::accurate {

struct PlainUtf8Result {
  std::size_t consumed = 0;  // source bytes
  std::size_t written = 0;   // destination bytes
};

// A stage that also takes the plain part of a UTF-8 text straight to UTF-8.
class CUtf8Stage : public CScriptStage {
 public:
  // The same rules straight from UTF-8 to UTF-8, for the text that needs
  // no closer look: converts from the start of source up to the first
  // piece that does (or that the end of source may cut) and leaves that to
  // Run. Call it only when Run holds nothing back and the text is outside
  // markup; it keeps the same context Run would. destination needs
  // kPlainUtf8Room bytes for each source byte.
  virtual PlainUtf8Result RunPlainUtf8(const unsigned char* source, std::size_t length,
                                       unsigned char* destination) = 0;
};

inline constexpr std::size_t kPlainUtf8Room = 4;

// Cyrillic to Latin with the capitals of Lj, Nj, Dž (and Ju, Ja ... of the
// other Cyrillic letters) set by the letters around them. Its UTF-8 path
// takes everything but marks and one-letter words of such a capital, and
// in tagged text character references.
std::unique_ptr<CUtf8Stage> MakeCyrillicToLatin(const AccurateOptions& options);

// Latin to Cyrillic with the dictionary's two-letter pairs, and what a
// Serbian Cyrillic text keeps in Latin. Its UTF-8 path takes the runs of
// small letters after an optional capital, with no pair the rules keep
// apart and nothing that stays Latin.
class CLatinToCyrillicStage : public CUtf8Stage {
 public:
  // In tagged mode, the text of each tag (between < and >, in order with
  // the text): the contents of script and style elements stay as they are.
  virtual void Markup(const char32_t* tag, std::size_t length) = 0;
};

std::unique_ptr<CLatinToCyrillicStage> MakeLatinToCyrillic(const AccurateOptions& options);

// MakeAccurateStage with the UTF-8 path. change must not be none.
std::unique_ptr<CUtf8Stage> MakeUtf8Stage(ScriptChange change, const AccurateOptions& options);

}  // namespace tavrik::accurate
