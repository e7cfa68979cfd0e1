// The run-time error line of the real programs, address included, for failures at many
// of their failure places: each address is written here as the literal the boards have
// always seen, so that no change to the code can move one unnoticed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildOptions;
using faults::ChildResult;
using faults::ConverterBoard;
using faults::PetrelBoard;

// One row of the table: which program runs, how its board or its options are spoiled, and how its
// output must end. There is no field for the exit code because the test reads it out of
// `lastLine`.
struct AddressCase {
  const char* name;
  // True runs petrelset on a ConverterBoard, false runs petrel on a PetrelBoard. `arrange` gets
  // only the root path, so one signature serves both board types.
  bool petrelset;
  // Changes the board after it is written (`dir` is the board's root) or the options.
  std::function<void(const std::string& dir, ChildOptions& options)> arrange;
  // It includes the newline and must begin with "Runtime error " and a decimal number, since the
  // expected exit code is parsed from that position.
  const char* lastLine;  // the whole last line of standard output
};

// A FIFO in place of a file: found, but refused when opened (error 5).
void MakeFifo(const std::string& path) {
  // mkfifo fails on a name that exists, so the regular file has to go first.
  fs::remove(path);
  // A failed ASSERT returns from this helper only; the test body has to ask HasFatalFailure to
  // notice it.
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// fs::remove answers false for a name that is not there, so a misspelled path fails the case
// instead of running the program on an intact board.
void Remove(const std::string& path) { ASSERT_TRUE(fs::remove(path)) << path; }
// create_directories answers false when the directory already exists, so the name must still be
// free on the board as written.
void Directory(const std::string& path) { ASSERT_TRUE(fs::create_directories(path)) << path; }
// The size may cut a record or lengthen the file. 5 * 128 + 127 = 767 bytes leaves five records of
// 128 and a sixth one byte short, while 32768 * 585 = 19169280 bytes extends a smaller list with
// zero bytes. A missing file throws.
void Shorten(const std::string& path, uintmax_t size) { fs::resize_file(path, size); }
// A current directory on no drive.
void Elsewhere(ChildOptions& options) {
  // Static because the child starts only after this helper has returned; a local directory object
  // would be destroyed by then. Every case that calls this shares the one directory.
  static testing_support::TempDir elsewhere;
  options.cwd = elsewhere.path();
}

// clang-format off
const AddressCase kCases[] = {
    // ---- petrel: the caller's data, the caller log, QUICKCFG.DAT, the drop files ----
    {"PetrelFifoForStatus", false, [](auto& d, auto&) { MakeFifo(d + "/tag/status.dat"); },
     "Runtime error 5 at 0000:0010\n"},
    {"PetrelShortStatus", false, [](auto& d, auto&) { Shorten(d + "/tag/status.dat", 6252); },
     "Runtime error 100 at 0000:0011\n"},
    {"PetrelFifoForUserList", false, [](auto& d, auto&) { MakeFifo(d + "/tag/data/user.lst"); },
     "Runtime error 5 at 0000:0019\n"},
    {"PetrelUserListOf32768Records", false,
     [](auto& d, auto&) { Shorten(d + "/tag/data/user.lst", 32768ull * 585); },
     "Runtime error 201 at 0000:001E\n"},
    {"PetrelNoCallerLog", false, [](auto& d, auto&) { Remove(d + "/tag/data/callers.log"); },
     "Runtime error 2 at 0000:000C\n"},
    {"PetrelFifoForBoardConfig", false, [](auto& d, auto&) { MakeFifo(d + "/qbbs/quickcfg.dat"); },
     "Runtime error 5 at 0000:000C\n"},
    {"PetrelShortBoardConfig", false,
     [](auto& d, auto&) { Shorten(d + "/qbbs/quickcfg.dat", 2083); },
     "Runtime error 100 at 0000:000D\n"},
    {"PetrelNoMailScan", false, [](auto& d, auto&) { Remove(d + "/tag/data/mzscan.dat"); },
     "Runtime error 2 at 0000:0019\n"},
    {"PetrelShortMailScan", false,
     [](auto& d, auto&) { Shorten(d + "/tag/data/mzscan.dat", 5 * 128 + 127); },
     "Runtime error 100 at 0000:001A\n"},
    {"PetrelExitInfoIsADirectory", false,
     [](auto& d, auto&) { Directory(d + "/hudson/exitinfo.bbs"); },
     "Runtime error 5 at 0000:006C\n"},
    {"PetrelExitInfoOverTheFileSizeLimit", false, [](auto&, auto& o) { o.fileSizeLimit = 600; },
     "Runtime error 101 at 0000:006E\n"},
    {"PetrelAliasIsADirectory", false, [](auto& d, auto&) { Directory(d + "/hudson/alias.bbs"); },
     "Runtime error 5 at 0000:0021\n"},
    {"PetrelCombinedIsADirectory", false,
     [](auto& d, auto&) { Directory(d + "/hudson/combined.bbs"); },
     "Runtime error 5 at 0000:0021\n"},
    {"PetrelOnNoDrive", false, [](auto&, auto& o) { Elsewhere(o); },
     "Runtime error 3 at 0000:0077\n"},

    // ---- petrelset: TAG's files, then QUICKCFG.DAT, MSGCFG.DAT, FILECFG.DAT, LIMITS.CTL ----
    {"PetrelsetFifoForStatus", true, [](auto& d, auto&) { MakeFifo(d + "/tag/status.dat"); },
     "Runtime error 5 at 0000:0064\n"},
    {"PetrelsetShortStatus", true, [](auto& d, auto&) { Shorten(d + "/tag/status.dat", 6252); },
     "Runtime error 100 at 0000:0066\n"},
    {"PetrelsetNoMessageBoards", true, [](auto& d, auto&) { Remove(d + "/tag/data/mboards.dat"); },
     "Runtime error 2 at 0000:006E\n"},
    {"PetrelsetNoModem", true, [](auto& d, auto&) { Remove(d + "/tag/data/modem.dat"); },
     "Runtime error 2 at 0000:006F\n"},
    {"PetrelsetNoUserList", true, [](auto& d, auto&) { Remove(d + "/tag/data/user.lst"); },
     "Runtime error 2 at 0000:0070\n"},
    {"PetrelsetShortUserList", true,
     [](auto& d, auto&) { Shorten(d + "/tag/data/user.lst", 585 + 584); },
     "Runtime error 100 at 0000:000D\n"},
    {"PetrelsetShortModem", true, [](auto& d, auto&) { Shorten(d + "/tag/data/modem.dat", 4371); },
     "Runtime error 100 at 0000:003D\n"},
    {"PetrelsetQuickCfgIsADirectory", true,
     [](auto& d, auto&) { Directory(d + "/qbbs/quickcfg.dat"); },
     "Runtime error 5 at 0000:00A5\n"},
    {"PetrelsetQuickCfgOverTheFileSizeLimit", true, [](auto&, auto& o) { o.fileSizeLimit = 1024; },
     "Runtime error 101 at 0000:00A7\n"},
    {"PetrelsetMsgCfgIsADirectory", true, [](auto& d, auto&) { Directory(d + "/qbbs/msgcfg.dat"); },
     "Runtime error 5 at 0000:003A\n"},
    {"PetrelsetMsgCfgOverTheFileSizeLimit", true, [](auto&, auto& o) { o.fileSizeLimit = 3072; },
     "Runtime error 101 at 0000:0051\n"},
    {"PetrelsetNoFileBoards", true, [](auto& d, auto&) { Remove(d + "/tag/data/fboards.dat"); },
     "Runtime error 2 at 0000:0025\n"},
    {"PetrelsetFileCfgIsADirectory", true,
     [](auto& d, auto&) { Directory(d + "/qbbs/filecfg.dat"); },
     "Runtime error 5 at 0000:0021\n"},
    {"PetrelsetFileCfgOverTheFileSizeLimit", true, [](auto&, auto& o) { o.fileSizeLimit = 30000; },
     "Runtime error 101 at 0000:0034\n"},
    {"PetrelsetLimitsIsADirectory", true, [](auto& d, auto&) { Directory(d + "/qbbs/limits.ctl"); },
     "Runtime error 5 at 0000:000C\n"},
    {"PetrelsetOnNoDrive", true, [](auto&, auto& o) { Elsewhere(o); },
     "Runtime error 3 at 0000:0077\n"},
};
// clang-format on

class FaultAddressLine : public ::testing::TestWithParam<AddressCase> {};

// Writes the board the case asks for, spoils it, runs the program once and checks the end of
// standard output against the literal line.
TEST_P(FaultAddressLine, EndsWithTheLineOfItsPlace) {
  const AddressCase& c = GetParam();
  // Both boards are declared at this level so that the one in use lives until the child has
  // finished; only that one is written.
  PetrelBoard petrelBoard;
  ConverterBoard converterBoard;
  ChildOptions options;
  std::string dir;
  if (c.petrelset) {
    converterBoard.Write();
    options = converterBoard.Options();
    dir = converterBoard.dir.path();
  } else {
    petrelBoard.Write();
    options = petrelBoard.Options();
    dir = petrelBoard.dir.path();
  }
  // This comes after Write and Options because the cases change files that must already exist, or
  // override options that a later assignment would replace.
  c.arrange(dir, options);
  // Without this stop, a board that could not be spoiled would still be run and would report a
  // misleading second failure.
  if (HasFatalFailure()) return;

  ChildResult r = faults::RunChild(c.petrelset ? PETRELSET_BIN : PETREL_BIN, options);

  const std::string want = c.lastLine;
  // The prefix is 14 characters long, so "Runtime error 100 at 0000:0011" leaves "100 at
  // 0000:0011", and stoi stops at the space with 100.
  EXPECT_EQ(r.exitCode, std::stoi(want.substr(std::string("Runtime error ").size())));
  // Fatal because the subtractions below are unsigned: with a shorter output they would wrap round
  // and substr would throw.
  ASSERT_GE(r.out.size(), want.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - want.size()), want) << r.err;
  // The first match must be the start of the last line, which proves that the error line was
  // printed only once.
  EXPECT_EQ(r.out.find("Runtime error"), r.out.size() - want.size()) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultAddressLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
