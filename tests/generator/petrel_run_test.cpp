// The real petrel on small boards in temporary directories mapped as drive C:.
// Each case is its own ctest (every run pauses three seconds at its end).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "tests/generator/generator_fixtures.h"
#include "tests/support/windows_programs.h"

using namespace generator_fixtures;
using testing_support::ByteVec;
using testing_support::PathExists;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SnapshotTree;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const std::string kBanner =
    "      ]-=(Petrel Corvid Utilities For TAG BBS Systems)=-[\n"
    "                         Version 1.0\xC3\x9F\n"  // CP437 0xE1 shown as UTF-8
    "\n"
    "\n"
    "    Author......  The Petrel developers\n"
    "    BBS Name....  Petrel Support Board\n"
    "    FIDO Address  none\n"
    "    BBS Phone...  none\n"
    "\n";

const std::string kCollecting = "          Collecting System And User Information\n";
const std::string kBuilding = "    Building  QBBS Files Needed For Corvid\n";

// A board: QuickBBS configuration in qbbs/, TAG in tag/ with its data in tag/data/,
// the Hudson message base in hudson/. Host names are lower case; the programs are
// given upper- or mixed-case DOS paths.
struct Board {
  TempDir dir;
  UserFixture user;
  StatusFixture status;
  std::string messageBasePath = "C:\\HUDSON\\";
  size_t userRecords = 8;
  size_t callerRecord = 2;  // the record that holds `user`
  std::string callersLog = "Mon 01/02/93 #2 John Q Public      2400  - 10:00\r\n";
  size_t scanRecords = 8;
  std::vector<int> scanBits;  // bits set in the caller's MZSCAN.DAT record

  Board() {
    status.dataDir1 = "C:\\TAG\\DATA\\";
    status.dataDir2 = "C:\\TAG\\NONE\\";
  }

  void Write() {
    WriteFile(dir / "qbbs/quickcfg.dat", BoardConfigBytes(messageBasePath));
    WriteFile(dir / "tag/status.dat", StatusBytes(status));
    WriteFile(dir / "tag/data/user.lst",
              tag_board::UserList(userRecords, callerRecord, user, [](size_t n) {
                UserFixture other;
                other.userName = "Other User " + std::to_string(n);
                other.alias = "Other " + std::to_string(n);
                return other;
              }));
    WriteFile(dir / "tag/data/callers.log", callersLog);
    // Every record but the caller's is all ones, so reading the wrong one shows.
    WriteFile(dir / "tag/data/mzscan.dat",
              tag_board::MzScanBytes(scanRecords, 0xFF, user.userNumber, scanBits));
    testing_support::MakeDirs(dir / "hudson");
  }

  // Run from `cwd` below the board's root (drive C:), its root by default.
  RunResult Run(std::vector<std::string> args, const std::string& cwd = "") {
    RunOptions options;
    options.args = std::move(args);
    options.env["PETREL_DRIVES"] = "C=" + dir.path();
    options.cwd = cwd.empty() ? dir.path() : dir / cwd;
    return RunProgram(PETREL_BIN, options);
  }

  // The parameters the board passes: 1 and 4..6 are ignored.
  static std::vector<std::string> Args(const std::string& timeLimit, const std::string& user,
                                       const std::string& speed,
                                       const std::string& configDir = "c:\\qbbs",
                                       const std::string& systemDir = "c:\\tag") {
    return {"-x", timeLimit, user, "ignored", "ignored", "ignored", speed, configDir, systemDir};
  }
};

// The clock as MM/DD/YY and HH:MM.
struct ClockTexts {
  std::string date, time;
};
ClockTexts ClockNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char date[64], time[64];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return {date, time};
}

std::string CountedAt(const ByteVec& b, size_t off) {
  if (b.size() <= off) return {};
  return std::string(b.begin() + off + 1, b.begin() + off + 1 + b[off]);
}

// The login date and time come from the clock: the run's record must hold the clock
// as read just before or just after the run; the rest must equal `want` exactly.
void ExpectExitInfo(const ByteVec& got, ExpectedExitInfo want, const ClockTexts& before,
                    const ClockTexts& after) {
  ASSERT_EQ(got.size(), 644u);
  std::string date = CountedAt(got, 426), time = CountedAt(got, 420);
  EXPECT_TRUE((date == before.date && time == before.time) ||
              (date == after.date && time == after.time))
      << date << " " << time;
  want.loginDate = date;
  want.loginTime = time;
  ByteVec expected = ExitInfoBytes(want);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "offset " << i;
}

ByteVec AliasBytes(const std::string& alias) {
  ByteVec b(72, 0);
  testing_support::PutString(b, 0, 35, alias);
  testing_support::PutString(b, 36, 35, alias);
  return b;
}

ByteVec CombinedBytes(std::initializer_list<int> areas) {
  ByteVec one(200, 0);
  for (int k : areas) one[k - 1] = 1;
  ByteVec b(2 * one.size());  // the two copies
  std::copy(one.begin(), one.end(), b.begin());
  std::copy(one.begin(), one.end(), b.begin() + 200);
  return b;
}

std::string Summary(const std::string& speed, const std::string& timeLeft,
                    const std::string& userName = "John Q Public") {
  return "    Connect Speed = " + speed +
         "\n"
         "    Last Caller   = Jane Last Caller\n"
         "    Start Date    = 01/02/93\n"
         "    User Name     = " +
         userName +
         "\n"
         "    User City     = Springfield\n"
         "    Home Phone    = 555-123-4567\n"
         "    Data Phone    = 555-765-4321\n"
         "    Security Level= 50\n"
         "    Last Date On  = 07/04/93\n"
         "    Last Time On  = 14:35\n"
         "    Time Left     = " +
         timeLeft +
         "\n"
         "    Alias Pointer = 1\n";
}

