#include "document/safe_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

#include "platform/file/file_system.h"

namespace tavrik {

// The hidden names beside a file are ".tavrik-<key>.<role>", the key made
// from the folder and the file's name, so that the next run on that file
// looks up what an interrupted one left without reading the folder. Every
// run holds a lock on each file it makes, so a file that can be locked is a
// leftover. The roles:
//   n  a new version not yet under the name: nothing is lost by removing it;
//   p  a copy of the old version not yet whole: the same;
//   b  the old version, already replaced under the name by a rename, on its
//      way to becoming the backup copy: the next run finishes that;
//   r<inode>  a whole copy of the version of file <inode> that is being
//      rewritten in place: the next run puts it back.
// While a live run holds one of these names (only runs making the same new
// file can meet so), another takes that name with a random ending.

namespace {

// ---- The names a terminating signal removes ---------------------------------

constexpr int kPendingSlots = 8;

struct PendingName {
  std::atomic<bool> used{false};
  char path[PATH_MAX + 1] = {};
};

PendingName pendingNames[kPendingSlots];
std::mutex pendingLock;

int AddPending(const std::string& path) {
  if (path.size() > PATH_MAX) return -1;
  std::lock_guard<std::mutex> guard(pendingLock);
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pendingNames[slot].used.load()) continue;
    std::memcpy(pendingNames[slot].path, path.c_str(), path.size() + 1);
    pendingNames[slot].used.store(true);
    return slot;
  }
  return -1;
}

void DropPending(int& slot) {
  if (slot < 0) return;
  pendingNames[slot].used.store(false);
  slot = -1;
}

// INT, TERM and HUP wait while the steps that must not be cut short run.
class CSignalsHeld {
 public:
  CSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &m_before);
  }
  ~CSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
  CSignalsHeld(const CSignalsHeld&) = delete;
  CSignalsHeld& operator=(const CSignalsHeld&) = delete;

 private:
  sigset_t m_before;
};

// ---- Small services ------------------------------------------------------------

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameFile(int fd, dev_t device, ino_t inode) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

bool FolderWritable(const std::string& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool SameFolder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

// A rename would drop an access list; rewriting in place keeps it.
bool HasAccessList(int fd) { return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0; }

std::string HiddenPrefix(const struct stat& folder, const std::string& base) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  const auto mix = [&hash](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash ^= bytes[i];
      hash *= 1099511628211ull;
    }
  };
  const auto device = static_cast<std::uint64_t>(folder.st_dev);
  const auto inode = static_cast<std::uint64_t>(folder.st_ino);
  mix(&device, sizeof device);
  mix(&inode, sizeof inode);
  mix(base.data(), base.size());
  char text[32];
  std::snprintf(text, sizeof text, ".tavrik-%016llx.", static_cast<unsigned long long>(hash));
  return text;
}

