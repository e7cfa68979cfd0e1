#include "bridge/served_node.h"

#include <algorithm>

#include "bridge/protocol.h"
#include "bridge/setup_advice.h"
#include "common/common_routines.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/held_files.h"

namespace bridge {

using platform::Printable;

namespace {

std::string StripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The node directory as served: "C:\QBBS\NODE1\", whatever the spelling given.
std::string NodeText(const std::string& given) {
  return common::DirectoryText(common::Backslashes(given));
}

// Says once what keeps the node from being served (again when it changes).
void SetProblem(ServedNode& node, const std::string& problem) {
  if (problem != node.problem && !problem.empty()) Log(node.dos + ": " + problem);
  node.problem = problem;
}

}  // namespace

NodeLookUp LookUpNode(const std::string& dos) {
  std::string native = platform::ResolveDosPath(dos).nativePath;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return {dos + " (" + Printable(native) + "): ", native, platform::RealDirectoryOf(native)};
}

std::vector<std::string> ServedNodeTexts(const std::vector<std::string>& given,
                                         std::vector<std::string>& problems) {
  std::vector<std::string> texts;
  for (const std::string& dir : given) {
    std::string text = NodeText(dir);
    if (text.size() < 3 || text[1] != ':' || text[2] != '\\' ||
        platform::ResolveDosPath(text).dosError != 0) {
      problems.push_back(Printable(text) + ": not a full DOS path on a drive of PETREL_DRIVES");
      continue;
    }
    if (std::find(texts.begin(), texts.end(), text) != texts.end()) {
      problems.push_back(Printable(text) + ": named twice, served once");
      continue;
    }
    texts.push_back(text);
  }
  return texts;
}

NodeCheck CheckNode(ServedNode& node, const ServedAs& servedAs, bool full) {
  if (!full && node.hold) {
    // The host path found last time, when it still leads to the directory held: a
    // look that reads no directory (resolving the DOS path may, for a name the host
    // spells in another case).
    std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(node.native);
    if (real && !real->dosPath.empty() && real->identity == node.hold->identity())
      return NodeCheck::kServed;
  }
  platform::ResolvedPath resolved = platform::ResolveDosPath(node.dos);
  if (resolved.dosError != 0) {
    node.hold.reset();
    SetProblem(node, "not on a drive of PETREL_DRIVES (" + resolved.reason + "); not served");
    return NodeCheck::kNotServed;
  }
  node.native = StripSlash(resolved.nativePath);
  std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(node.native);
  if (!real) {
    node.hold.reset();
    node.watch.reset();
    SetProblem(node, MissingNodeAdvice(node.dos, node.native) + "; served once it exists");
    return NodeCheck::kNotServed;
  }
  if (real->dosPath.empty()) {
    node.hold.reset();
    node.watch.reset();
    SetProblem(node, Printable(node.native) + " leads to " + Printable(real->nativePath) +
                         ", on no drive of PETREL_DRIVES; not served");
    return NodeCheck::kNotServed;
  }
  const platform::FileIdentity& id = real->identity;
  if (node.hold && node.hold->identity() == id) return NodeCheck::kServed;
  if (node.hold)
    Log(node.dos + ": now names another directory (" + Printable(real->nativePath) + ")");
  node.hold.reset();
  node.watch.reset();
  if (std::optional<std::string> other = servedAs(id)) {
    SetProblem(node, "the same directory as " + *other + ", served once as that");
    return NodeCheck::kNotServed;
  }
  auto taken = platform::DirectoryHold::Take(real->nativePath);
  if (!taken.ok()) {
    const std::string reason = taken.failure().reason;
    switch (taken.failure().problem) {
      case platform::HoldProblem::kHeldElsewhere:
        SetProblem(node, "another petrel-bridge of this user already serves " +
                             Printable(real->nativePath) + "; left to it");
        return NodeCheck::kNotServed;
      case platform::HoldProblem::kNoDirectory:
        SetProblem(node, MissingNodeAdvice(node.dos, node.native) + "; served once it exists");
        return NodeCheck::kNotServed;
      case platform::HoldProblem::kNotLockable:
        // Served all the same, as before there were holds; the sysop is told.
        Log(node.dos + ": cannot be held exclusively (" + reason +
            "); served, but another bridge on it would not be noticed");
        taken = platform::DirectoryHold::Take(real->nativePath, false);
        if (!taken.ok() || !(taken.value().identity() == id)) return NodeCheck::kNotServed;
        break;
      case platform::HoldProblem::kFailed:
        SetProblem(node, "cannot open " + Printable(real->nativePath) + ": " + reason +
                             "; tried again every second");
        return NodeCheck::kNotServed;
    }
  }
  node.hold = std::move(taken).value();
  if (!node.hold->lockOnDirectory().empty())
    Log(node.dos + ": " + Printable(node.hold->lockOnDirectory()) + "; served all the same");
  // Run as root, the bridge would read and write there for whoever else may write it.
  if (auto others = platform::CheckNoOtherWriters(*node.hold); !others.ok()) {
    node.hold.reset();
    SetProblem(node, RootRefusal(real->nativePath, platform::OtherWritersWords(others.failure())));
    return NodeCheck::kNotServed;
  }
  // A half answer of an earlier run, and a request to stop left by one (nothing there
  // is what is usual).
  (void)platform::RemoveEntry(*node.hold, kAnswerTempName);
  (void)platform::RemoveEntry(*node.hold, kStopName);
  auto watch = platform::DirectoryWatch::Start(*node.hold);
  std::string watchReason = watch.ok() ? watch.value().silence() : watch.failure().reason;
  if (watch.ok()) node.watch = std::move(watch).value();
  auto writable = platform::CheckWritable(*node.hold);
  node.problem.clear();
  if (!writable.ok())
    Log(node.dos + ": directory not writable (" + Printable(real->nativePath) +
        "): " + writable.failure().reason);
  else
    Log("serving " + node.dos + " (" + Printable(real->nativePath) + ")" +
        (node.notified() ? "" : "; looked at every 50 ms (" + watchReason + ")"));
  return NodeCheck::kNewlyServed;
}

platform::EntryFacts ServedNode::LookAt(const std::string& name) const {
  return hold ? platform::LookAtEntry(*hold, name) : platform::EntryFacts{};
}

bool WatchAgain(ServedNode& node) {
  if (!node.hold || node.watch) return false;
  auto watch = platform::DirectoryWatch::Start(*node.hold);
  if (!watch.ok()) return false;
  node.watch = std::move(watch).value();
  if (!node.notified()) return false;
  Log(node.dos + ": told of new files again (a watch could be had)");
  return true;
}

}  // namespace bridge
