// Overwriting a file so that nothing is lost when a step fails or the
// process dies half-way.
#pragma once

#include <cstdint>
#include <string>

namespace tavrik {

// Puts exactly count bytes under fileName. The bytes go to a new file in the
// same folder, which takes the name by rename once it is on the disk, so at
// every moment the name holds either the old or the new content whole. With
// keepBackup and an existing file, the previous version ends as
// fileName + ".bak", replacing an older backup copy. Any failure raises
// CFileException and leaves the file, its backup copy and the folder as they
// were. A symbolic link is kept: its target is replaced.
void ReplaceFileSafely(const std::string& fileName, const unsigned char* bytes,
                       std::uint32_t count, bool keepBackup);

// Makes fileName + ".bak" a copy of the file's current version (its bytes,
// owner, permission bits and times), replacing an older backup copy in one
// rename; the file itself keeps its name and stays a separate file, so later
// writes to it leave the copy alone. Raises CFileException and changes nothing
// when a step fails.
void CopyToBackup(const std::string& fileName);

// fileName + ".bak": the extension is never replaced.
std::string BackupName(const std::string& fileName);

}  // namespace tavrik
