// The call under way in a node: petrel started as a child for the request taken (once
// the request may run where it asks to), its screen and standard error read as they
// come, its end (by itself, or asked and then forced when its caller's wait is over),
// and the answer PETREL.ANS.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/log_lines.h"
#include "bridge/request_intake.h"
#include "platform/child_process.h"

namespace bridge {

struct Node;  // bridge/node.h

// More screen than this from petrel is not kept (it shows a screenful).
inline constexpr size_t kMaxScreenBytes = 64 * 1024;
// A petrel ended outright that has not gone this long after is said in the log (held
// in the kernel by a hung network mount, or by a debugger): its call is finished all
// the same, and the process reaped whenever it goes.
inline constexpr std::chrono::milliseconds kGoneWithin{1000};

struct CallUnderWay {
  std::unique_ptr<platform::ChildProcess> child;
  std::string screen;
  std::string errors;  // petrel's standard error not yet logged: the start of a line
  std::string identity, user;
  FileKey key;
  Clock::time_point start;
  // When it is asked to end (its caller's wait over, or the bridge stopping), and why.
  Clock::time_point endBy;
  std::string endWhy;
  // Once asked, when it is ended outright.
  std::optional<Clock::time_point> killAt;
};

// A petrel ended outright whose call is finished, but that had not gone by then: looked
// at without waiting until it has, so that it never holds its node nor the bridge.
struct Leftover {
  std::unique_ptr<platform::ChildProcess> child;
  size_t node;       // of the nodes served
  std::string call;  // CallName
  Clock::time_point killedAt;
  bool said = false;  // that it has not gone
};

// Answers the request taken: refused where it is malformed or may not run where it
// asks to, else petrel started for it (or, when it cannot be, the answer that says so).
void StartCall(Node& node, const TakenRequest& taken, const std::string& petrel);

// What petrel wrote to its output and standard error since, the errors into the log.
void ReadCallOutput(Node& node, bool outputReady, bool errorsReady);

// Finishes the call once petrel has ended, or ends it when it is overdue (a petrel
// ended outright that has not gone goes to `leftovers`, as the node `at`).
void FollowCall(Node& node, size_t at, std::vector<Leftover>& leftovers);

// The petrels ended outright that had not gone, reaped once they have; one still there
// after kGoneWithin is said once.
void ReapLeftovers(std::vector<Node>& nodes, std::vector<Leftover>& leftovers);

}  // namespace bridge
