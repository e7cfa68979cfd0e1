// The real programs and the bridge while their system calls are interrupted: a stream
// of real signals, caught without SA_RESTART (signal_stream_shim.cpp, an interval
// timer every 200 us), and every file and process call failing once with EINTR before
// it is made, as on a file system mounted with interruptible calls
// (interrupted_call_shim.cpp). Each call is made again: the runs end as they would
// without a signal, with their files whole, and never with "Interrupted system call".
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tests/bridge/bridge_support.h"
#include "tests/faults/fault_support.h"
#include "tests/support/windows_programs.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using testing_support::ByteVec;
using testing_support::ReadFile;

// Both libraries, the signals and the failed first attempts.
void Interrupted(faults::ChildOptions& options) {
  faults::Preload(options,
                  std::string(PETREL_SIGNAL_STREAM_SHIM) + ":" + PETREL_INTERRUPTED_CALL_SHIM);
}

#define SKIP_FOR_WINDOWS_PROGRAMS()                                                     \
  if (testing_support::TestingWindowsPrograms())                                        \
  GTEST_SKIP() << "the preloaded libraries reach the Linux programs only; Windows has " \
                  "no interrupted calls"

void ExpectNotInterrupted(const ChildResult& r) {
  EXPECT_EQ(r.err.find("Interrupted system call"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
}

// Over drop files of an earlier run in both directories, so that each existing output
// is looked at before it is replaced.
TEST(InterruptedCalls, PetrelWritesItsDropFiles) {
  SKIP_FOR_WINDOWS_PROGRAMS();
  faults::PetrelBoard board;
  board.Write();
  for (const char* dir : {"qbbs", "hudson"})
    for (const char* f : {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"})
      testing_support::WriteFile(board.dir / (std::string(dir) + "/" + f), std::string("earlier"));
  faults::Tree inputs = board.Inputs();
  faults::ChildOptions options = board.Options();
  Interrupted(options);
  ChildResult r = faults::RunChild(PETREL_BIN, options);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  ExpectNotInterrupted(r);
  faults::ExpectDropFiles(board.dir / "qbbs");
  faults::ExpectDropFiles(board.dir / "hudson");
  EXPECT_EQ(board.Inputs(), inputs);
  EXPECT_EQ(faults::LeftoverTemporaries(board.dir.path()), std::vector<std::string>{});
}

TEST(InterruptedCalls, PetrelsetWritesItsFourFiles) {
  SKIP_FOR_WINDOWS_PROGRAMS();
  faults::ConverterBoard quiet;
  quiet.Write();
  ChildResult plain = faults::RunChild(PETRELSET_BIN, quiet.Options());
  ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;

  faults::ConverterBoard board;
  board.Write();
  for (const char* f : {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT", "LIMITS.CTL"})
    testing_support::WriteFile(board.dir / (std::string("qbbs/") + f), std::string("earlier"));
  faults::ChildOptions options = board.Options();
  Interrupted(options);
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  ExpectNotInterrupted(r);
  for (const char* f : {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT", "LIMITS.CTL"})
    EXPECT_EQ(ReadFile(board.dir / (std::string("qbbs/") + f)),
              ReadFile(quiet.dir / (std::string("qbbs/") + f)))
        << f;
  EXPECT_EQ(faults::LeftoverTemporaries(board.dir.path()), std::vector<std::string>{});
}

TEST(InterruptedCalls, TheBridgeChecksAndAnswers) {
  SKIP_FOR_WINDOWS_PROGRAMS();
  bridge_test::Board b;
  testing_support::WriteFile(b.dir / "NODE1/quickcfg.dat", std::string("x"));
  faults::ChildOptions options;
  Interrupted(options);

  testing_support::RunOptions check;
  check.args = {"--check", "--petrel", PETREL_BIN, "C:\\NODE1"};
  check.env = options.env;
  check.env["PETREL_DRIVES"] = "C=" + b.dir.path();
  testing_support::RunResult checked = testing_support::RunProgram(PETREL_BRIDGE_BIN, check);
  EXPECT_NE(checked.out.find("C:\\NODE1\\ (" + b.dir.path() + "/NODE1): ready\n"),
            std::string::npos)
      << checked.out << checked.err;
  ExpectNotInterrupted(checked);

  for (const auto& [name, value] : options.env) b.env[name] = value;
  b.Start({"C:\\NODE1"});
  for (const char* id : {"0000CAFE", "0000BEEF"}) {
    bridge_test::PutRequest(
        b.dir / "NODE1", bridge_test::RequestText(id, "C:\\", " a 45 2 - - - 0 C:\\NODE1 C:\\TAG"));
    std::string answer = b.Answer();
    EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n" + std::string(id) + "\r\n007\r\n")
        << answer << b.bridge.Log();
    fs::remove(b.dir / "NODE1/PETREL.ANS");
    fs::remove(b.dir / "NODE1/PETREL.REQ");
  }
  EXPECT_EQ(b.bridge.Stop(SIGTERM), 0);
  EXPECT_EQ(b.bridge.Log().find("Interrupted system call"), std::string::npos) << b.bridge.Log();
}

}  // namespace
