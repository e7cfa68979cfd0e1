#include "bridge/call_under_way.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "bridge/answer.h"
#include "bridge/node.h"
#include "bridge/protocol.h"
#include "bridge/request_place.h"
#include "common/configuration_directory.h"
#include "platform/console.h"
#include "platform/program_arguments.h"

namespace bridge {

using platform::Printable;

namespace {

// A line petrel writes to its standard error is logged cut to this.
constexpr size_t kMaxErrorLineBytes = 300;
// A petrel still running when its caller's wait is over is asked to end (SIGTERM to
// its process group), and this much later ended outright: a call never holds its node
// more than this beyond the wait.
constexpr std::chrono::milliseconds kEndGrace{2000};

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The cause of a line petrel wrote to its standard error: the line with each run of
// digits as one '#', so that one failure said again and again (with a count, a time or
// a process number in it) is one cause.
std::string ErrorLineCause(const std::string& line) {
  std::string cause = "stderr: ";
  for (char c : line)
    if (c < '0' || c > '9')
      cause += c;
    else if (cause.back() != '#')
      cause += '#';
  return cause;
}

// petrel's standard error, line by line, into the log through the bound of the node's
// lines (a petrel failing at once, called again and again, would flood it); a line
// longer than kMaxErrorLineBytes is cut. With `last` (petrel has ended) the start of
// a line left is logged as well.
void LogPetrelErrors(Node& node, bool last) {
  std::string& errors = node.call.errors;
  size_t from = 0;
  while (from < errors.size()) {
    size_t end = errors.find('\n', from);
    size_t next = end + 1;
    if (end == std::string::npos) {
      if (!last && errors.size() - from <= kMaxErrorLineBytes) break;
      end = next = errors.size();
    }
    std::string line = errors.substr(from, std::min(end - from, kMaxErrorLineBytes));
    from = next;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    line = Printable(line);
    node.lines.Log(ErrorLineCause(line), node.callName() + ": " + line);
  }
  errors.erase(0, from);
}

void Refuse(Node& node, const std::string& reason) {
  std::string screen = "petrel-bridge: request refused: " + reason + "\r\n";
  std::string outcome = Answer(node, kExitRefused, screen);
  node.lines.Log("refused", node.callName() + ": refused: " + reason + "; " + outcome);
}

// Once petrel has ended: what its output and its standard error still hold, without
// waiting for a descendant that holds them.
void TakeLastOf(Node& node) {
  node.call.child->ReadLastOutput(node.call.screen, kMaxScreenBytes);
  node.call.child->ReadLastErrors(node.call.errors, kMaxScreenBytes);
  LogPetrelErrors(node, true);
}

void FinishCall(Node& node, const platform::ChildOutcome& ended) {
  CallUnderWay& call = node.call;
  int exitCode;
  std::string outcome;
  std::string screen = TranscriptToCp437(call.screen);
  if (call.killAt) {
    // Ended by the bridge, whatever it answered to that.
    exitCode = kExitNotRun;
    outcome =
        "petrel ended by the bridge: " + call.endWhy + ", answered " + std::to_string(exitCode);
    screen += "petrel-bridge: petrel was ended: " + call.endWhy + "\r\n";
  } else if (ended.exited) {
    exitCode = ended.code;
    outcome = "exit " + std::to_string(exitCode);
  } else {
    exitCode = kExitNotRun;
    outcome = "petrel ended by signal " + std::to_string(ended.signal) + ", answered " +
              std::to_string(exitCode);
  }
  std::string answered = Answer(node, exitCode, screen);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", SecondsSince(call.start));
  node.lines.Log("call", node.callName() + " user " + Printable(call.user) + ": " + outcome +
                             " in " + seconds + "; " + answered);
  call.child.reset();
}

// A call that runs past its caller's wait, or while the bridge stops, is asked to end
// and then ended outright: it never holds its node, nor the bridge, for long.
void EndOverdueCall(Node& node, size_t at, std::vector<Leftover>& leftovers) {
  CallUnderWay& call = node.call;
  auto now = Clock::now();
  if (!call.killAt) {
    if (now < call.endBy) return;
    call.child->AskToEnd();
    call.killAt = now + kEndGrace;
    return;
  }
  if (now < *call.killAt) return;
  call.child->Kill();
  TakeLastOf(node);
  platform::ChildOutcome ended;
  if (!call.child->Ended(ended))
    leftovers.push_back({std::move(call.child), at, node.callName(), now});
  FinishCall(node, platform::ChildOutcome{});
}

}  // namespace

void StartCall(Node& node, const TakenRequest& taken, const std::string& petrel) {
  CallUnderWay& call = node.call;
  call.identity = taken.identity;
  call.key = taken.key;
  call.user.clear();
  if (!taken.parsed.ok()) {
    Refuse(node, RequestFaultWords(taken.parsed.failure()));
    return;
  }
  platform::Result<RequestPlace, PlaceRefusal> checked =
      CheckRequestPlace(taken.parsed.value(), node.served.dos, node.served.hold->identity());
  if (!checked.ok()) {
    Refuse(node, PlaceRefusalWords(checked.failure()));
    return;
  }
  const RequestPlace& place = checked.value();
  call.user = place.parameters.size() >= 3 ? place.parameters[2] : "";
  call.start = Clock::now();
  call.endBy = taken.seenAt + std::chrono::seconds(taken.waitSeconds);
  call.endWhy = "it had not ended when its caller's wait of " + std::to_string(taken.waitSeconds) +
                " s was over";
  call.killAt.reset();
  call.screen.clear();
  call.errors.clear();
  // PETREL.COM keeps the screen up on the board's side: petrel itself does not pause.
  // petrel reads and writes only in the node directory checked, whatever its
  // parameter 8 leads to by the time it runs.
  // Run as root for a board's users, it keeps petrel off everything but the drives.
  std::vector<std::pair<std::string, std::string>> environment = {
      {"PETREL_PAUSE", "0"},
      {common::kCheckedDirectoryVariable,
       common::CheckedDirectoryText(node.served.hold->identity())}};
  if (platform::RunsAsRoot()) environment.push_back({common::kOnlyOnDrivesVariable, "1"});
  // petrel reads its parameters back as the DOS texts of the request.
  std::vector<std::string> parameters;
  for (const std::string& p : place.parameters) parameters.push_back(platform::NativeArgumentOf(p));
  auto child = platform::ChildProcess::Start(petrel, parameters, place.workingDirectory,
                                             environment, &place.workingIdentity);
  if (!child.ok()) {
    const std::string& error = child.failure().reason;
    std::string outcome = Answer(node, kExitNotRun, "petrel-bridge: " + error + "\r\n");
    node.lines.Log(
        "call", node.callName() + " user " + Printable(call.user) + ": " + error + "; " + outcome);
    return;
  }
  call.child = std::make_unique<platform::ChildProcess>(std::move(child).value());
}

void ReadCallOutput(Node& node, bool outputReady, bool errorsReady) {
  if (outputReady) node.call.child->ReadOutput(node.call.screen, kMaxScreenBytes);
  if (errorsReady) {
    node.call.child->ReadErrors(node.call.errors, kMaxScreenBytes);
    LogPetrelErrors(node, false);
  }
}

void FollowCall(Node& node, size_t at, std::vector<Leftover>& leftovers) {
  platform::ChildOutcome ended;
  // Finished once petrel has ended, with what its output holds by then: all that
  // petrel wrote (a descendant that still holds the output is not waited for).
  if (node.call.child->Ended(ended)) {
    TakeLastOf(node);
    FinishCall(node, ended);
  } else {
    EndOverdueCall(node, at, leftovers);
  }
}

void ReapLeftovers(std::vector<Node>& nodes, std::vector<Leftover>& leftovers) {
  auto now = Clock::now();
  for (auto it = leftovers.begin(); it != leftovers.end();) {
    platform::ChildOutcome ended;
    long pid = it->child->processId();
    if (it->child->Ended(ended)) {
      if (it->said)
        Log(it->call + ": petrel (process " + std::to_string(pid) + ") has gone at last");
      it = leftovers.erase(it);
      continue;
    }
    if (!it->said && now - it->killedAt >= kGoneWithin) {
      it->said = true;
      nodes[it->node].lines.Log(
          "not gone",
          it->call + ": petrel (process " + std::to_string(pid) +
              ") has not gone 1 s after it was killed (held in the kernel, or by a "
              "debugger); the node is served meanwhile, the process reaped once it goes");
    }
    ++it;
  }
}

}  // namespace bridge
