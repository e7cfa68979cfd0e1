#include "common/cli_conventions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/petrelset_usage.h"
#include "generator/petrel_usage.h"
#include "tests/support/windows_programs.h"
#include "tests/tools/tools_fixtures.h"

using namespace common;
using namespace generator;
using namespace converter;

namespace {

struct OptionCase {
  const char* program;
  std::vector<std::string> args;  // without argv[0]
  bool handled;
  std::vector<std::string> shown;  // texts the output holds
};

class ConventionalOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(ConventionalOptions, OnlyALoneHelpOrVersionIsHandled) {
  const OptionCase& c = GetParam();
  std::vector<std::string> storage = {c.program};
  storage.insert(storage.end(), c.args.begin(), c.args.end());
  // The pointers lead into the strings of `storage`, so `storage` must be complete before this
  // loop and must not grow afterwards: a reallocation would leave argv dangling.
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  // The closing null is part of the argv convention but not of argc, which is taken from
  // storage.size().
  argv.push_back(nullptr);

  const std::string program = c.program;
  // petrel-inspect gets a made-up one-line usage here, so its row proves only that the text passed
  // in is printed; its real help is checked in UsageText through the program itself.
  const std::string usage = program == "petrel"      ? PetrelUsage()
                            : program == "petrelset" ? PetrelsetUsage()
                                                     : std::string("Usage: " + program + "\n");
  testing::internal::CaptureStdout();
  bool handled =
      HandleConventionalOptions(static_cast<int>(storage.size()), argv.data(), c.program, usage);
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(handled, c.handled);
  // A command line left to the program must print nothing, or the program's own output would begin
  // with stray text.
  if (!c.handled) {
    EXPECT_EQ(out, "");
  }
  for (const std::string& text : c.shown) EXPECT_NE(out.find(text), std::string::npos) << text;
}

const std::string kVersion = PETREL_EXPECTED_VERSION;

INSTANTIATE_TEST_SUITE_P(
    Cases, ConventionalOptions,
    testing::Values(
        OptionCase{"petrel", {"--version"}, true, {"petrel (Petrel) " + kVersion + "\n"}},
        OptionCase{"petrelset", {"--version"}, true, {"petrelset (Petrel) " + kVersion + "\n"}},
        OptionCase{"petrel",
                   {"--help"},
                   true,
                   {"Usage: petrel P1 TIME RECORD P4 P5 P6 SPEED CONFIGDIR TAGDIR", "CONFIGDIR",
                    "TAGDIR", "QUICKCFG.DAT", "STATUS.DAT", "USER.LST", "Callers.Log", "MZSCAN.DAT",
                    "EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS", "  1    QUICKCFG.DAT is missing",
                    "  2    STATUS.DAT is missing", "  3    the caller could not be read",
                    "  255  Ctrl-Break", "101 disk full", "PETREL_DRIVES",
                    "petrel 1 60 2 x x x 14400 'C:\\QBBS' 'C:\\TAG'"}},
        OptionCase{"petrelset",
                   {"--help"},
                   true,
                   {"Usage: petrelset", "STATUS.DAT", "MSGINFO.BBS", "MODEM.DAT", "MBOARDS.DAT",
                    "FBOARDS.DAT", "QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT", "LIMITS.CTL",
                    "  0    the four files were written", "PETREL_DRIVES"}},
        OptionCase{"petrel-inspect", {"--help"}, true, {"Usage: petrel-inspect\n"}},
        // A board's command lines, and anything else, are left to the program.
        OptionCase{
            "petrel", {"1", "60", "2", "x", "x", "x", "14400", "C:\\QBBS", "C:\\TAG"}, false, {}},
        OptionCase{"petrel", {}, false, {}}, OptionCase{"petrel", {"--help", "x"}, false, {}},
        OptionCase{"petrel", {"x", "--version"}, false, {}},
        OptionCase{"petrel", {"-h"}, false, {}}, OptionCase{"petrel", {"--HELP"}, false, {}},
        OptionCase{"petrelset", {"--versions"}, false, {}}));

TEST(UsageText, EveryProgramShowsItsOwn) {
  // rfind with position 0 can match only at the start, so a result of 0 means the usage begins
  // with this text.
  EXPECT_EQ(PetrelUsage().rfind("Usage: petrel P1 ", 0), 0u);
  EXPECT_EQ(PetrelsetUsage().rfind("Usage: petrelset\n", 0), 0u);
  // Both programs share the notes on run-time errors and drives.
  for (const std::string& usage : {PetrelUsage(), PetrelsetUsage()}) {
    EXPECT_NE(usage.find(kRunTimeErrors), std::string::npos);
    EXPECT_NE(usage.find(kDrivesNote), std::string::npos);
  }
  EXPECT_EQ(PetrelVersion(), kVersion);
  // The inspector's own, through the program.
  auto r = tools_test::RunInspect({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("Usage: petrel-inspect FILE...", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("EXITINFO.BBS"), std::string::npos);
}

// A program whose console is its own, as one started by a double click on Windows is
// (its window closes when it ends; under wine, a program started at a terminal gets
// such a console), asks for a key at its end and waits for one. On Linux, at a
// terminal, and from a pipe anywhere, it ends at once.
TEST(ConsoleOfItsOwn, AWindowThatWouldCloseWaitsForAKey) {
  const std::string ask = "Press a key to close this window.";
  const bool windows = testing_support::TestingWindowsPrograms();
  testing_support::RunOptions atTerminal;
  atTerminal.inputMode = testing_support::Input::kTerminal;
  if (windows) {
    atTerminal.inputWhenOutputHas = ask;
    atTerminal.input = "x";
  }
  atTerminal.timeoutSeconds = 60;
  testing_support::RunResult r = testing_support::RunProgram(PETREL_INSPECT_BIN, atTerminal);
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_EQ(r.out.find(ask) != std::string::npos, windows) << r.out;

  r = tools_test::RunInspect({});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_EQ(r.out.find(ask), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find(ask), std::string::npos) << r.err;
}

}  // namespace
