// Until the accurate rules are in, they fall back to the literal ones.
// Removed once engine/accurate defines MakeAccurateStage.
#include "engine/script_stage.h"

namespace tavrik {

std::unique_ptr<CScriptStage> MakeAccurateStage(ScriptChange change, const AccurateOptions&) {
  return MakeLiteralStage(change);
}

}  // namespace tavrik
