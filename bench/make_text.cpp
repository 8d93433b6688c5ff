// Writes realistic Serbian text for a conversion kind to standard output:
//   make_text KIND BYTES [html]
// bench/ratios uses it for the file-to-file runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/serbian_text.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_text KIND BYTES [html]\n");
    return 2;
  }
  const int kind = std::atoi(argv[1]);
  const std::size_t size = std::strtoull(argv[2], nullptr, 10);
  const bool html = argc > 3 && std::strcmp(argv[3], "html") == 0;
  const auto text = tavrik::bench::SerbianText(kind, html, size);
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
