// The real programs when a directory's listing fails (opendir or readdir refused, as on
// a failing disk or a network file system; injected by a preloaded library,
// directory_read_shim.cpp): the case-blind lookup never takes the failure for "no such
// file". Where the name exists as spelled it is used; otherwise the run stops with
// the error and the reason, never writes a second file beside one of another case, and
// never says that an input it cannot look for does not exist.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/faults/fault_support.h"
#include "tests/support/windows_programs.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using faults::ConverterBoard;
using faults::PetrelBoard;
using faults::Tree;
using testing_support::ByteVec;
using testing_support::ReadFile;

struct ListingFault {
  const char* name;
  bool petrelset;    // the program: petrelset on its board, else petrel on its own
  const char* dir;   // below the board: the directory whose listing fails
  const char* call;  // "opendir" or "readdir"
  int err;
  // Prepares the board after it is written.
  std::function<void(const std::string& board)> arrange;
  int exitCode;            // the run-time error, or 0 for a whole run
  const char* diagnostic;  // in standard error
  // Files (below the board) that must hold these bytes afterwards, and names that
  // must not exist.
  std::vector<std::pair<std::string, std::string>> holds;
  std::vector<std::string> absent;
};

void Write(const std::string& path, const std::string& text) {
  testing_support::WriteFile(path, text);
}

// clang-format off
const ListingFault kCases[] = {
    // The previous caller's exitinfo.bbs in a configuration directory that cannot be
    // listed: no EXITINFO.BBS beside it.
    {"PetrelConfigurationDirectoryOpendir", false, "qbbs", "opendir", EACCES,
     [](const std::string& b) {
       fs::rename(b + "/qbbs/quickcfg.dat", b + "/qbbs/QUICKCFG.DAT");
       Write(b + "/qbbs/exitinfo.bbs", "old");
     },
     5, "cannot create C:\\QBBS\\EXITINFO.BBS", {{"qbbs/exitinfo.bbs", "old"}},
     {"qbbs/EXITINFO.BBS"}},
    {"PetrelMessageBaseReaddir", false, "hudson", "readdir", EIO,
     [](const std::string& b) { Write(b + "/hudson/alias.bbs", "old"); },
     5, "cannot create C:\\HUDSON\\EXITINFO.BBS", {{"hudson/alias.bbs", "old"}},
     {"hudson/EXITINFO.BBS", "hudson/ALIAS.BBS"}},
    // An input in another case in a directory that cannot be read: not "missing".
    {"PetrelDataDirectoryReaddir", false, "tag/data", "readdir", EIO, nullptr,
     5, "cannot open C:\\TAG\\DATA\\USER.LST", {}, {"qbbs/EXITINFO.BBS"}},
    {"PetrelConfigurationDirectoryTooManyFiles", false, "qbbs", "opendir", EMFILE, nullptr,
     4, "cannot be listed: Too many open files", {}, {"qbbs/EXITINFO.BBS"}},
    // Every name there exactly as the programs spell it: nothing needs the listing.
    {"PetrelNamesAsSpelled", false, "qbbs", "opendir", EACCES,
     [](const std::string& b) {
       fs::rename(b + "/qbbs/quickcfg.dat", b + "/qbbs/QUICKCFG.DAT");
       for (const char* f : {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"})
         Write(b + "/qbbs/" + f, "old");
     },
     0, "", {}, {}},
    {"PetrelsetStartDirectoryOpendir", true, "qbbs", "opendir", EACCES,
     [](const std::string& b) { Write(b + "/qbbs/quickcfg.dat", "earlier"); },
     5, "qbbs cannot be listed", {{"qbbs/quickcfg.dat", "earlier"}}, {"qbbs/QUICKCFG.DAT"}},
    {"PetrelsetTagDirectoryReaddir", true, "tag", "readdir", EIO, nullptr,
     5, "cannot open C:\\TAG\\STATUS.DAT", {}, {"qbbs/QUICKCFG.DAT"}},
};
// clang-format on

class DirectoryListingFails : public ::testing::TestWithParam<ListingFault> {};

TEST_P(DirectoryListingFails, IsAFailureNeverNoSuchFile) {
  if (testing_support::TestingWindowsPrograms())
    GTEST_SKIP() << "the preloaded library reaches the Linux programs only (the Windows "
                    "programs meet an unlistable directory in the fault tests)";
  const ListingFault& c = GetParam();
  PetrelBoard petrelBoard;
  ConverterBoard converterBoard;
  const std::string board =
      fs::canonical(c.petrelset ? converterBoard.dir.path() : petrelBoard.dir.path());
  if (c.petrelset) {
    converterBoard.Write();
  } else {
    petrelBoard.Write();
  }
  if (c.arrange) c.arrange(board);
  Tree inputs = c.petrelset ? converterBoard.Inputs() : petrelBoard.Inputs();
  faults::ChildOptions options = c.petrelset ? converterBoard.Options() : petrelBoard.Options();
  faults::Preload(options, PETREL_DIRECTORY_READ_SHIM);
  options.env["PETREL_SHIM_DIR"] = board + "/" + c.dir;
  options.env["PETREL_SHIM_CALL"] = c.call;
  options.env["PETREL_SHIM_ERRNO"] = std::to_string(c.err);
  ChildResult r = faults::RunChild(c.petrelset ? PETRELSET_BIN : PETREL_BIN, options);

  if (c.exitCode == 0) {
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  } else {
    faults::ExpectRunTimeError(r, c.exitCode);
    EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Does Not Exist"), std::string::npos) << r.out;
  }
  EXPECT_EQ(c.petrelset ? converterBoard.Inputs() : petrelBoard.Inputs(), inputs);
  for (const auto& [file, text] : c.holds)
    EXPECT_EQ(ReadFile(board + "/" + file), ByteVec(text.begin(), text.end())) << file;
  for (const auto& file : c.absent) EXPECT_FALSE(fs::exists(board + "/" + file)) << file;
  if (c.exitCode == 0) {
    // The drop files written over the names as they are, one of each.
    EXPECT_EQ(
        faults::FilesNamed(board + "/qbbs", {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"}).size(),
        3u);
    EXPECT_EQ(ReadFile(board + "/qbbs/ALIAS.BBS"), faults::ExpectedAlias("Stormy Petrel"));
  }
  EXPECT_EQ(faults::LeftoverTemporaries(board), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, DirectoryListingFails, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
