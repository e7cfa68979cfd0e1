// Compiled, never linked, once per case: the right uses compile, and every misuse of
// the error macros is refused by the compiler (tests/common/CMakeLists.txt checks the
// refusal names the rule that was broken).
#include "common/error_or.h"
#include "common/fault_address.h"
#include "platform/result.h"

using namespace common;

platform::Result<void> PlatformCall() { return {}; }
platform::Result<int> PlatformValue() { return 2; }
ErrorOr<int> Step() { return 1; }

ErrorOr<void> Uses() {
#if defined(PETREL_CASE_RIGHT)
  PETREL_TRY_AT(FaultAddress::kModemOpen, PlatformCall());
  PETREL_TRY(Step());
  int n = PETREL_TRY(Step());
  int m = PETREL_TRY_AT(FaultAddress::kModemOpen, PlatformValue());
  (void)n;
  (void)m;
  return RunTimeFault::Code(201, FaultAddress::kRoundedNumberOutOfRange);
#elif defined(PETREL_CASE_PLATFORM_ANSWER_WITHOUT_PLACE)
  PETREL_TRY(PlatformCall());  // a platform answer needs its failure place
#elif defined(PETREL_CASE_PLATFORM_VALUE_WITHOUT_PLACE)
  PETREL_TRY(PlatformValue());  // a platform answer with a value needs its place too
#elif defined(PETREL_CASE_FAULT_GIVEN_A_NEW_PLACE)
  PETREL_TRY_AT(FaultAddress::kModemOpen, Step());  // a fault from below keeps its place
#elif defined(PETREL_CASE_NUMBER_AS_PLACE)
  PETREL_TRY_AT(0x006F, PlatformCall());  // a place is named, not a number
#endif
  return {};
}
