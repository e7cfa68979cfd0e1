#include "bridge/server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "bridge/protocol.h"
#include "bridge/request_place.h"
#include "bridge/setup_advice.h"
#include "common/common_routines.h"
#include "common/configuration_directory.h"
#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/directory_hold.h"
#include "platform/directory_watch.h"
#include "platform/dos_path.h"
#include "platform/file_identity.h"
#include "platform/held_files.h"
#include "platform/output_file.h"
#include "platform/program_arguments.h"
#include "platform/stop_signal.h"
#include "platform/wait_set.h"

namespace bridge {

using platform::Printable;

namespace {

using Clock = std::chrono::steady_clock;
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
// Log lines of one node and one cause: at most one in this time, the rest counted.
constexpr milliseconds kLineInterval{1000};
// How often the nodes' directories are looked at for petrel-bridge --stop's request.
constexpr milliseconds kStopLookInterval{250};
// More screen than this from petrel is not kept (it shows a screenful).
constexpr size_t kMaxScreenBytes = 64 * 1024;
// A line petrel writes to its standard error is logged cut to this.
constexpr size_t kMaxErrorLineBytes = 300;
// A request the bridge first saw longer ago than its wait and this margin is a call
// long gone.
constexpr std::chrono::seconds kStaleMargin{2};
// The wait of a request too malformed to say its own: PETREL.COM's default.
constexpr int kDefaultWaitSeconds = 15;
// A petrel still running when its caller's wait is over is asked to end (SIGTERM to
// its process group), and this much later ended outright: a call never holds its node
// more than this beyond the wait.
constexpr milliseconds kEndGrace{2000};
// Stopped (SIGTERM, SIGINT), the bridge gives the calls under way this long to end by
// themselves before they are asked to end: it has ended within kStopGrace + kEndGrace
// (4 s, within 5 s on a busy machine; the service unit's TimeoutStopSec allows 10).
constexpr milliseconds kStopGrace{2000};
// How often a running call is looked at to see whether petrel has ended (its output
// ending tells sooner, unless a descendant still holds it).
constexpr milliseconds kCallLookInterval{50};
// A petrel ended outright that has not gone this long after is said in the log (held
// in the kernel by a hung network mount, or by a debugger): its call is finished all
// the same, and the process reaped whenever it goes.
constexpr milliseconds kGoneWithin{1000};

// What tells one request file from another with the same name. The time its writer
// stamped is not enough: DOSBox-X stamps DOS's clock to 2 s, and a new file may get
// the inode of the one just removed; the host's own change time tells them apart.
struct FileKey {
  platform::FileIdentity identity;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  uint64_t size = 0;
  bool operator==(const FileKey&) const = default;
};

FileKey KeyOf(const platform::EntryFacts& f) {
  return {f.identity, f.modifiedNs, f.changedNs, f.size};
}

// The lines of one cause in one node: when the last was written, how many have been
// held back since, and the latest of those.
struct LineLimit {
  std::optional<Clock::time_point> last;
  int held = 0;
  std::string latest;
};

struct Node {
  std::string dos;                              // "C:\QBBS\NODE1\"
  std::string native;                           // its host directory as last resolved
  std::optional<platform::DirectoryHold> hold;  // while it is held
  // While it has a watch (one on a file system that cannot tell does not notify).
  std::optional<platform::DirectoryWatch> watch;
  std::string problem;  // what keeps it from being served, as last logged
  Clock::time_point nextNodeCheck, nextFullCheck, nextLook, nextCaseBlindLook;
  bool lookNow = true;
  std::string requestName = kRequestName;  // its spelling in the directory
  std::optional<FileKey> served;           // the request file last taken
  std::optional<FileKey> notRegular;       // the odd entry at the request's name last logged
  std::optional<FileKey> answerNotRegular;
  // The request file at the name, and when the bridge first saw it, by its own
  // clock: a file's time is the DOS clock's, which may be anything.
  std::optional<FileKey> seen;
  Clock::time_point seenAt;
  // The call under way.
  std::unique_ptr<platform::ChildProcess> child;
  std::string screen;
  std::string errors;  // petrel's standard error not yet logged: the start of a line
  std::string identity, user;
  FileKey key;
  Clock::time_point start;
  // When it is asked to end (its caller's wait over, or the bridge stopping), and why.
  Clock::time_point endBy;
  std::string endWhy;
  // Once asked, when it is ended outright.
  std::optional<Clock::time_point> killAt;
  // The log's repeated lines, by cause.
  std::map<std::string, LineLimit> lines;
  bool busy() const { return child != nullptr; }
  bool notified() const { return watch && watch->notifies(); }
};

// A petrel ended outright whose call is finished, but that had not gone by then: looked
// at without waiting until it has, so that it never holds its node nor the bridge.
struct Leftover {
  std::unique_ptr<platform::ChildProcess> child;
  size_t node;       // of the nodes served
  std::string call;  // CallName
  Clock::time_point killedAt;
  bool said = false;  // that it has not gone
};

void Log(const std::string& line) {
  std::string out = "petrel-bridge: " + line + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string StripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string CallName(const Node& node) { return node.dos + " call " + node.identity; }

// A line with the count of the others of its cause held back before it.
void LogCounted(const std::string& cause, const std::string& line, int others) {
  Log(line + (others > 0 ? " (" + std::to_string(others) + " more \"" + cause +
                               "\" lines held back before this one)"
                         : ""));
}

// A line of the node that may come again and again (one for each request file put
// there): at most one a second for each cause, the first at once; of those held back
// in its second, the latest is written once the second is over (HeldLinesCounted),
// with the count of the others.
void LogLimited(Node& node, const std::string& cause, const std::string& line) {
  LineLimit& limit = node.lines[cause];
  auto now = Clock::now();
  if (limit.last && now - *limit.last < kLineInterval) {
    ++limit.held;
    limit.latest = line;
    return;
  }
  LogCounted(cause, line, limit.held);
  limit.held = 0;
  limit.last = now;
}

// The latest line held back of each cause, with the count of the others, once its
// second is over: a cause that comes again and again takes a line a second. A cause
// whose second is over with nothing held back is forgotten (its next line is written
// at once, as it would be).
void HeldLinesCounted(Node& node) {
  auto now = Clock::now();
  for (auto it = node.lines.begin(); it != node.lines.end();) {
    LineLimit& limit = it->second;
    if (!limit.last || now - *limit.last < kLineInterval) {
      ++it;
      continue;
    }
    if (limit.held == 0) {
      it = node.lines.erase(it);
      continue;
    }
    LogCounted(it->first, limit.latest, limit.held - 1);
    limit.held = 0;
    limit.latest.clear();
    limit.last = now;
    ++it;
  }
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
  size_t from = 0;
  while (from < node.errors.size()) {
    size_t end = node.errors.find('\n', from);
    size_t next = end + 1;
    if (end == std::string::npos) {
      if (!last && node.errors.size() - from <= kMaxErrorLineBytes) break;
      end = next = node.errors.size();
    }
    std::string line = node.errors.substr(from, std::min(end - from, kMaxErrorLineBytes));
    from = next;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    line = Printable(line);
    LogLimited(node, ErrorLineCause(line), CallName(node) + ": " + line);
  }
  node.errors.erase(0, from);
}

// Says once what keeps the node from being served (again when it changes).
void SetProblem(Node& node, const std::string& problem) {
  if (problem != node.problem && !problem.empty()) Log(node.dos + ": " + problem);
  node.problem = problem;
}

// Looks the node directory up again by its DOS path and makes sure the bridge holds
// the very directory it names, on a drive. False when it is not to be served now.
bool CheckNode(Node& node, std::vector<Node>& nodes, bool full = true) {
  if (!full && node.hold) {
    // The host path found last time, when it still leads to the directory held: a
    // look that reads no directory (resolving the DOS path may, for a name the host
    // spells in another case).
    std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(node.native);
    if (real && !real->dosPath.empty() && real->identity == node.hold->identity()) return true;
  }
  platform::ResolvedPath resolved = platform::ResolveDosPath(node.dos);
  if (resolved.dosError != 0) {
    node.hold.reset();
    SetProblem(node, "not on a drive of PETREL_DRIVES (" + resolved.reason + "); not served");
    return false;
  }
  node.native = StripSlash(resolved.nativePath);
  std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(node.native);
  if (!real) {
    node.hold.reset();
    node.watch.reset();
    SetProblem(node, MissingNodeAdvice(node.dos, node.native) + "; served once it exists");
    return false;
  }
  if (real->dosPath.empty()) {
    node.hold.reset();
    node.watch.reset();
    SetProblem(node, Printable(node.native) + " leads to " + Printable(real->nativePath) +
                         ", on no drive of PETREL_DRIVES; not served");
    return false;
  }
  const platform::FileIdentity& id = real->identity;
  if (node.hold && node.hold->identity() == id) return true;
  if (node.hold)
    Log(node.dos + ": now names another directory (" + Printable(real->nativePath) + ")");
  node.hold.reset();
  node.watch.reset();
  for (const Node& other : nodes)
    if (&other != &node && other.hold && other.hold->identity() == id) {
      SetProblem(node, "the same directory as " + other.dos + ", served once as that");
      return false;
    }
  auto taken = platform::DirectoryHold::Take(real->nativePath);
  if (!taken.ok()) {
    const std::string reason = taken.failure().reason;
    switch (taken.failure().problem) {
      case platform::HoldProblem::kHeldElsewhere:
        SetProblem(node, "another petrel-bridge of this user already serves " +
                             Printable(real->nativePath) + "; left to it");
        return false;
      case platform::HoldProblem::kNoDirectory:
        SetProblem(node, MissingNodeAdvice(node.dos, node.native) + "; served once it exists");
        return false;
      case platform::HoldProblem::kNotLockable:
        // Served all the same, as before there were holds; the sysop is told.
        Log(node.dos + ": cannot be held exclusively (" + reason +
            "); served, but another bridge on it would not be noticed");
        taken = platform::DirectoryHold::Take(real->nativePath, false);
        if (!taken.ok() || !(taken.value().identity() == id)) return false;
        break;
      case platform::HoldProblem::kFailed:
        SetProblem(node, "cannot open " + Printable(real->nativePath) + ": " + reason +
                             "; tried again every second");
        return false;
    }
  }
  node.hold = std::move(taken).value();
  if (!node.hold->lockOnDirectory().empty())
    Log(node.dos + ": " + Printable(node.hold->lockOnDirectory()) + "; served all the same");
  // Run as root, the bridge would read and write there for whoever else may write it.
  if (auto others = platform::CheckNoOtherWriters(*node.hold); !others.ok()) {
    node.hold.reset();
    SetProblem(node, RootRefusal(real->nativePath, platform::OtherWritersWords(others.failure())));
    return false;
  }
  // A half answer of an earlier run, and a request to stop left by one.
  // (Nothing there is what is usual.)
  (void)platform::RemoveEntry(*node.hold, kAnswerTempName);
  (void)platform::RemoveEntry(*node.hold, kStopName);
  auto watch = platform::DirectoryWatch::Start(*node.hold);
  std::string watchReason = watch.ok() ? watch.value().silence() : watch.failure().reason;
  if (watch.ok()) node.watch = std::move(watch).value();
  bool watched = node.notified();
  auto writable = platform::CheckWritable(*node.hold);
  node.problem.clear();
  node.lookNow = true;
  if (!writable.ok())
    Log(node.dos + ": directory not writable (" + Printable(real->nativePath) +
        "): " + writable.failure().reason);
  else
    Log("serving " + node.dos + " (" + Printable(real->nativePath) + ")" +
        (watched ? "" : "; looked at every 50 ms (" + watchReason + ")"));
  return true;
}

// The rare look for the request spelt in another case (a full read of the directory),
// where no watch tells of its name.
void LookIgnoringCase(Node& node) {
  if (platform::LookAtEntry(*node.hold, kRequestName).kind == platform::EntryKind::kNone) {
    auto spelled = platform::FindEntryIgnoringCase(*node.hold, kRequestName);
    if (!spelled.ok())
      LogLimited(node, "not listed",
                 node.dos + ": " + kRequestName +
                     " in another case not looked for: " + Printable(node.native) +
                     " cannot be listed: " + Printable(spelled.failure().reason));
    else if (spelled.value())
      node.requestName = *spelled.value();
  }
  node.lookNow = true;
}

// A node looked at by name because no watch could be had (the system's limit was
// reached) is told of new files again once one can be had; a request put there in
// another spelling before the watch began is looked for once.
void WatchAgain(Node& node) {
  if (!node.hold || node.watch) return;
  auto watch = platform::DirectoryWatch::Start(*node.hold);
  if (!watch.ok()) return;
  node.watch = std::move(watch).value();
  if (node.notified()) {
    Log(node.dos + ": told of new files again (a watch could be had)");
    LookIgnoringCase(node);
  }
}

// Why the request taken is no longer there to be answered, or empty while it is (the
// same file): the caller withdrew it, or another request took its place (the call
// of another node whose door step names the same directory; its answer would be
// the first call's drop files).
std::string NoLongerRequested(const Node& node) {
  platform::EntryFacts f = platform::LookAtEntry(*node.hold, node.requestName);
  if (f.kind == platform::EntryKind::kRegular && KeyOf(f) == node.key) return "";
  if (f.kind == platform::EntryKind::kNone) return "the request was withdrawn";
  return "another request took its place (two nodes naming this directory?)";
}

// Builds the answer in an output file made in the held node directory: created anew
// at PETREL.ATM and moved over PETREL.ANS at its close, so the DOS side never opens
// half an answer. Nothing is written once the caller has withdrawn the request.
// Answers what became of it, for the log line.
std::string Answer(Node& node, int exitCode, const std::string& screen) {
  if (std::string gone = NoLongerRequested(node); !gone.empty()) return "not answered: " + gone;
  // What stands at the answer's names is never opened; anything odd there is said.
  for (const char* name : {kAnswerTempName, kAnswerName}) {
    platform::EntryKind kind = platform::LookAtEntry(*node.hold, name).kind;
    if (kind != platform::EntryKind::kNone && kind != platform::EntryKind::kRegular)
      LogLimited(node, std::string("odd ") + name,
                 node.dos + ": " + name + " is " + platform::EntryKindName(kind) +
                     ", not a regular file: never opened");
  }
  platform::OutputFile answer;
  platform::IoResult result =
      platform::CreateOutputFileIn(answer, *node.hold, kAnswerName, kAnswerTempName);
  if (result.ok()) {
    platform::WriteBytes(answer, FormatAnswer(node.identity, exitCode, screen));
    result = platform::CloseOutputFile(answer);
  }
  if (!result.ok()) {
    // The entry the failure met, and the system's reason.
    std::string reason =
        result.nativePath.empty() ? result.reason : result.nativePath + ": " + result.reason;
    return "the answer could not be written: " + Printable(reason);
  }
  return "answered";
}

void Refuse(Node& node, const std::string& reason) {
  std::string screen = "petrel-bridge: request refused: " + reason + "\r\n";
  std::string outcome = Answer(node, kExitRefused, screen);
  LogLimited(node, "refused", CallName(node) + ": refused: " + reason + "; " + outcome);
}

// Notes when the bridge first saw the request file that stands at the name now.
void NoteSeen(Node& node, const platform::EntryFacts& facts) {
  if (facts.kind != platform::EntryKind::kRegular) return;
  if (node.seen == KeyOf(facts)) return;
  node.seen = KeyOf(facts);
  node.seenAt = Clock::now();
}

void TakeRequest(Node& node, std::vector<Node>& nodes, const std::string& petrel) {
  platform::EntryFacts facts = platform::LookAtEntry(*node.hold, node.requestName);
  if (facts.kind == platform::EntryKind::kNone) {
    node.requestName = kRequestName;
    node.notRegular.reset();
    return;
  }
  if (facts.kind != platform::EntryKind::kRegular) {
    // Never opened (a FIFO or a device would hold the bridge up); said once for each.
    if (node.notRegular != KeyOf(facts))
      LogLimited(node, "not a regular file",
                 node.dos + ": " + node.requestName + " is " + platform::EntryKindName(facts.kind) +
                     ", not a regular file: not read (served again once it is gone)");
    node.notRegular = KeyOf(facts);
    return;
  }
  node.notRegular.reset();
  NoteSeen(node, facts);
  if (node.served && *node.served == KeyOf(facts)) return;

  // The node directory is looked up again for each request: it may have been
  // replaced by a link since, or moved.
  if (!CheckNode(node, nodes)) return;
  auto read = platform::ReadRegularFile(*node.hold, node.requestName, kMaxRequestBytes);
  if (!read.ok()) {
    LogLimited(node, "unreadable",
               node.dos + ": cannot read the request: " + Printable(read.failure().reason));
    node.served = KeyOf(read.failure().facts);
    return;
  }
  facts = read.value().facts;
  const std::string& file = read.value().content;
  node.served = KeyOf(facts);
  node.key = KeyOf(facts);
  std::optional<std::string> identity = RequestIdentity(file);
  if (!identity) {
    (void)platform::RemoveEntry(*node.hold, node.requestName);
    LogLimited(node, "no request",
               node.dos + ": removed " + node.requestName +
                   ", which is no request (it holds no identity)");
    return;
  }
  node.identity = *identity;
  node.user.clear();

  // An answer to this very request, from an earlier run of the bridge.
  auto earlier = platform::ReadRegularFile(*node.hold, kAnswerName, 64);
  if (earlier.ok() && RequestIdentity(earlier.value().content) == identity) {
    LogLimited(node, "already answered",
               CallName(node) + ": already answered (its " + kAnswerName +
                   " is still there, for the DOS side to read); not run again");
    return;
  }

  std::string error;
  std::optional<Request> request = ParseRequest(file, error);
  // A call long gone (the DOS side gave up while the node was busy, and could not
  // take its request back) is neither run nor answered, malformed or not. Its age is
  // counted from when the bridge first saw it: the file's time is the DOS clock's.
  int wait = request ? request->waitSeconds : kDefaultWaitSeconds;
  if (Clock::now() - node.seenAt > std::chrono::seconds(wait) + kStaleMargin) {
    (void)platform::RemoveEntry(*node.hold, node.requestName);
    LogLimited(node, "long gone",
               CallName(node) + ": removed, seen " + std::to_string(wait) +
                   " s ago and more, longer than its wait (a call long gone)");
    return;
  }
  if (!request) {
    Refuse(node, error);
    return;
  }
  RequestPlace place = CheckRequestPlace(*request, node.dos, node.hold->identity());
  if (!place.allowed) {
    Refuse(node, place.refusal);
    return;
  }
  node.user = place.parameters.size() >= 3 ? place.parameters[2] : "";
  node.start = Clock::now();
  node.endBy = node.seenAt + std::chrono::seconds(wait);
  node.endWhy =
      "it had not ended when its caller's wait of " + std::to_string(wait) + " s was over";
  node.killAt.reset();
  node.screen.clear();
  node.errors.clear();
  // PETREL.COM keeps the screen up on the board's side: petrel itself does not pause.
  // petrel reads and writes only in the node directory checked, whatever its
  // parameter 8 leads to by the time it runs.
  // Run as root for a board's users, it keeps petrel off everything but the drives.
  std::vector<std::pair<std::string, std::string>> environment = {
      {"PETREL_PAUSE", "0"},
      {common::kCheckedDirectoryVariable, common::CheckedDirectoryText(node.hold->identity())}};
  if (platform::RunsAsRoot()) environment.push_back({common::kOnlyOnDrivesVariable, "1"});
  // petrel reads its parameters back as the DOS texts of the request.
  std::vector<std::string> parameters;
  for (const std::string& p : place.parameters) parameters.push_back(platform::NativeArgumentOf(p));
  auto child = platform::ChildProcess::Start(petrel, parameters, place.workingDirectory,
                                             environment, &place.workingIdentity);
  if (!child.ok()) {
    error = child.failure().reason;
    std::string outcome = Answer(node, kExitNotRun, "petrel-bridge: " + error + "\r\n");
    LogLimited(node, "call",
               CallName(node) + " user " + Printable(node.user) + ": " + error + "; " + outcome);
    return;
  }
  node.child = std::make_unique<platform::ChildProcess>(std::move(child).value());
}

// Once petrel has ended: what its output and its standard error still hold, without
// waiting for a descendant that holds them.
void TakeLastOf(Node& node) {
  node.child->ReadLastOutput(node.screen, kMaxScreenBytes);
  node.child->ReadLastErrors(node.errors, kMaxScreenBytes);
  LogPetrelErrors(node, true);
}

void FinishCall(Node& node, const platform::ChildOutcome& ended) {
  int exitCode;
  std::string outcome;
  std::string screen = TranscriptToCp437(node.screen);
  if (node.killAt) {
    // Ended by the bridge, whatever it answered to that.
    exitCode = kExitNotRun;
    outcome =
        "petrel ended by the bridge: " + node.endWhy + ", answered " + std::to_string(exitCode);
    screen += "petrel-bridge: petrel was ended: " + node.endWhy + "\r\n";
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
  std::snprintf(seconds, sizeof seconds, "%.2f s", SecondsSince(node.start));
  LogLimited(node, "call",
             CallName(node) + " user " + Printable(node.user) + ": " + outcome + " in " + seconds +
                 "; " + answered);
  node.child.reset();
}

// A call that runs past its caller's wait, or while the bridge stops, is asked to end
// and then ended outright: it never holds its node, nor the bridge, for long.
void EndOverdueCall(Node& node, size_t at, std::vector<Leftover>& leftovers) {
  auto now = Clock::now();
  if (!node.killAt) {
    if (now < node.endBy) return;
    node.child->AskToEnd();
    node.killAt = now + kEndGrace;
    return;
  }
  if (now < *node.killAt) return;
  node.child->Kill();
  TakeLastOf(node);
  platform::ChildOutcome ended;
  if (!node.child->Ended(ended))
    leftovers.push_back({std::move(node.child), at, CallName(node), now});
  FinishCall(node, platform::ChildOutcome{});
}

// The petrels ended outright that had not gone, reaped once they have; one still there
// after kGoneWithin is said once.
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
      LogLimited(nodes[it->node], "not gone",
                 it->call + ": petrel (process " + std::to_string(pid) +
                     ") has not gone 1 s after it was killed (held in the kernel, or by a "
                     "debugger); the node is served meanwhile, the process reaped once it goes");
    }
    ++it;
  }
}

// The node directory as served: "C:\QBBS\NODE1\", whatever the spelling given.
std::string NodeText(const std::string& given) {
  return common::DirectoryText(common::Backslashes(given));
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

namespace {

// The nodes to serve, each checked once before the first look.
std::vector<Node> StartNodes(const ServeOptions& options) {
  std::vector<std::string> problems;
  std::vector<Node> nodes;
  for (const std::string& text : ServedNodeTexts(options.nodeDirs, problems)) {
    Node node;
    node.dos = text;
    nodes.push_back(std::move(node));
  }
  for (const std::string& p : problems)
    Log(p + (p.find("twice") == std::string::npos ? "; not served" : ""));
  for (Node& node : nodes) CheckNode(node, nodes);
  return nodes;
}

// One round over the nodes that are not busy: the node checks that are due, the
// case-blind look where no watch tells of new files, and the looks for a request that
// are due (or asked for), which start the calls.
void LookAtNodes(std::vector<Node>& nodes, bool stopping, const std::string& petrel) {
  auto now = Clock::now();
  for (Node& node : nodes) {
    HeldLinesCounted(node);
    if (node.busy() && node.lookNow) {
      // Only noted, to be taken once the call ends.
      node.lookNow = false;
      NoteSeen(node, platform::LookAtEntry(*node.hold, node.requestName));
    }
    if (stopping || node.busy()) continue;
    if (now >= node.nextNodeCheck) {
      node.nextNodeCheck = now + kNodeCheckInterval;
      bool full = now >= node.nextFullCheck;
      if (full) node.nextFullCheck = now + kFullNodeCheckInterval;
      if (!CheckNode(node, nodes, full)) continue;
      WatchAgain(node);
    }
    if (!node.hold) continue;
    if (!node.notified() && now >= node.nextCaseBlindLook) {
      node.nextCaseBlindLook = now + kCaseBlindInterval;
      LookIgnoringCase(node);
    }
    // Looks due within a few milliseconds are taken together: one wake-up for all.
    if (node.lookNow || now + kLookSlack >= node.nextLook) {
      node.lookNow = false;
      node.nextLook = now + (node.notified() ? kWatchedLookInterval : kPollInterval);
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
    waits.watchAt[i] = waits.set.Add(node.watch ? node.watch->nativeHandle() : -1);
    waits.outputAt[i] = waits.set.Add(node.busy() ? node.child->outputHandle() : -1);
    waits.errorsAt[i] = waits.set.Add(node.busy() ? node.child->errorsHandle() : -1);
    if (node.busy())
      next = std::min(next, Clock::now() + kCallLookInterval);
    else if (node.hold)
      next = std::min(next, node.nextLook);
  }
  auto timeout = std::chrono::duration_cast<milliseconds>(next - Clock::now()).count();
  waits.set.Wait(static_cast<int>(std::clamp<long long>(timeout, 0, kNodeCheckInterval.count())));
}

// What the wait brought: the new files a node's watch told of (a look is then due, and
// the request's spelling is taken from them when the one known is gone), and the
// running calls' output, each call finished once it ended and its screen is read.
void TakeWhatCame(std::vector<Node>& nodes, const Waits& waits, std::vector<Leftover>& leftovers) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node& node = nodes[i];
    if (waits.set.Ready(waits.watchAt[i])) {
      std::vector<std::string> spellings;
      bool missed = node.watch->TakeEvents(kRequestName, spellings);
      if (missed) node.nextNodeCheck = node.nextFullCheck = Clock::now();
      if (!spellings.empty() || missed) node.lookNow = true;
      if (std::find(spellings.begin(), spellings.end(), node.requestName) == spellings.end() &&
          !spellings.empty() &&
          (!node.hold ||
           platform::LookAtEntry(*node.hold, node.requestName).kind == platform::EntryKind::kNone))
        node.requestName = spellings.front();
    }
    if (!node.busy()) continue;
    if (waits.set.Ready(waits.outputAt[i])) node.child->ReadOutput(node.screen, kMaxScreenBytes);
    if (waits.set.Ready(waits.errorsAt[i])) {
      node.child->ReadErrors(node.errors, kMaxScreenBytes);
      LogPetrelErrors(node, false);
    }
    platform::ChildOutcome ended;
    // Finished once petrel has ended, with what its output holds by then: all that
    // petrel wrote (a descendant that still holds the output is not waited for).
    if (node.child->Ended(ended)) {
      TakeLastOf(node);
      FinishCall(node, ended);
    } else {
      EndOverdueCall(node, i, leftovers);
    }
  }
}

// Whether petrel-bridge --stop asked for a stop in a node's directory; its file is
// taken away.
bool StopAskedFor(const std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    if (!node.hold) continue;
    if (platform::LookAtEntry(*node.hold, kStopName).kind != platform::EntryKind::kRegular)
      continue;
    (void)platform::RemoveEntry(*node.hold, kStopName);
    Log(std::string("asked to stop (") + kStopName + " in " + node.dos + ")");
    return true;
  }
  return false;
}

// Once a stop is asked for: each call under way is asked to end kStopGrace from now,
// unless its own wait ends sooner.
void StopCalls(std::vector<Node>& nodes) {
  auto by = Clock::now() + kStopGrace;
  for (Node& node : nodes)
    if (node.busy() && !node.killAt && by < node.endBy) {
      node.endBy = by;
      node.endWhy = "the bridge was stopped";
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
