// A library the durability tests preload into the real programs (LD_PRELOAD): it
// writes one line for every fsync ("fsync PATH", the path of the descriptor) and
// every rename ("rename PATH", the new name) to the file that PETREL_SYNC_LOG names,
// then makes the call as the system does.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function> Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Log(const char* what, const char* path) {
  const char* log = std::getenv("PETREL_SYNC_LOG");
  if (log == nullptr) return;
  const std::string line = std::string(what) + " " + path + "\n";
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, line.data(), line.size()) < 0) std::abort();
  close(fd);
}

}  // namespace

extern "C" {

int fsync(int fd) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  path[n < 0 ? 0 : n] = '\0';
  Log("fsync", path);
  static auto next = Next<int (*)(int)>("fsync");
  return next(fd);
}

int rename(const char* from, const char* to) {
  Log("rename", to);
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}

}  // extern "C"
