// The programs past 2038-01-19 03:14:07 UTC, where a 32-bit time_t ends: the clock set
// to 2040 (libfaketime, preloaded into the program, or into qemu-user for a program of
// another machine) and the board's files dated 2040. EXITINFO.BBS gets the clock's
// date and time, every input dated then is read, and the bridge checks and answers a
// node whose files are dated then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "tests/bridge/bridge_support.h"
#include "tests/faults/fault_support.h"
#include "tests/support/windows_programs.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using testing_support::ByteVec;

// 2040-02-29 13:45:10 UTC, and a minute later.
constexpr time_t kClock2040 = 2214135910;
constexpr time_t kFile2040 = kClock2040 + 60;

bool HaveFaketime() { return access(PETREL_LIBFAKETIME, R_OK) == 0; }

// The clock of the program (and of all it starts) from 2040-02-29 13:45:10 UTC on.
void ClockAt2040(faults::ChildOptions& options) {
  faults::Preload(options, PETREL_LIBFAKETIME);
  options.env["FAKETIME"] = "@2040-02-29 13:45:10";
  options.env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
  options.env["NO_FAKE_STAT"] = "1";  // the files keep the dates they have
  options.env["TZ"] = "UTC";
}
std::map<std::string, std::string> ClockAt2040Env() {
  faults::ChildOptions options;
  ClockAt2040(options);
  return options.env;
}

void Date(const std::string& path, time_t when) {
  timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  ASSERT_EQ(st.st_mtime, when) << path;
}

#define REQUIRE_FAKETIME() \
  PETREL_REQUIRE_REAL_CAUSE(HaveFaketime(), "no libfaketime at " PETREL_LIBFAKETIME)

TEST(Past2038, PetrelLogsTheCallerInAtTheClocksDateAndTime) {
  REQUIRE_FAKETIME();
  faults::PetrelBoard board;
  board.Write();
  for (const char* f : {"tag/status.dat", "qbbs/quickcfg.dat", "tag/data/user.lst",
                        "tag/data/callers.log", "tag/data/mzscan.dat"})
    Date(board.dir / f, kFile2040);
  faults::ChildOptions options = board.Options();
  ClockAt2040(options);
  ChildResult r = faults::RunChild(PETREL_BIN, options);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* dir : {"qbbs", "hudson"}) {
    ByteVec exitInfo = testing_support::ReadFile(board.dir / (std::string(dir) + "/EXITINFO.BBS"));
    ASSERT_EQ(exitInfo.size(), 644u);
    // Login time at 420 (string[5]), login date at 426 (string[8]).
    EXPECT_EQ(ByteVec(exitInfo.begin() + 420, exitInfo.begin() + 435),
              ByteVec({5, '1', '3', ':', '4', '5', 8, '0', '2', '/', '2', '9', '/', '4', '0'}))
        << dir;
    generator_fixtures::ExpectedExitInfo want;
    want.timeLimit = 45;
    want.speed = 2400;
    faults::ExpectExitInfo(exitInfo, want);
  }
}

TEST(Past2038, PetrelsetConvertsABoardDatedThen) {
  REQUIRE_FAKETIME();
  faults::ConverterBoard board;
  board.Write();
  for (const auto& entry : fs::recursive_directory_iterator(board.dir.path()))
    if (entry.is_regular_file()) Date(entry.path(), kFile2040);
  faults::ChildOptions options = board.Options();
  ClockAt2040(options);
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(fs::file_size(board.dir / "qbbs/QUICKCFG.DAT"), 2084u);
  EXPECT_EQ(fs::file_size(board.dir / "qbbs/MSGCFG.DAT"), 200u * 148);
  EXPECT_EQ(fs::file_size(board.dir / "qbbs/FILECFG.DAT"), 200u * 234);
  EXPECT_TRUE(fs::exists(board.dir / "qbbs/LIMITS.CTL"));
}

TEST(Past2038, TheBridgeChecksAndAnswersANodeDatedThen) {
  REQUIRE_FAKETIME();
  bridge_test::Board b;
  testing_support::WriteFile(b.dir / "NODE1/QUICKCFG.DAT", std::string("x"));
  Date(b.dir / "NODE1/QUICKCFG.DAT", kFile2040);

  testing_support::RunOptions check;
  check.args = {"--check", "--petrel", PETREL_BIN, "C:\\NODE1"};
  check.env = ClockAt2040Env();
  check.env["PETREL_DRIVES"] = "C=" + b.dir.path();
  testing_support::RunResult checked = testing_support::RunProgram(PETREL_BRIDGE_BIN, check);
  EXPECT_NE(testing_support::LinuxPathsIn(checked.out)
                .find("C:\\NODE1\\ (" + b.dir.path() + "/NODE1): ready\n"),
            std::string::npos)
      << checked.out << checked.err;

  // The bridge runs the real petrel, which answers 2: the board has no STATUS.DAT.
  for (const auto& [name, value] : ClockAt2040Env()) b.env[name] = value;
  b.bridge.Start({"--petrel", PETREL_BIN, "C:\\NODE1"}, b.env, b.dir / "bridge.log");
  ASSERT_TRUE(b.bridge.WaitForLog("SIGTERM or SIGINT ends the service", 20000)) << b.bridge.Log();
  // The request made under another name, dated, then moved into place.
  std::string text =
      bridge_test::RequestText("2040CAFE", "C:\\", " a 45 2 - - - 0 C:\\NODE1 C:\\TAG");
  testing_support::WriteFile(b.dir / "NODE1/request.tmp", text);
  Date(b.dir / "NODE1/request.tmp", kClock2040 + 2);
  fs::rename(b.dir / "NODE1/request.tmp", b.dir / "NODE1/PETREL.REQ");
  std::string answer = b.Answer();
  EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n2040CAFE\r\n002\r\n") << answer << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(SIGTERM), 0);
}

}  // namespace
