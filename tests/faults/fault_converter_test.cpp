// The real petrelset on boards with a fault: a missing FBOARDS.DAT, configuration
// files that cannot be written (a directory of that name, a full disk of its own, a
// file-size limit, a read-only file, a link, a FIFO), short input records and
// unreadable inputs. Each case asserts the exit code, the run-time error line, the
// diagnostic naming the file, exactly which configuration files exist and that each
// holds what a whole run writes or what it held before (never a part), that no
// temporary file is left, and that the board's files are unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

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
    for (const auto& name : kConfigFiles)
      t[name] = testing_support::ReadFile(board.dir / ("qbbs/" + name));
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
  // Planted by `arrange` (Plant) and left as they were; every other file is absent.
  std::vector<std::string> kept;
  // A file system of this many bytes of its own on qbbs/ (mounted before `arrange`);
  // 0: none.
  size_t startDirDisk = 0;
  long fileSizeLimit = -1;
};

void Shorten(const std::string& path, size_t size) { fs::resize_file(path, size); }

// The content of a configuration file an earlier run left (`size` bytes).
ByteVec Earlier(const std::string& name, size_t size) {
  ByteVec b(size, 'e');
  for (size_t i = 0; i < name.size() && i < size; ++i) b[i] = static_cast<uint8_t>(name[i]);
  return b;
}
size_t EarlierSize(const std::string& name) {
  return name == "QUICKCFG.DAT"  ? 4096
         : name == "MSGCFG.DAT"  ? 100
         : name == "FILECFG.DAT" ? 30
                                 : 0;
}
void Plant(ConverterBoard& b, const std::string& name) {
  testing_support::WriteFile(b.dir / ("qbbs/" + name), Earlier(name, EarlierSize(name)));
}

// A file outside the drive that a planted link names; it must never change.
std::string OutsideFile() {
  static testing_support::TempDir outside;
  testing_support::WriteFile(outside / "outside.dat", std::string("outside"));
  return outside / "outside.dat";
}

constexpr size_t kPage = 4096;

