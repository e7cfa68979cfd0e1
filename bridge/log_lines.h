// The bridge's log (standard error, one line each, "petrel-bridge: " first) and the
// bound on the lines a node may write again and again: at most one a second for each
// cause, the rest held back and counted.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace bridge {

// The bridge's own clock: a file's time is the DOS clock's, which may be anything.
using Clock = std::chrono::steady_clock;

// Writes one line to the log.
void Log(const std::string& line);

// The log lines of one node that may come again and again (one for each request file
// put there), by cause.
class LineLimits {
 public:
  // At most one a second for each cause, the first at once; of those held back in its
  // second, the latest is written once the second is over (HeldLinesCounted), with the
  // count of the others.
  void Log(const std::string& cause, const std::string& line);

  // The latest line held back of each cause, with the count of the others, once its
  // second is over: a cause that comes again and again takes a line a second. A cause
  // whose second is over with nothing held back is forgotten (its next line is written
  // at once, as it would be).
  void HeldLinesCounted();

 private:
  // The lines of one cause: when the last was written, how many have been held back
  // since, and the latest of those.
  struct Limit {
    std::optional<Clock::time_point> last;
    int held = 0;
    std::string latest;
  };
  std::map<std::string, Limit> limits_;
};

}  // namespace bridge
