// The answer of a platform call that can fail: its value, or why it failed. A
// resource (a file, a held directory, a child process) comes back by value inside it,
// owning itself; a step with nothing to give back answers Result<void>.
//
// The failure is a Failure (the DOS error number the run-time error stop reports, and
// what the one diagnostic line says), or, where the caller must tell outcomes apart,
// a type of the service's own that names them with an enumeration (`Why`).
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// Why a platform call failed. dosError is never 0 in a failure; the other fields name
// what failed for the one plain diagnostic line on standard error.
struct Failure {
  int dosError = 0;
  std::string operation;   // "open", "create", "read", "write", "close", ...
  std::string dosPath;     // the path as the program named it
  std::string nativePath;  // where it led on this machine
  std::string reason;      // the system's reason (strerror) or our own words
};

template <typename T, typename Why = Failure> class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cvref_t<T>, std::remove_cvref_t<Why>>,
                "a value and its failure are of different types");

 public:
  using Value = T;
  using Failed = Why;

  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Why failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  // The value; only when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  // Why it failed; only when !ok().
  const Why& failure() const { return std::get<1>(state_); }
  Why TakeFailure() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Why> state_;
};

template <typename Why> class [[nodiscard]] Result<void, Why> {
 public:
  using Value = void;
  using Failed = Why;

  Result() = default;
  Result(Why failure) : failure_(std::move(failure)), failed_(true) {}

  bool ok() const { return !failed_; }
  void value() const {}
  const Why& failure() const { return failure_; }
  Why TakeFailure() && { return std::move(failure_); }

 private:
  Why failure_{};
  bool failed_ = false;
};

// Whether `R` is a platform answer, Result<T, Why> for some T and Why.
template <typename R> struct IsResult : std::false_type {};
template <typename T, typename Why> struct IsResult<Result<T, Why>> : std::true_type {};

}  // namespace platform
