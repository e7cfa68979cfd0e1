// What the fault tests share: a small TAG board for each program in a temporary
// directory mapped as drive C:, a child runner that can drop privileges, run on a
// pseudo-terminal and send Ctrl-Break when a text appears, and the checks every test
// makes (the board's files unchanged; which output files exist and what they hold).
#pragma once

#include <signal.h>
#include <termios.h>

#include <map>
#include <string>
#include <vector>

#include "tests/generator/generator_fixtures.h"
#include "tests/support/test_support.h"

namespace faults {

using testing_support::ByteVec;
using Tree = std::map<std::string, ByteVec>;

// ---- running a program ------------------------------------------------------------

enum class Input {
  kPipeThenClose,  // `input` is written, then standard input ends
  kPipeKeptOpen,   // `input` is written; standard input stays open until the end
  kTerminal,       // standard input and output on a pseudo-terminal; `input` typed
};

struct ChildOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string cwd;
  std::string input;
  // When set, `input` is typed only once standard output holds this text (at a
  // terminal, bytes typed before raw mode would be echoed by the terminal itself).
  std::string inputWhenOutputHas;
  Input inputMode = Input::kPipeThenClose;
  // Runs as nobody (uid and gid 65534) when the tests run as root, so that
  // permission bits count; as any other user the bits already count.
  bool dropPrivileges = false;
  // Ctrl-Break (SIGINT) as soon as standard output holds this text.
  std::string sigintWhenOutputHas;
  // `signal` once standard output holds this text (and `signalDelayUs` more).
  std::string signalWhenOutputHas;
  int signal = SIGTERM;
  int signalDelayUs = 0;
  // A file-size limit for the child (setrlimit RLIMIT_FSIZE), in bytes; -1: none.
  long fileSizeLimit = -1;
  // The child enters `cwd` and removes it before the program starts.
  bool removeCwd = false;
  // Standard output is read for this many bytes, then its reading end is closed (as
  // `| head -c N` does); -1: read to the end.
  long readOutputBytes = -1;
  int timeoutSeconds = 120;
};

struct ChildResult {
  int exitCode = -1;  // exit status, or 128 + signal
  std::string out;    // standard output (the terminal's bytes with kTerminal)
  std::string err;    // standard error
  bool sigintSent = false;
  long signalSentMs = -1;  // when `signal` was sent, from the start
  long maxRssKb = 0;
  long elapsedMs = 0;
  termios terminalBefore{}, terminalAfter{};  // kTerminal only
};

ChildResult RunChild(const std::string& binary, const ChildOptions& options);

// True when the tests run as root (CI), which ignores permission bits.
bool RunningAsRoot();
// Makes a directory tree usable by the unprivileged child: directories 0777, files
// 0666, the temporary directory itself included.
void OpenUpTree(const std::string& dir);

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

// The files below `dir` (relative path -> bytes) whose names are among `names`.
Tree FilesNamed(const std::string& dir, const std::vector<std::string>& names);

// The files below `dir` whose names are temporary files of an output replaced whole
// (a dot file the programs make beside it); none may ever be left behind.
std::vector<std::string> LeftoverTemporaries(const std::string& dir);

// The last line of standard output is "Runtime error N at XXXX:YYYY".
void ExpectRunTimeError(const ChildResult& r, int number);

}  // namespace faults
