// The real petrelset on boards with a fault: a missing FBOARDS.DAT, configuration
// files that cannot be written (a directory of that name, a full disk, a read-only
// file), short input records and unreadable inputs. Each case asserts the exit code,
// the run-time error line, the diagnostic naming the file, exactly which
// configuration files exist and that they hold what a whole run writes (or nothing),
// and that the board's files are unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using faults::ConverterBoard;
using faults::Tree;
using testing_support::ByteVec;

// The configuration files are named after StartDir, the current directory as the
// host spells it (C:\qbbs\).
const std::vector<std::string> kConfigFiles = {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT",
                                               "LIMITS.CTL"};

// What a whole run writes on the usual board (the drive maps each board to C:, so
// every board gives the same bytes).
const Tree& WholeRun() {
  static const Tree whole = [] {
    ConverterBoard board;
    board.Write();
    ChildResult r = faults::RunChild(PETRELSET_BIN, board.Options());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    Tree t;
    for (const auto& name : kConfigFiles) t[name] = testing_support::ReadFile(board.dir / ("qbbs/" + name));
    return t;
  }();
  return whole;
}

TEST(PetrelsetWhole, WritesTheFourFiles) {
  const Tree& whole = WholeRun();
  EXPECT_EQ(whole.at("QUICKCFG.DAT").size(), 2084u);
  EXPECT_EQ(whole.at("MSGCFG.DAT").size(), 200u * 148);
  EXPECT_EQ(whole.at("FILECFG.DAT").size(), 200u * 234);
  EXPECT_EQ(whole.at("LIMITS.CTL").size(), 256u * 8 + 10 * 1 + 90 * 2 + 156 * 3);
}

struct ConverterFault {
  const char* name;
  std::function<void(ConverterBoard&)> arrange;
  bool dropPrivileges;
  int error;
  const char* diagnostic;
  std::vector<std::string> complete;  // whole, as a whole run writes them
  std::vector<std::string> empty;     // created, then the run stopped
};

void Shorten(const std::string& path, size_t size) { fs::resize_file(path, size); }

const ConverterFault kFaults[] = {
    {"NoFileBoards", [](ConverterBoard& b) { fs::remove(b.dir / "tag/data/fboards.dat"); }, false,
     2, "cannot open FBOARDS.DAT", {"QUICKCFG.DAT", "MSGCFG.DAT"}, {"FILECFG.DAT"}},
    {"DirectoryNamedQuickCfg",
     [](ConverterBoard& b) { fs::create_directories(b.dir / "qbbs/QUICKCFG.DAT"); }, false, 5,
     "cannot create QUICKCFG.DAT", {}, {}},
    {"DirectoryNamedMsgCfg",
     [](ConverterBoard& b) { fs::create_directories(b.dir / "qbbs/msgcfg.dat"); }, false, 5,
     "cannot create C:\\qbbs\\MSGCFG.DAT", {"QUICKCFG.DAT"}, {}},
    {"DirectoryNamedFileCfg",
     [](ConverterBoard& b) { fs::create_directories(b.dir / "qbbs/FILECFG.DAT"); }, false, 5,
     "cannot create C:\\qbbs\\FILECFG.DAT", {"QUICKCFG.DAT", "MSGCFG.DAT"}, {}},
    {"DiskFullForLimits",
     [](ConverterBoard& b) { fs::create_symlink("/dev/full", b.dir / "qbbs/LIMITS.CTL"); }, false,
     101, "cannot write C:\\qbbs\\LIMITS.CTL", {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT"}, {}},
    {"DiskFullForQuickCfg",
     [](ConverterBoard& b) { fs::create_symlink("/dev/full", b.dir / "qbbs/QUICKCFG.DAT"); },
     false, 101, "cannot write QUICKCFG.DAT", {}, {}},
    {"ReadOnlyMsgCfg",
     [](ConverterBoard& b) {
       testing_support::WriteFile(b.dir / "qbbs/MSGCFG.DAT", std::string());
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "qbbs/MSGCFG.DAT").c_str(), 0444);
     },
     true, 5, "cannot create C:\\qbbs\\MSGCFG.DAT", {"QUICKCFG.DAT"}, {"MSGCFG.DAT"}},
    {"ShortStatus", [](ConverterBoard& b) { Shorten(b.dir / "tag/status.dat", 6252); }, false, 100,
     "cannot read C:\\TAG\\STATUS.DAT", {}, {}},
    {"ShortModem", [](ConverterBoard& b) { Shorten(b.dir / "tag/data/modem.dat", 4371); }, false,
     100, "cannot read C:\\TAG\\DATA\\MODEM.DAT", {}, {}},
    // Records 0 and 1 of USER.LST are read; a list of one record stops at record 1.
    {"ShortUserList", [](ConverterBoard& b) { Shorten(b.dir / "tag/data/user.lst", 585 + 584); },
     false, 100, "cannot read C:\\TAG\\DATA\\USER.LST", {}, {}},
    {"NoModem", [](ConverterBoard& b) { fs::remove(b.dir / "tag/data/modem.dat"); }, false, 2,
     "cannot open MODEM.DAT", {}, {}},
    {"UnreadableMessageBoards",
     [](ConverterBoard& b) {
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "tag/data/mboards.dat").c_str(), 0);
     },
     true, 5, "cannot open C:\\TAG\\DATA\\MBOARDS.DAT", {}, {}},
    {"UnreadableFileBoards",
     [](ConverterBoard& b) {
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "tag/data/fboards.dat").c_str(), 0);
     },
     true, 5, "cannot open C:\\TAG\\DATA\\FBOARDS.DAT", {"QUICKCFG.DAT", "MSGCFG.DAT"},
     {"FILECFG.DAT"}},
};

class PetrelsetFault : public ::testing::TestWithParam<ConverterFault> {};

TEST_P(PetrelsetFault, StopsWithItsErrorAndKeepsWhatWasComplete) {
  const ConverterFault& c = GetParam();
  const Tree& whole = WholeRun();
  ConverterBoard board;
  board.Write();
  c.arrange(board);
  Tree inputs = board.Inputs();
  auto options = board.Options();
  options.dropPrivileges = c.dropPrivileges;
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);

  faults::ExpectRunTimeError(r, c.error);
  EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << r.err;
  EXPECT_EQ(board.Inputs(), inputs);
  Tree written = faults::FilesNamed(board.dir / "qbbs", kConfigFiles);
  Tree expected;
  for (const auto& name : c.complete) expected[name] = whole.at(name);
  for (const auto& name : c.empty) expected[name] = ByteVec();
  EXPECT_EQ(written, expected);
  // Nothing was written anywhere else on the board.
  Tree elsewhere = faults::FilesNamed(board.dir.path(), kConfigFiles);
  EXPECT_EQ(elsewhere.size(), written.size());
}

INSTANTIATE_TEST_SUITE_P(Faults, PetrelsetFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
