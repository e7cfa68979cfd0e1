// The answer PETREL.ANS to the request a node's call was made of: petrel's exit code
// and screen (or the bridge's own, for a request refused or a petrel that could not
// run or was ended), written only while the caller still waits for it.
#pragma once

#include <string>

namespace bridge {

struct Node;  // bridge/node.h

// Builds the answer in an output file made in the held node directory: created anew
// at PETREL.ATM and moved over PETREL.ANS at its close, so the DOS side never opens
// half an answer. Nothing is written once the caller has withdrawn the request.
// Answers what became of it, for the log line.
std::string Answer(Node& node, int exitCode, const std::string& screen);

}  // namespace bridge
