// Realistic Serbian text for the benchmarks, in each conversion's source
// code page, built from the hunspell dictionaries when they are installed
// and from a small built-in word list otherwise.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/convert.h"

namespace tavrik::bench {

// size bytes of running text (or of HTML with about a fifth markup) in the
// code page that kind reads: Latin for kinds 0-2, Cyrillic for 3-6.
std::vector<unsigned char> SerbianText(ConversionKind kind, bool html, std::size_t size,
                                       unsigned seed = 1);

// Where the words came from, for the benchmark's context line.
std::string WordSource();

}  // namespace tavrik::bench
