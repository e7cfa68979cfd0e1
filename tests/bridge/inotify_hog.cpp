// Takes what its user may have of inotify, says how much on standard output, and holds
// it until it is ended: the bridge run as the same user then has no watch to be had
// and falls back to looking by name.
//   inotify_hog              every instance (the per-user limit of instances)
//   inotify_hog watches DIR  every watch (the per-user limit of watches), made on
//                            directories it makes in DIR, from as few instances as
//                            that takes, so that instances are left to be had (the
//                            system frees those of an ended program a little later:
//                            an instance not to be had yet is waited for, up to 10 s)
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (argc == 3 && std::strcmp(argv[1], "watches") == 0) {
    const int kDirs = 1000;
    for (int i = 0; i < kDirs; ++i)
      mkdir((std::string(argv[2]) + "/" + std::to_string(i)).c_str(), 0755);
    auto dir = [&](int i) { return std::string(argv[2]) + "/" + std::to_string(i); };
    long watches = 0;
    bool full = false;
    int waited = 0;
    int fd = -1, next = kDirs;  // the instance being filled, and its next directory
    while (!full) {
      if (next == kDirs) {
        fd = inotify_init1(IN_CLOEXEC);
        if (fd < 0 && errno == EMFILE && waited < 1000) {
          ++waited;
          usleep(10 * 1000);
          continue;
        }
        if (fd < 0) break;
        next = 0;
      }
      for (; next < kDirs && !full; ++next) {
        if (inotify_add_watch(fd, dir(next).c_str(), IN_CREATE) >= 0)
          ++watches;
        else
          full = errno == ENOSPC;
      }
      if (full) --next;  // that directory is still to be watched
    }
    std::printf("held %ld watches%s\n", watches, full ? "" : " (the limit was not reached)");
    std::fflush(stdout);
    // A watch the system gives back later (one of another program of this user that
    // ended) is taken at once, so that none is left to be had.
    for (;;) {
      usleep(2 * 1000);
      if (fd < 0) continue;
      if (next == kDirs) {
        int more = inotify_init1(IN_CLOEXEC);
        if (more < 0) continue;
        fd = more;
        next = 0;
      }
      while (next < kDirs && inotify_add_watch(fd, dir(next).c_str(), IN_CREATE) >= 0) ++next;
    }
  } else {
    int held = 0;
    while (inotify_init1(IN_CLOEXEC) >= 0) ++held;
    std::printf("held %d\n", held);
  }
  std::fflush(stdout);
  for (;;) pause();
}
