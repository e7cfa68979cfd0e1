// Errors as values: a failure goes up unchanged, with the line of the call that failed,
// to the one stop.
#include <gtest/gtest.h>

#include <string>

#include "common/error_or.h"
#include "platform/dos_errors.h"

using namespace common;

namespace {

platform::IoResult Failed(int dosError) {
  platform::IoResult r;
  r.dosError = dosError;
  r.operation = "open";
  r.dosPath = "C:\\TAG\\USER.LST";
  return r;
}

unsigned gFailingLine = 0;

// A step that fails at a platform call: the fault carries that call's line.
ErrorOr<void> OpenStep(int dosError) {
  gFailingLine = __LINE__ + 1;
  PETREL_TRY(Failed(dosError));
  return {};
}

ErrorOr<int> CountStep(int dosError) {
  PETREL_TRY(OpenStep(dosError));
  return 7;
}

ErrorOr<std::string> TextStep(int dosError) {
  PETREL_TRY_ASSIGN(int count, CountStep(dosError));
  return std::to_string(count);
}

TEST(ErrorOr, ValuesPassAndFaultsGoUpUnchangedWithTheFailingLine) {
  ErrorOr<std::string> fine = TextStep(0);
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ(fine.value(), "7");

  ErrorOr<std::string> failed = TextStep(5);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.fault().code, 5);
  // The line of the platform call, not of the steps that handed it up.
  EXPECT_EQ(failed.fault().line, gFailingLine);
  ASSERT_TRUE(failed.fault().io.has_value());
  EXPECT_EQ(failed.fault().io->operation, "open");
  EXPECT_EQ(failed.fault().io->dosPath, "C:\\TAG\\USER.LST");
}

TEST(ErrorOr, AFaultOfTheProgramsOwnNamesNoFile) {
  const unsigned line = __LINE__ + 1;
  RunTimeFault fault = RunTimeFault::Code(201);
  EXPECT_EQ(fault.code, 201);
  EXPECT_EQ(fault.line, line);
  EXPECT_FALSE(fault.io.has_value());
  EXPECT_TRUE(fault.note.empty());
  ErrorOr<void> none = RunTimeFault::Code(3, "petrel: no drive");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.fault().note, "petrel: no drive");
}

}  // namespace
