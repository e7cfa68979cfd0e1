/*
 * Gives tests a scratch directory, a size-limited tmpfs and plain file helpers. TempDir and
 * SmallDisk tie a directory and a mount to an object's lifetime, undoing them in their
 * destructors. TempDir and WriteFile throw on failure, while SmallDisk records the reason in
 * error_ so that the test can decide what to do. A disk mounted inside a TempDir has to be
 * destroyed first, because a mount point cannot be removed.
 */
#include "tests/support/test_support.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/petrel-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

// Only the exact text "true" counts; "1" or "TRUE" does not.
bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

SmallDisk::SmallDisk(const std::string& dir, size_t bytes) : dir_(dir) {
  // The namespace is this process's own from the first disk on; its mounts are kept
  // from spreading back to the machine's.
  static bool privateNamespace = false;
  if (!privateNamespace) {
    if (unshare(CLONE_NEWNS) != 0) {
      error_ = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno) + " (needs root)";
      return;
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      error_ = std::string("making / private: ") + std::strerror(errno);
      return;
    }
    // Set only after both steps succeed, so a later disk tries again after a failure.
    privateNamespace = true;
  }
  // tmpfs rounds the size up to whole pages: 5000 bytes become 8192 with 4 KiB pages. Mode 0777
  // lets a child without root rights write there.
  std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    error_ = "mount -t tmpfs on " + dir + ": " + std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH takes the mount out of the tree even while files on it are still open.
  if (ok()) umount2(dir_.c_str(), MNT_DETACH);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything writable again so a test that removed write bits still cleans up.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Kept apart from `ec`, so one failed permission change does not end the walk.
    std::error_code ignored;
    // The bits are restored before increment() opens the directory to descend into it.
    if (it->is_directory(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

void WriteFile(const std::string& path, const ByteVec& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, ByteVec(text.begin(), text.end()));
}

// A file that cannot be opened reads as empty; PathExists tells a missing file from an empty one.
ByteVec ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  return ByteVec(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink exists too.
  return lstat(path.c_str(), &st) == 0;
}

std::map<std::string, ByteVec> SnapshotTree(const std::string& dir) {
  std::map<std::string, ByteVec> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Keys are relative to `dir`, such as "a/b.txt". Directories get no entry, so an added empty
    // one goes unnoticed.
    if (it->is_regular_file()) out[fs::relative(it->path(), dir).string()] = ReadFile(it->path());
  }
  return out;
}

}  // namespace testing_support
