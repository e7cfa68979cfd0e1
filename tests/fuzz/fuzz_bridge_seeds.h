// The seeds of fuzz_bridge_request: requests from every place of its small drive of
// links (into the other node, back, off the drive), and a few malformed ones.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fuzz_seeds {

// Name and bytes of each seed.
std::vector<std::pair<std::string, std::string>> BridgeRequestSeeds();

}  // namespace fuzz_seeds
