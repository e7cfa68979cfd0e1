// A node the bridge serves: its directory, its requests coming in, the call under way
// and the log lines it may write again and again.
#pragma once

#include <string>

#include "bridge/call_under_way.h"
#include "bridge/log_lines.h"
#include "bridge/request_intake.h"
#include "bridge/served_node.h"

namespace bridge {

struct Node {
  ServedNode served;
  RequestIntake intake;
  CallUnderWay call;
  LineLimits lines;
  bool busy() const { return call.child != nullptr; }
  // The call's name in the log.
  std::string callName() const { return CallName(served.dos, call.identity); }
};

}  // namespace bridge
