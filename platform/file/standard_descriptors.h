// Start-up care for the descriptors a program inherits.
#pragma once

namespace tavrik {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later lands there and gets read as input or
// written with messages. Standard input opens write-only and the other two
// read-only, so that using them fails (EBADF) as using a closed one would.
// False when /dev/null could not be opened; call it before anything else.
bool EnsureStandardDescriptors();

}  // namespace tavrik
