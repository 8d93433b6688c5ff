// The two stages of the accurate rules (engine/script_stage.h has the
// contract and MakeAccurateStage).
#pragma once

#include <memory>

#include "engine/script_stage.h"

namespace tavrik::accurate {

// Cyrillic to Latin with the capitals of Lj, Nj, Dž (and Ju, Ja ... of the
// other Cyrillic letters) set by the letters around them.
std::unique_ptr<CScriptStage> MakeCyrillicToLatin();

// Latin to Cyrillic with the dictionary's two-letter pairs, and what a
// Serbian Cyrillic text keeps in Latin.
std::unique_ptr<CScriptStage> MakeLatinToCyrillic(const AccurateOptions& options);

}  // namespace tavrik::accurate
