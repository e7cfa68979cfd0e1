// One whole run of petrel, in process, on a board made of the fuzz input: part 0 the
// command line (parameters separated by blanks; empty: the board's usual line for
// caller 2 at 2400 bps), then STATUS.DAT, USER.LST, QUICKCFG.DAT, MZSCAN.DAT,
// Callers.Log, MODEM.DAT, MBOARDS.DAT and FBOARDS.DAT (see fuzz_program_runs.h).
//
// After any run: the exit code is 0 to 3 or a defined stop; the board's files are
// unchanged; nothing changed, appeared or went away on the whole board but the drop
// files in the configuration directory (parameter 8) and in the directory that
// QUICKCFG.DAT's message base path names up to its first NUL; after 1 to 3 no drop
// file exists; after 0 the three drop files in the configuration directory are whole;
// and no drop file anywhere is torn (each is absent, empty, or of its full size).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/program_main.h"
#include "generator/generator_driver.h"
#include "tests/fuzz/fuzz_program_runs.h"
#include "tests/fuzz/fuzz_support.h"

using namespace generator;

namespace {

const std::vector<std::string> kUsualLine = {"-x", "45",   "2",        "-",      "-",
                                             "-",  "2400", "c:\\qbbs", "c:\\tag"};

std::vector<std::string> CommandLine(const std::string& text) {
  if (text.empty()) return kUsualLine;
  std::vector<std::string> params;
  size_t i = 0;
  while (i <= text.size() && params.size() < 12) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    // The kernel cuts a parameter at NUL.
    std::string p = text.substr(i, end - i);
    params.push_back(p.substr(0, p.find('\0')));
    i = end + 1;
  }
  return params;
}

// Full sizes of the drop files: one QbbsExitInfoRecord; two alias and two combined records.
size_t DropFileSize(const std::string& name) {
  if (name == "EXITINFO.BBS") return 644;
  if (name == "ALIAS.BBS") return 72;
  if (name == "COMBINED.BBS") return 400;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = fuzz_support::ScratchDir("petrel");
  std::vector<std::string> parts = fuzz_support::SplitParts(data, size, 9);
  std::vector<std::string> params = CommandLine(parts[0]);
  auto board = fuzz_boards::WriteBoard(root, parts, true);
  auto tree = fuzz_boards::SnapshotTree(root);

  // The body as petrel's main runs it, with its stop; the screen is not started, and
  // the current directory is the board's root, on drive C:.
  const common::ProgramShape petrel{
      .name = "petrel",
      .usage = "",
      .screen = false,
      .onDrive = false,
      .noteBeforeTheStop = [&] { NoteMissingParameters(params.size()); },
  };
  fuzz_support::ProgramRun run = fuzz_support::RunInProcess(
      [&] { return common::RunToTheStop(petrel, [&] { return RunGenerator(params); }); }, "",
      "C=" + root, root);
  fuzz_support::CheckEnding(run, {0, 1, 2, 3});
  fuzz_boards::CheckBoardUntouched(root, board);

  // Where drop files may go: the configuration directory, and the message base path
  // of QUICKCFG.DAT (offset 822, string[66]; empty: the current directory) when the
  // record is there in full.
  std::vector<std::string> outputDirs;
  std::string configDir =
      fuzz_boards::DirectoryOnBoard(root, root, params.size() >= 8 ? params[7] : "");
  if (!configDir.empty()) outputDirs.push_back(configDir);
  const std::string& config = parts.size() > 3 ? parts[3] : std::string();
  if (config.size() >= 2084) {
    size_t length = std::min<size_t>(static_cast<uint8_t>(config[822]), 66);
    std::string path = config.substr(823, length);
    std::string dir = path.substr(0, path.find('\0')).empty()
                          ? fuzz_boards::DirectoryOnBoard(root, root, ".")
                          : fuzz_boards::DirectoryOnBoard(root, root, path);
    if (!dir.empty()) outputDirs.push_back(dir);
  }
  fuzz_boards::CheckOnlyOutputsChanged(root, tree, [&](const std::string& nativePath) {
    std::filesystem::path p(nativePath);
    if (DropFileSize(p.filename().string()) == 0) return false;
    std::error_code ec;
    std::string parent = std::filesystem::weakly_canonical(p.parent_path(), ec).string();
    return std::find(outputDirs.begin(), outputDirs.end(), parent) != outputDirs.end();
  });

  // Every drop file on the board, wherever the message base path led.
  int inConfigDir = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    size_t full = DropFileSize(name);
    if (full == 0 || !it->is_regular_file()) continue;
    if (run.exitCode >= 1 && run.exitCode <= 3 && !fuzz_support::StoppedByRunTimeError(run))
      fuzz_support::Finding("a drop file after exit code " + std::to_string(run.exitCode));
    size_t got = std::filesystem::file_size(it->path(), ec);
    if (got != 0 && got != full) fuzz_support::Finding(name + " is torn: " + std::to_string(got));
    if (run.exitCode == 0 && got != full)
      fuzz_support::Finding(name + " incomplete after exit code 0");
    if (it->path().parent_path() == std::filesystem::path(root + "/QBBS") && got == full)
      ++inConfigDir;
  }
  if (run.exitCode == 0 && params == kUsualLine && inConfigDir != 3)
    fuzz_support::Finding("exit code 0 without the three drop files in C:\\QBBS\\");
  return 0;
}