// base followed by six random letters.
std::string FreshPath(const std::string& base) {
  thread_local std::mt19937_64 generator(
      std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string path = base;
  for (int i = 0; i < 6; ++i) path += kLetters[generator() % (sizeof kLetters - 1)];
  return path;
}

std::string RestoreCopyRole(ino_t inode) {
  char text[32];
  std::snprintf(text, sizeof text, "r%llx", static_cast<unsigned long long>(inode));
  return text;
}

// Naming an unnamed file goes through /proc, which needs no privilege.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// A new file with no name (O_TMPFILE), readable only by its owner; -1 with
// errno when the folder or its file system cannot make one.
int CreateUnnamed(const std::string& folder) {
  if (!CanNameUnnamedFiles()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// Errors by which a file system says it makes no unnamed files.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Gives the open file fd the name path (a further name, for a file that has
// one); 0 or the errno, EEXIST when path is taken.
int LinkDescriptor(int fd, const std::string& path) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Errors by which a file system says it keeps no hard links (or will not
// make this one), so that a copy has to stand in.
bool LinkRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
         error == ENOSYS || error == EXDEV || error == ENOENT;
}

// Takes the file's lock; false with errno EWOULDBLOCK when another run holds
// it and we may not wait. A file system without locks is worked on unlocked.
bool LockFile(int fd, bool wait) {
  while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;
  }
  return true;
}

int WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

int WriteAllAt(int fd, const unsigned char* bytes, std::size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t put = ::pwrite(fd, bytes, count, offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    bytes += put;
    offset += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

constexpr int kSourceEnded = -1;

// The first count bytes of from onto the start of to; 0, the errno, or
// kSourceEnded when from is shorter.
int CopyBytes(int from, int to, off_t count) {
  off_t in = 0;
  off_t out = 0;
  // In the kernel where it can (a clone on file systems that share blocks).
  while (in < count) {
    const ssize_t done =
        ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(count - in), 0);
    if (done > 0) continue;
    if (done == 0) return kSourceEnded;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
        errno != EBADF) {
      return errno;
    }
    break;
  }
  std::vector<unsigned char> chunk(1 << 20);
  while (in < count) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(count - in, chunk.size()));
    const ssize_t got = ::pread(from, chunk.data(), want, in);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return kSourceEnded;
    if (const int error = WriteAllAt(to, chunk.data(), static_cast<std::size_t>(got), out)) {
      return error;
    }
    in += got;
    out += got;
  }
  return 0;
}

}  // namespace

void RemoveTemporariesOnSignal() {
  for (PendingName& pending : pendingNames) {
    if (pending.used.load()) ::unlink(pending.path);
  }
}

std::string BackupName(const std::string& fileName) { return fileName + ".bak"; }

// ---- Opening -----------------------------------------------------------------

CSafeReplacement::CSafeReplacement(const std::string& fileName, const ReplaceOptions& options)
    : m_name(fileName), m_backup(BackupName(fileName)), m_options(options) {
  if (fileName.empty()) throw CFileException(FileOperation::open, fileName, kNoFileName);
  try {
    OpenOld();
    if (m_way == Way::direct) return;
    struct stat folder {};
    if (::stat(m_folder.c_str(), &folder) != 0) Fail(FileOperation::open, m_name, errno);
    m_prefix = HiddenPrefix(folder, BaseOf(m_target));
    if (m_options.keepBackup) {
      struct stat backup {};
      if (::stat(m_backup.c_str(), &backup) == 0 && S_ISDIR(backup.st_mode)) {
        Fail(FileOperation::rename, m_backup, EISDIR);
      }
    }
    Recover();
    ChooseWay();
  } catch (...) {
    Discard();
    throw;
  }
}

CSafeReplacement::~CSafeReplacement() { Discard(); }

std::uint64_t CSafeReplacement::OldSize() const {
  return m_old >= 0 ? static_cast<std::uint64_t>(m_size) : 0;
}

