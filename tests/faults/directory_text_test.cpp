// Directory texts read from the board's files, through the real binaries: a NUL ends
// a directory text before a name is joined to it (NULs before, inside and padded after
// the path, in QUICKCFG.DAT's message base path and STATUS.DAT's data directories),
// "/" is "\" in any case, and no output ever replaces a file the run reads (a hard
// link to one, whatever its name). Every case checks the exit code and the
// diagnostic, that standard error holds no byte a terminal would act on, and that
// nothing on the whole board changed but the outputs the run was to write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using faults::ChildResult;
using faults::ConverterBoard;
using faults::PetrelBoard;
using faults::Tree;
using testing_support::ByteVec;
using testing_support::ReadFile;

// A counted text written over a field of a board file: the length byte, then `text`,
// then `room` - size zero bytes (the field's padding).
void PutField(const std::string& path, size_t offset, size_t room, uint8_t length,
              const std::string& text) {
  ByteVec b = ReadFile(path);
  ASSERT_GE(b.size(), offset + 1 + room);
  ASSERT_LE(text.size(), room);
  b[offset] = length;
  for (size_t i = 0; i < room; ++i)
    b[offset + 1 + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
  testing_support::WriteFile(path, b);
}

// Standard error holds no control byte but its line ends, and no byte above 126.
void ExpectPlainDiagnostics(const std::string& err) {
  for (char c : err) {
    auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int(b) << " in: " << err;
  }
}

// The board after the run is the board before it, but for `outputs` (paths below the
// board), which must exist; answers them.
Tree ChangedOutputs(const Tree& before, const std::string& dir,
                    const std::vector<std::string>& outputs) {
  Tree after = testing_support::SnapshotTree(dir);
  Tree written;
  for (const std::string& o : outputs) {
    auto it = after.find(o);
    EXPECT_NE(it, after.end()) << o << " was not written";
    if (it == after.end()) continue;
    written[o] = it->second;
    after.erase(it);
  }
  Tree unchanged = before;
  for (const std::string& o : outputs) unchanged.erase(o);
  EXPECT_EQ(after, unchanged) << "a file other than the run's outputs changed, appeared or went";
  return written;
}

// The drop files of the usual caller in `dir` (a path below the board; "" is its root).
std::vector<std::string> DropFiles(const std::string& dir) {
  std::string p = dir.empty() ? "" : dir + "/";
  return {p + "EXITINFO.BBS", p + "ALIAS.BBS", p + "COMBINED.BBS"};
}

void ExpectUsualDropFiles(const Tree& written, const std::string& dir) {
  std::vector<std::string> names = DropFiles(dir);
  ASSERT_TRUE(written.count(names[0]) && written.count(names[1]) && written.count(names[2]));
  generator_fixtures::ExpectedExitInfo want;
  want.speed = 2400;
  want.timeLimit = 45;
  faults::ExpectExitInfo(written.at(names[0]), want);
  EXPECT_EQ(written.at(names[1]), faults::ExpectedAlias("Stormy Petrel"));
  EXPECT_EQ(written.at(names[2]), faults::ExpectedCombined({1, 3}));
}

// ---- petrel -----------------------------------------------------------------------

struct PetrelCase {
  const char* name;
  std::function<void(PetrelBoard&)> arrange;  // after Write
  int exitCode;
  bool runTimeError;
  const char* diagnostic;  // in standard error (a run-time error) or standard output
  // Directories (below the board) that get the caller's three drop files.
  std::vector<std::string> dropDirs;
  std::vector<std::string> alsoWritten = {};  // single drop files (below the board)
};

// QUICKCFG.DAT's message base path: offset 822, string[66].
std::function<void(PetrelBoard&)> MessageBase(uint8_t length, const std::string& text) {
  return [=](PetrelBoard& b) { PutField(b.dir / "qbbs/quickcfg.dat", 822, 66, length, text); };
}
// STATUS.DAT's first data directory: offset 814, string[43].
std::function<void(PetrelBoard&)> DataDir1(uint8_t length, const std::string& text) {
  return [=](PetrelBoard& b) { PutField(b.dir / "tag/status.dat", 814, 43, length, text); };
}

// clang-format off
const PetrelCase kPetrelCases[] = {
    // The NUL ends the path at a name of TAG's: never written, whatever follows.
    {"MessageBaseNamesStatusThenNul", MessageBase(18, "C:\\TAG\\STATUS.DAT\0"s), 3, true,
     "cannot create C:\\TAG\\STATUS.DAT\\EXITINFO.BBS", {"qbbs"}},
    {"MessageBaseNamesStatusWithSlashesThenNul", MessageBase(20, "c:/Tag/status.dat\0zz"s), 3,
     true, "cannot create C:/TAG/STATUS.DAT\\EXITINFO.BBS", {"qbbs"}},
    {"MessageBasePaddedWithNuls", MessageBase(66, "C:\\HUDSON\\"), 0, false,
     "Files Written", {"qbbs", "hudson"}},
    {"MessageBaseWithoutBackslashPaddedWithNuls", MessageBase(66, "C:\\HUDSON"), 0, false,
     "Files Written", {"qbbs", "hudson"}},
    {"MessageBaseNulInside", MessageBase(16, "C:\\HUDSON\0\\ZZ\\\0"s), 0, false,
     "Files Written", {"qbbs", "hudson"}},
    // A NUL first: the empty path, the current directory (the board's root here).
    {"MessageBaseNulBefore", MessageBase(11, "\0C:\\HUDSON\\"s), 0, false, "Files Written",
     {"qbbs", ""}},
    {"MessageBaseSlashesMixedCase", MessageBase(10, "c:/Hudson/"), 0, false, "Files Written",
     {"qbbs", "hudson"}},
    {"DataDirNulThenMore", DataDir1(15, "C:\\TAG\\DATA\\\0ZZ"s), 0, false, "Files Written",
     {"qbbs", "hudson"}},
    {"DataDirPaddedWithNuls", DataDir1(43, "C:\\TAG\\DATA\\"), 0, false, "Files Written",
     {"qbbs", "hudson"}},
    {"DataDirSlashesMixedCase", DataDir1(12, "c:/Tag/dATA/"), 0, false, "Files Written",
     {"qbbs", "hudson"}},
    // A NUL first: the current directory, which holds no USER.LST.
    {"DataDirNulBefore", DataDir1(13, "\0C:\\TAG\\DATA\\"s), 3, false,
     "Problems Reading System Files", {}},
    // A path with an escape sequence: the diagnostic shows it, never sends it.
    {"MessageBaseWithAnEscapeSequence", MessageBase(18, "C:\\NO\x1b[2JWHERE\\\x07"), 3, true,
     "cannot create C:\\NO\\x1B[2JWHERE\\\\x07\\EXITINFO.BBS", {"qbbs"}},
    // A drop file of the message base that is a hard link of TAG's MZSCAN.DAT: refused,
    // both named; the first three files are written.
    {"DropFileIsAHardLinkOfMailScan",
     [](PetrelBoard& b) {
       ASSERT_EQ(link((b.dir / "tag/data/mzscan.dat").c_str(),
                      (b.dir / "hudson/EXITINFO.BBS").c_str()), 0);
     },
     5, true, "cannot create C:\\HUDSON\\EXITINFO.BBS (host path ", {"qbbs"}},
    // A configuration-directory drop file that is a hard link of QUICKCFG.DAT.
    {"DropFileIsAHardLinkOfTheBoardConfig",
     [](PetrelBoard& b) {
       ASSERT_EQ(link((b.dir / "qbbs/quickcfg.dat").c_str(), (b.dir / "qbbs/alias.bbs").c_str()),
                 0);
     },
     5, true, "it is the file C:\\QBBS\\QUICKCFG.DAT (host path ", {}, {"qbbs/EXITINFO.BBS"}},
};
// clang-format on

class PetrelDirectoryText : public ::testing::TestWithParam<PetrelCase> {};

TEST_P(PetrelDirectoryText, DropFilesLandWhereTheTextBeforeTheNulNames) {
  const PetrelCase& c = GetParam();
  PetrelBoard board;
  board.Write();
  c.arrange(board);
  Tree before = testing_support::SnapshotTree(board.dir.path());
  Tree inputs = board.Inputs();
  ChildResult r = faults::RunChild(PETREL_BIN, board.Options());

  if (c.runTimeError) {
    faults::ExpectRunTimeError(r, c.exitCode);
    EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.out.find(c.diagnostic), std::string::npos) << r.out;
  }
  ExpectPlainDiagnostics(r.err);
  EXPECT_EQ(board.Inputs(), inputs);
  std::vector<std::string> outputs;
  for (const std::string& d : c.dropDirs)
    for (const std::string& f : DropFiles(d)) outputs.push_back(f);
  outputs.insert(outputs.end(), c.alsoWritten.begin(), c.alsoWritten.end());
  Tree written = ChangedOutputs(before, board.dir.path(), outputs);
  for (const std::string& d : c.dropDirs) ExpectUsualDropFiles(written, d);
}

