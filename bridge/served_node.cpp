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
  platform::Result<platform::ResolvedPath> resolved = platform::ResolveDosPath(dos);
  std::string native = resolved.ok() ? resolved.value().nativePath : resolved.failure().nativePath;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return {dos + " (" + Printable(native) + "): ", native, platform::RealDirectoryOf(native)};
}

std::vector<std::string> ServedNodeTexts(const std::vector<std::string>& given,
                                         std::vector<std::string>& problems) {
  std::vector<std::string> texts;
  for (const std::string& dir : given) {
    std::string text = NodeText(dir);
    if (text.size() < 3 || text[1] != ':' || text[2] != '\\' ||
        !platform::ResolveDosPath(text).ok()) {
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
  if (!full && node.hold.held()) {
    // The host path found last time, when it still leads to the directory held: a
    // look that reads no directory (resolving the DOS path may, for a name the host
    // spells in another case).
    std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(node.native);
    if (real && !real->dosPath.empty() && real->identity == node.hold.identity())
      return NodeCheck::kServed;
  }
  platform::Result<platform::ResolvedPath> resolved = platform::ResolveDosPath(node.dos);
  if (!resolved.ok()) {
    node.hold.Release();
    SetProblem(node,
               "not on a drive of PETREL_DRIVES (" + resolved.failure().reason + "); not served");
    return NodeCheck::kNotServed;
  }
  node.native = StripSlash(resolved.value().nativePath);
  std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(node.native);
  if (!real) {
    node.hold.Release();
    node.watch.Stop();
    SetProblem(node, MissingNodeAdvice(node.dos, node.native) + "; served once it exists");
    return NodeCheck::kNotServed;
  }
  if (real->dosPath.empty()) {
    node.hold.Release();
    node.watch.Stop();
    SetProblem(node, Printable(node.native) + " leads to " + Printable(real->nativePath) +
                         ", on no drive of PETREL_DRIVES; not served");
    return NodeCheck::kNotServed;
  }
  const platform::FileIdentity& id = real->identity;
  if (node.hold.held() && node.hold.identity() == id) return NodeCheck::kServed;
  if (node.hold.held())
    Log(node.dos + ": now names another directory (" + Printable(real->nativePath) + ")");
  node.hold.Release();
  node.watch.Stop();
  if (std::optional<std::string> other = servedAs(id)) {
    SetProblem(node, "the same directory as " + *other + ", served once as that");
    return NodeCheck::kNotServed;
  }
  std::string reason;
  switch (node.hold.Take(real->nativePath, reason)) {
    case platform::HoldResult::kHeld:
      if (!reason.empty()) Log(node.dos + ": " + Printable(reason) + "; served all the same");
      break;
    case platform::HoldResult::kHeldElsewhere:
      SetProblem(node, "another petrel-bridge of this user already serves " +
                           Printable(real->nativePath) + "; left to it");
      return NodeCheck::kNotServed;
    case platform::HoldResult::kNoDirectory:
      SetProblem(node, MissingNodeAdvice(node.dos, node.native) + "; served once it exists");
      return NodeCheck::kNotServed;
    case platform::HoldResult::kNotLockable:
      // Served all the same, as before there were holds; the sysop is told.
      Log(node.dos + ": cannot be held exclusively (" + reason +
          "); served, but another bridge on it would not be noticed");
      if (node.hold.Take(real->nativePath, reason, false) != platform::HoldResult::kHeld ||
          !(node.hold.identity() == id)) {
        node.hold.Release();
        return NodeCheck::kNotServed;
      }
      break;
    case platform::HoldResult::kFailed:
      SetProblem(node, "cannot open " + Printable(real->nativePath) + ": " + reason +
                           "; tried again every second");
      return NodeCheck::kNotServed;
  }
  // Run as root, the bridge would read and write there for whoever else may write it.
  if (std::string others = platform::OtherWritersProblem(node.hold); !others.empty()) {
    node.hold.Release();
    SetProblem(node, RootRefusal(real->nativePath, others));
    return NodeCheck::kNotServed;
  }
  // A half answer of an earlier run, and a request to stop left by one.
  platform::RemoveEntry(node.hold, kAnswerTempName);
  platform::RemoveEntry(node.hold, kStopName);
  std::string watchReason;
  bool watched = node.watch.Start(node.hold, watchReason);
  std::string writable = platform::WritableProblem(node.hold);
  node.problem.clear();
  if (!writable.empty())
    Log(node.dos + ": directory not writable (" + Printable(real->nativePath) + "): " + writable);
  else
    Log("serving " + node.dos + " (" + Printable(real->nativePath) + ")" +
        (watched ? "" : "; looked at every 50 ms (" + watchReason + ")"));
  return NodeCheck::kNewlyServed;
}

bool WatchAgain(ServedNode& node) {
  if (!node.hold.held() || node.watch.Running()) return false;
  std::string reason;
  if (!node.watch.Start(node.hold, reason)) return false;
  Log(node.dos + ": told of new files again (a watch could be had)");
  return true;
}

}  // namespace bridge