void CSafeReplacement::OpenOld() {
  struct stat link {};
  const bool isLink = ::lstat(m_name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  m_target = ResolveSymbolicLink(m_name);
  if (isLink && m_target == m_name) {
    // A dangling link or a loop: no guessing which file was meant.
    struct stat followed {};
    Fail(FileOperation::open, m_name, ::stat(m_name.c_str(), &followed) != 0 ? errno : ENOENT);
  }
  m_folder = FolderOf(m_target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct stat named {};
    if (::stat(m_target.c_str(), &named) != 0) {
      if (errno == ENOENT && !m_options.mustExist) return;  // a new file
      Fail(FileOperation::open, m_name, errno);
    }
    if (S_ISDIR(named.st_mode)) Fail(FileOperation::open, m_name, EISDIR);
    if (!S_ISREG(named.st_mode)) {
      if (!m_options.writeOtherFiles) Fail(FileOperation::open, m_name, kNotRegularFile);
      // Nothing to replace: written as it is, as a pipe's reader expects.
      do {
        m_new = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      } while (m_new < 0 && errno == EINTR);
      if (m_new < 0) Fail(FileOperation::open, m_name, errno);
      m_way = Way::direct;
      return;
    }
    // Without blocking: should a pipe take the name meanwhile, this must
    // not wait for a writer.
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(m_target.c_str(), O_RDWR | kFlags);
    const bool writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY) &&
        m_options.replaceReadOnly) {
      fd = ::open(m_target.c_str(), O_RDONLY | kFlags);
    }
    if (fd < 0) {
      if (errno == ENOENT) continue;
      Fail(FileOperation::open, m_name, errno);
    }
    if (!LockFile(fd, m_options.waitForLock)) {
      ::close(fd);
      Fail(FileOperation::open, m_name, EWOULDBLOCK);
    }
    struct stat held {};
    struct stat now {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || ::stat(m_target.c_str(), &now) != 0 ||
        now.st_dev != held.st_dev || now.st_ino != held.st_ino) {
      ::close(fd);  // replaced while we waited: the name's new file it is
      continue;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_old = fd;
    m_oldWritable = writable;
    m_device = held.st_dev;
    m_inode = held.st_ino;
    m_size = held.st_size;
    m_modified = held.st_mtim;
    m_accessed = held.st_atim;
    m_uid = held.st_uid;
    m_gid = held.st_gid;
    m_mode = held.st_mode;
    return;
  }
  Fail(FileOperation::open, m_name, EAGAIN);
}

void CSafeReplacement::Recover() {
  RecoverIn(m_folder, false);
  const std::string backupFolder = FolderOf(m_backup);
  if (!SameFolder(backupFolder, m_folder)) RecoverIn(backupFolder, false);
  if (!FolderWritable(m_folder)) RecoverIn(TemporaryFolder(), true);
}

void CSafeReplacement::RecoverIn(const std::string& folder, bool restoreCopiesOnly) {
  std::vector<std::string> roles;
  if (!restoreCopiesOnly) roles = {"n", "p", "b"};
  if (m_old >= 0) roles.push_back(RestoreCopyRole(m_inode));
  bool changed = false;
  for (const std::string& role : roles) {
    const std::string path = folder + "/" + m_prefix + role;
    const int fd = OpenLeftover(path);
    if (fd < 0) continue;
    if (m_old >= 0 && SameFile(fd, m_device, m_inode)) {
      // A second name of the file this run holds: its maker is gone.
      changed |= ::unlink(path.c_str()) == 0;
    } else if (role == "n" || role == "p") {
      changed |= ::unlink(path.c_str()) == 0;
    } else if (role == "b") {
      changed |= ::rename(path.c_str(), m_backup.c_str()) == 0;
    } else if (m_oldWritable) {
      RestoreLeftover(fd, path);
      changed = true;
    }
    ::close(fd);
  }
  if (changed) SyncFolder(folder);
}

