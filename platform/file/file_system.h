// Folder and path services the safe file replacement needs.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavrik {

// Creates path and any missing parents (mode 0700 for new ones, as a
// configuration folder should be). Raises CFileException.
void CreateFolders(const std::string& path);

// Forces the folder's entries (renames, new names) to the disk. Returns false
// when the folder cannot be synced; some file systems refuse it.
bool SyncFolder(const std::string& path);

// The folder part of a file name: "." for a bare name, "/" for a file in
// the root.
std::string FolderOf(const std::string& fileName);

// The file a symbolic link finally names, so that replacing a file keeps
// the link; any other name, or a dangling link, comes back unchanged.
std::string ResolveSymbolicLink(const std::string& fileName);

// The permission bits a newly created file gets: 0666 less the umask.
mode_t NewFilePermissions();

}  // namespace tavrik
