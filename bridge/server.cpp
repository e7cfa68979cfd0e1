#include "bridge/server.h"

#include <algorithm>
#include <chrono>

#include "bridge/node.h"
#include "bridge/node_names.h"
#include "bridge/protocol.h"
#include "bridge/setup_advice.h"
#include "platform/held_files.h"
#include "platform/stop_signal.h"
#include "platform/wait_set.h"

namespace bridge {

namespace {

using std::chrono::milliseconds;

// How often a node directory that cannot tell of a new file is looked at by name.
constexpr milliseconds kPollInterval{50};
// Looks due this close together are taken in one wake-up.
constexpr milliseconds kLookSlack{10};
// How often a node directory that tells of new files is looked at all the same (a
// change the system did not report; a network drive that reports only its own).
constexpr milliseconds kWatchedLookInterval{1000};
// How often the node directory itself is looked up again by its DOS path (made since,
// replaced by a link, removed).
constexpr milliseconds kNodeCheckInterval{1000};
// How often that look goes through the DOS path from the drive's root, name by name
// (in between, the host path found last is checked to lead to the directory held).
constexpr milliseconds kFullNodeCheckInterval{10000};
// How often a node that is only polled looks for the request spelled in another case
// (a full read of the directory; DOS writes the name in upper case).
constexpr milliseconds kCaseBlindInterval{10000};
// How often the nodes' directories are looked at for petrel-bridge --stop's request.
constexpr milliseconds kStopLookInterval{250};
// Stopped (SIGTERM, SIGINT), the bridge gives the calls under way this long to end by
// themselves before they are asked to end: it has ended within kStopGrace + kEndGrace
// (4 s, within 5 s on a busy machine; the service unit's TimeoutStopSec allows 10).
constexpr milliseconds kStopGrace{2000};
// How often a running call is looked at to see whether petrel has ended (its output
// ending tells sooner, unless a descendant still holds it).
constexpr milliseconds kCallLookInterval{50};

// Looks the node directory up again (CheckNode); a node held just now is looked at for
// a request at once. False when it is not to be served now.
bool CheckNodeOf(Node& node, const std::vector<Node>& nodes, bool full = true) {
  auto servedAs = [&](const platform::FileIdentity& id) -> std::optional<std::string> {
    for (const Node& other : nodes)
      if (&other != &node && other.served.hold && other.served.hold->identity() == id)
        return other.served.dos;
    return std::nullopt;
  };
  NodeCheck check = CheckNode(node.served, servedAs, full);
  if (check == NodeCheck::kNewlyServed) node.intake.lookNow = true;
  return check != NodeCheck::kNotServed;
}

// A request file at the node's name not taken yet is read and answered: refused, or
// run by petrel.
void TakeRequest(Node& node, const std::vector<Node>& nodes, const std::string& petrel) {
  if (!NewRequestFile(node.intake, node.served, node.lines)) return;
  // The node directory is looked up again for each request: it may have been
  // replaced by a link since, or moved.
  if (!CheckNodeOf(node, nodes)) return;
  std::optional<TakenRequest> taken = ReadRequest(node.intake, node.served, node.lines);
  if (!taken) return;
  StartCall(node, *taken, petrel);
}

// The nodes to serve, each checked once before the first look.
std::vector<Node> StartNodes(const ServeOptions& options) {
  std::vector<GivenNodeFault> faults;
  std::vector<Node> nodes;
  for (const std::string& text : ServedNodeTexts(options.nodeDirs, faults)) {
    Node node;
    node.served.dos = text;
    nodes.push_back(std::move(node));
  }
  for (const GivenNodeFault& fault : faults)
    Log(GivenNodeLine(fault) + (ServedAllTheSame(fault.problem) ? "" : "; not served"));
  for (Node& node : nodes) CheckNodeOf(node, nodes);
  return nodes;
}

// One round over the nodes that are not busy: the node checks that are due, the
// case-blind look where no watch tells of new files, and the looks for a request that
// are due (or asked for), which start the calls.
void LookAtNodes(std::vector<Node>& nodes, bool stopping, const std::string& petrel) {
  auto now = Clock::now();
  for (Node& node : nodes) {
    node.lines.HeldLinesCounted();
    RequestIntake& intake = node.intake;
    ServedNode& served = node.served;
    if (node.busy() && intake.lookNow) {
      // Only noted, to be taken once the call ends.
      intake.lookNow = false;
      NoteSeen(intake, served.LookAt(intake.name));
    }
    if (stopping || node.busy()) continue;
    if (now >= served.nextCheck) {
      served.nextCheck = now + kNodeCheckInterval;
      bool full = now >= served.nextFullCheck;
      if (full) served.nextFullCheck = now + kFullNodeCheckInterval;
      if (!CheckNodeOf(node, nodes, full)) continue;
      // A request put there in another spelling before the watch began is looked
      // for once.
      if (WatchAgain(served)) LookIgnoringCase(intake, served, node.lines);
    }
    if (!served.hold) continue;
    if (!served.notified() && now >= intake.nextCaseBlindLook) {
      intake.nextCaseBlindLook = now + kCaseBlindInterval;
      LookIgnoringCase(intake, served, node.lines);
    }
    // Looks due within a few milliseconds are taken together: one wake-up for all.
    if (intake.lookNow || now + kLookSlack >= intake.nextLook) {
      intake.lookNow = false;
      intake.nextLook = now + (served.notified() ? kWatchedLookInterval : kPollInterval);
      TakeRequest(node, nodes, petrel);
    }
  }
}

// What the bridge waits on: each node's watch and each running call's output and
// standard error, at the places `watchAt`, `outputAt` and `errorsAt` tell.
struct Waits {
  platform::WaitSet set;
  std::vector<size_t> watchAt, outputAt, errorsAt;
};

// Idles until a node's directory tells of a change, a call's output comes, or the
// next look is due.
void WaitForWork(const std::vector<Node>& nodes, const std::vector<Leftover>& leftovers,
                 Waits& waits) {
  waits.watchAt.assign(nodes.size(), 0);
  waits.outputAt.assign(nodes.size(), 0);
  waits.errorsAt.assign(nodes.size(), 0);
  auto next = Clock::now() + kNodeCheckInterval;
  // Killed just now, a petrel is soon gone; one that is not is looked at every second.
  for (const Leftover& leftover : leftovers)
    if (Clock::now() - leftover.killedAt < kGoneWithin)
      next = std::min(next, Clock::now() + kCallLookInterval);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    waits.watchAt[i] = waits.set.Add(node.served.watch ? node.served.watch->nativeHandle() : -1);
    waits.outputAt[i] = waits.set.Add(node.busy() ? node.call.child->outputHandle() : -1);
    waits.errorsAt[i] = waits.set.Add(node.busy() ? node.call.child->errorsHandle() : -1);
    if (node.busy())
      next = std::min(next, Clock::now() + kCallLookInterval);
    else if (node.served.hold)
      next = std::min(next, node.intake.nextLook);
  }
  auto timeout = std::chrono::duration_cast<milliseconds>(next - Clock::now()).count();
  waits.set.Wait(static_cast<int>(std::clamp<long long>(timeout, 0, kNodeCheckInterval.count())));
}

// What the wait brought: the new files a node's watch told of, and the running calls'
// output, each call finished once it ended and its screen is read.
void TakeWhatCame(std::vector<Node>& nodes, const Waits& waits, std::vector<Leftover>& leftovers) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node& node = nodes[i];
    if (waits.set.Ready(waits.watchAt[i])) TakeNewFiles(node.intake, node.served);
    if (!node.busy()) continue;
    ReadCallOutput(node, waits.set.Ready(waits.outputAt[i]), waits.set.Ready(waits.errorsAt[i]));
    FollowCall(node, i, leftovers);
  }
}

