// The DOS path resolver over arbitrary path texts, against a small tree made once:
// drive C: and drive D: are two host directories, the current directory lies inside
// C:. Whatever the text, a resolved path never leads outside its drive's host
// directory, as the host sees the path (the system calls stop at the first NUL).
// find-first and the wildcard match run on the same texts.
//
// Each input is resolved inside the tree, and the process's current directory and
// environment are as they were before and after it: libFuzzer writes the corpus and
// the findings under the paths it was given, which may be relative.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/dos_path_internal.h"
#include "platform/dos_wildcard.h"
#include "platform/drive_table.h"
#include "platform/find_first.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string gC, gD;

void MakeTree() {
  const std::string& base = fuzz_support::ScratchDir("paths");
  gC = std::filesystem::weakly_canonical(base).string() + "/c";
  gD = std::filesystem::weakly_canonical(base).string() + "/d";
  for (const char* f : {"/TAG/STATUS.DAT", "/TAG/Data/user.lst", "/TAG/data/USER.LST",
                        "/qbbs/QUICKCFG.DAT", "/Hudson/msginfo.bbs", "/A.B.C", "/noext"})
    fuzz_support::WriteBytes(gC + f, "x");
  fuzz_support::WriteBytes(gD + "/ONE/TWO/three.txt", "x");
  // The drive table is read once, from a PETREL_DRIVES set only while it is read.
  const char* was = std::getenv("PETREL_DRIVES");
  std::string before = was != nullptr ? was : "";
  setenv("PETREL_DRIVES", ("C=" + gC + ";D=" + gD + ";e=" + base + "/missing").c_str(), 1);
  platform::ReloadDriveTable();
  if (was != nullptr) {
    setenv("PETREL_DRIVES", before.c_str(), 1);
  } else {
    unsetenv("PETREL_DRIVES");
  }
}

// The current directory is the tree's for as long as it lives, then the one before.
class InTheTree {
 public:
  InTheTree() : back_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (back_ < 0 || chdir((gC + "/TAG/Data").c_str()) != 0) fuzz_support::Finding("chdir");
  }
  ~InTheTree() {
    if (fchdir(back_) != 0) fuzz_support::Finding("cannot go back to the directory before");
    close(back_);
  }
  InTheTree(const InTheTree&) = delete;
  InTheTree& operator=(const InTheTree&) = delete;

 private:
  int back_;
};

// The host path as the kernel reads it: up to the first NUL, "." and ".." applied.
std::string AsLinuxSeesIt(const std::string& path) {
  std::string_view p(path.c_str());
  std::vector<std::string_view> stack;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && p[i] == '/') ++i;
    size_t start = i;
    while (i < p.size() && p[i] != '/') ++i;
    std::string_view part = p.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    stack.push_back(part);
  }
  std::string out;
  for (auto part : stack) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

// True when a component of the path names a device, which is refused (error 5) and
// found by find-first, as DOS finds it.
bool NamesADevice(std::string_view text) {
  std::string_view path = platform::UpToNul(text);
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  for (const std::string& part : platform::SplitComponents(path, platform::kDosSeparators)) {
    std::string name = platform::DosName(part);
    if (name != "." && name != ".." && platform::IsDosDeviceName(name)) return true;
  }
  return false;
}

bool Below(const std::string& path, const std::string& root) {
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gC.empty()) MakeTree();
  InTheTree inTheTree;
  std::string text(reinterpret_cast<const char*>(data), size);

  platform::Result<platform::ResolvedPath> resolved = platform::ResolveDosPath(text);
  int dosError = resolved.ok() ? 0 : resolved.failure().dosError;
  if (resolved.ok()) {
    std::string seen = AsLinuxSeesIt(resolved.value().nativePath);
    bool onADrive = false;
    for (const platform::DriveEntry& drive : platform::DriveTable())
      onADrive = onADrive || Below(seen, drive.root);
    if (!onADrive) {
      fuzz_support::Finding("the path leads outside its drive: " + seen);
    }
  } else if (dosError != 3 && !(dosError == 5 && NamesADevice(text))) {
    fuzz_support::Finding("resolution error " + std::to_string(dosError));
  }

  bool found = platform::FindFirst(text);
  // An existing entry found by a pattern without wildcards lies on a drive (a device
  // is found wherever it is named).
  if (found && text.find_first_of("*?") == std::string::npos && dosError != 0 && dosError != 5)
    fuzz_support::Finding("find-first found a path on an invalid drive");

  size_t cut = text.find('|');
  if (cut != std::string::npos) {
    std::string_view pattern(text.data(), cut), name(text.data() + cut + 1, text.size() - cut - 1);
    bool a = platform::WildcardMatch(pattern, name);
    // Matching ignores ASCII case.
    std::string upper(name);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (a != platform::WildcardMatch(pattern, upper))
      fuzz_support::Finding("wildcard match depends on case");
  }
  return 0;
}
