// petrel-bridge --stop: asks the bridge serving each node to stop, and waits until it
// has: it finishes the call under way, then ends, as on SIGTERM or Ctrl-C. A batch
// file or script that started the bridge before the emulator ends it this way after,
// on Windows too, where no signal reaches a bridge in a window of its own.
#pragma once

#include <string>
#include <vector>

namespace bridge {

// One line on standard output for each node; answers 0 when no bridge serves any of
// them any more, 1 when one still does after `waitSeconds` or a node could not be
// asked. A node no bridge serves is watched for two seconds for one that is just
// starting.
int StopBridges(const std::vector<std::string>& nodeDirs, int waitSeconds = 60);

}  // namespace bridge