// A leftover of an interrupted run at path, open and locked; -1 when there
// is none, or a live run holds it, or it is not a file of ours.
int CSafeReplacement::OpenLeftover(const std::string& path) const {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  const uid_t me = ::geteuid();
  const bool ours =
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_uid == me || me == 0);
  // The file this run holds is locked by this very run.
  const bool held = ours && m_old >= 0 && SameFile(fd, m_device, m_inode);
  if (!ours || (!held && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Gives a new file the hidden name for role in folder: make(path) makes it
// and returns 0 or the errno, EEXIST when the name is taken. A leftover
// under the name goes first; a live run's name is left to it, and unless
// exactName this run takes one of its own.
std::string CSafeReplacement::TakeHiddenName(const std::string& folder, const std::string& role,
                                             bool exactName,
                                             const std::function<int(const std::string&)>& make,
                                             const std::string& nameForErrors) {
  const std::string own = folder + "/" + m_prefix + role;
  std::string path = own;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int error = make(path);
    if (error == 0) return path;
    if (error != EEXIST) Fail(FileOperation::open, nameForErrors, error);
    if (path == own) {
      const int fd = OpenLeftover(own);
      if (fd >= 0) {
        ::unlink(own.c_str());
        ::close(fd);
        continue;
      }
    }
    if (exactName) break;
    path = FreshPath(own + ".");
  }
  Fail(FileOperation::open, nameForErrors, EEXIST);
}

// An interrupted rewrite in place: the copy of the version before it goes
// back, as if that run had never started.
void CSafeReplacement::RestoreLeftover(int copy, const std::string& path) {
  struct stat info {};
  int error = ::fstat(copy, &info) != 0 ? errno : 0;
  if (error == 0) error = CopyBytes(copy, m_old, info.st_size);
  if (error == kSourceEnded) error = EIO;
  if (error == 0 && ::ftruncate(m_old, info.st_size) != 0) error = errno;
  if (error == 0) {
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(m_old, times);
    if (::fsync(m_old) != 0) error = errno;
  }
  if (error != 0) {
    ::close(copy);
    Fail(FileOperation::write, m_name, error, path);
  }
  ::unlink(path.c_str());
  struct stat now {};
  if (::fstat(m_old, &now) == 0) {
    m_size = now.st_size;
    m_modified = now.st_mtim;
  }
}

void CSafeReplacement::ChooseWay() {
  if (m_old < 0) {
    m_way = Way::rename;
    return;
  }
  struct stat held {};
  if (::fstat(m_old, &held) != 0) Fail(FileOperation::open, m_name, errno);
  const uid_t me = ::geteuid();
  const bool renamable = held.st_nlink == 1 && (me == 0 || held.st_uid == me) &&
                         FolderWritable(m_folder) && !HasAccessList(m_old);
  m_way = renamable ? Way::rename : Way::inPlace;
  if (m_way == Way::inPlace && !m_oldWritable) Fail(FileOperation::open, m_name, EACCES);
}

// ---- The new version ---------------------------------------------------------

int CSafeReplacement::NewDescriptor() {
  if (m_new < 0) CreateNewVersion();
  return m_new;
}

void CSafeReplacement::CreateNewVersion() {
  if (m_way == Way::rename) {
    m_new = CreateUnnamed(m_folder);
    if (m_new < 0 && !NoUnnamedFiles(errno)) Fail(FileOperation::open, m_name, errno);
    if (m_new < 0) {
      m_newName = TakeHiddenName(
          m_folder, "n", false,
          [this](const std::string& path) {
            m_new = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            return m_new >= 0 ? 0 : errno;
          },
          m_name);
      m_newSlot = AddPending(m_newName);
    }
    ::flock(m_new, LOCK_EX);
    bool sameOwner = true;
    if (m_old >= 0) {
      // The owner first: a change of owner drops the set-id bits.
      struct stat made {};
      sameOwner = ::fstat(m_new, &made) == 0 && made.st_uid == m_uid && made.st_gid == m_gid;
      if (!sameOwner) sameOwner = ::fchown(m_new, m_uid, m_gid) == 0;
    }
    const mode_t mode = m_old >= 0 ? (m_mode & 07777) : NewFilePermissions();
    if (::fchmod(m_new, mode) != 0) Fail(FileOperation::setStatus, m_name, errno);
    if (!sameOwner) {
      // A group we are not in: a new file cannot look like the old one, so
      // the old one is rewritten, and this file holds the bytes meanwhile.
      if (!m_oldWritable) Fail(FileOperation::open, m_name, EACCES);
      m_way = Way::inPlace;
    }
    return;
  }
  // Staging for a rewrite in place: needed only while this run lives.
  const std::string folder = FolderWritable(m_folder) ? m_folder : TemporaryFolder();
  m_new = CreateUnnamed(folder);
  for (int attempt = 0; m_new < 0 && NoUnnamedFiles(errno) && attempt < 100; ++attempt) {
    const std::string name = FreshPath(folder + "/" + m_prefix + "s.");
    m_new = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_new >= 0) ::unlink(name.c_str());
    if (m_new < 0 && errno == EEXIST) errno = EINVAL;  // another try
  }
  if (m_new < 0) Fail(FileOperation::open, m_name, errno);
}

