// Compiled, never linked, once per case: the right uses compile, and every misuse of
// the error macros is refused by the compiler (tests/common/CMakeLists.txt checks the
// refusal names the rule that was broken).
#include "common/error_or.h"
#include "common/fault_address.h"
#include "platform/dos_errors.h"

using namespace common;

platform::IoResult PlatformCall() { return {}; }
ErrorOr<int> Step() { return 1; }

ErrorOr<void> Uses() {
#if defined(PETREL_CASE_RIGHT)
  PETREL_TRY_AT(FaultAddress::kModemOpen, PlatformCall());
  PETREL_TRY(Step());
  PETREL_TRY_ASSIGN(int n, Step());
  (void)n;
  return RunTimeFault::Code(201, FaultAddress::kRoundedNumberOutOfRange);
#elif defined(PETREL_CASE_PLATFORM_ANSWER_WITHOUT_PLACE)
  PETREL_TRY(PlatformCall());  // a platform answer needs its failure place
#elif defined(PETREL_CASE_FAULT_GIVEN_A_NEW_PLACE)
  PETREL_TRY_AT(FaultAddress::kModemOpen, Step());  // a fault from below keeps its place
#elif defined(PETREL_CASE_NUMBER_AS_PLACE)
  PETREL_TRY_AT(0x006F, PlatformCall());  // a place is named, not a number
#endif
  return {};
}
