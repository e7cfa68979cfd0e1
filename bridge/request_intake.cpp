#include "bridge/request_intake.h"

#include <algorithm>
#include <vector>

#include "platform/console.h"

namespace bridge {

using platform::Printable;

namespace {

// A request the bridge first saw longer ago than its wait and this margin is a call
// long gone.
constexpr std::chrono::seconds kStaleMargin{2};
// The wait of a request too malformed to say its own: PETREL.COM's default.
constexpr int kDefaultWaitSeconds = 15;

}  // namespace

FileKey KeyOf(const platform::EntryFacts& f) {
  return {f.identity, f.modifiedNs, f.changedNs, f.size};
}

std::string CallName(const std::string& nodeDos, const std::string& identity) {
  return nodeDos + " call " + identity;
}

void LookIgnoringCase(RequestIntake& intake, const ServedNode& node, LineLimits& lines) {
  if (node.hold && node.LookAt(kRequestName).kind == platform::EntryKind::kNone) {
    auto spelled = platform::FindEntryIgnoringCase(*node.hold, kRequestName);
    if (!spelled.ok())
      lines.Log("not listed", node.dos + ": " + kRequestName +
                                  " in another case not looked for: " + Printable(node.native) +
                                  " cannot be listed: " + Printable(spelled.failure().reason));
    else if (spelled.value())
      intake.name = *spelled.value();
  }
  intake.lookNow = true;
}

void TakeNewFiles(RequestIntake& intake, ServedNode& node) {
  std::vector<std::string> spellings;
  bool missed = node.watch && node.watch->TakeEvents(kRequestName, spellings);
  if (missed) node.nextCheck = node.nextFullCheck = Clock::now();
  if (!spellings.empty() || missed) intake.lookNow = true;
  if (std::find(spellings.begin(), spellings.end(), intake.name) == spellings.end() &&
      !spellings.empty() && node.LookAt(intake.name).kind == platform::EntryKind::kNone)
    intake.name = spellings.front();
}

void NoteSeen(RequestIntake& intake, const platform::EntryFacts& facts) {
  if (facts.kind != platform::EntryKind::kRegular) return;
  if (intake.seen == KeyOf(facts)) return;
  intake.seen = KeyOf(facts);
  intake.seenAt = Clock::now();
}

std::optional<platform::EntryFacts> NewRequestFile(RequestIntake& intake, const ServedNode& node,
                                                   LineLimits& lines) {
  platform::EntryFacts facts = node.LookAt(intake.name);
  if (facts.kind == platform::EntryKind::kNone) {
    intake.name = kRequestName;
    intake.notRegular.reset();
    return std::nullopt;
  }
  if (facts.kind != platform::EntryKind::kRegular) {
    // Never opened (a FIFO or a device would hold the bridge up); said once for each.
    if (intake.notRegular != KeyOf(facts))
      lines.Log("not a regular file",
                node.dos + ": " + intake.name + " is " + platform::EntryKindName(facts.kind) +
                    ", not a regular file: not read (served again once it is gone)");
    intake.notRegular = KeyOf(facts);
    return std::nullopt;
  }
  intake.notRegular.reset();
  NoteSeen(intake, facts);
  if (intake.taken && *intake.taken == KeyOf(facts)) return std::nullopt;
  return facts;
}

std::optional<TakenRequest> ReadRequest(RequestIntake& intake, const ServedNode& node,
                                        LineLimits& lines) {
  auto read = platform::ReadRegularFile(*node.hold, intake.name, kMaxRequestBytes);
  if (!read.ok()) {
    lines.Log("unreadable",
              node.dos + ": cannot read the request: " + Printable(read.failure().reason));
    intake.taken = KeyOf(read.failure().facts);
    return std::nullopt;
  }
  const platform::EntryFacts& facts = read.value().facts;
  const std::string& file = read.value().content;
  intake.taken = KeyOf(facts);
  platform::Result<Request, RequestFault> parsed = ParseRequest(file);
  std::optional<std::string> identity =
      parsed.ok() ? parsed.value().identity : parsed.failure().identity;
  if (!identity) {
    (void)platform::RemoveEntry(*node.hold, intake.name);
    lines.Log("no request", node.dos + ": removed " + intake.name +
                                ", which is no request (it holds no identity)");
    return std::nullopt;
  }
  std::string call = CallName(node.dos, *identity);

  // An answer to this very request, from an earlier run of the bridge.
  auto earlier = platform::ReadRegularFile(*node.hold, kAnswerName, 64);
  if (earlier.ok() && RequestIdentity(earlier.value().content) == identity) {
    lines.Log("already answered", call + ": already answered (its " + kAnswerName +
                                      " is still there, for the DOS side to read); not run again");
    return std::nullopt;
  }

  // A call long gone (the DOS side gave up while the node was busy, and could not
  // take its request back) is neither run nor answered, malformed or not. Its age is
  // counted from when the bridge first saw it: the file's time is the DOS clock's.
  int wait = parsed.ok() ? parsed.value().waitSeconds : kDefaultWaitSeconds;
  if (Clock::now() - intake.seenAt > std::chrono::seconds(wait) + kStaleMargin) {
    (void)platform::RemoveEntry(*node.hold, intake.name);
    lines.Log("long gone", call + ": removed, seen " + std::to_string(wait) +
                               " s ago and more, longer than its wait (a call long gone)");
    return std::nullopt;
  }
  return TakenRequest{KeyOf(facts), *identity, std::move(parsed), wait, intake.seenAt};
}

}  // namespace bridge