void CSafeReplacement::Commit() {
  if (m_committed) return;
  NewDescriptor();
  if (m_way == Way::direct) {
    const int fd = m_new;
    m_new = -1;
    m_committed = true;
    if (::close(fd) != 0 && errno != EINTR) Fail(FileOperation::close, m_name, errno);
    return;
  }
  if (m_way == Way::rename) {
    CommitByRename();
  } else {
    CommitInPlace(nullptr, 0);
  }
  m_committed = true;
  Discard();
}

void CSafeReplacement::Replace(const unsigned char* bytes, std::size_t count) {
  if (m_way == Way::rename) NewDescriptor();  // may find a rewrite in place is needed
  if (m_way == Way::inPlace) {
    CommitInPlace(bytes, count);
    m_committed = true;
    Discard();
    return;
  }
  if (const int error = WriteAll(NewDescriptor(), bytes, count)) {
    Fail(FileOperation::write, m_name, error);
  }
  Commit();
}

// ---- Committing --------------------------------------------------------------

void CSafeReplacement::CheckUnchanged() {
  if (m_old < 0) return;  // a new file: linking it refuses a name taken meanwhile
  struct stat held {};
  struct stat named {};
  const bool same = ::fstat(m_old, &held) == 0 && ::stat(m_target.c_str(), &named) == 0 &&
                    named.st_dev == m_device && named.st_ino == m_inode && held.st_size == m_size &&
                    SameTime(held.st_mtim, m_modified);
  if (!same) Fail(FileOperation::write, m_name, kChangedMeanwhile);
}

void CSafeReplacement::CommitByRename() {
  // The old content is only given up once the new is on the disk; a new
  // file has nothing to lose and is left to the system's own write-back.
  if (m_old >= 0 && ::fsync(m_new) != 0) Fail(FileOperation::flush, m_name, errno);
  CSignalsHeld held;
  if (m_old >= 0 && m_options.keepBackup) KeepOldAsBackupToBe();
  CheckUnchanged();
  if (m_old < 0) {
    int error = 0;
    if (m_newName.empty()) {
      error = LinkDescriptor(m_new, m_target);
    } else if (::link(m_newName.c_str(), m_target.c_str()) != 0) {
      error = errno;
    }
    if (error == EEXIST) Fail(FileOperation::write, m_name, kChangedMeanwhile);
    if (error != 0) Fail(FileOperation::rename, m_name, error);
    if (!m_newName.empty()) ::unlink(m_newName.c_str());
  } else {
    if (m_newName.empty()) {
      m_newName = TakeHiddenName(
          m_folder, "n", false,
          [this](const std::string& path) { return LinkDescriptor(m_new, path); }, m_name);
      m_newSlot = AddPending(m_newName);
    }
    PutInPlace();
  }
  DropPending(m_newSlot);
  m_newName.clear();
  if (!m_copyName.empty()) {
    if (::rename(m_copyName.c_str(), m_backup.c_str()) != 0) {
      const int error = errno;
      // The old version takes the name back, so that it is where it was.
      std::string keptAt;
      if (::rename(m_copyName.c_str(), m_target.c_str()) != 0) keptAt = m_copyName;
      m_copyName.clear();
      SyncFolders();
      Fail(FileOperation::rename, m_backup, error, keptAt);
    }
    m_copyName.clear();
  }
  SyncFolders();
}

