// tools/demo, the README's first command, runs to its end.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

TEST(Demo, RunsAndEndsZero) {
  testing_support::RunOptions options;
  // bash gets the script as its first argument and the build directory as the script's own.
  options.args = {PETREL_SOURCE_DIR "/tools/demo", PETREL_BUILD_DIR};
  options.timeoutSeconds = 280;
  auto r = testing_support::RunProgram("/bin/bash", options);
  // Stops here on failure, so a broken run is reported once with its output instead of once for
  // each missing text below.
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // Each text is searched for separately, so their order in the output is not checked.
  for (const char* text :
       {"Conversion Complete.. QuickBBS Information Used :", "    User Name     = Mary Jones",
        "    EXITINFO.BBS, ALIAS.BBS, And COMBINED.BBS Files Written",
        "petrel ended with exit code 0", "Message base path      \"C:\\QBBS\\MSGBASE\\\"",
        "Sysop name             \"Dana Whitfield\"", "Connect speed          14400",
        "COMBINED.BBS: the same bytes as in C:\\QBBS"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

}  // namespace
