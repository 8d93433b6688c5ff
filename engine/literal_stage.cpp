// The letter-by-letter rules of the seven conversions over code points:
// Latin to Cyrillic folds Lj, Nj and Dž wherever they meet, Cyrillic to
// Latin writes both capitals of a digraph letter.
#include "engine/script_letters.h"
#include "engine/script_stage.h"

namespace tavrik {
namespace {

class CLiteralLatinToCyrillic final : public CScriptStage {
 public:
  std::size_t Run(const char32_t* text, std::size_t length, bool final,
                  std::vector<char32_t>& out) override {
    std::size_t i = 0;
    while (i < length) {
      const char32_t c = text[i];
      if (CanStartLatinDigraph(c)) {
        if (i + 1 == length) {
          if (!final) break;  // the second letter may come with the next block
        } else if (const char32_t folded = FoldLatinDigraph(c, text[i + 1])) {
          out.push_back(folded);
          i += 2;
          continue;
        }
      }
      out.push_back(LatinToCyrillicLetter(c));
      ++i;
    }
    return i;
  }
  void Reset() override {}
};

class CLiteralCyrillicToLatin final : public CScriptStage {
 public:
  std::size_t Run(const char32_t* text, std::size_t length, bool,
                  std::vector<char32_t>& out) override {
    char32_t latin[3];
    for (std::size_t i = 0; i < length; ++i) {
      const int n = CyrillicToLatinLetter(text[i], latin);
      out.insert(out.end(), latin, latin + n);
    }
    return length;
  }
  void Reset() override {}
};

}  // namespace

std::unique_ptr<CScriptStage> MakeLiteralStage(ScriptChange change) {
  switch (change) {
    case ScriptChange::latinToCyrillic: return std::make_unique<CLiteralLatinToCyrillic>();
    case ScriptChange::cyrillicToLatin: return std::make_unique<CLiteralCyrillicToLatin>();
    case ScriptChange::none: break;
  }
  return nullptr;
}

}  // namespace tavrik
