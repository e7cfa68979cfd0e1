// The connect speed from TAG's caller log, Callers.Log.
//
// The log is read line by line: a line ends at CR, a LF right after the CR belongs to
// the line end, a lone LF is an ordinary character; only the first 255 characters of a
// line are kept and the rest is skipped with the line end; a Ctrl-Z or the end of the
// file ends the log. From each line the TAG control sequences are removed; a line that
// holds the key ("#" + the user number text) sets the speed of every speed marker it
// holds, in table order, so the last line holding both the key and a marker decides.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

struct SpeedMarker {
  std::string_view text;
  int32_t speed;
};
extern const std::array<SpeedMarker, 14> SpeedMarkerTable;

// Removes TAG's control sequences: Ctrl-C and Ctrl-S take one more character, Ctrl-T
// two more, Ctrl-U two more before "Y" or "y" and one more otherwise (fewer when the
// line ends first).
std::string StripControlCodes(std::string_view line);

// speedParameter 0: the log is not read and the speed is 0. Otherwise the speed from
// the log, or speedParameter when no line holds both the key and a marker. A read
// failure stops the program with its run-time error.
int32_t FindConnectSpeed(int32_t speedParameter, std::string_view key, host::InputStream& log);

// The size of the windows a search maps of a log that is a regular file (one at a
// time); the log's last part, and any log that cannot be mapped, is read in blocks.
constexpr size_t kCallerLogWindowSize = 2 * 1024 * 1024;

// The log as the searches see it: an open stream, or (stream null) bytes in memory.
// windowSize chooses the mapped windows of a stream: 0 reads it in blocks only, and a
// size too small for the search's carried bytes (below 16 KiB) does too.
struct CallerLogSource {
  host::InputStream* stream = nullptr;
  std::span<const uint8_t> bytes;
  size_t windowSize = kCallerLogWindowSize;
  // Called with the offset of each window before it is mapped, when set (tests change
  // the log there).
  std::function<void(uint64_t)> beforeWindow;
};

// The block size of FindConnectSpeed's reads.
constexpr size_t kCallerLogBlockSize = 256 * 1024;

// The searches behind FindConnectSpeed, with a chosen block size (any size from 1 up),
// for tests, fuzzing and benchmarks. Both give exactly FindConnectSpeedPlain's answer.
// Forward reads the log once from its start, up to the first Ctrl-Z. Backward looks for
// the last line holding key and marker from the end, then proves with a pass for
// Ctrl-Z over the bytes before that line's end that the log really reaches it.
int32_t FindConnectSpeedForward(int32_t speedParameter, std::string_view key,
                                const CallerLogSource& log, size_t blockSize);
int32_t FindConnectSpeedBackward(int32_t speedParameter, std::string_view key,
                                 const CallerLogSource& log, size_t blockSize);

// The plain line-by-line reading of a log held in memory: the reference the fast
// searches are tested and fuzzed against.
int32_t FindConnectSpeedPlain(int32_t speedParameter, std::string_view key,
                              std::span<const uint8_t> log);

// The candidate scan the fast searches use: the best the processor offers (AVX2 when
// present, else SSE2), or a lower one, so tests can compare every kind on one machine.
enum class CallerLogScan { Best, Sse2, Scalar };
void SelectCallerLogScan(CallerLogScan scan);
