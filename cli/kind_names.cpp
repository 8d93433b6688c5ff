#include "cli/kind_names.h"

#include <cstring>

namespace tavrik::cli {

const KindName kKindNames[kKindCount] = {
    {"lat1250-cyr1251", "Latinica 1250 -> Ćirilica CP1251"},
    {"latyu-cyr1251", "Latinica YUSCII (DOS) -> Ćirilica CP1251"},
    {"latyu-lat1250", "Latinica YUSCII (DOS) -> Latinica 1250"},
    {"cyryu-cyr1251", "Ćirilica YUSCII (DOS) -> Ćirilica CP1251"},
    {"cyr1251-lat1250", "Ćirilica CP 1251 -> Latinica 1250"},
    {"cyr1251-iso88595", "Ćirilica CP 1251 -> Ćirilica ISO-8859-5"},
    {"iso88595-cyr1251", "Ćirilica ISO-8859-5 -> Ćirilica CP 1251"},
};

std::optional<ConversionKind> ParseKind(const std::string& text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + kKindCount) return text[0] - '0';
  for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
    if (text == kKindNames[kind].id) return kind;
  }
  return std::nullopt;
}

std::string KindList() {
  std::string list;
  for (ConversionKind kind = 0; kind < kKindCount; ++kind) {
    const char* id = kKindNames[kind].id;
    list += std::to_string(kind) + "  " + id;
    list.append(18 - std::strlen(id), ' ');
    list += kKindNames[kind].listText;
    list += '\n';
  }
  return list;
}

}  // namespace tavrik::cli
