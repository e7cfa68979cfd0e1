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
  return {f.inode, f.modifiedNs, f.changedNs, f.size};
}

std::string CallName(const std::string& nodeDos, const std::string& identity) {
  return nodeDos + " call " + identity;
}

void LookIgnoringCase(RequestIntake& intake, const platform::DirectoryHold& hold) {
  if (platform::LookAtEntry(hold, kRequestName).kind == platform::EntryKind::kNone)
    if (std::optional<std::string> spelled = platform::FindEntryIgnoringCase(hold, kRequestName))
      intake.name = *spelled;
  intake.lookNow = true;
}

void TakeNewFiles(RequestIntake& intake, ServedNode& node) {
  std::vector<std::string> spellings;
  bool missed = node.watch.TakeEvents(kRequestName, spellings);
  if (missed) node.nextCheck = node.nextFullCheck = Clock::now();
  if (!spellings.empty() || missed) intake.lookNow = true;
  if (std::find(spellings.begin(), spellings.end(), intake.name) == spellings.end() &&
      !spellings.empty() &&
      platform::LookAtEntry(node.hold, intake.name).kind == platform::EntryKind::kNone)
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
  platform::EntryFacts facts = platform::LookAtEntry(node.hold, intake.name);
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
                                        LineLimits& lines, const platform::EntryFacts& seen) {
  std::string file, reason;
  platform::EntryFacts facts = seen;
  if (!platform::ReadRegularFile(node.hold, intake.name, kMaxRequestBytes, file, facts, reason)) {
    lines.Log("unreadable", node.dos + ": cannot read the request: " + Printable(reason));
    intake.taken = KeyOf(facts);
    return std::nullopt;
  }
  intake.taken = KeyOf(facts);
  platform::Result<Request, RequestFault> parsed = ParseRequest(file);
  std::optional<std::string> identity =
      parsed.ok() ? parsed.value().identity : parsed.failure().identity;
  if (!identity) {
    platform::RemoveEntry(node.hold, intake.name);
    lines.Log("no request", node.dos + ": removed " + intake.name +
                                ", which is no request (it holds no identity)");
    return std::nullopt;
  }
  std::string call = CallName(node.dos, *identity);

  // An answer to this very request, from an earlier run of the bridge.
  std::string earlier;
  platform::EntryFacts earlierFacts;
  if (platform::ReadRegularFile(node.hold, kAnswerName, 64, earlier, earlierFacts, reason) &&
      RequestIdentity(earlier) == identity) {
    lines.Log("already answered", call + ": already answered (its " + kAnswerName +
                                      " is still there, for the DOS side to read); not run again");
    return std::nullopt;
  }

  // A call long gone (the DOS side gave up while the node was busy, and could not
  // take its request back) is neither run nor answered, malformed or not. Its age is
  // counted from when the bridge first saw it: the file's time is the DOS clock's.
  int wait = parsed.ok() ? parsed.value().waitSeconds : kDefaultWaitSeconds;
  if (Clock::now() - intake.seenAt > std::chrono::seconds(wait) + kStaleMargin) {
    platform::RemoveEntry(node.hold, intake.name);
    lines.Log("long gone", call + ": removed, seen " + std::to_string(wait) +
                               " s ago and more, longer than its wait (a call long gone)");
    return std::nullopt;
  }
  return TakenRequest{KeyOf(facts), *identity, std::move(parsed), wait, intake.seenAt};
}

}  // namespace bridge
