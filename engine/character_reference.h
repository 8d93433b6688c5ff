// HTML character references, as far as text conversion needs them.
#pragma once

#include <string_view>

namespace tavrik {

// The character a whole reference ("&" to ";") stands for: any by number
// (&#269; &#x10D;), by name the letters Serbian Latin has beyond ASCII
// (&scaron; &ccaron; &Dstrok; ...); 0 for any other.
char32_t ReferencedCharacter(std::u32string_view reference);

}  // namespace tavrik
