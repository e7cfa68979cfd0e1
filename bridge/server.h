// The bridge's service: watches each node directory for a request, runs petrel for it
// as a child process and answers with petrel's exit code and screen.
#pragma once

#include <string>
#include <vector>

namespace bridge {

struct ServeOptions {
  std::string petrel;                 // the petrel program to run
  std::vector<std::string> nodeDirs;  // DOS paths, as given
};

// Runs until SIGTERM or SIGINT, then finishes the calls under way and answers 0.
int Serve(const ServeOptions& options);

}  // namespace bridge
