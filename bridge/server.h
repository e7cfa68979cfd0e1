// The bridge's service: holds each node directory, is told of (or looks for) a
// request there, runs petrel for it as a child process and answers with petrel's exit
// code and screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_identity.h"

namespace bridge {

struct ServeOptions {
  std::string petrel;                 // the petrel program to run
  std::vector<std::string> nodeDirs;  // DOS paths, as given
};

// The node directories as served ("C:\QBBS\NODE1\"), each once, from those given;
// what is wrong with the others goes into `problems`, one line each.
std::vector<std::string> ServedNodeTexts(const std::vector<std::string>& given,
                                         std::vector<std::string>& problems);

// A node directory as served ("C:\QBBS\NODE1\") looked up for a report of one line
// on it: `head` is "C:\QBBS\NODE1\ (HOSTDIR): ", `native` that HOSTDIR, `real` the
// directory it leads to, when there is one.
struct NodeLookUp {
  std::string head;
  std::string native;
  std::optional<platform::RealDirectory> real;
};
NodeLookUp LookUpNode(const std::string& dos);

// Runs until SIGTERM or SIGINT, then finishes the calls under way and answers 0;
// answers 2 at once when PETREL_DRIVES holds an entry refused.
int Serve(const ServeOptions& options);

}  // namespace bridge
