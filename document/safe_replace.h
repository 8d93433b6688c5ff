// Replacing a file so that no version is lost: not when a step fails, not
// when the process dies half-way, not when another run or another program
// works on the same file at the same time.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file/file_exception.h"

namespace tavrik {

struct ReplaceOptions {
  // The version under the name before the replacement ends as
  // fileName + ".bak", replacing an older backup copy.
  bool keepBackup = false;
  // The file is the source of its new version: a missing one is an error.
  bool mustExist = false;
  // A file that may not be written may still be replaced, by a new file
  // taking its name (the window's Save with a backup copy).
  bool replaceReadOnly = false;
  // Wait while another run holds the file; otherwise raise EWOULDBLOCK.
  bool waitForLock = false;
  // A device, pipe or terminal under the name is written directly instead
  // of being refused.
  bool writeOtherFiles = false;
};

// One replacement of the file named fileName, done the way trusted editors
// do it:
// - a regular file that is its only link, owned by us, in a folder we may
//   write (and without an access list) gets a new file that takes its name
//   by rename: every moment the name holds the old or the new version whole;
// - any other regular file is rewritten in place, keeping its inode, owner,
//   mode and hard links; a copy of the old version, beside it, is kept
//   until the new one is whole on the disk, and restored should that fail.
// The file stays locked (flock) from the constructor to the end, so runs at
// once take turns; and just before the new version takes the name, the name
// must still hold the file that was read (device, inode, size, modification
// time), or nothing is replaced (kChangedMeanwhile). A symbolic link is
// kept and its target replaced; the backup is named after the link.
// Only regular files are replaced: others raise kNotRegularFile (EISDIR for
// a folder) unless writeOtherFiles.
// Every failure raises CFileException named after fileName or its backup
// copy, with the old version under the name, or where KeptAt() says.
// A run killed half-way leaves at most hidden names ".tavrik-…" that the
// next replacement of that file recognises and clears, finishing or undoing
// the interrupted step.
class CSafeReplacement {
 public:
  CSafeReplacement(const std::string& fileName, const ReplaceOptions& options);
  // Abandons a replacement that was not committed: the file stays as it was.
  ~CSafeReplacement();
  CSafeReplacement(const CSafeReplacement&) = delete;
  CSafeReplacement& operator=(const CSafeReplacement&) = delete;

  // A regular file was under the name, and it is the one that gets replaced.
  bool Existed() const { return m_old >= 0; }
  // The locked old version, open for reading (position 0), or -1.
  int OldDescriptor() const { return m_old; }
  std::uint64_t OldSize() const;

  // Where the new version's bytes go; Commit puts them under the name.
  int NewDescriptor();
  void Commit();

  // Makes bytes the new version and commits; a file rewritten in place gets
  // them without a copy of its own.
  void Replace(const unsigned char* bytes, std::size_t count);

 private:
  enum class Way { none, rename, inPlace, direct };

  void OpenOld();
  void Recover();
  void RecoverIn(const std::string& folder, bool restoreCopiesOnly);
  int OpenLeftover(const std::string& path) const;
  void RestoreLeftover(int copy, const std::string& path);
  std::string TakeHiddenName(const std::string& folder, const std::string& role, bool exactName,
                             const std::function<int(const std::string&)>& make,
                             const std::string& nameForErrors);
  void ChooseWay();
  void CreateNewVersion();
  void CommitByRename();
  void PutInPlace();
  void CommitInPlace(const unsigned char* bytes, std::size_t count);
  void KeepOldAsBackupToBe();
  void MakeCopyOfOld(const std::string& folder, const std::string& role,
                     const std::string& nameForErrors);
  void CheckUnchanged();
  std::string RestoreFromCopy();
  void SyncFolders();
  void Discard();
  [[noreturn]] void Fail(FileOperation operation, const std::string& name, int error,
                         const std::string& keptAt = {});

  std::string m_name;    // as given, for messages and the backup name
  std::string m_target;  // the file replaced: a link's target
  std::string m_folder;  // the target's folder
  std::string m_backup;  // m_name + ".bak"
  std::string m_prefix;  // ".tavrik-<key>.", this file's hidden names
  ReplaceOptions m_options;
  Way m_way = Way::none;

  int m_old = -1;  // the old version, locked
  bool m_oldWritable = false;
  dev_t m_device = 0;  // what was read: identity, size and time
  ino_t m_inode = 0;
  off_t m_size = 0;
  timespec m_modified{};
  timespec m_accessed{};
  uid_t m_uid = 0;
  gid_t m_gid = 0;
  mode_t m_mode = 0;

  int m_new = -1;         // the new version (or its staging copy)
  std::string m_newName;  // its name when it has one
  int m_newSlot = -1;     // its place among the names a signal removes
  int m_copy = -1;        // the old version's copy (backup to be, restore copy)
  std::string m_copyName;
  int m_copySlot = -1;
  bool m_committed = false;
};

// Puts exactly count bytes under fileName through one CSafeReplacement.
void ReplaceFileSafely(const std::string& fileName, const unsigned char* bytes, std::size_t count,
                       const ReplaceOptions& options);

// fileName + ".bak": the extension is never replaced.
std::string BackupName(const std::string& fileName);

// For a handler of a terminating signal: removes the temporary names of the
// replacements under way (async-signal-safe). The steps that must not be cut
// short run with INT, TERM and HUP blocked in the calling thread.
void RemoveTemporariesOnSignal();

}  // namespace tavrik
