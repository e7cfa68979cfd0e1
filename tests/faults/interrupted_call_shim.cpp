// A library the interruption tests preload into the real programs (LD_PRELOAD): every
// call of the file and process services below fails once with EINTR before it is
// made, as on a file system mounted with interruptible calls (NFS "intr", FUSE) while
// signals arrive: the first attempt of a call fails, the next one (the retry) is made.
// A call the program does not make again fails the run.
//
// The library is built without the tree's 64-bit file offsets and time, so that both
// the plain and the "64" names are its own.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

// Every other call fails: the one that fails is the first attempt, the retry passes.
thread_local bool tFailNext = true;

bool Interrupt() {
  bool fail = tFailNext;
  tFailNext = !tFailNext;
  if (fail) errno = EINTR;
  return fail;
}

template <typename Function> Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(args, int))
             : 0;
}

}  // namespace

// A call that fails with -1 and EINTR first, then goes to the system's.
#define PETREL_INTERRUPTED(ret, name, params, args) \
  ret name params {                                 \
    if (Interrupt()) return -1;                     \
    static auto next = Next<ret(*) params>(#name);  \
    return next args;                               \
  }

extern "C" {

#define PETREL_INTERRUPTED_OPEN(name)                               \
  int name(const char* path, int flags, ...) {                      \
    va_list args;                                                   \
    va_start(args, flags);                                          \
    mode_t mode = ModeOf(flags, args);                              \
    va_end(args);                                                   \
    if (Interrupt()) return -1;                                     \
    static auto next = Next<int (*)(const char*, int, ...)>(#name); \
    return next(path, flags, mode);                                 \
  }
#define PETREL_INTERRUPTED_OPENAT(name)                                  \
  int name(int dir, const char* path, int flags, ...) {                  \
    va_list args;                                                        \
    va_start(args, flags);                                               \
    mode_t mode = ModeOf(flags, args);                                   \
    va_end(args);                                                        \
    if (Interrupt()) return -1;                                          \
    static auto next = Next<int (*)(int, const char*, int, ...)>(#name); \
    return next(dir, path, flags, mode);                                 \
  }

PETREL_INTERRUPTED_OPEN(open)
PETREL_INTERRUPTED_OPEN(open64)
PETREL_INTERRUPTED_OPENAT(openat)
PETREL_INTERRUPTED_OPENAT(openat64)
PETREL_INTERRUPTED(int, stat, (const char* p, struct stat* s), (p, s))
PETREL_INTERRUPTED(int, stat64, (const char* p, struct stat64* s), (p, s))
PETREL_INTERRUPTED(int, lstat, (const char* p, struct stat* s), (p, s))
PETREL_INTERRUPTED(int, lstat64, (const char* p, struct stat64* s), (p, s))
PETREL_INTERRUPTED(int, fstat, (int fd, struct stat* s), (fd, s))
PETREL_INTERRUPTED(int, fstat64, (int fd, struct stat64* s), (fd, s))
PETREL_INTERRUPTED(int, fstatat, (int d, const char* p, struct stat* s, int f), (d, p, s, f))
PETREL_INTERRUPTED(int, fstatat64, (int d, const char* p, struct stat64* s, int f), (d, p, s, f))
PETREL_INTERRUPTED(int, rename, (const char* a, const char* b), (a, b))
PETREL_INTERRUPTED(int, renameat, (int d, const char* a, int e, const char* b), (d, a, e, b))
PETREL_INTERRUPTED(int, unlink, (const char* p), (p))
PETREL_INTERRUPTED(int, unlinkat, (int d, const char* p, int f), (d, p, f))
PETREL_INTERRUPTED(int, fsync, (int fd), (fd))
PETREL_INTERRUPTED(int, fchmod, (int fd, mode_t m), (fd, m))
PETREL_INTERRUPTED(int, fchown, (int fd, uid_t u, gid_t g), (fd, u, g))
PETREL_INTERRUPTED(int, flock, (int fd, int op), (fd, op))
PETREL_INTERRUPTED(ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
PETREL_INTERRUPTED(ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
PETREL_INTERRUPTED(ssize_t, pread, (int fd, void* b, size_t n, off_t o), (fd, b, n, o))
PETREL_INTERRUPTED(ssize_t, pread64, (int fd, void* b, size_t n, off64_t o), (fd, b, n, o))
PETREL_INTERRUPTED(pid_t, waitpid, (pid_t p, int* s, int o), (p, s, o))
PETREL_INTERRUPTED(int, tcsetattr, (int fd, int a, const struct termios* t), (fd, a, t))

DIR* opendir(const char* path) {
  if (Interrupt()) return nullptr;
  static auto next = Next<DIR* (*)(const char*)>("opendir");
  return next(path);
}

}  // extern "C"