// clang-format off
const ConverterFault kFaults[] = {
    // The file being built when the stop comes is not written at all; the earlier
    // run's file, when there was one, stays as it was.
    {"NoFileBoards", [](ConverterBoard& b) { fs::remove(b.dir / "tag/data/fboards.dat"); }, false,
     2, "cannot open FBOARDS.DAT", {"QUICKCFG.DAT", "MSGCFG.DAT"}, {}},
    {"NoFileBoardsKeepsTheEarlierFileCfg",
     [](ConverterBoard& b) {
       fs::remove(b.dir / "tag/data/fboards.dat");
       Plant(b, "FILECFG.DAT");
     },
     false, 2, "cannot open FBOARDS.DAT", {"QUICKCFG.DAT", "MSGCFG.DAT"}, {"FILECFG.DAT"}},
    {"DirectoryNamedQuickCfg",
     [](ConverterBoard& b) { fs::create_directories(b.dir / "qbbs/QUICKCFG.DAT"); }, false, 5,
     "cannot create QUICKCFG.DAT", {}, {}},
    {"DirectoryNamedMsgCfg",
     [](ConverterBoard& b) { fs::create_directories(b.dir / "qbbs/msgcfg.dat"); }, false, 5,
     "cannot create C:\\qbbs\\MSGCFG.DAT", {"QUICKCFG.DAT"}, {}},
    {"DirectoryNamedFileCfg",
     [](ConverterBoard& b) { fs::create_directories(b.dir / "qbbs/FILECFG.DAT"); }, false, 5,
     "cannot create C:\\qbbs\\FILECFG.DAT", {"QUICKCFG.DAT", "MSGCFG.DAT"}, {}},
    // The start directory on a file system of 21 pages: QUICKCFG.DAT (1), MSGCFG.DAT
    // (8) and FILECFG.DAT (12) fit, LIMITS.CTL does not.
    {"DiskFullForLimits", nullptr, false, 101, "cannot write C:\\qbbs\\LIMITS.CTL",
     {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT"}, {}, 21 * kPage},
    // A disk that the earlier QUICKCFG.DAT fills: the earlier one stays whole.
    {"DiskFullForQuickCfg", [](ConverterBoard& b) { Plant(b, "QUICKCFG.DAT"); }, false, 101,
     "cannot write QUICKCFG.DAT", {}, {"QUICKCFG.DAT"}, 1 * kPage},
    // A nearly full disk: the new MSGCFG.DAT (8 pages) does not fit beside the earlier one.
    {"NearlyFullDiskForMsgCfg", [](ConverterBoard& b) { Plant(b, "MSGCFG.DAT"); }, false, 101,
     "cannot write C:\\qbbs\\MSGCFG.DAT", {"QUICKCFG.DAT"}, {"MSGCFG.DAT"}, 6 * kPage},
    // A file-size limit between MSGCFG.DAT's 29600 bytes and FILECFG.DAT's 46800.
    {"FileSizeLimitForFileCfg", [](ConverterBoard& b) { Plant(b, "FILECFG.DAT"); }, false, 101,
     "cannot write C:\\qbbs\\FILECFG.DAT", {"QUICKCFG.DAT", "MSGCFG.DAT"}, {"FILECFG.DAT"}, 0,
     30000},
    {"ReadOnlyMsgCfg",
     [](ConverterBoard& b) {
       Plant(b, "MSGCFG.DAT");
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "qbbs/MSGCFG.DAT").c_str(), 0444);
     },
     true, 5, "cannot create C:\\qbbs\\MSGCFG.DAT", {"QUICKCFG.DAT"}, {"MSGCFG.DAT"}},
    // A start directory that may be written but not listed (0733), holding an earlier
    // quickcfg.dat: no QUICKCFG.DAT is made beside it. (STATUS.DAT's empty second data
    // directory is the start directory, so the search for MBOARDS.DAT, which cannot
    // tell whether it is there, stops the run first.)
    {"UnlistableStartDirectory",
     [](ConverterBoard& b) {
       testing_support::WriteFile(b.dir / "qbbs/quickcfg.dat", std::string("earlier"));
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "qbbs").c_str(), 0733);
     },
     true, 5, "qbbs cannot be listed", {}, {}},
    // A readable status.dat in a TAG directory that may not be listed (0333) is not
    // "Does Not Exist!": its open says why it cannot be found.
    {"UnlistableTagDirectory",
     [](ConverterBoard& b) {
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "tag").c_str(), 0333);
     },
     true, 5, "cannot open C:\\TAG\\STATUS.DAT", {}, {}},
    // A link at an output's name, to a file outside the drive: refused, never written
    // through (the link and the file it names stay as they were).
    {"LinkNamedMsgCfg",
     [](ConverterBoard& b) { fs::create_symlink(OutsideFile(), b.dir / "qbbs/MSGCFG.DAT"); },
     false, 5, "cannot create C:\\qbbs\\MSGCFG.DAT", {"QUICKCFG.DAT"}, {}},
    // A FIFO in place of an output or of STATUS.DAT: refused at once.
    {"FifoNamedQuickCfg",
     [](ConverterBoard& b) { ASSERT_EQ(mkfifo((b.dir / "qbbs/QUICKCFG.DAT").c_str(), 0644), 0); },
     false, 5, "cannot create QUICKCFG.DAT", {}, {}},
    {"FifoForStatus",
     [](ConverterBoard& b) {
       fs::remove(b.dir / "tag/status.dat");
       ASSERT_EQ(mkfifo((b.dir / "tag/status.dat").c_str(), 0644), 0);
     },
     false, 5, "cannot open C:\\TAG\\STATUS.DAT", {}, {}},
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
     true, 5, "cannot open C:\\TAG\\DATA\\FBOARDS.DAT", {"QUICKCFG.DAT", "MSGCFG.DAT"}, {}},
};
// clang-format on

class PetrelsetFault : public ::testing::TestWithParam<ConverterFault> {};

TEST_P(PetrelsetFault, StopsWithItsErrorAndKeepsWhatWasComplete) {
  const ConverterFault& c = GetParam();
  const Tree& whole = WholeRun();
  ConverterBoard board;
  board.Write();
  std::optional<testing_support::SmallDisk> disk;
  if (c.startDirDisk > 0) {
    disk.emplace(board.dir / "qbbs", c.startDirDisk);
    PETREL_REQUIRE_REAL_CAUSE(disk->ok(), disk->error());
  }
  faults::RunFaultCase(PETRELSET_BIN, board, c);

  Tree written = faults::FilesNamed(board.dir / "qbbs", kConfigFiles);
  Tree expected;
  for (const auto& name : c.complete) expected[name] = whole.at(name);
  for (const auto& name : c.kept) expected[name] = Earlier(name, EarlierSize(name));
  EXPECT_EQ(written, expected);
  if (fs::is_symlink(board.dir / "qbbs/MSGCFG.DAT")) {
    EXPECT_EQ(testing_support::ReadFile(OutsideFile()),
              ByteVec({'o', 'u', 't', 's', 'i', 'd', 'e'}));
  }
  // Nothing was written anywhere else on the board.
  Tree elsewhere = faults::FilesNamed(board.dir.path(), kConfigFiles);
  EXPECT_EQ(elsewhere.size(), written.size());
}

INSTANTIATE_TEST_SUITE_P(Faults, PetrelsetFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
