// Errors as values: every fallible step of a run answers ErrorOr<T>, the value or the
// RunTimeFault that ends the run. A failed platform call (platform::Result, the value
// or its platform::Failure) becomes a fault at its failure place with PETREL_TRY_AT;
// PETREL_TRY hands a fault up unchanged until the program's one stop
// (common/program_main.h) shows it and ends the run. Both yield the value of what
// they tried: `uint64_t count = PETREL_TRY(CountRecords(file));`.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "common/fault_address.h"
#include "platform/result.h"

namespace common {

// A failure on its way to the stop: the run-time error number, the failure place
// (common/fault_address.h; the stop shows its address as "0000:YYYY"), and what to say
// on standard error: the failed file operation (named with its DOS and native paths and
// the reason), a ready line of its own, or nothing.
struct RunTimeFault {
  int code = 0;
  FaultAddress address{};
  std::optional<platform::Failure> io;
  std::string note;

  // A failed file operation at its failure place.
  static RunTimeFault FromIo(platform::Failure failure, FaultAddress address) {
    RunTimeFault fault;
    fault.code = failure.dosError;
    fault.address = address;
    fault.io = std::move(failure);
    return fault;
  }
  // A run-time error of the program's own (201: a number out of range) at its failure
  // place, with `note` as its diagnostic line (none when it is empty: the lines were
  // written already).
  static RunTimeFault Code(int code, FaultAddress address, std::string note = {}) {
    RunTimeFault fault;
    fault.code = code;
    fault.address = address;
    fault.note = std::move(note);
    return fault;
  }
};

// The value of a step that may fail, or its fault: the platform's answer type with a
// fault for its failure, so that a step and a platform call answer alike. Check ok()
// before value(). A distinct type, so that PETREL_TRY and PETREL_TRY_AT tell a fault
// that names its place from a platform failure that does not yet.
template <typename T> class [[nodiscard]] ErrorOr : public platform::Result<T, RunTimeFault> {
 public:
  using platform::Result<T, RunTimeFault>::Result;
  ErrorOr() requires std::is_void_v<T>
  = default;

  const RunTimeFault& fault() const { return this->failure(); }
  RunTimeFault TakeFault() && { return std::move(*this).TakeFailure(); }
};

// What PETREL_TRY takes: an ErrorOr from a step below, whose fault already names its
// failure place. A platform answer (a platform::Result whose failure is a
// platform::Failure) is not one: it becomes a fault only with the address of its
// place, through PETREL_TRY_AT.
template <typename T> struct IsErrorOr : std::false_type {};
template <typename T> struct IsErrorOr<ErrorOr<T>> : std::true_type {};
template <typename T>
concept HandedUp = IsErrorOr<std::remove_cvref_t<T>>::value;
template <typename T> struct IsPlatformAnswer : std::false_type {};
template <typename T>
struct IsPlatformAnswer<platform::Result<T, platform::Failure>> : std::true_type {};
template <typename T>
concept PlatformAnswer = IsPlatformAnswer<std::remove_cvref_t<T>>::value;

template <HandedUp E> RunTimeFault FaultOf(E&& failed) { return std::move(failed).TakeFault(); }
template <typename E>
requires(!HandedUp<E>) RunTimeFault FaultOf(E&&) {
  static_assert(HandedUp<E>,
                "PETREL_TRY takes an ErrorOr; a platform answer becomes a fault only at its "
                "failure place: PETREL_TRY_AT(FaultAddress::..., call)");
  return {};
}

template <PlatformAnswer R> RunTimeFault FaultAt(FaultAddress address, R&& failed) {
  return RunTimeFault::FromIo(std::move(failed).TakeFailure(), address);
}

// The value of what was tried and did not fail (nothing for a step without one).
template <typename R> decltype(auto) TriedValue(R&& tried) { return std::move(tried).value(); }
template <typename R>
requires(!PlatformAnswer<R>) RunTimeFault FaultAt(FaultAddress, R&&) {
  static_assert(PlatformAnswer<R>,
                "PETREL_TRY_AT takes a platform answer; a fault from below keeps the failure "
                "place it has: PETREL_TRY(step)");
  return {};
}

// Evaluates an ErrorOr<T> of a step below and yields its value; a failure returns its
// fault, unchanged, from the enclosing function (which answers an ErrorOr).
#define PETREL_TRY(expr)                                                       \
  ({                                                                           \
    auto&& petrelTried_ = (expr);                                              \
    if (!petrelTried_.ok()) return ::common::FaultOf(std::move(petrelTried_)); \
    ::common::TriedValue(std::move(petrelTried_));                             \
  })

// Evaluates a platform answer and yields its value; a failure returns, from the
// enclosing function, the fault of the failure place `address` (a common::FaultAddress
// enumerator).
#define PETREL_TRY_AT(address, expr)                                                      \
  ({                                                                                      \
    auto&& petrelTried_ = (expr);                                                         \
    if (!petrelTried_.ok()) return ::common::FaultAt((address), std::move(petrelTried_)); \
    ::common::TriedValue(std::move(petrelTried_));                                        \
  })

}  // namespace common