const std::string kWritten =
    "    Alias Name    = Stormy Petrel\n"
    "    EXITINFO.BBS, ALIAS.BBS, And COMBINED.BBS Files Written\n";

std::map<std::string, ByteVec> InputsOf(const Board& board) {
  auto tree = SnapshotTree(board.dir.path());
  std::map<std::string, ByteVec> inputs;
  for (auto& [name, bytes] : tree)
    if (name.rfind("tag/", 0) == 0 || name == "qbbs/quickcfg.dat") inputs[name] = bytes;
  return inputs;
}

}  // namespace

// --- the three tested failures and their order ------------------------------------

TEST(PetrelRun, NoParametersLooksInTheRootOfTheCurrentDrive) {
  Board board;
  board.Write();
  RunResult r = board.Run({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kBanner +
                       "\\QUICKCFG.DAT - Does Not Exist!.. -\n"
                       "Check The Path.. Or Make Sure You Have Executed The\n"
                       "Petrelset Program.. QUICKCFG.DAT Contains Need Information!\n");
  // Standard error says that the parameters were missing, and where the file was
  // looked for.
  EXPECT_EQ(r.err,
            "petrel: started with none of its 9 parameters; each was taken as empty (petrel "
            "--help names them)\n"
            "petrel: \\QUICKCFG.DAT leads to host path " +
                board.dir.path() + "/QUICKCFG.DAT, which does not exist\n");
}

TEST(PetrelRun, MissingBoardConfigIsReportedFirst) {
  Board board;
  board.Write();
  std::filesystem::remove(board.dir / "qbbs/quickcfg.dat");
  std::filesystem::remove(board.dir / "tag/status.dat");
  auto before = SnapshotTree(board.dir.path());
  RunResult r = board.Run(Board::Args("45", "2", "0", "c:\\qbbs", "c:\\tag"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kBanner +
                       "C:\\QBBS\\QUICKCFG.DAT - Does Not Exist!.. -\n"
                       "Check The Path.. Or Make Sure You Have Executed The\n"
                       "Petrelset Program.. QUICKCFG.DAT Contains Need Information!\n");
  EXPECT_EQ(r.err, "petrel: C:\\QBBS\\QUICKCFG.DAT leads to host path " + board.dir.path() +
                       "/qbbs/QUICKCFG.DAT, which does not exist\n");
  EXPECT_EQ(SnapshotTree(board.dir.path()), before);
}

TEST(PetrelRun, MissingStatus) {
  Board board;
  board.Write();
  std::filesystem::remove(board.dir / "tag/status.dat");
  auto before = SnapshotTree(board.dir.path());
  // A directory that already ends in a backslash gets no second one.
  RunResult r = board.Run(Board::Args("45", "2", "0", "c:\\qbbs\\", "c:\\tag\\"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, kBanner + "C:\\TAG\\STATUS.DAT Does Not Exist!.. Check Path And Try Again\n");
  EXPECT_EQ(r.err, "petrel: C:\\TAG\\STATUS.DAT leads to host path " + board.dir.path() +
                       "/tag/STATUS.DAT, which does not exist\n");
  EXPECT_EQ(SnapshotTree(board.dir.path()), before);
}

// The caller cannot be read: exit code 3 with its line, and nothing written. 8 is
// past the last record; 65536 does not fit the 16-bit record number and must not wrap
// onto record 0; a USER.LST in none of the data directories.
struct UnreadableCaller {
  const char* name;
  size_t callerRecord;
  const char* recordParameter;
  bool removeUserList;
  const char* why;  // after "petrel: the caller cannot be read: "; "@" is the board
};

class PetrelUnreadableCaller : public ::testing::TestWithParam<UnreadableCaller> {};

TEST_P(PetrelUnreadableCaller, EndsWithExitCode3AndWritesNothing) {
  const UnreadableCaller& c = GetParam();
  Board board;
  board.callerRecord = c.callerRecord;
  board.Write();
  if (c.removeUserList) std::filesystem::remove(board.dir / "tag/data/user.lst");
  auto before = SnapshotTree(board.dir.path());
  RunResult r = board.Run(Board::Args("45", c.recordParameter, "0"));
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, kBanner + kCollecting +
                       "    Problems Reading System Files.. Run CheckDisk and Contact Author\n");
  std::string why = c.why;
  for (size_t at = why.find('@'); at != std::string::npos; at = why.find('@'))
    why.replace(at, 1, board.dir.path());
  EXPECT_EQ(r.err, "petrel: the caller cannot be read: " + why + "\n");
  EXPECT_EQ(SnapshotTree(board.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    PetrelRun, PetrelUnreadableCaller,
    ::testing::Values(UnreadableCaller{"RecordPastTheEnd", 2, "8", false,
                                       "record 8 is none of the 8 records, counted from "
                                       "0, of C:\\TAG\\DATA\\USER.LST, which leads to "
                                       "host path @/tag/data/user.lst"},
                      UnreadableCaller{"RecordBeyond16Bits", 0, "65536", false,
                                       "record 65536 is none of the 8 records, counted "
                                       "from 0, of C:\\TAG\\DATA\\USER.LST, which leads "
                                       "to host path @/tag/data/user.lst"},
                      UnreadableCaller{"NoUserList", 2, "0", true,
                                       "USER.LST is in none of the data directories of "
                                       "C:\\TAG\\STATUS.DAT (C:\\TAG\\DATA\\, "
                                       "C:\\TAG\\NONE\\), and USER.LST leads to host "
                                       "path @/USER.LST, which does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that fails, one case a row: its exit code, its whole screen and, where the
// row gives it, its standard error; and what it leaves on the board (the board as it
// was, unless the row says otherwise).
//  - A directory parameter that leads nowhere: the screen as always; on standard
//    error where it led (or why it led nowhere, naming the table), the hint for a path
//    of this machine, and, before them, the parameters that were missing.
//  - A run-time error stop: the screen up to the step that failed, then the stop's
//    line, and nothing after it.
struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  bool unsetTable;  // PETREL_DRIVES unset (the run from the board's root, on C=/)
  int exitCode;
  std::string screenTail;  // after the banner
  const char* err;         // "@" is the board's root; nullptr: not checked
  // Writes the board as the case has it; nullptr: the usual board.
  void (*makeBoard)(Board& board);
  // Checks what the run left; nullptr: the board exactly as it was before the run.
  // `before` and `after` are the clock just before and just after the run.
  void (*checkLeft)(const Board& board, const ClockTexts& before, const ClockTexts& after);
};

namespace {

// The files of a run that stopped at the message base path: the three of the
// configuration directory whole, and no directory made for the message base.
void ConfigurationDirectoryFilesWrittenAndNoMessageBase(const Board& board,
                                                        const ClockTexts& before,
                                                        const ClockTexts& after) {
  ExpectedExitInfo want;
  want.u148 = 14;
  ExpectExitInfo(ReadFile(board.dir / "qbbs/EXITINFO.BBS"), want, before, after);
  EXPECT_EQ(ReadFile(board.dir / "qbbs/ALIAS.BBS"), AliasBytes("Stormy Petrel"));
  EXPECT_EQ(ReadFile(board.dir / "qbbs/COMBINED.BBS"), CombinedBytes({200}));
  EXPECT_FALSE(PathExists(board.dir / "nowhere"));
}

}  // namespace

class PetrelFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PetrelFaults, EndWithTheirScreenAndExitCode) {
  const FaultCase& c = GetParam();
  Board board;
  if (c.makeBoard)
    c.makeBoard(board);
  else
    board.Write();
  if (HasFatalFailure()) return;
  auto before = SnapshotTree(board.dir.path());
  RunOptions options;
  options.args = c.args;
  options.cwd = board.dir.path();
  if (c.unsetTable) {
    options.unsetEnv.push_back("PETREL_DRIVES");
  } else {
    options.env["PETREL_DRIVES"] = "C=" + board.dir.path();
  }
  ClockTexts clockBefore = ClockNow();
  RunResult r = RunProgram(PETREL_BIN, options);
  ClockTexts clockAfter = ClockNow();
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.out, kBanner + c.screenTail);
  if (c.checkLeft)
    c.checkLeft(board, clockBefore, clockAfter);
  else
    EXPECT_EQ(SnapshotTree(board.dir.path()), before);
  if (c.err == nullptr) return;
  std::string err = c.err;
  for (size_t at = err.find('@'); at != std::string::npos; at = err.find('@'))
    err.replace(at, 1, board.dir.path());
  // Under wine the table is never unset: the Windows programs are given it in Windows
  // form, C=Z:\ (which reads back as C=/) when it is unset.
  const std::string unsetText = "unset, C=/";
  size_t unset = err.find(unsetText);
  if (testing_support::TestingWindowsPrograms() && unset != std::string::npos)
    err.replace(unset, unsetText.size(), "C=/");
  EXPECT_EQ(r.err, err);
}

INSTANTIATE_TEST_SUITE_P(
    PetrelRun, PetrelFaults,
    ::testing::Values(
        // petrel keeps a "/" of its parameters as given ("C:/QBBS" is C:\QBBS too).
        FaultCase{"LinuxPathAsParameter8", Board::Args("45", "2", "0", "/srv/bbs/QBBS", "c:\\tag"),
                  false, 1,
                  "/SRV/BBS/QBBS\\QUICKCFG.DAT - Does Not Exist!.. -\n"
                  "Check The Path.. Or Make Sure You Have Executed The\n"
                  "Petrelset Program.. QUICKCFG.DAT Contains Need Information!\n",
                  "petrel: /SRV/BBS/QBBS\\QUICKCFG.DAT leads to host path "
                  "@/SRV/BBS/QBBS/QUICKCFG.DAT, and there is no directory @/SRV\n"
                  "petrel: /srv/bbs/QBBS looks like a path of this machine; parameter 8 is "
                  "a DOS path of the board, such as C:\\QBBS\n",
                  nullptr, nullptr},
        FaultCase{"LinuxPathAsParameter9", Board::Args("45", "2", "0", "c:\\qbbs", "/srv/bbs/tag"),
                  false, 2, "/SRV/BBS/TAG\\STATUS.DAT Does Not Exist!.. Check Path And Try Again\n",
                  "petrel: /SRV/BBS/TAG\\STATUS.DAT leads to host path "
                  "@/SRV/BBS/TAG/STATUS.DAT, and there is no directory @/SRV\n"
                  "petrel: /srv/bbs/tag looks like a path of this machine; parameter 9 is a "
                  "DOS path of the board, such as C:\\TAG\n",
                  nullptr, nullptr},
        FaultCase{"SevenParameters",
                  {"-x", "45", "2", "x", "x", "x", "0"},
                  false,
                  1,
                  "\\QUICKCFG.DAT - Does Not Exist!.. -\n"
                  "Check The Path.. Or Make Sure You Have Executed The\n"
                  "Petrelset Program.. QUICKCFG.DAT Contains Need Information!\n",
                  "petrel: started with 7 of its 9 parameters; parameters 8 and 9 were taken "
                  "as empty (petrel --help names them)\n"
                  "petrel: \\QUICKCFG.DAT leads to host path @/QUICKCFG.DAT, which does "
                  "not exist\n",
                  nullptr,
                  nullptr},
        FaultCase{"EightParameters",
                  {"-x", "45", "2", "x", "x", "x", "0", "c:\\qbbs"},
                  false,
                  2,
                  "\\STATUS.DAT Does Not Exist!.. Check Path And Try Again\n",
                  "petrel: started with 8 of its 9 parameters; parameter 9 was taken as "
                  "empty (petrel --help names them)\n"
                  "petrel: \\STATUS.DAT leads to host path @/STATUS.DAT, which does not "
                  "exist\n",
                  nullptr,
                  nullptr},
        FaultCase{"DriveNotInTheTable", Board::Args("45", "2", "0", "d:\\qbbs", "c:\\tag"), false,
                  1,
                  "D:\\QBBS\\QUICKCFG.DAT - Does Not Exist!.. -\n"
                  "Check The Path.. Or Make Sure You Have Executed The\n"
                  "Petrelset Program.. QUICKCFG.DAT Contains Need Information!\n",
                  "petrel: D:\\QBBS\\QUICKCFG.DAT leads nowhere: invalid drive D: "
                  "(PETREL_DRIVES C=@)\n",
                  nullptr, nullptr},
        FaultCase{"DriveNotInTheUnsetTable", Board::Args("45", "2", "0", "d:\\qbbs", "c:\\tag"),
                  true, 1,
                  "D:\\QBBS\\QUICKCFG.DAT - Does Not Exist!.. -\n"
                  "Check The Path.. Or Make Sure You Have Executed The\n"
                  "Petrelset Program.. QUICKCFG.DAT Contains Need Information!\n",
                  "petrel: D:\\QBBS\\QUICKCFG.DAT leads nowhere: invalid drive D: "
                  "(PETREL_DRIVES unset, C=/)\n",
                  nullptr, nullptr},
        // ---- run-time error stops ----
        // USER.LST of 32768 records, one more than its 16-bit record numbers reach:
        // run-time error 201, and its line on standard error as every other stop has.
        FaultCase{"UserListOverItsRecordNumbersStopsWith201AndSaysSo", Board::Args("45", "2", "0"),
                  false, 201, kCollecting + "Runtime error 201 at 0000:001E\n",
                  "petrel: C:\\TAG\\DATA\\USER.LST leads to host path @/tag/data/user.lst and "
                  "holds 32768 records, more than the 32767 its record numbers reach\n",
                  [](Board& board) {
                    board.Write();
                    std::filesystem::resize_file(board.dir / "tag/data/user.lst", 32768ull * 585);
                  },
                  nullptr},
        // A stop of a run with 8 of the 9 parameters (the system directory the current
        // one, the root, which holds a STATUS.DAT): the missing parameter is named
        // before the stop's own line.
        FaultCase{"StopAfterMissingParametersNamesThemFirst",
                  {"-x", "45", "2", "x", "x", "x", "0", "c:\\qbbs"},
                  false,
                  201,
                  kCollecting + "Runtime error 201 at 0000:001E\n",
                  "petrel: started with 8 of its 9 parameters; parameter 9 was taken as empty "
                  "(petrel --help names them)\n"
                  "petrel: C:\\TAG\\DATA\\USER.LST leads to host path @/tag/data/user.lst and "
                  "holds 32768 records, more than the 32767 its record numbers reach\n",
                  [](Board& board) {
                    board.Write();
                    std::filesystem::copy_file(board.dir / "tag/status.dat",
                                               board.dir / "status.dat");
                    std::filesystem::resize_file(board.dir / "tag/data/user.lst", 32768ull * 585);
                  },
                  nullptr},
        // The message base path names no existing directory: the three files of the
        // configuration directory are complete, then the run-time error stop (path not
        // found), before the line that says the files were written.
        FaultCase{"MessageBasePathThatDoesNotExist", Board::Args("45", "2", "0"), false, 3,
                  kCollecting + kBuilding + Summary("0", "45") + "Runtime error 3 at 0000:006C\n",
                  nullptr,
                  [](Board& board) {
                    board.messageBasePath = "C:\\NOWHERE\\";
                    board.Write();
                  },
                  ConfigurationDirectoryFilesWrittenAndNoMessageBase},
        // MZSCAN.DAT without the caller's record: the run stops before any drop file is
        // written, so those of an earlier run stay as they were.
        FaultCase{"MailScanWithoutTheCallersRecordWritesNothing", Board::Args("45", "2", "0"),
                  false, 100,
                  kCollecting + kBuilding + Summary("0", "45") + "Runtime error 100 at 0000:001A\n",
                  nullptr,
                  [](Board& board) {
                    board.user.userNumber = 9;  // MZSCAN.DAT holds records 0..7
                    board.Write();
                    WriteFile(board.dir / "qbbs/exitinfo.bbs", ByteVec(10, 0x42));
                  },
                  nullptr},
        // The caller log is opened on every run, also for a local caller who never needs
        // it, and before the "Building" line.
        FaultCase{"MissingCallerLogStopsAlsoForALocalCaller", Board::Args("45", "2", "0"), false, 2,
                  kCollecting + "Runtime error 2 at 0000:000C\n", nullptr,
                  [](Board& board) {
                    board.Write();
                    std::filesystem::remove(board.dir / "tag/data/callers.log");
                  },
                  nullptr},
        // QUICKCFG.DAT shorter than its one record: the run-time error stop after the
        // "Building" line, with no drop file written.
        FaultCase{"ShortBoardConfigStopsWith100", Board::Args("45", "2", "0"), false, 100,
                  kCollecting + kBuilding + "Runtime error 100 at 0000:000D\n", nullptr,
                  [](Board& board) {
                    board.Write();
                    ByteVec config = BoardConfigBytes("C:\\HUDSON\\");
                    config.resize(2083);
                    WriteFile(board.dir / "qbbs/quickcfg.dat", config);
                  },
                  nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Started from a directory on no drive with 2 of its 9 parameters: the stop comes
// before the screen's first line, and the missing parameters are named before the
// stop's own line.
TEST(PetrelRun, OnNoDriveTheMissingParametersAreNamedBeforeTheStop) {
  Board board;
  board.Write();
  TempDir elsewhere;
  RunOptions options;
  options.args = {"-x", "45"};
  options.env["PETREL_DRIVES"] = "C=" + board.dir.path();
  options.cwd = elsewhere.path();
  RunResult r = RunProgram(PETREL_BIN, options);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "Runtime error 3 at 0000:0077\n");
  EXPECT_EQ(r.err,
            "petrel: started with 2 of its 9 parameters; parameters 3 to 9 were taken as empty "
            "(petrel --help names them)\n"
            "petrel: the current directory " +
                elsewhere.path() + " is on no drive of PETREL_DRIVES (C=" + board.dir.path() +
                "); run petrel from the board's tree\n");
}

// --- a whole run ---------------------------------------------------------------------

TEST(PetrelRun, LocalCallerAllSixFilesByteForByte) {
  Board board;
  board.scanBits = {0, 3, 198, 199, 1023};
  board.Write();
  // Earlier, longer drop files in the configuration directory, spelt in lower case:
  // they are emptied and keep their spelling; the message base gets new files.
  WriteFile(board.dir / "qbbs/exitinfo.bbs", ByteVec(1000, 0x77));
  WriteFile(board.dir / "qbbs/alias.bbs", ByteVec(500, 0x77));
  WriteFile(board.dir / "qbbs/combined.bbs", ByteVec(900, 0x77));
  auto inputs = InputsOf(board);

  ClockTexts before = ClockNow();
  RunResult r = board.Run(Board::Args("45", "2", "0"));
  ClockTexts after = ClockNow();

  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kBanner + kCollecting + kBuilding + Summary("0", "45") + kWritten);

  ExpectedExitInfo want;
  want.speed = 0;
  want.u148 = 14;  // local caller
  ByteVec alias = AliasBytes("Stormy Petrel");
  ByteVec combined = CombinedBytes({1, 4, 199, 200});
  ExpectExitInfo(ReadFile(board.dir / "qbbs/exitinfo.bbs"), want, before, after);
  EXPECT_EQ(ReadFile(board.dir / "qbbs/alias.bbs"), alias);
  EXPECT_EQ(ReadFile(board.dir / "qbbs/combined.bbs"), combined);
  ExpectExitInfo(ReadFile(board.dir / "hudson/EXITINFO.BBS"), want, before, after);
  EXPECT_EQ(ReadFile(board.dir / "hudson/ALIAS.BBS"), alias);
  EXPECT_EQ(ReadFile(board.dir / "hudson/COMBINED.BBS"), combined);
  EXPECT_EQ(ReadFile(board.dir / "qbbs/exitinfo.bbs"), ReadFile(board.dir / "hudson/EXITINFO.BBS"));

  EXPECT_FALSE(PathExists(board.dir / "qbbs/EXITINFO.BBS"));
  EXPECT_FALSE(PathExists(board.dir / "qbbs/COMBINED.BBS"));
  EXPECT_EQ(InputsOf(board), inputs);  // TAG's files and QUICKCFG.DAT unchanged
  EXPECT_EQ(SnapshotTree(board.dir.path()).size(), inputs.size() + 6);
}

// Parameter 3 with leading zeros selects record 7; the log key keeps the zeros, so a
// "#7" line does not count but every "#007" line does, the last with a marker winning.
TEST(PetrelRun, ModemCallerSpeedFromTheCallerLog) {
  Board board;
  board.callerRecord = 7;
  board.callersLog =
      "Mon 01/02/93 #007 John Q Public \0034 2400  - 10:00\r\n"
      "Mon 01/02/93 #0\003107 John Q Public 14400 - 11:00\r\n"
      "Mon 01/02/93 #007 logged off\r\n"
      "Mon 01/02/93 #7 Someone Else 9600  - 12:00\r\n";
  board.Write();
  auto inputs = InputsOf(board);
  ClockTexts before = ClockNow();
  RunResult r = board.Run(Board::Args("-15", "007", "2400", "C:\\QBBS", "C:\\Tag"));
  ClockTexts after = ClockNow();
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kBanner + kCollecting + kBuilding + Summary("14400", "15") + kWritten);
  ExpectedExitInfo want;
  want.speed = 14400;
  want.timeLimit = 15;
  ExpectExitInfo(ReadFile(board.dir / "qbbs/EXITINFO.BBS"), want, before, after);
  ExpectExitInfo(ReadFile(board.dir / "hudson/EXITINFO.BBS"), want, before, after);
  EXPECT_EQ(InputsOf(board), inputs);
}

// Callers 1, 10, 12 and 100 call in turn: each gets the speed of its own last line,
// not of a line naming a caller whose number merely begins with its own.
TEST(PetrelRun, CallerLogKeyNamesOneCaller) {
  const std::string log =
      "Mon #1 Caller One 2400  - 10:00\r\n"
      "Mon #10 Caller Ten 9600  - 10:05\r\n"
      "Mon #12 Caller Twelve 14400 - 10:10\r\n"
      "Mon #100 Caller Hundred 19200 - 10:15\r\n"
      "Tue #1 Caller One 1200  - 11:00\r\n"
      "Tue #1\00350 Caller Ten 4800  - 11:05\r\n"
      "Tue #100 Caller Hundred 57600 - 11:10\r\n"
      "Tue #12 Caller Twelve 16800 - 11:15\r\n";
  const std::pair<size_t, int> cases[] = {{1, 1200}, {10, 4800}, {12, 16800}, {100, 57600}};
  for (const auto& [record, speed] : cases) {
    Board board;
    board.userRecords = 101;
    board.callerRecord = record;
    board.callersLog = log;
    board.Write();
    RunResult r = board.Run(Board::Args("45", std::to_string(record), "300"));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out,
              kBanner + kCollecting + kBuilding + Summary(std::to_string(speed), "45") + kWritten)
        << "caller " << record;
    ByteVec got = ReadFile(board.dir / "qbbs/EXITINFO.BBS");
    ASSERT_EQ(got.size(), 644u);
    EXPECT_EQ(got[0] | (got[1] << 8), speed) << "caller " << record;
  }
}

// How the command line's numbers and the caller log give the speed and the time
// limit, one case a row: the summary shows the speed and the time left; EXITINFO.BBS
// (the same in both places) holds the speed field (65535 at most), the time limit and
// the caller's record.
//  - 115200 does not fit the 16-bit field: stored as 65535, shown as it is; a modem
//    caller gets byte 501.
//  - No log line names the caller: parameter 7 stands, 38400 stored as its exact
//    pattern.
//  - A time limit beyond 16 bits is 32767; -32768 has no positive counterpart: 40.
//  - A parameter 3 that is no number selects record 0; its text is still the log key.
//  - A number whose magnitude is 2^31 or more reads as 0, as does a text that is no
//    number: such a time limit gives 0 minutes (not 32767), and such a record number
//    selects record 0 (a number past 2^32 does not wrap onto another record).
struct ParameterCase {
  const char* name;
  const char* timeParameter;
  const char* recordParameter;
  const char* speedParameter;
  size_t callerRecord;
  const char* callersLog;  // nullptr: the board's usual log
  const char* shownSpeed;
  const char* timeLeft;
  uint16_t speedField;  // EXITINFO.BBS offset 0
  uint16_t timeField;   // offset 435
  int modemByte;        // offset 241 + 148 when not -1
};

class PetrelParameters : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(PetrelParameters, GiveTheSpeedAndTheTimeLimit) {
  const ParameterCase& c = GetParam();
  Board board;
  board.callerRecord = c.callerRecord;
  if (c.callersLog) board.callersLog = c.callersLog;
  board.Write();
  RunResult r = board.Run(Board::Args(c.timeParameter, c.recordParameter, c.speedParameter));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            kBanner + kCollecting + kBuilding + Summary(c.shownSpeed, c.timeLeft) + kWritten);
  for (const char* file : {"qbbs/EXITINFO.BBS", "hudson/EXITINFO.BBS"}) {
    SCOPED_TRACE(file);
    ByteVec got = ReadFile(board.dir / file);
    ASSERT_EQ(got.size(), 644u);
    EXPECT_EQ(got[0] | (got[1] << 8), c.speedField);
    EXPECT_EQ(got[435] | (got[436] << 8), c.timeField);
    if (c.modemByte >= 0) {
      EXPECT_EQ(got[241 + 148], c.modemByte);  // a modem caller gets byte 501
    }
    EXPECT_EQ(CountedAt(got, 241), "John Q Public");
  }
}

const char kLogWithoutTheCaller[] = "Tue #3 Someone Else 2400  - 10:00\r\n";
const char kLogOfAbc[] =
    "Wed #2 Other User 2 2400  - 10:00\r\n"
    "Wed #abc John Q Public 9600  - 10:05\r\n";

INSTANTIATE_TEST_SUITE_P(
    PetrelRun, PetrelParameters,
    ::testing::Values(
        ParameterCase{"SpeedAbove65535IsSaturatedInTheField", "45", "2", "300", 2,
                      "Tue #2 John Q Public 115200 - 10:00\r\n", "115200", "45", 65535, 45, 9},
        ParameterCase{"SpeedParameterStandsWithoutALogLine", "45", "2", "38400", 2,
                      kLogWithoutTheCaller, "38400", "45", 38400, 45, -1},
        ParameterCase{"TimeLimitBeyond16BitsIs32767", "70000", "2", "0", 2, nullptr, "0", "32767",
                      0, 32767, -1},
        ParameterCase{"TimeLimitMinus32768Gives40", "-32768", "2", "0", 2, nullptr, "0", "40", 0,
                      40, -1},
        ParameterCase{"UserNumberThatIsNoNumberSelectsRecordZero", "45", "abc", "1200", 0,
                      kLogOfAbc, "9600", "45", 9600, 45, -1},
        ParameterCase{"TimeOfElevenNines", "99999999999", "2", "0", 2, nullptr, "0", "0", 0, 0, -1},
        ParameterCase{"TimeOf2To31", "2147483648", "2", "0", 2, nullptr, "0", "0", 0, 0, -1},
        ParameterCase{"TimeOfMinus2To31", "-2147483648", "2", "0", 2, nullptr, "0", "0", 0, 0, -1},
        ParameterCase{"TimeOfHex2To31", "$80000000", "2", "0", 2, nullptr, "0", "0", 0, 0, -1},
        ParameterCase{"TimeJustBelow2To31", "2147483647", "2", "0", 2, nullptr, "0", "32767", 0,
                      32767, -1},
        ParameterCase{"RecordOfElevenNines", "45", "99999999999", "0", 0, nullptr, "0", "45", 0, 45,
                      -1},
        ParameterCase{"RecordOf2To32Plus2", "45", "4294967298", "0", 0, nullptr, "0", "45", 0, 45,
                      -1},
        ParameterCase{"RecordThatIsNoNumber", "45", "2x", "0", 0, nullptr, "0", "45", 0, 45, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// MessageBasePath names a directory: stored without its trailing "\" (by another
// tool, or a path of 66 characters cut to 66 by petrelset), it still gets the files,
// and nothing is written beside it. An empty path means the current directory.
struct BasePathCase {
  const char* name;
  std::string messageBasePath;
  std::string nativeDir;  // where the second copy must go, below the board's root
};

std::string SixtySixCharacterPath() {
  std::string path = "C:\\HUDSON";
  for (int k = 0; path.size() + 9 <= 66; ++k) path += "\\AREA000" + std::to_string(k);
  path += "\\" + std::string(66 - path.size() - 1, 'Z');
  return path;
}
std::string NativeDirOf(const std::string& dosPath) {
  std::string native;
  for (char c : dosPath.substr(3)) native += c == '\\' ? '/' : static_cast<char>(std::tolower(c));
  return native;
}

class PetrelMessageBasePath : public ::testing::TestWithParam<BasePathCase> {};

TEST_P(PetrelMessageBasePath, GetsItsFilesWithOrWithoutTheTrailingBackslash) {
  const BasePathCase& c = GetParam();
  ASSERT_LE(c.messageBasePath.size(), 66u);
  Board board;
  board.messageBasePath = c.messageBasePath;
  board.Write();
  testing_support::MakeDirs(board.dir / c.nativeDir);
  testing_support::MakeDirs(board.dir / "work");
  auto before = SnapshotTree(board.dir.path());
  RunResult r = board.Run(Board::Args("45", "2", "0"), "work");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kBanner + kCollecting + kBuilding + Summary("0", "45") + kWritten);
  auto after = SnapshotTree(board.dir.path());
  std::string second = c.nativeDir.empty() ? "" : c.nativeDir + "/";
  for (const char* name : {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"}) {
    ASSERT_TRUE(after.count(second + name)) << second + name;
    EXPECT_EQ(after[second + name], after["qbbs/" + std::string(name)]) << name;
  }
  // The six files are all that is new.
  for (const auto& [path, bytes] : before) {
    ASSERT_TRUE(after.count(path)) << path;
    EXPECT_EQ(after[path], bytes) << path;
  }
  EXPECT_EQ(after.size(), before.size() + 6);
}

INSTANTIATE_TEST_SUITE_P(
    PetrelRun, PetrelMessageBasePath,
    ::testing::Values(BasePathCase{"WithoutBackslash", "C:\\HUDSON", "hudson"},
                      BasePathCase{"LowerCaseWithoutBackslash", "c:\\hudson\\msgs", "hudson/msgs"},
                      BasePathCase{"SixtySixCharactersCut", SixtySixCharacterPath(),
                                   NativeDirOf(SixtySixCharacterPath())},
                      BasePathCase{"Empty", "", "work"}),
    [](const auto& info) { return std::string(info.param.name); });

// A user name holding ESC, Ctrl-A, DEL and NUL, in a piped run: the transcript shows
// them as the screen draws them (CP437 glyphs in UTF-8; NUL is drawn blank) and
// passes no raw control byte; the drop files hold the name's bytes unchanged.
TEST(PetrelRun, ControlCodesInAUserNameReachTheTranscriptAsGlyphs) {
  Board board;
  board.user.userName = std::string("Bad \x1b[2J\x01Name\x7f\0X", 16);
  board.Write();
  RunResult r = board.Run(Board::Args("45", "2", "0"));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string shown =
      "Bad \xE2\x86\x90[2J"  // ESC: U+2190
      "\xE2\x98\xBA"         // Ctrl-A: U+263A
      "Name\xE2\x8C\x82"     // DEL: U+2302
      " X";                  // NUL: a blank
  EXPECT_EQ(r.out, kBanner + kCollecting + kBuilding + Summary("0", "45", shown) + kWritten);
  for (char c : r.out) {
    unsigned char b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b == '\n' || (b >= 32 && b != 127)) << "raw byte " << unsigned(b);
  }
  for (const char* file : {"qbbs/EXITINFO.BBS", "hudson/EXITINFO.BBS"}) {
    ByteVec got = ReadFile(board.dir / file);
    ASSERT_EQ(got.size(), 644u);
    EXPECT_EQ(CountedAt(got, 241), board.user.userName) << file;
  }
}

// Both rounds of writing go to the same files, which end with the one content.
TEST(PetrelRun, MessageBasePathEqualToTheConfigurationDirectory) {
  Board board;
  board.messageBasePath = "C:\\QBBS\\";
  board.Write();
  ClockTexts before = ClockNow();
  RunResult r = board.Run(Board::Args("45", "2", "0"));
  ClockTexts after = ClockNow();
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ExpectedExitInfo want;
  want.u148 = 14;
  ExpectExitInfo(ReadFile(board.dir / "qbbs/EXITINFO.BBS"), want, before, after);
  EXPECT_EQ(ReadFile(board.dir / "qbbs/ALIAS.BBS"), AliasBytes("Stormy Petrel"));
  EXPECT_EQ(ReadFile(board.dir / "qbbs/COMBINED.BBS"), CombinedBytes({200}));
  EXPECT_TRUE(std::filesystem::is_empty(board.dir / "hudson"));
}

// Earlier, longer drop files in the message base, in their own spelling: replaced
// whole, spelling kept, exactly 644, 72 and 400 bytes.
TEST(PetrelRun, LongerEarlierFilesInTheMessageBaseAreReplaced) {
  Board board;
  board.Write();
  WriteFile(board.dir / "hudson/ExitInfo.Bbs", ByteVec(5000, 0x66));
  WriteFile(board.dir / "hudson/alias.BBS", ByteVec(73, 0x66));
  WriteFile(board.dir / "hudson/COMBINED.BBS", ByteVec(401, 0x66));
  RunResult r = board.Run(Board::Args("45", "2", "0"));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ByteVec config = ReadFile(board.dir / "qbbs/EXITINFO.BBS");
  EXPECT_EQ(ReadFile(board.dir / "hudson/ExitInfo.Bbs"), config);
  EXPECT_EQ(config.size(), 644u);
  EXPECT_EQ(ReadFile(board.dir / "hudson/alias.BBS"), AliasBytes("Stormy Petrel"));
  EXPECT_EQ(ReadFile(board.dir / "hudson/COMBINED.BBS"), CombinedBytes({200}));
  EXPECT_EQ(SnapshotTree(board.dir / "hudson").size(), 3u);
}

// --- a native door that wants lower-case names -----------------------------------------

namespace {

const char* const kDropNames[] = {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"};

std::string Lower(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

// The lower-case names as symbolic links to the upper-case files, made once in both
// directories after the upper-case files: every call's files reach the door by the
// lower-case names, the links stay links, and what the door writes back through
// exitinfo.bbs (in place, as a door kit does) lands in EXITINFO.BBS for the board.
TEST(PetrelLowerCaseNames, SymbolicLinksLeadTheDoorToEveryCallsFiles) {
  namespace fs = std::filesystem;
  Board board;
  board.Write();
  for (const char* dir : {"qbbs", "hudson"})
    for (const char* name : kDropNames) {
      WriteFile(board.dir / (std::string(dir) + "/" + name), ByteVec());  // touch
      fs::create_symlink(name, board.dir / (std::string(dir) + "/" + Lower(name)));
    }
  for (const char* limit : {"45", "30"}) {
    RunResult r = board.Run(Board::Args(limit, "2", "0"));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* dir : {"qbbs", "hudson"})
      for (const char* name : kDropNames) {
        const std::string upper = board.dir / (std::string(dir) + "/" + name);
        const std::string lower = board.dir / (std::string(dir) + "/" + Lower(name));
        EXPECT_TRUE(fs::is_symlink(lower)) << lower;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(upper))) << upper;
        EXPECT_FALSE(ReadFile(upper).empty()) << upper;
        EXPECT_EQ(ReadFile(lower), ReadFile(upper)) << lower << " after the call of " << limit;
      }
    // This call's time limit, at offset 435 of EXITINFO.BBS, by the lower-case name.
    ByteVec exitInfo = ReadFile(board.dir / "qbbs/exitinfo.bbs");
    ASSERT_GE(exitInfo.size(), 437u);
    EXPECT_EQ(exitInfo[435] | exitInfo[436] << 8, std::stoi(limit));

    // The door writes EXITINFO.BBS back through its lower-case name.
    ByteVec doorsBytes(exitInfo.size(), 0x5A);
    std::FILE* f = std::fopen((board.dir / "qbbs/exitinfo.bbs").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(doorsBytes.data(), 1, doorsBytes.size(), f), doorsBytes.size());
    std::fclose(f);
    EXPECT_EQ(ReadFile(board.dir / "qbbs/EXITINFO.BBS"), doorsBytes);
  }
}

// A hard link instead keeps the old file when petrel renames the new one over the
// upper-case name: the door would read the previous caller's files.
TEST(PetrelLowerCaseNames, AHardLinkKeepsThePreviousFile) {
  Board board;
  board.Write();
  const ByteVec previous(1000, 0x77);
  WriteFile(board.dir / "qbbs/EXITINFO.BBS", previous);
  ASSERT_EQ(
      link((board.dir / "qbbs/EXITINFO.BBS").c_str(), (board.dir / "qbbs/exitinfo.bbs").c_str()),
      0);
  RunResult r = board.Run(Board::Args("45", "2", "0"));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(board.dir / "qbbs/exitinfo.bbs"), previous);
  EXPECT_NE(ReadFile(board.dir / "qbbs/EXITINFO.BBS"), previous);
}

// petrel pauses three seconds after its last screen line, at a terminal or not, unless
// PETREL_PAUSE is 0 (what petrel-bridge sets, since PETREL.COM keeps the screen up on
// the board). The screen and the exit code are the same either way.
TEST(PetrelRun, ThePauseIsLeftOutOnlyForPetrelPause0) {
  Board board;
  board.Write();
  struct Case {
    const char* pause;  // PETREL_PAUSE, or nullptr for unset
    testing_support::Input input;
    bool missingConfig;  // the error path: QUICKCFG.DAT missing
    bool pauses;
  } cases[] = {
      {nullptr, testing_support::Input::kPipeThenClose, false, true},
      {nullptr, testing_support::Input::kTerminal, false, true},
      {"1", testing_support::Input::kPipeThenClose, false, true},
      {"", testing_support::Input::kPipeThenClose, false, true},
      {"0", testing_support::Input::kPipeThenClose, false, false},
      {"0", testing_support::Input::kTerminal, false, false},
      {"0", testing_support::Input::kPipeThenClose, true, false},
      {nullptr, testing_support::Input::kPipeThenClose, true, true},
  };
  std::string plainScreen;
  for (const Case& c : cases) {
    RunOptions options;
    options.args = Board::Args("45", "2", "0", c.missingConfig ? "c:\\tag" : "c:\\qbbs");
    options.env["PETREL_DRIVES"] = "C=" + board.dir.path();
    if (c.pause)
      options.env["PETREL_PAUSE"] = c.pause;
    else
      options.unsetEnv = {"PETREL_PAUSE"};
    options.cwd = board.dir.path();
    options.inputMode = c.input;
    RunResult r = RunProgram(PETREL_BIN, options);
    std::string what = std::string("PETREL_PAUSE=") + (c.pause ? c.pause : "(unset)") +
                       (c.input == testing_support::Input::kTerminal ? " at a terminal" : "") +
                       (c.missingConfig ? ", QUICKCFG.DAT missing" : "");
    EXPECT_EQ(r.exitCode, c.missingConfig ? 1 : 0) << what << r.err;
    if (c.pauses)
      EXPECT_GE(r.elapsedMs, 2950) << what;
    else
      EXPECT_LT(r.elapsedMs, 2000) << what;
    if (!c.missingConfig && c.input == testing_support::Input::kPipeThenClose) {
      if (plainScreen.empty()) plainScreen = r.out;
      EXPECT_EQ(r.out, plainScreen) << what;
    }
  }
  EXPECT_NE(plainScreen.find("Files Written"), std::string::npos) << plainScreen;
}
