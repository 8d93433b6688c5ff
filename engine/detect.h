// Which of the six encodings a text is in, and which script, from a sample
// of its start: a byte-order mark, then a strict UTF-8 check, then a small
// Serbian scorer among the five 8-bit encodings.
#pragma once

#include <cstddef>

#include "engine/encoding.h"

namespace tavrik {

struct Detection {
  bool sure = false;           // false: the sample does not tell; the rest is the best guess
  Encoding encoding = Encoding::utf8;
  Script script = Script::none;
  bool bom = false;            // the sample starts with a UTF-8 byte-order mark
  bool nonAscii = false;       // some byte is above 0x7F
};

// length bytes of a text's start (any amount; only the first 64 KiB are
// looked at). ASCII comes out as UTF-8 or as YUSCII. Samples that read as
// Serbian in two encodings with two texts are not sure: in YUSCII, Latin
// text without lj nj dž and Cyrillic text without љ њ џ are the same bytes,
// and Serbian in ASCII letters without them reads as Cyrillic YUSCII too
// ("Ovo je dobar dan", "Ово је добар дан").
Detection DetectEncoding(const unsigned char* text, std::size_t length);

}  // namespace tavrik
