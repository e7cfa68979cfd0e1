#include "bridge/answer.h"

#include <utility>

#include "bridge/node.h"
#include "bridge/protocol.h"
#include "platform/console.h"
#include "platform/held_files.h"
#include "platform/output_file.h"

namespace bridge {

using platform::Printable;

namespace {

// Why the request taken is no longer there to be answered, or empty while it is (the
// same file): the caller withdrew it, or another request took its place (the call
// of another node whose door step names the same directory; its answer would be
// the first call's drop files).
std::string NoLongerRequested(const Node& node) {
  platform::EntryFacts f = node.served.LookAt(node.intake.name);
  if (f.kind == platform::EntryKind::kRegular && KeyOf(f) == node.call.key) return "";
  if (f.kind == platform::EntryKind::kNone) return "the request was withdrawn";
  return "another request took its place (two nodes naming this directory?)";
}

}  // namespace

std::string Answer(Node& node, int exitCode, const std::string& screen) {
  if (std::string gone = NoLongerRequested(node); !gone.empty()) return "not answered: " + gone;
  // Still requested: the directory is held.
  const platform::DirectoryHold& hold = *node.served.hold;
  // What stands at the answer's names is never opened; anything odd there is said.
  for (const char* name : {kAnswerTempName, kAnswerName}) {
    platform::EntryKind kind = platform::LookAtEntry(hold, name).kind;
    if (kind != platform::EntryKind::kNone && kind != platform::EntryKind::kRegular)
      node.lines.Log(std::string("odd ") + name, node.served.dos + ": " + name + " is " +
                                                     platform::EntryKindName(kind) +
                                                     ", not a regular file: never opened");
  }
  platform::Result<platform::OutputFile> answer =
      platform::CreateOutputFileIn(hold, kAnswerName, kAnswerTempName);
  platform::Result<void> result;
  if (answer.ok()) {
    platform::WriteBytes(answer.value(), FormatAnswer(node.call.identity, exitCode, screen));
    result = platform::CloseOutputFile(answer.value());
  } else {
    result = std::move(answer).TakeFailure();
  }
  if (!result.ok()) {
    // The entry the failure met, and the system's reason.
    const platform::Failure& failure = result.failure();
    std::string reason =
        failure.nativePath.empty() ? failure.reason : failure.nativePath + ": " + failure.reason;
    return "the answer could not be written: " + Printable(reason);
  }
  return "answered";
}

}  // namespace bridge
