// What a directory hold does the same on every side: the words of its problems, the
// name of its lock file, and the probe, a hold taken and let go at once. Taking and
// letting go are each side's own (linux/directory_hold_linux.cpp,
// windows/directory_hold_windows.cpp).
#include "platform/directory_hold.h"

namespace platform {

const char* HoldProblemWords(HoldProblem problem) {
  switch (problem) {
    case HoldProblem::kHeldElsewhere: return "another process holds it";
    case HoldProblem::kNoDirectory: return "no directory";
    case HoldProblem::kNotLockable: return "it cannot be locked";
    case HoldProblem::kFailed: break;
  }
  return "it cannot be opened";
}

std::string HoldFileName(const FileIdentity& id) {
  return std::to_string(id.device) + "-" + std::to_string(id.inode) + ".lock";
}

Result<void, HoldFailure> ProbeHold(const std::string& nativePath) {
  Result<DirectoryHold, HoldFailure> probe = DirectoryHold::Take(nativePath);
  if (!probe.ok()) return std::move(probe).TakeFailure();
  if (!probe.value().lockOnDirectory().empty())
    return HoldFailure{HoldProblem::kHeldElsewhere, probe.value().lockOnDirectory()};
  return {};
}

}  // namespace platform
