/*
 * Tries out a bridge set-up without serving any call and prints what it finds, one line per
 * finding. Check goes through the drive table, the node directories as given, each node that can
 * be found, the petrel program and finally the places where PETREL.COM may lie. Findings are of
 * two sorts: a "note" is only said, while a "not ready" also clears one shared flag, which decides
 * the last line and the exit code. A failed step does not end the run, so one run shows the
 * problems of all parts together.
 */
#include "bridge/check.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "bridge/node_names.h"
#include "bridge/protocol.h"
#include "bridge/request_place.h"
#include "bridge/served_node.h"
#include "bridge/setup_advice.h"
#include "common/directory_text.h"
#include "common/path_diagnostics.h"
#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/directory_hold.h"
#include "platform/directory_watch.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"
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
  // Run in "/" with no variables added, so the answer does not depend on any node directory.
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
    // Both pipes are emptied on every turn, before the end is looked for: a child that filled one
    // while nobody read it would block and never end.
    child.ReadOutput(out, 4096);
    child.ReadErrors(errors, 4096);
    if (child.Ended(ended)) break;
    if (std::chrono::steady_clock::now() > until) {
      child.Kill();
      return program + " --version did not end within 10 s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // petrel may have written between the last read in the loop and its end; this takes what is
  // left.
  child.ReadLastOutput(out, 4096);
  child.ReadLastErrors(errors, 4096);
  // Its first line of standard error, when it said why.
  std::string said = errors.substr(0, errors.find_first_of("\r\n"));
  // All three must hold: it exited by itself, with code 0, and its output starts with "petrel ".
  // The rfind with position 0 tests the start alone, so "usage: petrel " does not pass.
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
  // The stored field is cut at its first NUL, so leftover bytes after the path do not count as
  // part of it.
  std::string base(platform::UpToNul(records::Get(config, records::QbbsConfig::MessageBasePath)));
  common::StoredPathBase from = common::BaseOfStoredPath(base);
  if (base.empty() || from == common::StoredPathBase::kFull) return {};
  std::string fromNode = platform::AbsoluteDosPath(base, nodeDos);
  return "note: QUICKCFG.DAT's message base " + Printable(base) +
         (from == common::StoredPathBase::kCurrentDrive
              ? " names no drive, so petrel takes it on the drive each call runs on"
              : " is not a full path, so petrel takes it from the directory each call runs in") +
         " (from the node directory it is " + Printable(fromNode) +
         "); run petrelset there again and answer a full path";
}

}  // namespace

int Check(const std::string& petrel, const std::vector<std::string>& nodeDirs) {
  // Only ever cleared from here on, so a later success cannot hide an earlier failure.
  bool ready = true;
  // An entry refused, or no table at all, leaves no node ready; the other entries
  // the table cannot take are only said.
  for (const DriveTableLine& line : DriveTableAdvice()) {
    bool blocks = line.refused || line.unset;
    Say((blocks ? "not ready: " : "note: ") + line.text);
    if (blocks) ready = false;
  }
  std::vector<GivenNodeFault> faults;
  std::vector<std::string> texts = ServedNodeTexts(nodeDirs, faults);
  for (const GivenNodeFault& fault : faults) {
    Say(GivenNodeLine(fault));
    // A fault that still leaves the node served is printed but does not count against readiness.
    if (!ServedAllTheSame(fault.problem)) ready = false;
  }
  // The directories met so far, by identity and with the DOS name first used, so that two names
  // leading to one directory are noticed.
  std::vector<std::pair<std::string, platform::FileIdentity>> seen;
  for (const std::string& dos : texts) {
    platform::Result<FoundNode, NodeFault> found = FindNode(dos);
    if (!found.ok()) {
      Say(dos + " (" + Printable(found.failure().native) +
          "): not ready: " + CheckWords(found.failure(), dos));
      ready = false;
      continue;
    }
    const std::string head = dos + " (" + Printable(found.value().native) + "): ";
    const platform::RealDirectory& real = found.value().real;
    // Handed to OpenNode, which can then name the earlier node when this directory was already
    // met.
    auto seenAs = [&](const platform::FileIdentity& id) -> std::optional<std::string> {
      for (auto& [other, otherId] : seen)
        if (otherId == id) return other;
      return std::nullopt;
    };
    auto notes = [&](const NodeNote& note) {
      if (note.kind == NodeNoteKind::kHeldWithNote)
        Say(head + "note: " + Printable(note.reason));
      else
        Say(head + "note: it cannot be held exclusively (" + Printable(note.reason) +
            "); a second bridge on it would not be noticed");
    };
    platform::Result<platform::DirectoryHold, NodeFault> opened =
        OpenNode(found.value(), seenAs, notes);
    if (!opened.ok() && opened.failure().problem == NodeProblem::kSameDirectory) {
      // Served once, as that node: nothing more to check.
      Say(head + CheckWords(opened.failure(), dos));
      continue;
    }
    // Added only after OpenNode, or the node would be taken for a duplicate of itself. Added even
    // when opening failed, so a second name for the same directory is still recognised.
    seen.emplace_back(dos, real.identity);
    // Reasons are gathered rather than printed at once, so the node gets a single "not ready" line
    // naming them all.
    std::vector<std::string> missing;
    if (!opened.ok()) missing.push_back(CheckWords(opened.failure(), dos));
    // The checks below work through the hold, so a node that could not be opened reports just the
    // reason for that.
    if (opened.ok()) {
      const platform::DirectoryHold& hold = opened.value();
      if (auto others = platform::CheckNoOtherWriters(hold); !others.ok())
        missing.push_back(
            RootRefusal(real.nativePath, platform::OtherWritersWords(others.failure())));
      auto watch = platform::DirectoryWatch::Start(hold);
      // Either no watch could be started, or one was but does not notify. Both are a note, not a
      // reason against the node, since the bridge then finds requests by looking for them.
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
      // The exact name is tried first; the directory is searched for another spelling only when
      // nothing has that name.
      if (cfg.kind == platform::EntryKind::kNone) {
        auto spelled = platform::FindEntryIgnoringCase(hold, cfgName);
        if (!spelled.ok()) {
          unlisted = spelled.failure().reason;
        } else if (spelled.value()) {
          // The spelling found, such as "quickcfg.dat", replaces the name, because MessageBaseNote
          // below opens the file by it. The facts are taken again, as the earlier ones described
          // an absent entry.
          cfgName = *spelled.value();
          cfg = platform::LookAtEntry(hold, cfgName);
        }
      }
      // Tested before the kind: when the listing failed, the file may be there in another case, so
      // it must not be reported as missing.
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
  // petrel is tried once, after the nodes and whatever their state, as its result does not depend
  // on them.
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
    // The braces build a three-character root such as "C:\", so the path looked for is
    // "C:\PETREL.COM".
    std::string at = common::JoinDirectory(std::string{drive.letter, ':', '\\'}, "PETREL.COM");
    if (platform::FindFirst(at)) found += (found.empty() ? "" : ", ") + at;
  }
  Say(found.empty() ? "PETREL.COM: not at the root of any drive (fine if the door step names "
                      "it elsewhere)"
                    : "PETREL.COM: " + found);
  // The verdict takes in the drive table and petrel too: with all nodes ready but petrel failing
  // to run, this still says no and answers 1.
  Say(ready ? "every node is ready" : "not every node is ready");
  return ready ? 0 : 1;
}

}  // namespace bridge
