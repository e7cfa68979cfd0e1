// The bridge's service: holds each node directory, is told of (or looks for) a
// request there, runs petrel for it as a child process and answers with petrel's exit
// code and screen.
#pragma once

#include <string>
#include <vector>

namespace bridge {

struct ServeOptions {
  std::string petrel;                 // the petrel program to run
  std::vector<std::string> nodeDirs;  // DOS paths, as given
};

// Runs until SIGTERM or SIGINT, then finishes the calls under way and answers 0;
// answers 2 at once when PETREL_DRIVES holds an entry refused.
int Serve(const ServeOptions& options);

}  // namespace bridge
