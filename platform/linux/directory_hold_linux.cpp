// A node directory held on Linux: the directory opened (O_DIRECTORY), and, to hold it
// exclusively, a lock (flock) on a lock file named by the directory's device and inode
// in a directory that only this process's user may write: $RUNTIME_DIRECTORY (the
// service's own, from systemd's RuntimeDirectory=), else /run/petrel-bridge for root,
// else $XDG_RUNTIME_DIR/petrel-bridge, else /tmp/petrel-bridge-UID. Another user may
// open the node directory, even lock it, but cannot take that lock: a lock held there is
// always another process of the bridge's own user. The lock goes with the descriptor,
// so it ends with the process however it ends; the file is removed when the hold is let
// go. A lock that another process holds on the node directory itself (a bridge of
// another user, or anybody who can open it) is named, with its process and user, as
// /proc/locks tells them; it does not keep the node from being served.
#include "platform/directory_hold.h"
#include "platform/file_identity_internal.h"
#include "platform/retry_interrupted.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The directory of the lock files, or empty with `reason` when none that only this
// user may write can be had.
std::string LockDirectory(std::string& reason) {
  std::string dir;
  const char* runtime = std::getenv("RUNTIME_DIRECTORY");
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    dir = runtime;
    dir = dir.substr(0, dir.find(':'));  // the first of several
  } else if (geteuid() == 0) {
    dir = "/run/petrel-bridge";
  } else if (xdg != nullptr && xdg[0] == '/') {
    dir = std::string(xdg) + "/petrel-bridge";
  } else {
    dir = "/tmp/petrel-bridge-" + std::to_string(geteuid());
  }
  if (RetryInterrupted([&] { return mkdir(dir.c_str(), 0700); }) != 0 && errno != EEXIST) {
    reason = "cannot make the lock directory " + dir + ": " + std::strerror(errno);
    return {};
  }
  struct stat st;
  if (RetryInterrupted([&] { return lstat(dir.c_str(), &st); }) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    reason = "the lock directory " + dir + " is not this user's own (a directory of its " +
             "own that no other user may write)";
    return {};
  }
  return dir;
}

std::string LockFileName(const std::string& dir, const FileIdentity& id) {
  return dir + "/" + HoldFileName(id);
}

// The process, its program and its user that hold a lock on the file of `st`, as
// /proc/locks and /proc/PID tell them (`text` empty when the system does not tell),
// and the user's number (-1 when not told).
struct Holder {
  std::string text;
  long uid = -1;
};
Holder LockHolder(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, where;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiter
    fields >> mode >> access >> pid >> where;
    if (where != device) continue;
    std::string comm, uid;
    std::ifstream("/proc/" + pid + "/comm") >> comm;
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string s; std::getline(status, s);)
      if (s.rfind("Uid:", 0) == 0) std::istringstream(s.substr(4)) >> uid;
    std::string user = uid;
    if (!uid.empty())
      if (const passwd* pw = getpwuid(static_cast<uid_t>(std::atoi(uid.c_str()))))
        user = pw->pw_name;
    Holder holder;
    holder.text = "process " + pid + (comm.empty() ? "" : " (" + comm + ")") +
                  (user.empty() ? "" : ", user " + user);
    if (!uid.empty()) holder.uid = std::atol(uid.c_str());
    return holder;
  }
  return {};
}

}  // namespace

Result<DirectoryHold, HoldFailure> DirectoryHold::Take(const std::string& nativePath,
                                                       bool exclusive) {
  // O_DIRECTORY: a FIFO or device at the name is never opened, so never waited on.
  int fd = RetryInterrupted(
      [&] { return open(nativePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) {
    int e = errno;
    return HoldFailure{
        e == ENOENT || e == ENOTDIR ? HoldProblem::kNoDirectory : HoldProblem::kFailed,
        std::strerror(e)};
  }
  DirectoryHold hold;
  hold.directory_.reset(fd);
  struct stat st;
  if (RetryInterrupted([&] { return fstat(fd, &st); }) != 0)
    return HoldFailure{HoldProblem::kFailed, std::strerror(errno)};
  hold.identity_ = IdentityOf(st);
  if (!exclusive) return hold;
  std::string reason;
  std::string dir = LockDirectory(reason);
  if (dir.empty()) return HoldFailure{HoldProblem::kNotLockable, reason};
  std::string name = LockFileName(dir, hold.identity_);
  for (;;) {
    OwnedHandle<> lock(RetryInterrupted([&] {
      return open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    }));
    if (!lock.owns())
      return HoldFailure{HoldProblem::kNotLockable,
                         "cannot open the lock file " + name + ": " + std::strerror(errno)};
    int lockFd = static_cast<int>(lock.get());
    if (RetryInterrupted([&] { return flock(lockFd, LOCK_EX | LOCK_NB); }) != 0) {
      int e = errno;
      return HoldFailure{e == EWOULDBLOCK ? HoldProblem::kHeldElsewhere : HoldProblem::kNotLockable,
                         std::strerror(e)};
    }
    // The file locked must still be the one at the name: a holder that let go removes
    // it, and a new one may have been made since.
    struct stat locked, named;
    if (RetryInterrupted([&] { return fstat(lockFd, &locked); }) == 0 &&
        RetryInterrupted([&] { return stat(name.c_str(), &named); }) == 0 &&
        locked.st_ino == named.st_ino && locked.st_dev == named.st_dev) {
      hold.lock_.reset(lock.release());
      break;
    }
  }
  // The lock on the directory itself, which bridges take too (it tells a bridge of
  // this user whose lock files lie elsewhere, started from a login rather than the
  // service): anybody who can open the directory can take one, so one of another user
  // is named, never taken for a bridge; one of this user, who has the bridge's rights,
  // is a bridge's.
  if (RetryInterrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0 && errno == EWOULDBLOCK) {
    Holder holder = LockHolder(st);
    if (holder.uid == static_cast<long>(geteuid()))
      return HoldFailure{HoldProblem::kHeldElsewhere, holder.text + " holds the directory"};
    hold.lockOnDirectory_ =
        (holder.text.empty() ? std::string("another process") : holder.text) +
        " holds a lock on the directory itself; it is no petrel-bridge of this user "
        "(if it is one of another user, stop one of the two)";
  }
  return hold;
}

// Removed while still locked, so that no other process locks a file no longer there;
// the lock file is the one the descriptor has open.
void DirectoryHold::LetLockGo::operator()(intptr_t lock) const {
  char name[PATH_MAX];
  std::string self = "/proc/self/fd/" + std::to_string(lock);
  ssize_t n = readlink(self.c_str(), name, sizeof name - 1);
  if (n > 0) {
    name[n] = '\0';
    RetryInterrupted([&] { return unlink(name); });
  }
  close(static_cast<int>(lock));
}

}  // namespace platform
