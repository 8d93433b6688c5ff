// The five 8-bit code pages of the system as text: each byte 0x01-0xFF reads
// as one distinct Unicode character and each such character writes back as
// the same byte, so text shown through a code page loses nothing.
#pragma once

#include <string>

#include "engine/convert.h"
#include "engine/encoding.h"

namespace tavrik {

enum class CodePage { Cp1250, Cp1251, Iso8859_5, LatinYuscii, CyrillicYuscii };

inline constexpr int kCodePageCount = 5;

// The code page a conversion reads and the one it writes. A kind outside
// 0..6 leaves the bytes as they are, shown as CP1250 on both sides.
CodePage SourceCodePage(ConversionKind kind);
CodePage TargetCodePage(ConversionKind kind);

// The character of a byte. Positions the code page leaves unassigned read as
// the C1 control U+0080..U+009F of the same value; byte 0 reads as U+0000.
char16_t DecodeByte(CodePage page, unsigned char byte);

// The byte of a character, or -1 when the code page cannot hold it.
int EncodeChar(CodePage page, char16_t ch);

// The code page of an 8-bit encoding (CP1250 for UTF-8).
CodePage PageOf(Encoding encoding);

// A character in an encoding's bytes; empty when it cannot hold it.
std::string EncodeCharacter(Encoding encoding, char32_t c);

}  // namespace tavrik
