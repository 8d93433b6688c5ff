// The desktop's "open" verb.
#pragma once

#include <string>

namespace tavrik {

// Opens a web address (or file) with the user's default handler. Returns
// false when nothing could take it.
bool ShellOpen(const std::string& utf8Target);

}  // namespace tavrik
