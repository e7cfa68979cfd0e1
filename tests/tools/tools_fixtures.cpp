/*
 * Runs the board tools as child processes, from program paths fixed when the tests are compiled.
 * The maker's result is cut down to success or failure, while the other runners hand back the
 * whole result for the test to judge. The two that work on a board map drive C to its directory
 * and start in its QBBS, so the board must be made first.
 */
#include "tests/tools/tools_fixtures.h"

namespace tools_test {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;

bool MakeSampleBoard(const std::string& dir) {
  RunOptions options;
  options.args = {dir};
  return RunProgram(MAKE_SAMPLE_BOARD_BIN, options).exitCode == 0;
}

RunResult RunPetrelset(const std::string& dir) {
  RunOptions options;
  options.env = {{"PETREL_DRIVES", "C=" + dir}};
  options.cwd = dir + "/QBBS";
  options.input = "C:\\TAG\nc:\\qbbs\\msgbase\n";
  return RunProgram(PETRELSET_BIN, options);
}

RunResult RunPetrel(const std::string& dir) {
  RunOptions options;
  options.env = {{"PETREL_DRIVES", "C=" + dir}};
  options.cwd = dir + "/QBBS";
  options.args = {"1", "60", "2", "x", "x", "x", "14400", "C:\\QBBS", "C:\\TAG"};
  return RunProgram(PETREL_BIN, options);
}

RunResult RunInspect(const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  return RunProgram(PETREL_INSPECT_BIN, options);
}

}  // namespace tools_test
