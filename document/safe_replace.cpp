#include "document/safe_replace.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/file_system.h"

namespace tavrik {

// The order of the steps, chosen so that the name never goes missing and a
// failure can always be undone:
//   1. the new bytes go to a temporary file in the same folder, with the old
//      file's owner and permission bits, and are synced to the disk;
//   2. with a backup, the old version gets a second, temporary name (a hard
//      link; a copy where the file system has no links);
//   3. the temporary file is renamed over the name (atomic: old or new);
//   4. the second name is renamed over name.bak, replacing an older backup
//      copy only now that the new content is safely in place. Should this
//      fail, the old version is renamed back under the name.
// Before step 3 a failure only has to remove the temporary names.

namespace {

// A temporary name that is removed when its owner goes out of scope, unless
// it was released because the file took its final name.
class TemporaryName {
 public:
  TemporaryName() = default;
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() {
    if (m_name.empty()) return;
    try {
      CFile::Remove(m_name);
    } catch (const CFileException&) {
      // Nothing more can be done here; the original is intact either way.
    }
  }

  void Reset(std::string name) { m_name = std::move(name); }
  void Release() { m_name.clear(); }
  const std::string& Name() const { return m_name; }
  bool Empty() const { return m_name.empty(); }

 private:
  std::string m_name;
};

std::string UniqueNameIn(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%lx-%llx-%x", static_cast<unsigned long>(::getpid()),
                static_cast<unsigned long long>(ticks) & 0xffffffffffULL, ++counter);
  return folder + "/.tavrik-" + suffix;
}

// Errors by which a file system says it keeps no hard links (or will not
// make this one), so that a copy has to stand in.
bool LinkRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
         error == ENOSYS || error == EXDEV;
}

void CopyPreviousVersion(const std::string& target, const CFileStatus& status,
                         TemporaryName& holder) {
  CFile source;
  source.Open(target, CFile::modeRead);  // a failure raises at the first Read
  CFile copy;
  copy.CreateTemporary(FolderOf(target));
  holder.Reset(copy.GetFilePath());
  std::vector<unsigned char> chunk(1 << 16);
  while (const std::uint32_t got = source.Read(chunk.data(), static_cast<std::uint32_t>(chunk.size()))) {
    copy.Write(chunk.data(), got);
  }
  source.Close();
  copy.SetOwner(status.m_uid, status.m_gid);
  copy.SetPermissions(status.m_mode & 07777);
  copy.Flush();
  copy.Close();
  CFile::SetStatus(holder.Name(), status);  // the backup keeps the old times
}

// Gives the current version of target a second name beside it.
void KeepPreviousVersion(const std::string& target, const CFileStatus& status,
                         TemporaryName& holder) {
  const std::string folder = FolderOf(target);
  for (int attempt = 0;; ++attempt) {
    const std::string candidate = UniqueNameIn(folder);
    try {
      CFile::Link(target, candidate);
      holder.Reset(candidate);
      return;
    } catch (const CFileException& error) {
      if (error.Error() == EEXIST && attempt < 100) continue;
      if (!LinkRefused(error.Error())) throw;
      break;
    }
  }
  CopyPreviousVersion(target, status, holder);
}

// Moves the old version's temporary name over the backup name. rename()
// between two names of one file succeeds without doing anything: when the
// old backup already was a hard link of the file, the temporary name is
// still there, and its owner then removes it.
void RenameToBackup(TemporaryName& previousVersion, const std::string& backupName) {
  CFile::Rename(previousVersion.Name(), backupName);
  CFileStatus left;
  if (!CFile::GetStatus(previousVersion.Name(), left)) previousVersion.Release();
}

}  // namespace

std::string BackupName(const std::string& fileName) { return fileName + ".bak"; }

void CopyToBackup(const std::string& fileName) {
  const std::string target = ResolveSymbolicLink(fileName);
  CFileStatus status;
  if (!CFile::GetStatus(target, status)) {
    throw CFileException(FileOperation::rename, fileName, ENOENT);
  }
  TemporaryName copy;
  try {
    // A real copy, not a second name: the file stays under its name, and
    // writing to it must not change the backup.
    CopyPreviousVersion(target, status, copy);
    RenameToBackup(copy, BackupName(target));
  } catch (const CFileException& error) {
    throw CFileException(error.Operation(), fileName, error.Error());
  }
  SyncFolder(FolderOf(target));
}

void ReplaceFileSafely(const std::string& fileName, const unsigned char* bytes,
                       std::uint32_t count, bool keepBackup) {
  const std::string target = ResolveSymbolicLink(fileName);
  const std::string folder = FolderOf(target);
  CFileStatus old;
  const bool exists = CFile::GetStatus(target, old);

  TemporaryName newVersion;
  TemporaryName previousVersion;
  // Errors on the temporary names are reported under the user's file name.
  try {
    CFile temp;
    temp.CreateTemporary(folder);
    newVersion.Reset(temp.GetFilePath());
    temp.Write(bytes, count);
    if (exists) {
      temp.SetOwner(old.m_uid, old.m_gid);
      temp.SetPermissions(old.m_mode & 07777);
    } else {
      temp.SetPermissions(NewFilePermissions());
    }
    temp.Flush();
    temp.Close();
    if (keepBackup && exists) KeepPreviousVersion(target, old, previousVersion);
    CFile::Rename(newVersion.Name(), target);
    newVersion.Release();
  } catch (const CFileException& error) {
    throw CFileException(error.Operation(), fileName, error.Error());
  }

  if (!previousVersion.Empty()) {
    try {
      RenameToBackup(previousVersion, BackupName(target));
    } catch (const CFileException& error) {
      try {
        CFile::Rename(previousVersion.Name(), target);
      } catch (const CFileException&) {
        // Then the second name is the only copy of the old version: keep it.
      }
      previousVersion.Release();
      SyncFolder(folder);
      throw CFileException(FileOperation::rename, BackupName(fileName), error.Error());
    }
  }
  // The renames are done; a folder that refuses to sync does not undo them.
  SyncFolder(folder);
}

}  // namespace tavrik
