// The drop files reach the disk with one sync of each directory after its renames,
// not one per file: traced through a library preloaded into the real petrel, which
// logs every fsync and rename (sync_log_shim.cpp).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/support/windows_programs.h"

namespace {

std::vector<std::string> LogLines(const std::string& path) {
  std::istringstream in(testing_support::Text(testing_support::ReadFile(path)));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct SyncCase {
  const char* name;
  const char* messageBasePath;
  std::vector<std::string> want;  // the calls in order, paths below the board
};

// Each file's content is synced before its rename; a directory is synced once, after
// its three renames: before the first rename into the next directory, and at the end.
std::vector<SyncCase> SyncCases() {
  const char* files[] = {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"};
  std::vector<std::string> two, one;
  for (const char* dir : {"qbbs", "hudson"}) {
    for (const char* file : files) {
      two.push_back("fsync " + std::string(dir) + "/" + file + ".tmp");
      if (dir == std::string("hudson") && file == files[0]) two.push_back("fsync qbbs");
      two.push_back("rename " + std::string(dir) + "/" + file);
      one.push_back("fsync qbbs/" + std::string(file) + ".tmp");
      one.push_back("rename qbbs/" + std::string(file));
    }
  }
  two.push_back("fsync hudson");
  one.push_back("fsync qbbs");
  return {{"two directories", "C:\\HUDSON\\", two}, {"one directory", "C:\\QBBS\\", one}};
}

TEST(DirectorySync, OncePerDirectoryAfterItsRenames) {
  if (testing_support::TestingWindowsPrograms())
    GTEST_SKIP() << "the preloaded library reaches the Linux programs only";
  for (const SyncCase& c : SyncCases()) {
    faults::PetrelBoard board;
    board.messageBasePath = c.messageBasePath;
    board.Write();
    faults::ChildOptions options = board.Options();
    faults::Preload(options, PETREL_SYNC_LOG_SHIM);
    const std::string log = board.dir / "sync.log";
    options.env["PETREL_SYNC_LOG"] = log;
    const faults::ChildResult r = faults::RunChild(PETREL_BIN, options);
    ASSERT_EQ(r.exitCode, 0) << c.name << r.out << r.err;
    std::vector<std::string> got;
    const std::string root = board.dir.path() + "/";
    for (std::string line : LogLines(log)) {
      const size_t at = line.find(root);
      if (at != std::string::npos) line.erase(at, root.size());
      // A temporary, ".petrel-PID-N-NAME" beside the output, as "NAME.tmp".
      const size_t tmp = line.find("/.petrel-");
      if (tmp != std::string::npos)
        line = line.substr(0, tmp + 1) +
               line.substr(line.find('-', line.find('-', tmp + 9) + 1) + 1) + ".tmp";
      got.push_back(line);
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
