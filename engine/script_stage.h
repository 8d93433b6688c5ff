// The step of a general conversion that changes the script, over code
// points (engine/code_point.h). The converter hands it the text outside
// markup in blocks; a stage may leave the end of a block undecided (a word
// that may go on) and gets it again at the front of the next block.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/encoding.h"

namespace tavrik {

// A stage never holds back more than this many code points.
inline constexpr std::size_t kStageMaxHold = 4096;

class CScriptStage {
 public:
  virtual ~CScriptStage() = default;

  // Changes a prefix of text and appends the result to out; returns the
  // prefix's length. With final set (the text ends, or markup follows) it
  // takes the whole block. Otherwise what it leaves comes back at the
  // front of the next call, and it leaves at most kStageMaxHold code points.
  // Raw bytes (IsRawByte) and anything it does not change are appended as
  // they are.
  virtual std::size_t Run(const char32_t* text, std::size_t length, bool final,
                          std::vector<char32_t>& out) = 0;

  // A new text starts: forget what came before.
  virtual void Reset() = 0;
};

// Options of the accurate rules.
struct AccurateOptions {
  bool tagged = false;  // the text is HTML: entities stay as they are
  // All-capital Latin words (PDF, SAD) stay Latin. Off by default: the
  // dictionary writes them in Cyrillic (ПДФ, САД), as does Serbian usage.
  bool keepAcronyms = false;
  bool djAsDje = false;  // ASCII "dj" is đ (Djordje -> Ђорђе)
};

// The letter-by-letter rules of the seven conversions, over code points.
std::unique_ptr<CScriptStage> MakeLiteralStage(ScriptChange change);

// The accurate rules: capitals by context, digraph exceptions, what stays
// Latin. change must not be none.
std::unique_ptr<CScriptStage> MakeAccurateStage(ScriptChange change,
                                                const AccurateOptions& options);

}  // namespace tavrik