// The new version takes the name. Exchanging the two names leaves no moment
// in which another program's save could be overwritten unseen: should the
// name no longer hold the file that was read, the two go back.
void CSafeReplacement::PutInPlace() {
  if (::renameat2(AT_FDCWD, m_newName.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      Fail(FileOperation::rename, m_name, errno);
    }
    // A file system that cannot exchange: the check just made has to do.
    if (::rename(m_newName.c_str(), m_target.c_str()) != 0) {
      Fail(FileOperation::rename, m_name, errno);
    }
    m_newName.clear();
    return;
  }
  struct stat displaced {};
  const bool same = ::stat(m_newName.c_str(), &displaced) == 0 && displaced.st_dev == m_device &&
                    displaced.st_ino == m_inode && displaced.st_size == m_size &&
                    SameTime(displaced.st_mtim, m_modified);
  if (!same) {
    ::renameat2(AT_FDCWD, m_newName.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE);
    Fail(FileOperation::write, m_name, kChangedMeanwhile);
  }
  // The old version, now under the hidden name: the backup, if one is
  // wanted, is its second name already.
  ::unlink(m_newName.c_str());
  m_newName.clear();
}

// The old version gets a hidden name beside the backup: a second name of
// the very file that was read, or a copy where links are refused.
void CSafeReplacement::KeepOldAsBackupToBe() {
  const std::string folder = FolderOf(m_backup);
  int refused = 0;
  const std::string name = TakeHiddenName(
      folder, "b", false,
      [&](const std::string& path) {
        int error = 0;
        if (CanNameUnnamedFiles()) {
          error = LinkDescriptor(m_old, path);
        } else if (::link(m_target.c_str(), path.c_str()) != 0) {
          error = errno;
        }
        if (error == 0 || error == EEXIST || !LinkRefused(error)) return error;
        refused = error;
        return 0;
      },
      m_backup);
  if (refused == 0) {
    m_copyName = name;
    return;
  }
  MakeCopyOfOld(folder, "b", m_backup);
}

// A whole copy of the old version in folder, with its owner (where allowed),
// permission bits and times, on the disk; it gets its hidden name with role
// only once it is whole.
void CSafeReplacement::MakeCopyOfOld(const std::string& folder, const std::string& role,
                                     const std::string& nameForErrors) {
  std::string partial;
  int partialSlot = -1;
  m_copy = CreateUnnamed(folder);
  if (m_copy < 0 && !NoUnnamedFiles(errno)) Fail(FileOperation::open, nameForErrors, errno);
  if (m_copy < 0) {
    partial = TakeHiddenName(
        folder, "p", false,
        [this](const std::string& path) {
          m_copy = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
          return m_copy >= 0 ? 0 : errno;
        },
        nameForErrors);
    partialSlot = AddPending(partial);
  }
  ::flock(m_copy, LOCK_EX);
  const auto failWith = [&](FileOperation operation, int error) {
    if (!partial.empty()) ::unlink(partial.c_str());
    DropPending(partialSlot);
    // Shorter than it was: another program is at work on it.
    if (error == kSourceEnded) Fail(FileOperation::write, m_name, kChangedMeanwhile);
    Fail(operation, nameForErrors, error);
  };
  if (const int error = CopyBytes(m_old, m_copy, m_size)) failWith(FileOperation::write, error);
  [[maybe_unused]] const int ignored = ::fchown(m_copy, m_uid, m_gid);  // best effort
  if (::fchmod(m_copy, m_mode & 07777) != 0) failWith(FileOperation::setStatus, errno);
  const timespec times[2] = {m_accessed, m_modified};
  if (::futimens(m_copy, times) != 0) failWith(FileOperation::setStatus, errno);
  if (::fsync(m_copy) != 0) failWith(FileOperation::flush, errno);
  try {
    m_copyName = TakeHiddenName(
        folder, role, role != "b",
        [&](const std::string& path) {
          if (partial.empty()) return LinkDescriptor(m_copy, path);
          return ::link(partial.c_str(), path.c_str()) == 0 ? 0 : errno;
        },
        nameForErrors);
  } catch (...) {
    if (!partial.empty()) ::unlink(partial.c_str());
    DropPending(partialSlot);
    throw;
  }
  if (!partial.empty()) ::unlink(partial.c_str());
  DropPending(partialSlot);
}

