// cmake --install puts the programs, the inspector and the manual pages under the
// prefix, and the installed programs run.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::PathExists;
using testing_support::RunOptions;
using testing_support::RunProgram;

TEST(Install, PutsProgramsAndManualPagesUnderThePrefixAndTheyRun) {
  testing_support::TempDir prefix;
  RunOptions install;
  // cmake --install only copies what the build tree already holds and builds nothing, so the
  // programs and pages must be made before this test runs.
  install.args = {"--install", PETREL_BUILD_DIR, "--prefix", prefix.path()};
  auto r = RunProgram(PETREL_CMAKE, install);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  // A missing file does not end the loop, so one run names each file that is absent.
  for (const char* file :
       {"bin/petrel", "bin/petrelset", "bin/petrel-inspect", "share/man/man1/petrel.1.gz",
        "share/man/man1/petrelset.1.gz", "share/man/man1/petrel-inspect.1.gz"})
    EXPECT_TRUE(PathExists(prefix / file)) << file;

  const std::string version = PETREL_EXPECTED_VERSION;
  for (const char* program : {"petrel", "petrelset", "petrel-inspect"}) {
    RunOptions run;
    run.args = {"--version"};
    auto v = RunProgram(prefix / (std::string("bin/") + program), run);
    EXPECT_EQ(v.exitCode, 0) << program << "\n" << v.out << v.err;
    // The whole output is compared, so a line too many or a missing newline fails as well as a
    // wrong version.
    EXPECT_EQ(v.out, std::string(program) + " (Petrel) " + version + "\n") << program;
  }
  RunOptions help;
  help.args = {"--help"};
  auto h = RunProgram(prefix / "bin/petrel", help);
  EXPECT_EQ(h.exitCode, 0);
  // Only the start of the usage line is looked for; the rest of the help text may change without
  // touching this test.
  EXPECT_NE(h.out.find("Usage: petrel P1 TIME RECORD"), std::string::npos) << h.out;
}

}  // namespace
