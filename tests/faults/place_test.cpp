// Where the programs run and where they write, through the real binaries: a current
// directory on no drive of PETREL_DRIVES, or removed, stops both programs before they
// read or write anything (run-time error 3 and one line naming the directory and the
// table); an output whose DOS path is longer than 255 characters is never written
// under a cut name (error 3 before it), while the files before it are written whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using faults::ConverterBoard;
using faults::PetrelBoard;
using faults::Tree;

struct PlaceCase {
  const char* name;
  bool petrelset;
  bool removed;  // the current directory is removed before the start (else: off the drives)
};

class CurrentDirectory : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CurrentDirectory, OffTheDrivesOrRemovedStopsBeforeAnything) {
  const PlaceCase& c = GetParam();
  testing_support::TempDir elsewhere;
  // The drop files or configuration files an earlier run left stay as they were.
  testing_support::WriteFile(elsewhere / "QUICKCFG.DAT", std::string("earlier"));
  std::unique_ptr<PetrelBoard> petrelBoard;
  std::unique_ptr<ConverterBoard> converterBoard;
  faults::ChildOptions options;
  std::string boardDir;
  if (c.petrelset) {
    converterBoard = std::make_unique<ConverterBoard>();
    converterBoard->Write();
    options = converterBoard->Options();
    boardDir = converterBoard->dir.path();
  } else {
    petrelBoard = std::make_unique<PetrelBoard>();
    petrelBoard->Write();
    testing_support::WriteFile(petrelBoard->dir / "qbbs/EXITINFO.BBS", std::string("earlier"));
    options = petrelBoard->Options();
    boardDir = petrelBoard->dir.path();
  }
  std::string cwd = elsewhere / "run";
  if (c.removed) cwd = boardDir + "/gone";  // on the drive, but removed
  fs::create_directories(cwd);
  options.cwd = cwd;
  options.removeCwd = c.removed;
  Tree boardBefore = testing_support::SnapshotTree(boardDir);
  Tree elsewhereBefore = testing_support::SnapshotTree(elsewhere.path());

  ChildResult r = faults::RunChild(c.petrelset ? PETRELSET_BIN : PETREL_BIN, options);

