// What the fault tests share: a small TAG board for each program in a temporary
// directory mapped as drive C:, and the checks every test makes (the board's files
// unchanged; which output files exist and what they hold).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/generator/generator_fixtures.h"
#include "tests/support/test_support.h"

namespace faults {

using testing_support::ByteVec;
using Tree = std::map<std::string, ByteVec>;

// ---- running a program ------------------------------------------------------------

// The tests' one child runner (tests/support/child_process.h).
using testing_support::ChildOptions;
using testing_support::ChildResult;
using testing_support::Input;
using testing_support::RunChild;
using testing_support::RunningAsRoot;

// Makes a directory tree usable by the unprivileged child: directories 0777, files
// 0666, the temporary directory itself included.
void OpenUpTree(const std::string& dir);

// Has the program load `library` before its own (LD_PRELOAD; the programs of a native
// build are linked dynamically), the sanitizers' runtime of a sanitized build told that
// it then comes second. `libraries` is one path or several joined by ':'; a path with a
// blank, which the loader would split, is preloaded from a copy whose path has none.
void Preload(ChildOptions& options, const std::string& libraries);

// ---- boards -----------------------------------------------------------------------

// petrel's board: qbbs/ (QUICKCFG.DAT), tag/ (STATUS.DAT) with its data in tag/data/
// (USER.LST, MZSCAN.DAT, Callers.Log), the message base in hudson/. The caller is
// USER.LST record 2, who holds generator_fixtures' usual user.
struct PetrelBoard {
  testing_support::TempDir dir;
  generator_fixtures::UserFixture user;
  generator_fixtures::StatusFixture status;
  std::string messageBasePath = "C:\\HUDSON\\";
  std::string callersLog = "Mon 01/02/93 #2 John Q Public      2400  - 10:00\r\n";

  PetrelBoard();
  void Write();
  // The board's usual command line: caller 2, 45 minutes, 2400 bps.
  static std::vector<std::string> Args();
  ChildOptions Options() const;  // the command line, the drive table, cwd = the board
  // TAG's files and QUICKCFG.DAT: everything the run must leave as it was.
  Tree Inputs() const;
};

// petrelset's board: tag/ with STATUS.DAT, tag/data/ with MODEM.DAT, MBOARDS.DAT,
// FBOARDS.DAT and USER.LST, hudson/ with MSGINFO.BBS; the run starts in qbbs/.
struct ConverterBoard {
  testing_support::TempDir dir;
  ConverterBoard();
  void Write();
  ChildOptions Options() const;  // answers C:\TAG and C:\HUDSON through a pipe
  Tree Inputs() const;
};

// The drop files of the usual caller, as the tests of the generator expect them.
ByteVec ExpectedAlias(const std::string& alias);
// Areas (1-based) switched on among 1..199; area 200 is always on.
ByteVec ExpectedCombined(const std::vector<int>& areas);
// Checks EXITINFO.BBS bytes against the expected record; the login date and time are
// those the file holds (they come from the clock).
void ExpectExitInfo(const ByteVec& got, generator_fixtures::ExpectedExitInfo want);

// The three drop files of the usual caller in `dir`, as a whole run on PetrelBoard
// writes them (45 minutes, the speed given).
void ExpectDropFiles(const std::string& dir, uint16_t speed = 2400);

// The files below `dir` (relative path -> bytes) whose names are among `names`.
Tree FilesNamed(const std::string& dir, const std::vector<std::string>& names);

// The files below `dir` whose names are temporary files of an output replaced whole
// (a dot file the programs make beside it); none may ever be left behind.
std::vector<std::string> LeftoverTemporaries(const std::string& dir);

// The last line of standard output is "Runtime error N at XXXX:YYYY".
void ExpectRunTimeError(const ChildResult& r, int number);

// The longest a run that stops at once may take, in ms: 5 s, well below the three
// seconds of a whole run's pause plus the run itself. Under wine (the Windows programs
// under test), whose own start takes up to several seconds on a busy machine, 30 s:
// there it shows that nothing waited or hung, not that no pause was made.
int AtOnceLimitMs();

// The run of one fault case on a written board (a small disk, when the case has one,
// already mounted): the case's `arrange`, then `program` as the case asks (as the
// unprivileged user, under its file-size limit), and what every such case expects:
// run-time error `error` at once, its `diagnostic` on standard error, the board's
// inputs unchanged, no temporary file left. The case checks the outputs itself.
template <class Board, class Case>
void RunFaultCase(const char* program, Board& board, const Case& c) {
  if (c.arrange) c.arrange(board);
  Tree inputs = board.Inputs();
  ChildOptions options = board.Options();
  options.dropPrivileges = c.dropPrivileges;
  options.fileSizeLimit = c.fileSizeLimit;
  ChildResult r = RunChild(program, options);

  ExpectRunTimeError(r, c.error);
  // The stop comes at once (the pause of a whole run never starts).
  EXPECT_LT(r.elapsedMs, AtOnceLimitMs());
  EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << r.err;
  EXPECT_EQ(board.Inputs(), inputs);
  EXPECT_EQ(LeftoverTemporaries(board.dir.path()), std::vector<std::string>{});
}

}  // namespace faults