// Whether petrel-bridge --stop asked for a stop in a node's directory; its file is
// taken away.
bool StopAskedFor(const std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    if (node.served.LookAt(kStopName).kind != platform::EntryKind::kRegular) continue;
    (void)platform::RemoveEntry(*node.served.hold, kStopName);
    Log(std::string("asked to stop (") + kStopName + " in " + node.served.dos + ")");
    return true;
  }
  return false;
}

// Once a stop is asked for: each call under way is asked to end kStopGrace from now,
// unless its own wait ends sooner.
void StopCalls(std::vector<Node>& nodes) {
  auto by = Clock::now() + kStopGrace;
  for (Node& node : nodes)
    if (node.busy() && !node.call.killAt && by < node.call.endBy) {
      node.call.endBy = by;
      node.call.endWhy = "the bridge was stopped";
    }
}

}  // namespace

int Serve(const ServeOptions& options) {
  bool refused = false;
  for (const DriveTableLine& line : DriveTableAdvice()) {
    Log(line.text);
    refused = refused || line.refused;
  }
  if (refused) {
    Log("not started: PETREL_DRIVES holds an entry refused");
    return 2;
  }
  platform::CatchStopRequests();
  std::vector<Node> nodes = StartNodes(options);
  Log("running " + options.petrel + "; SIGTERM or SIGINT ends the service");
  bool stopAsked = false, stopSeen = false;
  std::vector<Leftover> leftovers;
  auto nextStopLook = Clock::now();
  for (;;) {
    bool anyBusy = std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.busy(); });
    if (!stopAsked && Clock::now() >= nextStopLook) {
      nextStopLook = Clock::now() + kStopLookInterval;
      stopAsked = StopAskedFor(nodes);
    }
    bool stopping = stopAsked || platform::StopRequested();
    if (stopping && !anyBusy) break;
    if (stopping && !stopSeen) {
      stopSeen = true;
      StopCalls(nodes);
    }
    LookAtNodes(nodes, stopping, options.petrel);
    Waits waits;
    WaitForWork(nodes, leftovers, waits);
    TakeWhatCame(nodes, waits, leftovers);
    ReapLeftovers(nodes, leftovers);
  }
  // What has still not gone is left to the system (killed, and never waited for).
  for (const Leftover& leftover : leftovers)
    Log(leftover.call + ": petrel (process " + std::to_string(leftover.child->processId()) +
        ") has still not gone; left to the system");
  Log("stopped");
  return 0;
}

}  // namespace bridge
