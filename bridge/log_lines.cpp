#include "bridge/log_lines.h"

#include <cstdio>

namespace bridge {

namespace {

// Log lines of one node and one cause: at most one in this time, the rest counted.
constexpr std::chrono::milliseconds kLineInterval{1000};

// A line with the count of the others of its cause held back before it.
void LogCounted(const std::string& cause, const std::string& line, int others) {
  Log(line + (others > 0 ? " (" + std::to_string(others) + " more \"" + cause +
                               "\" lines held back before this one)"
                         : ""));
}

}  // namespace

void Log(const std::string& line) {
  std::string out = "petrel-bridge: " + line + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void LineLimits::Log(const std::string& cause, const std::string& line) {
  Limit& limit = limits_[cause];
  auto now = Clock::now();
  if (limit.last && now - *limit.last < kLineInterval) {
    ++limit.held;
    limit.latest = line;
    return;
  }
  LogCounted(cause, line, limit.held);
  limit.held = 0;
  limit.last = now;
}

void LineLimits::HeldLinesCounted() {
  auto now = Clock::now();
  for (auto it = limits_.begin(); it != limits_.end();) {
    Limit& limit = it->second;
    if (!limit.last || now - *limit.last < kLineInterval) {
      ++it;
      continue;
    }
    if (limit.held == 0) {
      it = limits_.erase(it);
      continue;
    }
    LogCounted(it->first, limit.latest, limit.held - 1);
    limit.held = 0;
    limit.latest.clear();
    limit.last = now;
    ++it;
  }
}

}  // namespace bridge
