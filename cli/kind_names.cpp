/*
 * Finds the registry entry a KIND argument names and lays the same registry out as an aligned
 * table.
 */
#include "cli/kind_names.h"

#include <algorithm>
#include <cstring>

namespace tavrik::cli {

const ConversionEntry* ParseKind(const std::string& text) {
  // At most three digits, so std::stoi cannot overflow; "07" or "1234" is looked up as an id
  // instead.
  if (!text.empty() && text.size() <= 3 && (text[0] != '0' || text.size() == 1) &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return FindConversion(static_cast<ConversionKind>(std::stoi(text)));
  }
  return FindConversion(text);
}

std::string KindList() {
  std::size_t width = 0;
  for (const ConversionEntry& entry : Conversions()) width = std::max(width, std::strlen(entry.id));
  std::string list;
  for (const ConversionEntry& entry : Conversions()) {
    std::string number = std::to_string(entry.number);
    // Right-aligns to two columns; the min keeps the unsigned subtraction from wrapping at three
    // digits.
    list.append(2 - std::min<std::size_t>(2, number.size()), ' ');
    list += number + "  " + entry.id;
    list.append(width + 2 - std::strlen(entry.id), ' ');
    list += entry.listText;
    list += '\n';
  }
  return list;
}

}  // namespace tavrik::cli
