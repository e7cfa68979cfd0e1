// The board's door step in a headless emulator, as the DOSBox tests run it: the
// emulator on a drive C: of the test's (with PETREL.COM and the test's DOS tools put
// there), the batch file of a door step (PETREL.COM's screen redirected to C:\OUT.TXT,
// its errorlevel captured in C:\EL.TXT), and the usual board as drive C: with a
// bridge serving C:\QBBS.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/bridge/bridge_support.h"
#include "tests/faults/fault_support.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace door_step {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t);

struct DosBoxRun {
  int exitCode = -1;
  double seconds = 0;
};

// An emulator (the one this run of the test is for) whose drive C: is `driveC`; its
// configuration and HOME in `scratch`.
class DosBox {
 public:
  DosBox(std::string scratch, std::string driveC)
      : scratch_(std::move(scratch)), driveC_(std::move(driveC)) {}

  // Writes C:\RUN.BAT and C:\PETREL.COM (and BRK.COM, SCR.COM, FLG.COM) and starts
  // the emulator on it.
  void Start(const std::vector<std::string>& batch);
  DosBoxRun Wait(int timeoutSeconds = 120);
  DosBoxRun Run(const std::vector<std::string>& batch);
  // Kills the emulator (as a power cut would end it).
  void Kill();

  std::map<std::string, std::string> env;  // the emulator's, on top of the headless one

 private:
  std::string scratch_, driveC_;
  testing_support::BackgroundChild child_;  // killed at the end if it still runs
  Clock::time_point start_;
};

// The door step of a board: PETREL.COM with petrel's command line, its screen
// redirected to C:\OUT.TXT, its errorlevel captured in C:\EL.TXT.
std::vector<std::string> DoorStep(const std::string& commandLine,
                                  const std::vector<std::string>& before = {});

// The errorlevel the door step captured on drive C:.
std::string DoorStepErrorlevel(const std::string& driveC);

// The usual board (faults::PetrelBoard) as drive C:, and a bridge serving C:\QBBS.
struct BoardInDosBox {
  faults::PetrelBoard board;
  testing_support::TempDir scratch;
  bridge_test::BridgeProcess bridge;
  DosBox dosbox{scratch.path(), board.dir.path()};
  BoardInDosBox() { board.Write(); }
  std::string C() const { return board.dir.path(); }
  void StartBridge(const std::vector<std::string>& nodes = {"C:\\QBBS"},
                   const std::string& petrel = PETREL_BIN,
                   std::map<std::string, std::string> env = {});
};

// The door step's usual command line, as the board gives it to petrel.
inline constexpr char kCommandLine[] = "PETREL -x 45 2 - - - 2400 c:\\qbbs c:\\tag";

}  // namespace door_step
