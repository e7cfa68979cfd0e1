// petrel-bridge --check: whether each node is ready to be served, one line a sysop can
// act on for each, and whether the petrel to run can be run.
#pragma once

#include <string>
#include <vector>

namespace bridge {

// Writes the lines to standard output; answers 0 when every node is ready and petrel
// runs, else 1.
int Check(const std::string& petrel, const std::vector<std::string>& nodeDirs);

}  // namespace bridge
