// Takes every inotify instance its user may have (the system's per-user limit), says
// how many on standard output, and holds them until it is ended: the bridge run as the
// same user then has no watch to be had and falls back to looking by name.
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

int main() {
  rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  int held = 0;
  while (inotify_init1(IN_CLOEXEC) >= 0) ++held;
  std::printf("held %d\n", held);
  std::fflush(stdout);
  for (;;) pause();
}