  faults::ExpectRunTimeError(r, 3);
  const std::string program = c.petrelset ? "petrelset" : "petrel";
  const std::string table = "PETREL_DRIVES (C=" + boardDir + ")";
  const std::string expected = c.removed ? program + ": the current directory " + cwd +
                                               " no longer exists (PETREL_DRIVES C=" + boardDir +
                                               "); run " + program + " from the board's tree\n"
                                         : program + ": the current directory " + cwd +
                                               " is on no drive of " + table + "; run " + program +
                                               " from the board's tree\n";
  EXPECT_EQ(r.err, expected);
  // Nothing was shown but the stop line: the run stopped before its first prompt.
  EXPECT_EQ(r.out.find("Please Enter"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Collecting"), std::string::npos) << r.out;
  EXPECT_LT(r.elapsedMs, faults::AtOnceLimitMs());
  EXPECT_EQ(testing_support::SnapshotTree(boardDir), boardBefore);
  EXPECT_EQ(testing_support::SnapshotTree(elsewhere.path()), elsewhereBefore);
}

INSTANTIATE_TEST_SUITE_P(Place, CurrentDirectory,
                         ::testing::Values(PlaceCase{"PetrelsetOffTheDrives", true, false},
                                           PlaceCase{"PetrelsetRemoved", true, true},
                                           PlaceCase{"PetrelOffTheDrives", false, false},
                                           PlaceCase{"PetrelRemoved", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With PETREL_DRIVES unset the table is C=/: any directory is on drive C:, and the
// run is as it always was.
TEST(CurrentDirectoryUnsetTable, EveryDirectoryIsOnDriveC) {
  ConverterBoard board;
  board.Write();
  auto options = board.Options();
  options.env.erase("PETREL_DRIVES");
  options.input = "";  // the answers end at once: the run gets as far as its first prompt
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);
  EXPECT_EQ(r.exitCode, 255) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Please Enter Path To STATUS.DAT =-> ^C");
}

// A PETREL_DRIVES entry that would mislead (a root that is not absolute, whose place
// depends on where the program runs; a second root for a letter) stops both programs
// at start, before they read or write anything: run-time error 3 and one line for each
// entry, nothing on the screen but the stop. An entry that is only garbage is named
// and the run goes on as always.
struct TableCase {
  const char* name;
  bool petrelset;
  const char* table;  // "@" stands for the board's directory
  int exitCode;       // 3: the stop at start
  const char* line;   // the line on standard error, without the program's name
};

class DriveTableAtStart : public ::testing::TestWithParam<TableCase> {};

TEST_P(DriveTableAtStart, RefusedEntriesStopBeforeAnythingOthersAreNamed) {
  const TableCase& c = GetParam();
  PetrelBoard petrelBoard;
  ConverterBoard converterBoard;
  faults::ChildOptions options;
  std::string boardDir;
  if (c.petrelset) {
    converterBoard.Write();
    options = converterBoard.Options();
    boardDir = converterBoard.dir.path();
  } else {
    petrelBoard.Write();
    options = petrelBoard.Options();
    boardDir = petrelBoard.dir.path();
  }
  std::string table = c.table;
  for (size_t at = table.find('@'); at != std::string::npos; at = table.find('@'))
    table.replace(at, 1, boardDir);
  std::string line = c.line;
  for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
    line.replace(at, 1, boardDir);
  options.env["PETREL_DRIVES"] = table;
  Tree before = testing_support::SnapshotTree(boardDir);

  ChildResult r = faults::RunChild(c.petrelset ? PETRELSET_BIN : PETREL_BIN, options);

  const std::string program = c.petrelset ? "petrelset: " : "petrel: ";
  if (c.exitCode == 3) {
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "Runtime error 3 at 0000:0078\n");
    // The reason's example root is the system's own ("C=/srv/bbs", "C=E:\\BBS").
    EXPECT_EQ(r.err.rfind(program + line, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_LT(r.elapsedMs, faults::AtOnceLimitMs());
    EXPECT_EQ(testing_support::SnapshotTree(boardDir), before);
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err.rfind(program + line, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.out.find(c.petrelset ? "Conversion Complete" : "Files Written"), std::string::npos)
        << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Place, DriveTableAtStart,
    ::testing::Values(
        TableCase{"PetrelRelativeRoot", false, "C=.", 3,
                  "PETREL_DRIVES entry 'C=.' refused: its directory . is not absolute, so it "
                  "would lead elsewhere from each directory a program runs in; give the full "
                  "path, such as C="},
        TableCase{"PetrelsetRelativeRoot", true, "C=@;D=qbbs", 3,
                  "PETREL_DRIVES entry 'D=qbbs' refused: its directory qbbs is not absolute"},
        TableCase{"PetrelSecondRoot", false, "C=@;c=/", 3,
                  "PETREL_DRIVES entry 'c=/' refused: drive C: is given @ already, and which "
                  "of the two is meant is not known"},
        TableCase{"PetrelGarbage", false, "C:/srv/bbs;C=@", 0,
                  "PETREL_DRIVES entry 'C:/srv/bbs' ignored: not X=DIRECTORY with X a drive "
                  "letter, such as C="},
        TableCase{"PetrelsetRepeated", true, "C=@;C=@/", 0,
                  "PETREL_DRIVES entry 'C=@/' ignored: drive C: is given that directory "
                  "already"}),
    [](const auto& info) { return std::string(info.param.name); });

// A petrel run that stops at start with fewer than its nine parameters says so too,
// after the line of the entry refused.
TEST(DriveTableAtStartWithoutParameters, SaysThatParametersWereMissing) {
  PetrelBoard board;
  board.Write();
  faults::ChildOptions options = board.Options();
  options.args = {"1", "45"};
  options.env["PETREL_DRIVES"] = "C=.";
  ChildResult r = faults::RunChild(PETREL_BIN, options);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "Runtime error 3 at 0000:0078\n");
  const std::string missing =
      "petrel: started with 2 of its 9 parameters; parameters 3 to 9 were taken as empty (petrel "
      "--help names them)\n";
  ASSERT_GE(r.err.size(), missing.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - missing.size()), missing) << r.err;
  EXPECT_EQ(r.err.rfind("petrel: PETREL_DRIVES entry 'C=.' refused: ", 0), 0u) << r.err;
}

// petrelset started from a directory whose DOS form has `length` characters.
struct LongCase {
  const char* name;
  size_t length;
};

class LongStartDirectory : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongStartDirectory, NoFileIsWrittenUnderACutName) {
  ConverterBoard board;
  board.Write();
  // "C:\qbbs" and components of up to 60 characters until the DOS form is long enough.
  std::string dos = "C:\\qbbs";
  std::string native = board.dir / "qbbs";
  int k = 0;
  while (dos.size() < GetParam().length) {
    size_t room = GetParam().length - dos.size() - 1;  // the "\" before the component
    std::string part = "d" + std::to_string(k++);
    part += std::string(std::min<size_t>(room, 60) - part.size(), 'x');
    dos += "\\" + part;
    native += "/" + part;
  }
  ASSERT_EQ(dos.size(), GetParam().length);
  fs::create_directories(native);
  Tree before = testing_support::SnapshotTree(board.dir.path());
  auto options = board.Options();
  options.cwd = native;
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);

  faults::ExpectRunTimeError(r, 3);
  // QUICKCFG.DAT is named without a directory and written whole; MSGCFG.DAT's DOS path
  // is over 255 characters, and the run stops there.
  std::string startDir = dos.size() < 255 ? dos + "\\" : dos.substr(0, 255);
  EXPECT_NE(r.err.find("cannot create " + startDir + "MSGCFG.DAT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("longer than 255 characters"), std::string::npos) << r.err;
  Tree after = testing_support::SnapshotTree(board.dir.path());
  std::string quickCfg = fs::relative(native + "/QUICKCFG.DAT", board.dir.path()).string();
  ASSERT_EQ(after.count(quickCfg), 1u) << quickCfg;
  EXPECT_EQ(after[quickCfg].size(), 2084u);
  after.erase(quickCfg);
  // Nothing else anywhere: no file under a cut name.
  EXPECT_EQ(after, before);
  EXPECT_EQ(faults::LeftoverTemporaries(board.dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Place, LongStartDirectory,
                         ::testing::Values(LongCase{"Of248Characters", 248},
                                           LongCase{"Of312Characters", 312}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
