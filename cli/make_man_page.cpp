// Writes the man page with its list of conversions taken from the registry,
// so the page never lists other conversions than the program has, and the
// name and version from the generated version header.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/registry.h"
#include "tavrik_version.h"

namespace {

// roff for a UTF-8 list text: non-ASCII characters as \[uXXXX].
std::string Roff(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b == '-')
        out += "\\-";
      else if (b == '\\')
        out += "\\e";
      else
        out += static_cast<char>(b);
      ++i;
      continue;
    }
    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    unsigned value = b & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    char code[16];
    std::snprintf(code, sizeof code, "\\[u%04X]", value);
    out += code;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

constexpr std::string_view kVersionMark = "@VERSION@";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_man_page TEMPLATE OUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ostringstream page;
  std::string line;
  while (std::getline(in, line)) {
    if (line == ".\\\" @CONVERSIONS@") {
      for (const tavrik::ConversionEntry& entry : tavrik::Conversions()) {
        page << ".TP 4\n.B " << entry.number << " " << Roff(entry.id) << "\n"
             << Roff(entry.listText) << "\n";
      }
    } else {
      for (std::size_t at; (at = line.find(kVersionMark)) != std::string::npos;)
        line.replace(at, kVersionMark.size(), TAVRIK_PRODUCT " " TAVRIK_VERSION);
      page << line << "\n";
    }
  }
  if (!in.eof()) return 1;
  std::ofstream out(argv[2]);
  out << page.str();
  return out ? 0 : 1;
}
