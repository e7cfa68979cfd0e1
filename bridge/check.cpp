#include "bridge/check.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "bridge/protocol.h"
#include "bridge/request_place.h"
#include "bridge/server.h"
#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/directory_hold.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_identity.h"
#include "platform/find_first.h"
#include "platform/held_files.h"

namespace bridge {

using platform::Printable;

namespace {

void Say(const std::string& line) { std::printf("%s\n", line.c_str()); }

// Runs `petrel --version` and answers what went wrong, or nothing.
std::string PetrelProblem(const std::string& petrel) {
  std::string reason;
  std::string program = platform::RunnableProgram(petrel, reason);
  if (program.empty()) return petrel + ": " + reason;
  platform::ChildProcess child;
  std::string error;
  if (!child.Start(program, {"--version"}, "/", {}, error)) return error;
  std::string out;
  platform::ChildOutcome ended;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    child.ReadOutput(out, 4096);
    if (child.Ended(ended)) break;
    if (std::chrono::steady_clock::now() > until) {
      child.Kill();
      return program + " --version did not end within 10 s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child.ReadLastOutput(out, 4096);
  if (!ended.exited || ended.code != 0 || out.rfind("petrel ", 0) != 0)
    return program + " --version did not answer as petrel does";
  return {};
}

}  // namespace

int Check(const std::string& petrel, const std::vector<std::string>& nodeDirs) {
  bool ready = true;
  std::vector<std::string> problems;
  std::vector<std::string> texts = ServedNodeTexts(nodeDirs, problems);
  for (const std::string& p : problems) {
    Say(p);
    if (p.find("twice") == std::string::npos) ready = false;
  }
  std::vector<std::pair<std::string, platform::FileIdentity>> seen;
  for (const std::string& dos : texts) {
    auto [head, real] = LookUpNode(dos);
    if (!real) {
      Say(head + "not ready: no such directory; make it (it is where PETREL.COM writes the call)");
      ready = false;
      continue;
    }
    if (real->dosPath.empty()) {
      Say(head + "not ready: it leads to " + Printable(real->nativePath) +
          ", on no drive of PETREL_DRIVES");
      ready = false;
      continue;
    }
    const platform::FileIdentity& id = real->identity;
    bool twice = false;
    for (auto& [other, otherId] : seen)
      if (otherId == id) {
        Say(head + "the same directory as " + other + "; served once");
        twice = true;
      }
    if (twice) continue;
    seen.emplace_back(dos, id);
    std::vector<std::string> missing;
    platform::DirectoryHold hold;
    std::string reason;
    switch (hold.Take(real->nativePath, reason)) {
      case platform::HoldResult::kHeld: break;
      case platform::HoldResult::kNotLockable:
        hold.Take(real->nativePath, reason, false);
        Say(head + "note: the file system takes no lock there (" + reason +
            "); a second bridge on it would not be noticed");
        break;
      case platform::HoldResult::kHeldElsewhere:
        missing.push_back(
            "another petrel-bridge already serves it (stop that one first, or "
            "leave it this node)");
        break;
      default: missing.push_back("cannot open it: " + reason);
    }
    if (hold.held()) {
      std::string writable = platform::WritableProblem(hold);
      if (!writable.empty())
        missing.push_back("the bridge cannot write there (" + writable +
                          "); give its user write access");
      platform::EntryFacts cfg = platform::LookAtEntry(hold, "QUICKCFG.DAT");
      if (cfg.kind == platform::EntryKind::kNone) {
        std::optional<std::string> spelled = platform::FindEntryIgnoringCase(hold, "QUICKCFG.DAT");
        if (spelled) cfg = platform::LookAtEntry(hold, *spelled);
      }
      if (cfg.kind != platform::EntryKind::kRegular)
        missing.push_back("no QUICKCFG.DAT there; run petrelset in " + dos);
    }
    if (missing.empty()) {
      Say(head + "ready");
    } else {
      std::string line = head + "not ready: ";
      for (size_t i = 0; i < missing.size(); ++i) line += (i ? "; " : "") + missing[i];
      Say(line);
      ready = false;
    }
  }
  std::string petrelProblem = PetrelProblem(petrel);
  if (petrelProblem.empty()) {
    Say("petrel " + petrel + ": runs");
  } else {
    Say("petrel: not ready: " + Printable(petrelProblem));
    ready = false;
  }
  // PETREL.COM is looked for at the root of each drive, where the set-up puts it; it
  // may lie elsewhere, so this says what it sees and decides nothing.
  std::string found;
  for (const platform::DriveEntry& drive : platform::DriveTable()) {
    std::string at = std::string{drive.letter, ':', '\\'} + "PETREL.COM";
    if (platform::FindFirst(at)) found += (found.empty() ? "" : ", ") + at;
  }
  Say(found.empty() ? "PETREL.COM: not at the root of any drive (fine if the door step names "
                      "it elsewhere)"
                    : "PETREL.COM: " + found);
  Say(ready ? "every node is ready" : "not every node is ready");
  return ready ? 0 : 1;
}

}  // namespace bridge
