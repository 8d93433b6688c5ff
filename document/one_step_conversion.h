// Converting a file on disk in place, without the preview.
#pragma once

#include <string>

#include "engine/convert.h"

namespace tavrik {

// The largest file the engine's signed 32-bit lengths can convert: the
// result needs room for 2 * length + 1 bytes.
inline constexpr std::uint64_t kLargestConvertibleFile = (0x7fffffffULL - 1) / 2;

// Reads the whole file (NUL bytes included), converts it with ConvertText and
// replaces it safely (see CSafeReplacement); with keepBackup the previous
// version becomes fileName + ".bak". The file is opened for reading and
// writing first, so a read-only file is refused untouched, and one that
// another run holds raises EWOULDBLOCK. A file larger than
// kLargestConvertibleFile raises CFileException (EFBIG) and nothing changes.
// kind must be 0..6.
void ConvertFileInPlace(const std::string& fileName, ConversionKind kind, bool tagged,
                        bool keepBackup);

}  // namespace tavrik
