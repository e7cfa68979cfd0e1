#include "bridge/check.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "bridge/protocol.h"
#include "bridge/request_place.h"
#include "bridge/served_node.h"
#include "bridge/setup_advice.h"
#include "common/common_routines.h"
#include "common/path_diagnostics.h"
#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/directory_hold.h"
#include "platform/directory_watch.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_identity.h"
#include "platform/find_first.h"
#include "platform/held_files.h"
#include "records/quickcfg_dat.h"

namespace bridge {

using platform::Printable;

namespace {

void Say(const std::string& line) { std::printf("%s\n", line.c_str()); }

// Runs `petrel --version` and answers what went wrong, or nothing.
std::string PetrelProblem(const std::string& petrel) {
  auto runnable = platform::RunnableProgram(petrel);
  if (!runnable.ok()) return petrel + ": " + runnable.failure().reason;
  const std::string& program = runnable.value();
  auto started = platform::ChildProcess::Start(program, {"--version"}, "/", {});
  if (!started.ok()) return started.failure().reason;
  platform::ChildProcess& child = started.value();
  std::string out, errors;
  platform::ChildOutcome ended;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    child.ReadOutput(out, 4096);
    child.ReadErrors(errors, 4096);
    if (child.Ended(ended)) break;
    if (std::chrono::steady_clock::now() > until) {
      child.Kill();
      return program + " --version did not end within 10 s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child.ReadLastOutput(out, 4096);
  child.ReadLastErrors(errors, 4096);
  // Its first line of standard error, when it said why.
  std::string said = errors.substr(0, errors.find_first_of("\r\n"));
  if (!ended.exited || ended.code != 0 || out.rfind("petrel ", 0) != 0)
    return program + " --version did not answer as petrel does" +
           (said.empty() ? "" : " (it said: " + Printable(said) + ")");
  return {};
}

// A note when the node's QUICKCFG.DAT holds a message base that is not a full path
// ("MB\", "\QBBS\MB\"): petrel resolves it from the directory (or on the drive) each
// call runs in, which need not be the node's, so the second copy of the drop files
// may go elsewhere or nowhere. Empty when it is full, or the file cannot be read.
std::string MessageBaseNote(const platform::DirectoryHold& hold, const std::string& cfgName,
                            const std::string& nodeDos) {
  auto read = platform::ReadRegularFile(hold, cfgName, records::QbbsConfig::Size);
  if (!read.ok()) return {};
  const std::string& content = read.value().content;
  auto config = records::RecordFromBytes<records::QbbsConfig::Format>(
      records::ConstBytes(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
  std::string base(
      common::DirectoryUpToNul(records::Get(config, records::QbbsConfig::MessageBasePath)));
  common::StoredPathBase from = common::BaseOfStoredPath(base);
  if (base.empty() || from == common::StoredPathBase::kFull) return {};
  std::string fromNode = platform::ResolveDosPath(base, nodeDos).absoluteDosPath;
  return "note: QUICKCFG.DAT's message base " + Printable(base) +
         (from == common::StoredPathBase::kCurrentDrive
              ? " names no drive, so petrel takes it on the drive each call runs on"
              : " is not a full path, so petrel takes it from the directory each call runs in") +
         " (from the node directory it is " + Printable(fromNode) +
         "); run petrelset there again and answer a full path";
}

}  // namespace

int Check(const std::string& petrel, const std::vector<std::string>& nodeDirs) {
  bool ready = true;
  // An entry refused, or no table at all, leaves no node ready; the other entries
  // the table cannot take are only said.
  for (const DriveTableLine& line : DriveTableAdvice()) {
    bool blocks = line.refused || line.unset;
    Say((blocks ? "not ready: " : "note: ") + line.text);
    if (blocks) ready = false;
  }
  std::vector<std::string> problems;
  std::vector<std::string> texts = ServedNodeTexts(nodeDirs, problems);
  for (const std::string& p : problems) {
    Say(p);
    if (p.find("twice") == std::string::npos) ready = false;
  }
  std::vector<std::pair<std::string, platform::FileIdentity>> seen;
  for (const std::string& dos : texts) {
    auto [head, native, real] = LookUpNode(dos);
    if (!real) {
      Say(head + "not ready: " + MissingNodeAdvice(dos, native));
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
    auto taken = platform::DirectoryHold::Take(real->nativePath);
    if (taken.ok()) {
      if (!taken.value().lockOnDirectory().empty())
        Say(head + "note: " + Printable(taken.value().lockOnDirectory()));
    } else {
      std::string reason = taken.failure().reason;
      switch (taken.failure().problem) {
        case platform::HoldProblem::kNotLockable:
          Say(head + "note: it cannot be held exclusively (" + Printable(reason) +
              "); a second bridge on it would not be noticed");
          taken = platform::DirectoryHold::Take(real->nativePath, false);
          break;
        case platform::HoldProblem::kHeldElsewhere:
          missing.push_back(
              "another petrel-bridge of this user already serves it (stop that one first, or "
              "leave it this node)");
          break;
        default: missing.push_back("cannot open it: " + reason);
      }
    }
    if (taken.ok()) {
      const platform::DirectoryHold& hold = taken.value();
      if (auto others = platform::CheckNoOtherWriters(hold); !others.ok())
        missing.push_back(
            RootRefusal(real->nativePath, platform::OtherWritersWords(others.failure())));
      auto watch = platform::DirectoryWatch::Start(hold);
      if (!watch.ok() || !watch.value().notifies())
        Say(head + "note: the bridge is not told of new files there (" +
            (watch.ok() ? watch.value().silence() : watch.failure().reason) +
            "); it looks by name every 50 ms" + (watch.ok() ? "" : ", until a watch can be had"));
      if (auto writable = platform::CheckWritable(hold); !writable.ok())
        missing.push_back("the bridge cannot write there (" + writable.failure().reason +
                          "); give its user write access");
      std::string cfgName = "QUICKCFG.DAT";
      platform::EntryFacts cfg = platform::LookAtEntry(hold, cfgName);
      std::optional<std::string> unlisted;  // why it could not be looked for in another case
      if (cfg.kind == platform::EntryKind::kNone) {
        auto spelled = platform::FindEntryIgnoringCase(hold, cfgName);
        if (!spelled.ok()) {
          unlisted = spelled.failure().reason;
        } else if (spelled.value()) {
          cfgName = *spelled.value();
          cfg = platform::LookAtEntry(hold, cfgName);
        }
      }
      if (unlisted) {
        missing.push_back("it cannot be listed (" + Printable(*unlisted) +
                          "), so QUICKCFG.DAT is not looked for in another case");
      } else if (cfg.kind != platform::EntryKind::kRegular) {
        missing.push_back("no QUICKCFG.DAT there; run petrelset in " + dos);
      } else if (std::string note = MessageBaseNote(hold, cfgName, dos); !note.empty()) {
        Say(head + note);
      }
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
