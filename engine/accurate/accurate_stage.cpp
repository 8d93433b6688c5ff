/*
 * Picks the stage for a direction of conversion and passes the options on to it.
 */
#include "engine/accurate/stages.h"

namespace tavrik {

std::unique_ptr<CScriptStage> MakeAccurateStage(ScriptChange change,
                                                const AccurateOptions& options) {
  switch (change) {
    case ScriptChange::latinToCyrillic: return accurate::MakeLatinToCyrillic(options);
    case ScriptChange::cyrillicToLatin: return accurate::MakeCyrillicToLatin(options);
    case ScriptChange::none: break;
  }
  // No change of script has no stage, so callers must expect null.
  return nullptr;
}

namespace accurate {

std::unique_ptr<CUtf8Stage> MakeUtf8Stage(ScriptChange change, const AccurateOptions& options) {
  // Any other value gets Cyrillic to Latin, so none must be sorted out beforehand.
  if (change == ScriptChange::latinToCyrillic) return MakeLatinToCyrillic(options);
  return MakeCyrillicToLatin(options);
}

}  // namespace accurate
}  // namespace tavrik
