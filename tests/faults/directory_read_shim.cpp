// A library the directory-read tests preload into the real programs (LD_PRELOAD):
// listing the one directory PETREL_SHIM_DIR fails, at opendir or at the first readdir
// (PETREL_SHIM_CALL "opendir" or "readdir"), with the errno PETREL_SHIM_ERRNO, as a
// directory on a failing disk or a network file system does. Every other directory is
// listed as always, and nothing else is touched.
//
// Both readdir and readdir64 are defined here, so the header must not make the one the
// other (the tree's 64-bit file offsets and time are for the programs themselves).
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dirent.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

DIR* gFailing = nullptr;  // the directory opened whose first readdir fails

bool Fails(const char* call, const char* path) {
  const char* dir = std::getenv("PETREL_SHIM_DIR");
  const char* which = std::getenv("PETREL_SHIM_CALL");
  return dir != nullptr && which != nullptr && std::strcmp(which, call) == 0 &&
         (path == nullptr || std::strcmp(dir, path) == 0);
}

int ShimErrno() {
  const char* text = std::getenv("PETREL_SHIM_ERRNO");
  return text != nullptr ? std::atoi(text) : EIO;
}

template <typename Function> Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

template <typename Entry> Entry* ReadOrFail(const char* name, DIR* d) {
  if (d != nullptr && d == gFailing) {
    errno = ShimErrno();
    return nullptr;
  }
  static auto next = Next<Entry* (*)(DIR*)>(name);
  return next(d);
}

}  // namespace

extern "C" {

DIR* opendir(const char* path) {
  if (Fails("opendir", path)) {
    errno = ShimErrno();
    return nullptr;
  }
  static auto next = Next<DIR* (*)(const char*)>("opendir");
  DIR* d = next(path);
  if (d != nullptr && Fails("readdir", path)) gFailing = d;
  return d;
}

int closedir(DIR* d) {
  if (d == gFailing) gFailing = nullptr;
  static auto next = Next<int (*)(DIR*)>("closedir");
  return next(d);
}

dirent* readdir(DIR* d) { return ReadOrFail<dirent>("readdir", d); }
dirent64* readdir64(DIR* d) { return ReadOrFail<dirent64>("readdir64", d); }

}  // extern "C"