INSTANTIATE_TEST_SUITE_P(Boards, PetrelDirectoryText, ::testing::ValuesIn(kPetrelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal names both files: the output and the file of TAG's it would replace.
TEST(PetrelDirectoryTextDiagnostic, NamesTheOutputAndTheFileRead) {
  PetrelBoard board;
  board.Write();
  ASSERT_EQ(
      link((board.dir / "tag/data/mzscan.dat").c_str(), (board.dir / "hudson/ALIAS.BBS").c_str()),
      0);
  ChildResult r = faults::RunChild(PETREL_BIN, board.Options());
  faults::ExpectRunTimeError(r, 5);
  std::string root = fs::canonical(board.dir.path()).string();
  EXPECT_NE(r.err.find("petrel: cannot create C:\\HUDSON\\ALIAS.BBS (host path " + root +
                       "/hudson/ALIAS.BBS): it is the file C:\\TAG\\DATA\\MZSCAN.DAT (host path " +
                       root + "/tag/data/mzscan.dat), which this run reads"),
            std::string::npos)
      << r.err;
}

// ---- petrelset --------------------------------------------------------------------

struct ConverterCase {
  const char* name;
  std::function<void(ConverterBoard&)> arrange;  // after Write
  std::string answers;
  int exitCode;
  const char* diagnostic;            // in standard error, for a run-time error
  std::vector<std::string> outputs;  // below qbbs/
};

const std::vector<std::string> kAllConfigFiles = {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT",
                                                  "LIMITS.CTL"};

// MBOARDS.DAT: the board directory at offset 68, string[64], of each record (505 bytes).
void BoardDirs(ConverterBoard& b, const std::vector<std::string>& dirs) {
  for (size_t i = 0; i < dirs.size(); ++i)
    PutField(b.dir / "tag/data/mboards.dat", 505 * i + 68, 64, static_cast<uint8_t>(dirs[i].size()),
             dirs[i]);
}

// clang-format off
const ConverterCase kConverterCases[] = {
    {"BoardsWithSlashesAnswerWithBackslashes",
     [](ConverterBoard& b) { BoardDirs(b, {"C:/HUDSON/", "c:/Hudson\\"}); },
     "C:\\TAG\nC:\\HUDSON\n", 0, "", kAllConfigFiles},
    {"BoardsWithSlashesAnswerWithSlashes",
     [](ConverterBoard& b) { BoardDirs(b, {"C:/HUDSON/", "c:\\hudson/"}); },
     "C:\\TAG\nc:/hudson/\n", 0, "", kAllConfigFiles},
    {"DataDirNulThenMore",
     [](ConverterBoard& b) { PutField(b.dir / "tag/status.dat", 814, 43, 20, "C:\\TAG\\DATA\\\0\\x\\..\\"s); },
     "C:\\TAG\nC:\\HUDSON\n", 0, "", kAllConfigFiles},
    {"DataDirPaddedWithNuls",
     [](ConverterBoard& b) { PutField(b.dir / "tag/status.dat", 814, 43, 43, "c:/tag/data/"); },
     "C:\\TAG\nC:\\HUDSON\n", 0, "", kAllConfigFiles},
    // MSGCFG.DAT a hard link of TAG's MBOARDS.DAT: refused after QUICKCFG.DAT.
    {"ConfigFileIsAHardLinkOfTheBoards",
     [](ConverterBoard& b) {
       ASSERT_EQ(link((b.dir / "tag/data/mboards.dat").c_str(), (b.dir / "qbbs/MSGCFG.DAT").c_str()), 0);
     },
     "C:\\TAG\nC:\\HUDSON\n", 5,
     "cannot create C:\\qbbs\\MSGCFG.DAT (host path ", {"QUICKCFG.DAT"}},
    // LIMITS.CTL a hard link of the message base's MSGINFO.BBS, which is only looked for.
    {"ConfigFileIsAHardLinkOfTheMessageBaseInfo",
     [](ConverterBoard& b) {
       ASSERT_EQ(link((b.dir / "hudson/msginfo.bbs").c_str(), (b.dir / "qbbs/limits.ctl").c_str()), 0);
     },
     "C:\\TAG\nC:\\HUDSON\n", 5, "it is the file C:\\HUDSON\\MSGINFO.BBS (host path ",
     {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT"}},
};
// clang-format on

class PetrelsetDirectoryText : public ::testing::TestWithParam<ConverterCase> {};

TEST_P(PetrelsetDirectoryText, TagFilesStayAndOnlyTheConfigurationIsWritten) {
  const ConverterCase& c = GetParam();
  ConverterBoard board;
  board.Write();
  c.arrange(board);
  Tree before = testing_support::SnapshotTree(board.dir.path());
  Tree inputs = board.Inputs();
  auto options = board.Options();
  options.input = c.answers;
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);

  if (c.exitCode == 0) {
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  } else {
    faults::ExpectRunTimeError(r, c.exitCode);
    EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << r.err;
  }
  ExpectPlainDiagnostics(r.err);
  EXPECT_EQ(board.Inputs(), inputs);
  std::vector<std::string> outputs;
  for (const std::string& o : c.outputs) outputs.push_back("qbbs/" + o);
  Tree written = ChangedOutputs(before, board.dir.path(), outputs);
  if (c.exitCode != 0) return;
  // Both boards of the Hudson base are converted: MSGCFG.DAT record 0 (board 1) and
  // record 1 (board 2) carry their names (offset 0, string[40]).
  const ByteVec& areas = written.at("qbbs/MSGCFG.DAT");
  ASSERT_EQ(areas.size(), 200u * 148);
  for (int n = 1; n <= 2; ++n) {
    std::string name = "Board " + std::to_string(n);
    ByteVec want{static_cast<uint8_t>(name.size())};
    want.insert(want.end(), name.begin(), name.end());
    EXPECT_EQ(ByteVec(areas.begin() + 148 * (n - 1), areas.begin() + 148 * (n - 1) + 8), want)
        << "area record " << n - 1;
  }
  // The message base path in QUICKCFG.DAT (offset 822, string[66]) is the DOS path.
  const ByteVec& config = written.at("qbbs/QUICKCFG.DAT");
  ASSERT_EQ(config.size(), 2084u);
  const std::string base = "C:\\HUDSON\\";
  ByteVec want{static_cast<uint8_t>(base.size())};
  want.insert(want.end(), base.begin(), base.end());
  EXPECT_EQ(ByteVec(config.begin() + 822, config.begin() + 822 + 11), want);
}

INSTANTIATE_TEST_SUITE_P(Boards, PetrelsetDirectoryText, ::testing::ValuesIn(kConverterCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
