// The plain scalar conversion, one byte at a time, exactly as the routine is
// described. The fast paths are checked against it and it stays the
// yardstick for any new one.
#pragma once

#include <cstdint>

#include "engine/convert.h"

namespace tavrik {

// Same contract as ConvertText.
std::int32_t ReferenceConvertText(const unsigned char* source, unsigned char* destination,
                                  std::int32_t length, bool tagged, ConversionKind kind);

}  // namespace tavrik
