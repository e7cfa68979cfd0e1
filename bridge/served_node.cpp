/*
 * Turns a node's DOS path into a directory the bridge holds, and keeps that hold true while the
 * disk changes underneath. FindNode resolves the path and follows its links, OpenNode takes the
 * hold, and CheckNode runs both in that order, keeping the hold, the watch and the problem last
 * logged in ServedNode. What goes wrong travels as a NodeFault and becomes text only in
 * ServingWords or CheckWords. WatchAgain acts only on a node that CheckNode left held but without
 * a watch.
 */
#include "bridge/served_node.h"

#include "bridge/protocol.h"
#include "bridge/setup_advice.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/held_files.h"

namespace bridge {

using platform::Printable;

namespace {

// "/srv/node1//" becomes "/srv/node1"; a lone "/" stays, since stripping it would leave no path at
// all.
std::string StripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Says once what keeps the node from being served (again when it changes).
void SetProblem(ServedNode& node, const std::string& problem) {
  // The words themselves are compared, so a changed reason inside them counts as a new problem and
  // is logged again.
  if (problem != node.problem && !problem.empty()) Log(node.dos + ": " + problem);
  node.problem = problem;
}

}  // namespace

// A path that does not resolve still gets a head and a native path, taken from the failure, so the
// caller can always begin its line.
NodeLookUp LookUpNode(const std::string& dos) {
  platform::Result<platform::ResolvedPath> resolved = platform::ResolveDosPath(dos);
  std::string native =
      StripSlash(resolved.ok() ? resolved.value().nativePath : resolved.failure().nativePath);
  return {dos + " (" + Printable(native) + "): ", native, platform::RealDirectoryOf(native)};
}

// Tells three failures apart in the order they can be known: no drive for the path, no directory
// there, a directory outside the drives. Only the last fills `leadsTo`.
platform::Result<FoundNode, NodeFault> FindNode(const std::string& dos) {
  platform::Result<platform::ResolvedPath> resolved = platform::ResolveDosPath(dos);
  if (!resolved.ok()) {
    const platform::Failure& why = resolved.failure();
    return NodeFault{NodeProblem::kNotOnADrive, StripSlash(why.nativePath), {}, why.reason};
  }
  std::string native = StripSlash(resolved.value().nativePath);
  std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(native);
  if (!real) return NodeFault{NodeProblem::kMissing, native, {}, {}};
  // An empty dosPath means no drive covers the real directory, as when a link on a drive points
  // outside it.
  if (real->dosPath.empty())
    return NodeFault{NodeProblem::kOffTheDrives, native, real->nativePath, {}};
  return FoundNode{native, *real};
}

platform::Result<platform::DirectoryHold, NodeFault> OpenNode(const FoundNode& found,
                                                              const ServedAs& servedAs,
                                                              const NodeNotes& notes) {
  const std::string& path = found.real.nativePath;
  auto fault = [&](NodeProblem problem, std::string detail) {
    return NodeFault{problem, found.native, path, std::move(detail)};
  };
  // Asked before a hold is tried, so two nodes of this bridge leading to one directory are
  // reported as that, not as a failed hold.
  if (std::optional<std::string> other = servedAs(found.real.identity))
    return fault(NodeProblem::kSameDirectory, *other);
  platform::Result<platform::DirectoryHold, platform::HoldFailure> taken =
      platform::DirectoryHold::Take(path);
  if (taken.ok()) {
    // A lock named here does not stop the hold; it is only passed on as a note.
    if (!taken.value().lockOnDirectory().empty())
      notes({NodeNoteKind::kHeldWithNote, taken.value().lockOnDirectory()});
    return std::move(taken).value();
  }
  const platform::HoldFailure& failure = taken.failure();
  switch (failure.problem) {
    case platform::HoldProblem::kHeldElsewhere:
      return fault(NodeProblem::kHeldElsewhere, failure.reason);
    case platform::HoldProblem::kNoDirectory:
      return fault(NodeProblem::kGoneWhenHeld, failure.reason);
    case platform::HoldProblem::kNotLockable: {
      // Held without a lock, as before there were holds; the sysop is told.
      notes({NodeNoteKind::kNotLockable, failure.reason});
      // The second argument asks for the hold without the lock that was just refused.
      platform::Result<platform::DirectoryHold, platform::HoldFailure> opened =
          platform::DirectoryHold::Take(path, false);
      if (!opened.ok()) return fault(NodeProblem::kNotHeldAgain, opened.failure().reason);
      // With no lock taken, the path may have come to name another directory since FindNode
      // looked, so the identity is compared before the hold is handed out.
      if (!(opened.value().identity() == found.real.identity))
        return fault(NodeProblem::kNotHeldAgain, {});
      return std::move(opened).value();
    }
    case platform::HoldProblem::kFailed: break;
  }
  return fault(NodeProblem::kCannotOpen, failure.reason);
}

// The words carry no node name, as SetProblem puts it in front. Empty words make CheckNode log
// nothing and leave the stored problem as it was.
std::string ServingWords(const NodeFault& fault, const std::string& dos) {
  switch (fault.problem) {
    case NodeProblem::kNotOnADrive:
      return "not on a drive of PETREL_DRIVES (" + fault.detail + "); not served";
    case NodeProblem::kMissing:
    case NodeProblem::kGoneWhenHeld:
      return MissingNodeAdvice(dos, fault.native) + "; served once it exists";
    case NodeProblem::kOffTheDrives:
      return Printable(fault.native) + " leads to " + Printable(fault.leadsTo) +
             ", on no drive of PETREL_DRIVES; not served";
    case NodeProblem::kSameDirectory:
      return "the same directory as " + fault.detail + ", served once as that";
    case NodeProblem::kHeldElsewhere:
      return "another petrel-bridge of this user already serves " + Printable(fault.leadsTo) +
             "; left to it";
    case NodeProblem::kCannotOpen:
      return "cannot open " + Printable(fault.leadsTo) + ": " + fault.detail +
             "; tried again every second";
    case NodeProblem::kNotHeldAgain: return {};  // said as not held exclusively
  }
  return {};
}

// Unlike ServingWords, says nothing of later tries, and reports a directory gone when held as one
// that cannot be opened, with the reason.
std::string CheckWords(const NodeFault& fault, const std::string& dos) {
  switch (fault.problem) {
    case NodeProblem::kNotOnADrive: return "not on a drive of PETREL_DRIVES (" + fault.detail + ")";
    case NodeProblem::kMissing: return MissingNodeAdvice(dos, fault.native);
    case NodeProblem::kOffTheDrives:
      return "it leads to " + Printable(fault.leadsTo) + ", on no drive of PETREL_DRIVES";
    case NodeProblem::kSameDirectory:
      return "the same directory as " + fault.detail + "; served once";
    case NodeProblem::kHeldElsewhere:
      return "another petrel-bridge of this user already serves it (stop that one first, or "
             "leave it this node)";
    case NodeProblem::kGoneWhenHeld:
    case NodeProblem::kCannotOpen:
    case NodeProblem::kNotHeldAgain: return "cannot open it: " + fault.detail;
  }
  return {};
}

// Hold and watch are dropped together on every way out that does not serve the node, so a watch
// never outlives its hold.
NodeCheck CheckNode(ServedNode& node, const ServedAs& servedAs, bool full) {
  if (!full && node.hold) {
    // The host path found last time, when it still leads to the directory held: a
    // look that reads no directory (resolving the DOS path may, for a name the host
    // spells in another case).
    std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(node.native);
    // A mismatch is no fault yet: it falls through to the full look, which decides what the DOS
    // path names now.
    if (real && !real->dosPath.empty() && real->identity == node.hold->identity())
      return NodeCheck::kServed;
  }
  // With the hold gone, the next check cannot take the short way above and resolves the DOS path
  // afresh.
  auto notServed = [&](const NodeFault& fault) {
    node.hold.reset();
    node.watch.reset();
    if (std::string words = ServingWords(fault, node.dos); !words.empty()) SetProblem(node, words);
    return NodeCheck::kNotServed;
  };
  platform::Result<FoundNode, NodeFault> found = FindNode(node.dos);
  if (!found.ok()) {
    // For a path on no drive, the host path last resolved is kept.
    if (found.failure().problem != NodeProblem::kNotOnADrive) node.native = found.failure().native;
    return notServed(found.failure());
  }
  node.native = found.value().native;
  const platform::RealDirectory& real = found.value().real;
  // The host path may have changed while the directory is the same; hold and watch then stay, and
  // nothing is logged or cleaned up again.
  if (node.hold && node.hold->identity() == real.identity) return NodeCheck::kServed;
  if (node.hold)
    Log(node.dos + ": now names another directory (" + Printable(real.nativePath) + ")");
  // The old directory is let go before the new one is tried, so a failure below cannot leave the
  // node served from the wrong place.
  node.hold.reset();
  node.watch.reset();
  auto notes = [&](const NodeNote& note) {
    if (note.kind == NodeNoteKind::kHeldWithNote)
      Log(node.dos + ": " + Printable(note.reason) + "; served all the same");
    else
      Log(node.dos + ": cannot be held exclusively (" + note.reason +
          "); served, but another bridge on it would not be noticed");
  };
  platform::Result<platform::DirectoryHold, NodeFault> held =
      OpenNode(found.value(), servedAs, notes);
  if (!held.ok()) return notServed(held.failure());
  // Stored first because the checks below work on the held directory; nothing is removed or
  // watched there until the check for other writers has passed.
  node.hold = std::move(held).value();
  // Run as root, the bridge would read and write there for whoever else may write it.
  if (auto others = platform::CheckNoOtherWriters(*node.hold); !others.ok()) {
    // The watch was already reset above, so only the hold is left to drop.
    node.hold.reset();
    SetProblem(node, RootRefusal(real.nativePath, platform::OtherWritersWords(others.failure())));
    return NodeCheck::kNotServed;
  }
  // A half answer of an earlier run, and a request to stop left by one (nothing there
  // is what is usual).
  (void)platform::RemoveEntry(*node.hold, kAnswerTempName);
  (void)platform::RemoveEntry(*node.hold, kStopName);
  // Started before kNewlyServed makes the caller look by name: a request already there is found by
  // that look, a later one is told by the watch.
  auto watch = platform::DirectoryWatch::Start(*node.hold);
  // No watch, or one that does not notify, is no failure: the node is polled, and this reason goes
  // into the log line.
  std::string watchReason = watch.ok() ? watch.value().silence() : watch.failure().reason;
  if (watch.ok()) node.watch = std::move(watch).value();
  auto writable = platform::CheckWritable(*node.hold);
  // Cleared so that the same problem, should it come back later, is logged anew.
  node.problem.clear();
  if (!writable.ok())
    Log(node.dos + ": directory not writable (" + Printable(real.nativePath) +
        "): " + writable.failure().reason);
  else
    Log("serving " + node.dos + " (" + Printable(real.nativePath) + ")" +
        (node.notified() ? "" : "; looked at every 50 ms (" + watchReason + ")"));
  return NodeCheck::kNewlyServed;
}

// StopAskedFor uses the hold once the kind is kRegular, so it relies on the default facts not
// being a regular file.
platform::EntryFacts ServedNode::LookAt(const std::string& name) const {
  return hold ? platform::LookAtEntry(*hold, name) : platform::EntryFacts{};
}

// A node whose watch exists but does not notify is left alone; only a missing watch is tried
// again.
bool WatchAgain(ServedNode& node) {
  if (!node.hold || node.watch) return false;
  auto watch = platform::DirectoryWatch::Start(*node.hold);
  if (!watch.ok()) return false;
  node.watch = std::move(watch).value();
  // The silent watch stays in place, so later calls stop at the first test until CheckNode resets
  // it.
  if (!node.notified()) return false;
  Log(node.dos + ": told of new files again (a watch could be had)");
  return true;
}

}  // namespace bridge
