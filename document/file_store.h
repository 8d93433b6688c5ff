// Whole-file reading and writing for the document commands, with the backup
// copy rule: the previous version of an overwritten file can be kept as its
// name + ".bak".
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "platform/file/file.h"

namespace tavrik {

// The read buffer holds the length plus one byte, in the platform's 32-bit
// file length.
inline constexpr std::uint64_t kLargestReadable = std::numeric_limits<std::uint32_t>::max() - 1;

// Every byte of the file, opened with openMode (read only by default, so a
// read-only file can still be viewed). A file longer than largest raises
// CFileException (EFBIG) before anything is read.
std::string ReadFileBytes(const std::string& fileName, unsigned openMode = CFile::modeRead,
                          std::uint64_t largest = kLargestReadable);

// Gives the file the archive attribute alone (writable by its owner, other
// permission bits kept), its times as status holds them.
void ResetAttributes(const std::string& fileName, CFileStatus& status);

// Replaces the file's content with exactly count bytes (no NUL added), never
// leaving it empty, partial or missing (see CSafeReplacement). With
// keepBackup and an existing file the previous version becomes
// fileName + ".bak"; otherwise an existing backup copy is left alone.
// Without keepBackup a file that may not be written (read-only) is refused,
// as an overwrite in place would be. Another run holding the file raises
// EWOULDBLOCK; an empty name raises kNoFileName.
void WriteWithBackup(const std::string& fileName, const unsigned char* bytes, std::uint32_t count,
                     bool keepBackup);

}  // namespace tavrik
