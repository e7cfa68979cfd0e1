// Errors as values: every fallible step of a run answers ErrorOr<T>, the value or the
// RunTimeFault that ends the run, and hands a failure up unchanged with PETREL_TRY
// until the driver's one stop (common/run_time_error.h) shows it and ends the run.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <variant>

#include "platform/dos_errors.h"

namespace common {

// Where a failure arose. std::source_location where the library has it; clang 14
// with libstdc++ 12 lacks it, and there the compiler's own line builtin stands in
// (only the line is used).
#if defined(__cpp_lib_source_location)
using RunTimeLocation = std::source_location;
#else
struct RunTimeLocation {
  unsigned lineNumber = 0;
  static constexpr RunTimeLocation current(unsigned line = __builtin_LINE()) { return {line}; }
  constexpr unsigned line() const { return lineNumber; }
};
#endif

// A failure on its way to the stop: the run-time error number, the source line of the
// failing call (the stop shows it as the address "0000:LLLL"), and what to say on
// standard error: the failed file operation (named with its DOS and native paths and
// the reason), a ready line of its own, or nothing.
struct RunTimeFault {
  int code = 0;
  unsigned line = 0;
  std::optional<platform::IoResult> io;
  std::string note;

  // A failed file operation, at the call site's line.
  static RunTimeFault FromIo(platform::IoResult result,
                             RunTimeLocation where = RunTimeLocation::current()) {
    RunTimeFault fault;
    fault.code = result.dosError;
    fault.line = where.line();
    fault.io = std::move(result);
    return fault;
  }
  // A run-time error of the program's own (201: a number out of range), with no
  // diagnostic line unless `note` gives one.
  static RunTimeFault Code(int code, std::string note = {},
                           RunTimeLocation where = RunTimeLocation::current()) {
    RunTimeFault fault;
    fault.code = code;
    fault.line = where.line();
    fault.note = std::move(note);
    return fault;
  }
};

// The value of a step that may fail, or its fault. Check ok() before value().
template <typename T> class [[nodiscard]] ErrorOr {
 public:
  ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  ErrorOr(RunTimeFault fault) : state_(std::in_place_index<1>, std::move(fault)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const RunTimeFault& fault() const { return std::get<1>(state_); }
  RunTimeFault TakeFault() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, RunTimeFault> state_;
};

template <> class [[nodiscard]] ErrorOr<void> {
 public:
  ErrorOr() = default;
  ErrorOr(RunTimeFault fault) : fault_(std::move(fault)) {}

  bool ok() const { return !fault_.has_value(); }
  const RunTimeFault& fault() const { return *fault_; }
  RunTimeFault TakeFault() && { return std::move(*fault_); }

 private:
  std::optional<RunTimeFault> fault_;
};

// The fault a failed step hands up: a platform answer becomes a fault at the line of
// the call that failed; a fault from below goes up as it is (the line of the deepest
// failing call).
inline RunTimeFault FaultOf(platform::IoResult&& result, RunTimeLocation where) {
  return RunTimeFault::FromIo(std::move(result), where);
}
template <typename T> RunTimeFault FaultOf(ErrorOr<T>&& failed, RunTimeLocation) {
  return std::move(failed).TakeFault();
}

#define PETREL_TRY_CONCAT_(a, b) a##b
#define PETREL_TRY_NAME_(line) PETREL_TRY_CONCAT_(petrelTry_, line)

// Evaluates a platform answer or an ErrorOr<T>; a failure returns its fault from the
// enclosing function (which answers an ErrorOr).
#define PETREL_TRY(expr)                                                                       \
  do {                                                                                         \
    auto&& petrelTried_ = (expr);                                                              \
    if (!petrelTried_.ok())                                                                    \
      return ::common::FaultOf(std::move(petrelTried_), ::common::RunTimeLocation::current()); \
  } while (0)

// PETREL_TRY of an ErrorOr<T> whose value is then moved into `target` (a declaration
// such as `uint64_t count` or an existing variable).
#define PETREL_TRY_ASSIGN(target, expr)                             \
  auto&& PETREL_TRY_NAME_(__LINE__) = (expr);                       \
  if (!PETREL_TRY_NAME_(__LINE__).ok())                             \
    return ::common::FaultOf(std::move(PETREL_TRY_NAME_(__LINE__)), \
                             ::common::RunTimeLocation::current()); \
  target = std::move(PETREL_TRY_NAME_(__LINE__)).value()

}  // namespace common
