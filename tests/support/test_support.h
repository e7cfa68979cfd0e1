// Helpers for tests: temporary board directories, file bytes, and running the real
// programs as child processes with their output captured.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// Creates the directories on the way as needed.
void WriteFile(const std::string& path, const ByteVec& bytes);
void WriteFile(const std::string& path, const std::string& text);
ByteVec ReadFile(const std::string& path);  // empty when missing
bool PathExists(const std::string& path);
void MakeDirs(const std::string& path);

// Every regular file below `dir`, relative path -> content.
std::map<std::string, ByteVec> SnapshotTree(const std::string& dir);

struct RunResult {
  int exitCode = -1;      // the exit status, or 128 + signal
  std::string out;        // standard output
  std::string err;        // standard error
};

struct RunOptions {
  std::vector<std::string> args;                 // without argv[0]
  std::map<std::string, std::string> env;        // set on top of the inherited environment
  std::vector<std::string> unsetEnv;             // removed from it
  std::string input;                             // fed to standard input, then closed
  std::string cwd;                               // empty: inherited
  int timeoutSeconds = 120;                      // killed after that
  int sigintAfterMs = -1;                        // send SIGINT after this many ms
};

RunResult RunProgram(const std::string& binary, const RunOptions& options);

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
