// Names as DOS reads them, the same on Linux and on Windows (the Windows programs run
// these cases under wine): a device name (CON, AUX, COM1, COM with the superscript
// "²") names no file in any directory, so a board that names one as a directory ends
// with run-time error 5 and says so; trailing dots and blanks of a name are dropped
// ("C:\QBBS." is C:\QBBS), so a board whose names end in them is served as any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using faults::PetrelBoard;

struct NameCase {
  const char* name;
  const char* parameter8;
  const char* parameter9;
  std::function<void(PetrelBoard&)> before;  // before the board is written
  int exitCode;                              // 0: a whole run
  const char* diagnostic;                    // a run-time error's, on standard error
};

// clang-format off
const NameCase kCases[] = {
    {"ConAsTheConfigurationDirectory", "CON", "C:\\TAG", nullptr, 5,
     "\"CON\" names a device in DOS, not a file"},
    {"AuxWithAnExtension", "C:\\AUX.DAT", "C:\\TAG", nullptr, 5,
     "\"AUX.DAT\" names a device in DOS, not a file"},
    {"ComWithASuperscriptDigit", "C:\\QBBS\\COM\xFD", "C:\\TAG", nullptr, 5,
     "names a device in DOS, not a file"},
    {"Lpt1AsTheSystemDirectory", "C:\\QBBS", "C:\\LPT1", nullptr, 5,
     "\"LPT1\" names a device in DOS, not a file"},
    // Not devices: a longer name, a digit 0.
    {"ConsoleIsAName", "C:\\CONSOLE", "C:\\TAG", nullptr, 1, ""},
    {"Com0IsAName", "C:\\COM0", "C:\\TAG", nullptr, 1, ""},
    {"TrailingDotOfTheConfigurationDirectory", "C:\\QBBS.", "C:\\TAG.", nullptr, 0, ""},
    {"TrailingDotsAndBlanksInTheBoardsFiles", "C:\\QBBS..", "C:\\TAG",
     [](PetrelBoard& b) {
       b.status.dataDir1 = "C:\\TAG\\DATA. \\";
       b.messageBasePath = "C:\\HUDSON . \\";
     },
     0, ""},
    // Nothing but dots and blanks names no file.
    {"OnlyDots", "C:\\...", "C:\\TAG", nullptr, 1, ""},
};
// clang-format on

class DosNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DosNames, AreReadAsDosReadsThem) {
  const NameCase& c = GetParam();
  PetrelBoard board;
  if (c.before) c.before(board);
  board.Write();
  faults::Tree inputs = board.Inputs();
  faults::ChildOptions options = board.Options();
  options.args[7] = c.parameter8;
  options.args[8] = c.parameter9;
  ChildResult r = faults::RunChild(PETREL_BIN, options);
  if (c.exitCode == 0) {
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    faults::ExpectDropFiles(board.dir / "qbbs");
    faults::ExpectDropFiles(board.dir / "hudson");
  } else if (c.diagnostic[0] != '\0') {
    faults::ExpectRunTimeError(r, c.exitCode);
    EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
  }
  if (c.exitCode != 0) {
    EXPECT_EQ(faults::FilesNamed(board.dir.path(), {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"}),
              faults::Tree{});
  }
  EXPECT_EQ(board.Inputs(), inputs);
}

INSTANTIATE_TEST_SUITE_P(Faults, DosNames, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
