// One whole run of petrelset, in process, on a board made of the fuzz input: part 0
// the answers typed at the two prompts (empty: "C:\TAG" and "C:\HUDSON"), then the
// board's files as for petrel (see fuzz_program_runs.h); the part for QUICKCFG.DAT is
// not written, since petrelset makes that file. The run starts in C:\QBBS\.
//
// After any run: the exit code is 0, 255 (^C: the answers ran out) or a defined stop;
// the board's files are unchanged, and nothing on the whole board changed, appeared or
// went away but the four configuration files in C:\QBBS\; every configuration file is absent, empty
// (created, then the run stopped) or whole; after 0 all four are whole.
#include <cstdint>
#include <string>
#include <vector>

#include "common/program_main.h"
#include "converter/converter_driver.h"
#include "converter/file_area_config.h"
#include "converter/message_area_config.h"
#include "records/quickcfg_dat.h"
#include "tests/fuzz/fuzz_program_runs.h"
#include "tests/fuzz/fuzz_support.h"

using namespace records;
using namespace common;
using namespace converter;

namespace {

bool WholeLimits(const std::string& text) {
  // 256 lines "level limit 300", each ended by CR LF.
  size_t lines = 0, at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    std::string expectStart = std::to_string(lines) + " ";
    if (text.compare(at, expectStart.size(), expectStart) != 0) return false;
    if (text.compare(end - 4, 4, " 300") != 0) return false;
    ++lines;
    at = end + 2;
  }
  return lines == 256;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = fuzz_support::ScratchDir("petrelset");
  std::vector<std::string> parts = fuzz_support::SplitParts(data, size, 9);
  std::string answers = parts[0].empty() ? "C:\\TAG\r\nC:\\HUDSON\r\n" : parts[0];
  auto board = fuzz_boards::WriteBoard(root, parts, false);
  auto tree = fuzz_boards::SnapshotTree(root);

  // The body as petrelset's main runs it: the screen started, the drive checked, the stop.
  const ProgramShape petrelset{.name = "petrelset",
                               .usage = "",
                               .screen = true,
                               .onDrive = true,
                               .noteBeforeTheStop = nullptr};
  fuzz_support::ProgramRun run = fuzz_support::RunInProcess(
      [&] { return RunToTheStop(petrelset, RunConverter); }, answers, "C=" + root, root + "/QBBS");
  fuzz_support::CheckEnding(run, {0});
  fuzz_boards::CheckBoardUntouched(root, board);
  fuzz_boards::CheckOnlyOutputsChanged(root, tree, [&](const std::string& nativePath) {
    for (const char* name : {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT", "LIMITS.CTL"})
      if (nativePath == root + "/QBBS/" + name) return true;
    return false;
  });

  struct Output {
    const char* name;
    bool (*whole)(const std::string&);
  };
  // clang-format off
  static const Output kOutputs[] = {
      {"QUICKCFG.DAT", [](const std::string& b) { return b.size() == QbbsConfig::Size; }},
      {"MSGCFG.DAT",
       [](const std::string& b) { return b.size() == QbbsMessageArea::Count * QbbsMessageArea::Size; }},
      {"FILECFG.DAT",
       [](const std::string& b) {
         return b.size() % QbbsFileArea::Size == 0 && b.size() >= QbbsFileArea::MinimumCount * QbbsFileArea::Size;
       }},
      {"LIMITS.CTL", WholeLimits},
  };
  // clang-format on
  for (const Output& o : kOutputs) {
    bool exists = false;
    std::string bytes = fuzz_support::ReadBytes(root + "/QBBS/" + o.name, &exists);
    if (run.exitCode == 0 && !(exists && o.whole(bytes)))
      fuzz_support::Finding(std::string(o.name) + " not whole after exit code 0");
    if (exists && !bytes.empty() && !o.whole(bytes))
      fuzz_support::Finding(std::string(o.name) + " is torn");
  }
  return 0;
}
