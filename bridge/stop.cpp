#include "bridge/stop.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "bridge/node_names.h"
#include "bridge/protocol.h"
#include "bridge/served_node.h"
#include "platform/console.h"
#include "platform/directory_hold.h"
#include "platform/dos_path.h"
#include "platform/held_files.h"
#include "platform/output_file.h"

namespace bridge {

using platform::Printable;

namespace {

// How long a node that no bridge serves yet is watched for one that is starting.
constexpr std::chrono::seconds kStartingBridge{2};

void Say(const std::string& line) { std::printf("%s\n", line.c_str()); }

// A node asked to stop: its directory, opened (not held: its bridge holds it).
struct Asked {
  std::string head;
  std::string native;
  platform::DirectoryHold dir;
};

// Whether a bridge serves the directory now.
bool Served(const std::string& native) {
  auto probed = platform::ProbeHold(native);
  return !probed.ok() && probed.failure().problem == platform::HoldProblem::kHeldElsewhere;
}

}  // namespace

int StopBridges(const std::vector<std::string>& nodeDirs, int waitSeconds) {
  int rc = 0;
  std::vector<GivenNodeFault> faults;
  std::vector<Asked> asked;
  std::vector<std::string> texts = ServedNodeTexts(nodeDirs, faults);
  for (const GivenNodeFault& fault : faults) Say(GivenNodeLine(fault));
  const auto starting = std::chrono::steady_clock::now() + kStartingBridge;
  for (const std::string& dos : texts) {
    auto [head, native, real] = LookUpNode(dos);
    if (!real) {
      Say(head + "no such directory");
      rc = 1;
      continue;
    }
    // A bridge started a moment before, as a batch file starts it just before the
    // emulator (which may fail to start at all), may not hold its nodes yet.
    while (!Served(real->nativePath) && std::chrono::steady_clock::now() < starting)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!Served(real->nativePath)) {
      Say(head + "no bridge serves it");
      continue;
    }
    auto dir = platform::DirectoryHold::Take(real->nativePath, false);
    if (!dir.ok()) {
      Say(head + "cannot open it: " + dir.failure().reason);
      rc = 1;
      continue;
    }
    Asked a{head, real->nativePath, std::move(dir).value()};
    platform::Result<platform::OutputFile> file =
        platform::CreateOutputFileIn(a.dir, kStopName, kStopTempName);
    platform::Result<void> made =
        file.ok() ? platform::CloseOutputFile(file.value()) : std::move(file).TakeFailure();
    if (!made.ok()) {
      Say(head + "cannot ask its bridge to stop (" + made.failure().reason + ")");
      rc = 1;
      continue;
    }
    asked.push_back(std::move(a));
  }
  // The bridges finish the calls under way first.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  for (Asked& a : asked) {
    while (Served(a.native) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Served(a.native)) {
      Say(a.head + "its bridge still serves it after " + std::to_string(waitSeconds) + " s");
      rc = 1;
    } else {
      Say(a.head + "its bridge has stopped");
    }
    // Left when the bridge ended without seeing it.
    (void)platform::RemoveEntry(a.dir, kStopName);
  }
  return rc;
}

}  // namespace bridge