void CSafeReplacement::CommitInPlace(const unsigned char* bytes, std::size_t count) {
  off_t length = static_cast<off_t>(count);
  if (bytes == nullptr) {
    struct stat staged {};
    if (::fstat(m_new, &staged) != 0) Fail(FileOperation::read, m_name, errno);
    length = staged.st_size;
  }
  CheckUnchanged();
  // Until the rewrite starts, an interruption removes the copy; from then
  // on the rewrite is finished first.
  const std::string role = RestoreCopyRole(m_inode);
  if (m_options.keepBackup) {
    MakeCopyOfOld(FolderOf(m_backup), role, m_backup);
  } else {
    MakeCopyOfOld(FolderWritable(m_folder) ? m_folder : TemporaryFolder(), role, m_name);
  }
  m_copySlot = AddPending(m_copyName);
  SyncFolder(FolderOf(m_copyName));
  CSignalsHeld held;
  DropPending(m_copySlot);
  CheckUnchanged();
  int error =
      bytes != nullptr ? WriteAllAt(m_old, bytes, count, 0) : CopyBytes(m_new, m_old, length);
  if (error == kSourceEnded) error = EIO;
  if (error == 0 && ::ftruncate(m_old, length) != 0) error = errno;
  if (error == 0 && ::fsync(m_old) != 0) error = errno;
  if (error != 0) {
    const std::string keptAt = RestoreFromCopy();
    Fail(FileOperation::write, m_name, error, keptAt);
  }
  if (m_options.keepBackup) {
    if (::rename(m_copyName.c_str(), m_backup.c_str()) != 0) {
      error = errno;
      const std::string keptAt = RestoreFromCopy();
      Fail(FileOperation::rename, m_backup, error, keptAt);
    }
  } else {
    ::unlink(m_copyName.c_str());
  }
  m_copyName.clear();
  SyncFolders();
}

// Puts the old version back from its copy, times included. Empty when it is
// back under the name; otherwise where it is kept.
std::string CSafeReplacement::RestoreFromCopy() {
  int error = CopyBytes(m_copy, m_old, m_size);
  if (error == kSourceEnded) error = EIO;
  if (error == 0 && ::ftruncate(m_old, m_size) != 0) error = errno;
  if (error == 0) {
    const timespec times[2] = {m_accessed, m_modified};
    ::futimens(m_old, times);
    if (::fsync(m_old) != 0) error = errno;
  }
  if (error == 0) {
    ::unlink(m_copyName.c_str());
    m_copyName.clear();
    return {};
  }
  std::string keptAt = m_copyName;
  if (m_options.keepBackup && ::rename(m_copyName.c_str(), m_backup.c_str()) == 0) {
    keptAt = m_backup;
  }
  m_copyName.clear();  // kept: it is the one whole copy
  return keptAt;
}

void CSafeReplacement::SyncFolders() {
  // The renames are done; a folder that refuses to sync does not undo them.
  SyncFolder(m_folder);
  const std::string backupFolder = FolderOf(m_backup);
  if (backupFolder != m_folder) SyncFolder(backupFolder);
}

void CSafeReplacement::Discard() {
  DropPending(m_newSlot);
  DropPending(m_copySlot);
  if (!m_newName.empty()) ::unlink(m_newName.c_str());
  m_newName.clear();
  if (!m_copyName.empty()) ::unlink(m_copyName.c_str());
  m_copyName.clear();
  CloseQuietly(m_new);
  CloseQuietly(m_copy);
  CloseQuietly(m_old);
}

void CSafeReplacement::Fail(FileOperation operation, const std::string& name, int error,
                            const std::string& keptAt) {
  Discard();
  throw CFileException(operation, name, error, keptAt);
}

// ---- The simple services -----------------------------------------------------

void ReplaceFileSafely(const std::string& fileName, const unsigned char* bytes, std::size_t count,
                       const ReplaceOptions& options) {
  CSafeReplacement replacement(fileName, options);
  replacement.Replace(bytes, count);
}

}  // namespace tavrik
