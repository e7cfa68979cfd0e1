#include "platform/ascii_case.h"
#include "platform/directory_watch.h"
#include "platform/dos_errors.h"
#include "platform/retry_interrupted.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// File systems whose changes may come from another machine, which inotify never
// hears of.
bool IsNetworkFileSystem(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs and the like)
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
    case 0x73757245UL:  // Coda
    case 0x564CUL:      // NCP
      return true;
    default: return false;
  }
}

// A limit of inotify as a sysop can act on it: its name in sysctl and its value.
std::string InotifyLimit(const char* what, const char* setting) {
  std::string value;
  if (FILE* f = std::fopen((std::string("/proc/sys/fs/inotify/") + setting).c_str(), "r")) {
    char buf[32] = {};
    if (std::fgets(buf, sizeof buf, f)) value = buf;
    std::fclose(f);
  }
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return std::string("the system's limit of inotify ") + what + " for this user is reached " +
         "(fs.inotify." + setting + (value.empty() ? "" : " = " + value) +
         "; raise it with sysctl, or end what holds them)";
}

// Why no watch could be had, in words that name the limit rather than the system's
// error ("No space left on device" for the watches).
std::string WatchFailure(bool adding, int error) {
  if (!adding && error == EMFILE) return InotifyLimit("instances", "max_user_instances");
  if (adding && error == ENOSPC) return InotifyLimit("watches", "max_user_watches");
  return std::string("inotify: ") + std::strerror(error);
}

}  // namespace

Result<DirectoryWatch> DirectoryWatch::Watch(const DirectoryHold& dir) {
  DirectoryWatch watch;
  watch.handle_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!watch.handle_.owns()) {
    int err = errno;
    return Failure{DosErrorFromErrno(err, false), "watch", "", "", WatchFailure(false, err)};
  }
  // The held directory itself, through its descriptor: never a directory that its
  // name may lead to by now.
  std::string self = "/proc/self/fd/" + std::to_string(dir.nativeHandle());
  uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB | IN_MODIFY | IN_DELETE |
                  IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (inotify_add_watch(static_cast<int>(watch.handle_.get()), self.c_str(), mask) < 0) {
    int err = errno;
    return Failure{DosErrorFromErrno(err, false), "watch", "", self, WatchFailure(true, err)};
  }
  if (IsNetworkFileSystem(static_cast<int>(dir.nativeHandle())))
    watch.silence_ = "a network file system";
  return watch;
}

void DirectoryWatch::StopWatching::operator()(intptr_t handle) const {
  close(static_cast<int>(handle));
}

bool DirectoryWatch::TakeEvents(const std::string& wanted, std::vector<std::string>& spellings) {
  if (!handle_.owns()) return false;
  bool missed = false;
  alignas(struct inotify_event) char buf[8192];
  for (;;) {
    ssize_t n =
        RetryInterrupted([&] { return read(static_cast<int>(handle_.get()), buf, sizeof buf); });
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buf + at, sizeof event);
      if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) missed = true;
      if (event.len > 0) {
        const char* text = buf + at + sizeof(inotify_event);
        std::string name(text, strnlen(text, event.len));
        if (EqualIgnoringCase(name, wanted) &&
            std::find(spellings.begin(), spellings.end(), name) == spellings.end())
          spellings.push_back(name);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  return missed;
}

}  // namespace platform
