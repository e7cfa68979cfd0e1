// petrel-bridge's reading of what comes from inside the emulator: a request file of
// any bytes is either refused with a reason or holds only what a DOS command line
// can (identity, wait, current directory and tail within their limits, no control
// bytes), and its parameters have no blanks. A request that is let run for node
// C:\NODE1\ of a small drive full of links (into the other node, off the drive) runs
// in a directory on the drive free of links, from where petrel's own reading of its
// parameter 8 is node 1 itself, on disk. The way back from a transcript never grows
// beyond two bytes per input byte, and a CP437 text written as UTF-8 glyphs comes
// back byte for byte.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bridge/protocol.h"
#include "bridge/request_place.h"
#include "common/cp437.h"
#include "common/directory_text.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_identity.h"

using namespace common;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Drive C: of the place check: NODE1 and NODE2 (with MSGBASE), SUB, and links
// NODE1/L to NODE2/MSGBASE, NODE1/N to NODE2, NODE1/SELF to NODE1, SUB/OUT off the
// drive, NODE2/BACK to NODE1. Made once, in a new temporary directory.
struct Drive {
  std::string root;
  platform::FileIdentity node1;
  Drive() {
    namespace fs = std::filesystem;
    char base[] = "/tmp/petrel-fuzz-bridge-XXXXXX";
    if (mkdtemp(base) == nullptr) std::abort();
    char real[PATH_MAX];
    if (realpath(base, real) == nullptr) std::abort();
    std::string top = real;
    root = top + "/c";
    for (const char* d : {"/c/NODE1", "/c/NODE2/MSGBASE", "/c/SUB", "/c/Node3", "/off"})
      fs::create_directories(top + d);
    fs::create_directory_symlink(root + "/NODE2/MSGBASE", root + "/NODE1/L");
    fs::create_directory_symlink(root + "/NODE2", root + "/NODE1/N");
    fs::create_directory_symlink(root + "/NODE1", root + "/NODE1/SELF");
    fs::create_directory_symlink(top + "/off", root + "/SUB/OUT");
    fs::create_directory_symlink("../NODE1", root + "/NODE2/BACK");
    setenv("PETREL_DRIVES", ("C=" + root + ";D=" + root + "/SUB").c_str(), 1);
    platform::ReloadDriveTable();
    node1 = *platform::DirectoryIdentity(root + "/NODE1");
  }
};

// What petrel itself makes of parameter 8 when it runs in `workingDirectory`: the
// directory that holds the QUICKCFG.DAT it reads, on disk.
std::optional<platform::FileIdentity> PetrelsConfigurationDirectory(
    const std::string& workingDirectory, const std::string& parameter8) {
  int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(back >= 0);
  Check(chdir(workingDirectory.c_str()) == 0);
  platform::Result<platform::ResolvedPath> config =
      platform::ResolveDosPath(DirectoryText(parameter8) + "QUICKCFG.DAT");
  std::optional<platform::FileIdentity> id;
  if (config.ok()) {
    const std::string& native = config.value().nativePath;
    std::string dir = native.substr(0, native.rfind('/'));
    id = platform::DirectoryIdentity(dir.empty() ? "/" : dir);
  }
  Check(fchdir(back) == 0);
  close(back);
  return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Drive drive;
  std::string input(reinterpret_cast<const char*>(data), size);

  auto parsed = bridge::ParseRequest(input);
  if (parsed.ok()) {
    const bridge::Request* request = &parsed.value();
    Check(bridge::RequestIdentity(input) == request->identity);
    Check(request->identity.size() >= bridge::kMinIdentityDigits &&
          request->identity.size() <= bridge::kMaxIdentityDigits);
    for (char c : request->identity) Check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    Check(request->waitSeconds >= 1 && request->waitSeconds <= 999);
    Check(request->currentDirectory.size() <= bridge::kMaxDirectoryBytes);
    Check(request->tail.size() <= bridge::kMaxTailBytes);
    for (char c : request->tail) Check(static_cast<unsigned char>(c) >= 0x20 || c == '\t');
    for (const std::string& p : bridge::SplitTail(request->tail)) {
      Check(!p.empty());
      Check(p.find(' ') == std::string::npos && p.find('\t') == std::string::npos);
    }
    std::string absolute =
        platform::AbsoluteDosPath(common::DirectoryText(request->tail), request->currentDirectory);
    Check(absolute.size() >= 2 && absolute[1] == ':');

    auto checked = bridge::CheckRequestPlace(*request, "C:\\NODE1\\", drive.node1);
    if (checked.ok()) {
      const bridge::RequestPlace& place = checked.value();
      // On the drive, free of links, and from there petrel reads node 1's QUICKCFG.DAT.
      const std::string& wd = place.workingDirectory;
      Check(wd.compare(0, drive.root.size(), drive.root) == 0 &&
            (wd.size() == drive.root.size() || wd[drive.root.size()] == '/'));
      char real[PATH_MAX];
      Check(realpath(wd.c_str(), real) != nullptr && wd == real);
      std::string parameter8 = place.parameters.size() >= 8 ? place.parameters[7] : "";
      std::optional<platform::FileIdentity> config = PetrelsConfigurationDirectory(wd, parameter8);
      Check(config && *config == drive.node1);
    } else {
      std::string refusal = bridge::PlaceRefusalWords(checked.failure());
      Check(!refusal.empty());
      for (char c : refusal) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
  } else {
    Check(!bridge::RequestFaultWords(parsed.failure()).empty());
    // The identity it tells is the one its first two lines hold.
    Check(parsed.failure().identity == bridge::RequestIdentity(input));
  }

  std::string cp437 = bridge::TranscriptToCp437(input);
  Check(cp437.size() <= 2 * input.size());

  // The input as CP437 text: its glyphs as UTF-8, as the screen's transcript writes
  // them (byte 0, a blank, and LF and CR left out), come back as the same bytes.
  std::string text, utf8;
  for (char c : input) {
    auto b = static_cast<uint8_t>(c);
    if (b == 0 || b == 10 || b == 13) continue;
    text += c;
    AppendCp437Glyph(utf8, b);
  }
  Check(bridge::TranscriptToCp437(utf8) == text);
  return 0;
}
