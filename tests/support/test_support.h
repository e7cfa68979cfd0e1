// Helpers for tests: temporary board directories, small disks, file bytes; the
// programs run as child processes through child_process.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace testing_support {

using ByteVec = std::vector<uint8_t>;

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// A small file system of its own: a tmpfs of `bytes` (whole pages) mounted on the
// existing directory `dir`, in a mount namespace private to this test process, so that
// tests running at the same time never see it. Unmounted at the end (declare it after
// the TempDir that holds `dir`). Needs root; ok() is false, and error() says why, when
// it cannot be had.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  std::string error_;
};

// True in CI (CI=true): a fault the test cannot make for real there is a failure.
bool InCi();

// A test that needs a real cause it cannot get: a failure in CI, a skip (with the
// reason) elsewhere. Used inside a TEST body.
#define PETREL_REQUIRE_REAL_CAUSE(have, why)                       \
  do {                                                             \
    if (!(have)) {                                                 \
      if (::testing_support::InCi()) FAIL() << "in CI: " << (why); \
      GTEST_SKIP() << (why);                                       \
    }                                                              \
  } while (0)

// Creates the directories on the way as needed.
void WriteFile(const std::string& path, const ByteVec& bytes);
void WriteFile(const std::string& path, const std::string& text);
ByteVec ReadFile(const std::string& path);  // empty when missing
// The bytes as the characters of a string, one for one.
inline std::string Text(const ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }
// `text` with every `from` in it replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}
bool PathExists(const std::string& path);
void MakeDirs(const std::string& path);

// Every regular file below `dir`, relative path -> content.
std::map<std::string, ByteVec> SnapshotTree(const std::string& dir);

// Bytes of a little-endian word or long, for expected records written in tests.
inline void PutWord(ByteVec& b, size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLong(ByteVec& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
// A counted string: length byte, characters, zero up to capacity.
inline void PutString(ByteVec& b, size_t off, size_t capacity, const std::string& s) {
  size_t n = s.size() < capacity ? s.size() : capacity;
  b[off] = static_cast<uint8_t>(n);
  for (size_t i = 0; i < capacity; ++i) b[off + 1 + i] = i < n ? static_cast<uint8_t>(s[i]) : 0;
}

}  // namespace testing_support
