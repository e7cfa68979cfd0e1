// Errors as values: a failed platform call becomes a fault at its failure place, and the
// fault goes up unchanged, keeping that place's address, to the one stop.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "common/error_or.h"
#include "common/fault_address.h"
#include "platform/dos_errors.h"
#include "platform/result.h"

using namespace common;

namespace {

// The answer of a platform call: 0 for one that did not fail.
platform::Result<void> Failed(int dosError) {
  if (dosError == 0) return {};
  return platform::Failure{dosError, "open", "C:\\TAG\\USER.LST", "", ""};
}

// A step that fails at a platform call: the fault carries that call's place.
ErrorOr<void> OpenStep(int dosError) {
  PETREL_TRY_AT(FaultAddress::kCallerUserListOpen, Failed(dosError));
  return {};
}

ErrorOr<int> CountStep(int dosError) {
  PETREL_TRY(OpenStep(dosError));
  return 7;
}

ErrorOr<std::string> TextStep(int dosError) {
  int count = PETREL_TRY(CountStep(dosError));
  return std::to_string(count);
}

TEST(ErrorOr, ValuesPassAndFaultsGoUpUnchangedWithTheFailingPlace) {
  ErrorOr<std::string> fine = TextStep(0);
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ(fine.value(), "7");

  ErrorOr<std::string> failed = TextStep(5);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.fault().code, 5);
  // The place of the platform call, not of the steps that handed it up.
  EXPECT_EQ(failed.fault().address, FaultAddress::kCallerUserListOpen);
  EXPECT_EQ(AddressValue(failed.fault().address), 0x0019);
  ASSERT_TRUE(failed.fault().io.has_value());
  EXPECT_EQ(failed.fault().io->operation, "open");
  EXPECT_EQ(failed.fault().io->dosPath, "C:\\TAG\\USER.LST");
}

// A platform answer that holds a resource: PETREL_TRY_AT yields it, moved out whole, and
// a failure becomes the fault of the place with the failure's words.
platform::Result<std::unique_ptr<int>> OpenResource(int dosError) {
  if (dosError != 0) return platform::Failure{dosError, "open", "C:\\QBBS", "/srv/QBBS", "gone"};
  return std::make_unique<int>(42);
}

ErrorOr<int> UseResource(int dosError) {
  std::unique_ptr<int> resource = PETREL_TRY_AT(FaultAddress::kModemOpen, OpenResource(dosError));
  return *resource + 1;
}

TEST(ErrorOr, APlatformAnswersValueIsYieldedAndItsFailureKeepsItsWords) {
  ErrorOr<int> fine = UseResource(0);
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ(fine.value(), 43);

  ErrorOr<int> failed = UseResource(3);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.fault().code, 3);
  EXPECT_EQ(failed.fault().address, FaultAddress::kModemOpen);
  ASSERT_TRUE(failed.fault().io.has_value());
  EXPECT_EQ(failed.fault().io->nativePath, "/srv/QBBS");
  EXPECT_EQ(failed.fault().io->reason, "gone");
}

TEST(ErrorOr, AFaultOfTheProgramsOwnNamesNoFile) {
  RunTimeFault fault = RunTimeFault::Code(201, FaultAddress::kCallerUserListTooLong);
  EXPECT_EQ(fault.code, 201);
  EXPECT_EQ(AddressValue(fault.address), 0x001E);
  EXPECT_FALSE(fault.io.has_value());
  EXPECT_TRUE(fault.note.empty());
  ErrorOr<void> none = RunTimeFault::Code(3, FaultAddress::kNoCurrentDrive, "petrel: no drive");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(AddressValue(none.fault().address), 0x0077);
  EXPECT_EQ(none.fault().note, "petrel: no drive");
}

// PETREL_TRY hands up only a fault that names its place; a platform answer must be given
// one (PETREL_TRY_AT), and PETREL_TRY_AT takes nothing else.
static_assert(HandedUp<ErrorOr<void>> && HandedUp<ErrorOr<int>&> && HandedUp<const ErrorOr<int>&>);
static_assert(!HandedUp<platform::Result<void>> && !HandedUp<platform::Result<int>&>);
static_assert(!PlatformAnswer<ErrorOr<void>>);
static_assert(PlatformAnswer<platform::Result<int>> && PlatformAnswer<platform::Result<void>&>);
// A service's own failure type is told apart by its caller, never made a fault as it is.
struct OwnWhy {};
static_assert(!PlatformAnswer<platform::Result<int, OwnWhy>>);
// A number is no place: an address is named, never converted from a number on the way.
static_assert(!std::is_convertible_v<int, FaultAddress>);
static_assert(!std::is_convertible_v<unsigned, FaultAddress>);

}  // namespace
