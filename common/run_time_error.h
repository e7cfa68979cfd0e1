// The run-time error stop, and the check of a file operation's result that leads to it.
#pragma once

#include <source_location>
#include <string_view>

#include "platform/dos_errors.h"

// The program's name at the head of the CheckIo line on standard error ("petrel"
// unless set).
void SetProgramName(std::string_view name);

// Where a run-time error stop was called from. std::source_location where the
// library has it; clang 14 with libstdc++ 12 lacks it, and there the compiler's own
// line builtin stands in (only the line is used).
#if defined(__cpp_lib_source_location)
using RunTimeLocation = std::source_location;
#else
struct RunTimeLocation {
  unsigned lineNumber = 0;
  static constexpr RunTimeLocation current(unsigned line = __builtin_LINE()) { return {line}; }
  constexpr unsigned line() const { return lineNumber; }
};
#endif

// The run-time error stop: after the exit clean-up, "Runtime error N at XXXX:YYYY"
// and CR LF on standard output, exit code N. The location is the source line of the
// failing operation in hexadecimal (segment 0000).
[[noreturn]] void RunTimeError(int code, RunTimeLocation where = RunTimeLocation::current());
// Stops with the result's DOS number when it failed, after one plain line on standard
// error naming the operation, the DOS path, the host path and the host's reason.
void CheckIo(const platform::IoResult& result, RunTimeLocation where = RunTimeLocation::current());
