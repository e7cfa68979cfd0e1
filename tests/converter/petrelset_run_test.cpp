// End-to-end runs of the real petrelset: piped answers, the start directory as the
// working directory, the transcript, the exit code, the four files byte for byte, and
// the board's own files unchanged after every run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "tests/converter/converter_fixtures.h"
#include "tests/support/windows_programs.h"

namespace {

using namespace converter_fixtures;
using testing_support::MakeDirs;
using testing_support::PathExists;
using testing_support::PutString;
using testing_support::PutWord;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SnapshotTree;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kAskStatus = "Please Enter Path To STATUS.DAT =-> ";
const std::string kAskBase = "Please Enter Path To Your Hudson Message Base =-> ";
const std::string kBuildAndReport =
    "\nBuilding QUICKCFG.DAT.......\n"
    "\nBuilding MSGCFG.DAT.......\n"
    "\nBuilding FILECFG.DAT.......\n"
    "\nBuilding LIMITS.CTL.......\n"
    "\nConversion Complete.. QuickBBS Information Used :\n"
    "    Version                                  =  2.75\n";

// A small TAG board under one temporary directory: tag/ (the system directory),
// msgs/ (the Hudson base), qbbs/ (where petrelset is started).
struct Board {
  TempDir dir;
  QuickCfgInputs in;
  std::string tagData = "tag";  // where MODEM.DAT, MBOARDS.DAT, FBOARDS.DAT, USER.LST lie
  ByteVec boardsTail;
  std::vector<FileBoardFields> fileBoards;
  bool driveMapped = true;

  Board() {
    in.status.levelLimits = {0, 5, 10, 0, 65535};
    in.status.modemRecordNumber = 1;
    MessageBoardFields m;
    m.name = "\0034Main Board";
    m.type = 0;
    m.kind = 2;
    m.number = 2;
    m.dir = "c:\\msgs\\";
    m.text = "The main board";
    m.letter1 = 'B';
    m.level1 = 10;
    m.letter2 = 'z';
    m.level2 = 20;
    m.word205 = 7;
    m.word207 = 8;
    m.byte228 = 2;
    m.byte285 = 0;
    in.boards.push_back(m);
    fileBoards.push_back(FileBoardFields{"\0031Uploads", "C:\\FILES\\UP\\", 0x01, 30, 'D', 0x01});
    MakeDirs(dir / "qbbs");
  }

  std::string Tag(const std::string& name) const { return dir / (tagData + "/" + name); }

  void Write() {
    WriteFile(dir / "tag/STATUS.DAT", StatusBytes(in.status));
    std::vector<ByteVec> modems;
    for (int i = 0; i <= in.status.modemRecordNumber; ++i)
      modems.push_back(i == in.status.modemRecordNumber ? ModemBytes(in.modem) : ModemBytes({}));
    WriteFile(Tag("MODEM.DAT"), Join(modems));
    std::vector<ByteVec> boards;
    for (MessageBoardFields m : in.boards) {
      // The board's base as the board itself, a DOS program, would name it.
      if (!driveMapped && m.dir == "c:\\msgs\\") m.dir = DosOf(BaseAnswer()) + "\\";
      boards.push_back(MessageBoardBytes(m));
    }
    boards.push_back(boardsTail);
    WriteFile(Tag("MBOARDS.DAT"), Join(boards));
    std::vector<ByteVec> files;
    for (const FileBoardFields& f : fileBoards) files.push_back(FileBoardBytes(f));
    WriteFile(Tag("FBOARDS.DAT"), Join(files));
    WriteFile(Tag("USER.LST"), Join({UserBytes(in.user0), UserBytes(in.user1)}));
    WriteFile(dir / "msgs/MSGINFO.BBS", ByteVec(12, 0));
    WriteFile(dir / "msgs/MSGHDR.BBS", ByteVec(0));
  }

  // The directories as the sysop types them.
  std::string SystemAnswer() const { return driveMapped ? "c:\\tag" : dir / "tag"; }
  std::string BaseAnswer() const { return driveMapped ? "c:\\msgs" : dir / "msgs"; }
  // What the converter makes of them and of the start directory.
  static std::string DosOf(const std::string& nativePath) {
    std::string s = nativePath;
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }
  // A typed "/" is stored as "\\".
  std::string MessageBaseDir() const {
    std::string t = DosOf(BaseAnswer()) + "\\";
    for (char& c : t) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return t;
  }
  std::string StartDir() const {
    return driveMapped ? "C:\\qbbs\\" : "C:" + DosOf(dir / "qbbs") + "\\";
  }

  RunResult Run(const std::string& input, std::map<std::string, std::string> env = {},
                const std::string& binary = PETRELSET_BIN, std::vector<std::string> args = {}) {
    RunOptions o;
    o.args = std::move(args);
    o.input = input;
    o.cwd = dir / "qbbs";
    o.env = std::move(env);
    if (driveMapped) {
      if (!o.env.count("PETREL_DRIVES")) o.env["PETREL_DRIVES"] = "C=" + dir.path();
    } else {
      o.unsetEnv.push_back("PETREL_DRIVES");
    }
    return RunProgram(binary, o);
  }
  RunResult RunAnswers() { return Run(SystemAnswer() + "\n" + BaseAnswer() + "\n"); }
  std::string NormalTranscript() const {
    return kAskStatus + SystemAnswer() + kAskBase + BaseAnswer() + kBuildAndReport;
  }
};

// The board's input files and their modification times.
struct TagState {
  std::map<std::string, ByteVec> files;
  std::map<std::string, std::filesystem::file_time_type> times;
};
TagState CaptureInputs(const Board& b) {
  TagState s;
  for (const char* sub : {"tag", "msgs"}) {
    for (auto& [name, bytes] : SnapshotTree(b.dir / sub)) {
      std::string path = std::string(sub) + "/" + name;
      s.files[path] = bytes;
      s.times[path] = std::filesystem::last_write_time(b.dir / path);
    }
  }
  return s;
}
void ExpectUnchanged(const Board& b, const TagState& before) {
  TagState after = CaptureInputs(b);
  EXPECT_EQ(after.files, before.files) << "the board's files changed";
  EXPECT_TRUE(after.times == before.times) << "a board file was written";
}

// The expected MSGCFG.DAT of the default board: Hudson board 2 from the one TAG board.
ByteVec ExpectedMsgCfg(const Board& b) {
  ByteVec f(200 * 148, 0);
  size_t o = 148 * 1;
  PutString(f, o + 0, 40, "Main Board");
  f[o + 41] = 2;  // record 0, type 0
  f[o + 42] = 1;
  f[o + 43] = 1;
  f[o + 44] = 1;                    // byte 228 = 2
  f[o + 45] = b.in.status.byte372;  // byte 285 = 0
  PutString(f, o + 46, 58, "The main board");
  PutWord(f, o + 106, 7);
  PutWord(f, o + 108, 8);
  PutWord(f, o + 110, 8);
  PutAccess(f, o + 112, 10, 0x05);  // B
  PutAccess(f, o + 118, 20, 0x01);  // z adds nothing
  PutAccess(f, o + 124, b.in.user1.level, LetterFlags(b.in.user1.letters));
  PutAccess(f, o + 130, b.in.user1.level, LetterFlags(b.in.user1.letters));
  return f;
}

ByteVec ExpectedFileCfg(const Board& b) {
  ByteVec f(200 * 234, 0);
  PutString(f, 0, 66, "Uploads");
  PutString(f, 67, 66, "C:\\FILES\\UP\\");
  PutString(f, 134, 66, "C:\\FILES\\UP\\");
  f[201] = 0;
  f[202] = 1;
  f[203] = 1;
  PutAccess(f, 204, 30, 0x11);  // D
  PutAccess(f, 210, b.in.user0.level, LetterFlags(b.in.user0.letters));
  PutAccess(f, 216, b.in.user1.level, LetterFlags(b.in.user1.letters));
  return f;
}

void ExpectFourFiles(Board& b) {
  b.in.startDir = b.StartDir();
  b.in.messageBaseDir = b.MessageBaseDir();
  EXPECT_EQ(ReadFile(b.dir / "qbbs/QUICKCFG.DAT"), ExpectedQuickCfg(b.in));
  EXPECT_EQ(ReadFile(b.dir / "qbbs/MSGCFG.DAT"), ExpectedMsgCfg(b));
  EXPECT_EQ(ReadFile(b.dir / "qbbs/FILECFG.DAT"), ExpectedFileCfg(b));
  ByteVec limits = ReadFile(b.dir / "qbbs/LIMITS.CTL");
  EXPECT_EQ(std::string(limits.begin(), limits.end()), ExpectedLimits(b.in.status.levelLimits));
}

class PetrelsetRun : public ::testing::TestWithParam<bool> {};

TEST_P(PetrelsetRun, ConvertsTheBoard) {
  Board b;
  b.driveMapped = GetParam();
  b.Write();
  TagState before = CaptureInputs(b);
  RunResult r = b.RunAnswers();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, b.NormalTranscript());
  EXPECT_EQ(r.err, "");
  ExpectFourFiles(b);
  ExpectUnchanged(b, before);
}

TEST_P(PetrelsetRun, ReplacesEarlierOutputFiles) {
  Board b;
  b.driveMapped = GetParam();
  b.Write();
  for (const char* name : {"quickcfg.dat", "MSGCFG.DAT", "FILECFG.DAT", "LIMITS.CTL"})
    WriteFile(b.dir / ("qbbs/" + std::string(name)), ByteVec(70000, 0xCC));
  TagState before = CaptureInputs(b);
  RunResult r = b.RunAnswers();
  EXPECT_EQ(r.exitCode, 0);
  // An existing entry keeps its spelling.
  EXPECT_EQ(ReadFile(b.dir / "qbbs/quickcfg.dat").size(), 2084u);
  EXPECT_FALSE(PathExists(b.dir / "qbbs/QUICKCFG.DAT"));
  std::rename((b.dir / "qbbs/quickcfg.dat").c_str(), (b.dir / "qbbs/QUICKCFG.DAT").c_str());
  ExpectFourFiles(b);
  ExpectUnchanged(b, before);
}

INSTANTIATE_TEST_SUITE_P(Paths, PetrelsetRun, ::testing::Values(true, false), [](const auto& info) {
  return std::string(info.param ? "DriveMapped" : "NativePaths");
});

// A typed "/" is a "\\": answers written with "/" (wholly, with a trailing one, or
// mixed) give the same four files, byte for byte, as the answers with "\\", so the
// message base matches TAG's boards and QUICKCFG.DAT names it the DOS way.
struct SlashAnswers {
  const char* name;
  const char* system;
  const char* base;
};

class PetrelsetSlashes : public ::testing::TestWithParam<SlashAnswers> {};

std::map<std::string, ByteVec> FourFiles(const Board& b) {
  std::map<std::string, ByteVec> files;
  for (const char* name : {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT", "LIMITS.CTL"})
    files[name] = ReadFile(b.dir / ("qbbs/" + std::string(name)));
  return files;
}

TEST_P(PetrelsetSlashes, GiveTheSameFilesAsBackslashes) {
  const SlashAnswers& c = GetParam();
  Board withBackslashes;
  withBackslashes.Write();
  ASSERT_EQ(withBackslashes.Run("c:\\tag\nc:\\msgs\n").exitCode, 0);

  Board b;
  b.Write();
  TagState before = CaptureInputs(b);
  RunResult r = b.Run(std::string(c.system) + "\n" + c.base + "\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kAskStatus + c.system + kAskBase + c.base + kBuildAndReport);
  EXPECT_EQ(FourFiles(b), FourFiles(withBackslashes));
  ExpectFourFiles(b);  // MessageBasePath "C:\\MSGS\\", board 2 converted
  ExpectUnchanged(b, before);
}

INSTANTIATE_TEST_SUITE_P(Answers, PetrelsetSlashes,
                         ::testing::Values(SlashAnswers{"Slashes", "c:/tag", "c:/msgs"},
                                           SlashAnswers{"TrailingSlashes", "C:/TAG/", "c:/msgs/"},
                                           SlashAnswers{"Mixed", "c:\\tag/", "c:/msgs\\"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusals name the directory as it is checked: with "\\" for every "/".
TEST(PetrelsetDialogue, RefusalsShowSlashesAsBackslashes) {
  Board b;
  b.Write();
  TagState before = CaptureInputs(b);
  RunResult r = b.Run("c:/nowhere\nc:/tag\nc:/tag/\nc:/msgs\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kAskStatus + "c:/nowhere" +
                       "C:\\NOWHERE\\ Is an Invalid Directory Please Try Again!\n" + kAskStatus +
                       "c:/tag" + kAskBase + "c:/tag/" +
                       "C:\\TAG\\ Does Not Contain Hudson Base Files..Check and Try Again!\n" +
                       kAskBase + "c:/msgs" + kBuildAndReport);
  ExpectFourFiles(b);
  ExpectUnchanged(b, before);
}

// The answers typed at a terminal, each ended by Enter (a CR): the first once its
// prompt shows, the second a while later (what is typed ahead of a prompt is
// dropped); the board converted as from a pipe, the terminal's modes as they were.
TEST(PetrelsetDialogue, AnswersTypedAtATerminal) {
  Board b;
  b.Write();
  TagState before = CaptureInputs(b);
  RunOptions o;
  o.inputMode = testing_support::Input::kTerminal;
  o.inputWhenOutputHas = "=->";
  o.keys = {{b.SystemAnswer() + "\r", 3000}, {b.BaseAnswer() + "\r", 0}};
  o.cwd = b.dir / "qbbs";
  o.env["PETREL_DRIVES"] = "C=" + b.dir.path();
  o.timeoutSeconds = 60;
  RunResult r = RunProgram(PETRELSET_BIN, o);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Conversion Complete.. QuickBBS Information Used :"), std::string::npos)
      << r.out;
  ExpectFourFiles(b);
  ExpectUnchanged(b, before);
  EXPECT_EQ(r.terminalAfter.c_lflag, r.terminalBefore.c_lflag);
}

// Started from a drive's root, the start directory is "C:\\" with a single backslash.
TEST(PetrelsetRunAt, RootOfDriveC) {
  Board b;
  b.Write();
  TagState before = CaptureInputs(b);
  RunResult r = b.Run("d:\\tag\nd:\\msgs\n",
                      {{"PETREL_DRIVES", "C=" + (b.dir / "qbbs") + ";D=" + b.dir.path()}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kAskStatus + "d:\\tag" + kAskBase + "d:\\msgs" + kBuildAndReport);
  b.in.startDir = "C:\\";
  b.in.messageBaseDir = "D:\\MSGS\\";
  EXPECT_EQ(ReadFile(b.dir / "qbbs/QUICKCFG.DAT"), ExpectedQuickCfg(b.in));
  ExpectUnchanged(b, before);
}

// The dialogue's refusals: each message, the pause, and the prompt again.
TEST(PetrelsetDialogue, FirstPromptRefusals) {
  Board b;
  b.Write();
  MakeDirs(b.dir / "empty/sub");  // exists, but holds no STATUS.DAT
  MakeDirs(b.dir / "emptydrive");
  TagState before = CaptureInputs(b);
  std::string input = std::string("\n") + "c:\\nowhere\n" + "c:\\empty\\\n" + "e:\\\n" +
                      "\b\bc:\\tagx\b" + std::string("\0H", 2) + "z\b\n" + "c:\\msgs\n";
  RunResult r =
      b.Run(input, {{"PETREL_DRIVES", "C=" + b.dir.path() + ";E=" + (b.dir / "emptydrive")}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            kAskStatus + "Please Enter  A Path To STATUS.DAT .. And I Know It Ain't BLANK!\n" +
                kAskStatus + "c:\\nowhere" +
                "C:\\NOWHERE\\ Is an Invalid Directory Please Try Again!\n" + kAskStatus +
                "c:\\empty\\" + "C:\\EMPTY\\ Does Not Contain STATUS.DAT..Check and Try Again!\n" +
                kAskStatus + "e:\\" + "E:\\ Is an Invalid Directory Please Try Again!\n" +
                // backspace on an empty line writes nothing; an extended key adds nothing
                kAskStatus + "c:\\tagx\b \bz\b \b" + kAskBase + "c:\\msgs" + kBuildAndReport);
  // Each refusal names, on standard error, where the path led and what was missing.
  const std::string& d = b.dir.path();
  EXPECT_EQ(r.err, "petrelset: C:\\NOWHERE\\ leads to host path " + d +
                       "/NOWHERE, which does not exist\n"
                       "petrelset: C:\\EMPTY\\STATUS.DAT leads to host path " +
                       d + "/empty/STATUS.DAT, which does not exist\n" +
                       "petrelset: E:\\ leads to host path " + d +
                       "/emptydrive, an empty directory\n");
  EXPECT_EQ(ReadFile(b.dir / "qbbs/QUICKCFG.DAT").size(), 2084u);
  ExpectUnchanged(b, before);
}

TEST(PetrelsetDialogue, SecondPromptRefusals) {
  Board b;
  b.Write();
  WriteFile(b.dir / "other/MSGHDR.BBS", ByteVec(0));  // Hudson files, but no MSGINFO.BBS
  WriteFile(b.dir / "other/MSGTXT.BBS", ByteVec(0));
  TagState before = CaptureInputs(b);
  RunResult r = b.Run("C:\\TAG\\\n\nc:\\msgs\\nope\nc:\\other\nc:\\MSGS\\\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kAskStatus + "C:\\TAG\\" + kAskBase +
                       "Please Enter Path To Hudson Base And I Know It Ain't BLANK!\n"
                       "Please Check Path For MsgInfo.Dat And Try Again..\n" +
                       kAskBase + "c:\\msgs\\nope" +
                       "C:\\MSGS\\NOPE\\ Is an Invalid Directory Please Try Again!\n" + kAskBase +
                       "c:\\other" +
                       "C:\\OTHER\\ Does Not Contain Hudson Base Files..Check and Try Again!\n" +
                       kAskBase + "c:\\MSGS\\" + kBuildAndReport);
  const std::string& d = b.dir.path();
  EXPECT_EQ(r.err, "petrelset: C:\\MSGS\\NOPE\\ leads to host path " + d +
                       "/msgs/NOPE, which does not exist\n"
                       "petrelset: C:\\OTHER\\MSGINFO.BBS leads to host path " +
                       d + "/other/MSGINFO.BBS, which does not exist\n");
  ExpectFourFiles(b);
  ExpectUnchanged(b, before);
}

// An answer that begins with "/" and is refused is most likely a path of this
// machine: the refusal stays as it is, and one line on standard error says that the
// answer is a DOS path of the board. "/tag" is such a path too (C:\TAG, from the
// drive's root) and is taken; a refused DOS path gets no such line.
TEST(PetrelsetDialogue, ARefusedLinuxPathGetsALineOnStandardError) {
  Board b;
  b.Write();
  TagState before = CaptureInputs(b);
  RunResult r = b.Run("/srv/bbs/TAG\n/msgs\nc:\\nowhere\n/tag\n/srv/bbs/QBBS/MSGBASE\nc:\\msgs\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kAskStatus + "/srv/bbs/TAG" +
                       "\\SRV\\BBS\\TAG\\ Is an Invalid Directory Please Try Again!\n" +
                       kAskStatus + "/msgs" +
                       "\\MSGS\\ Does Not Contain STATUS.DAT..Check and Try Again!\n" + kAskStatus +
                       "c:\\nowhere" + "C:\\NOWHERE\\ Is an Invalid Directory Please Try Again!\n" +
                       kAskStatus + "/tag" + kAskBase + "/srv/bbs/QBBS/MSGBASE" +
                       "\\SRV\\BBS\\QBBS\\MSGBASE\\ Is an Invalid Directory Please Try Again!\n" +
                       kAskBase + "c:\\msgs" + kBuildAndReport);
  const std::string& d = b.dir.path();
  EXPECT_EQ(r.err,
            "petrelset: \\SRV\\BBS\\TAG\\ leads to host path " + d +
                "/SRV/BBS/TAG, and there is "
                "no directory " +
                d +
                "/SRV\n"
                "petrelset: /srv/bbs/TAG looks like a path of this machine; the answer is a DOS "
                "path of the board, such as C:\\TAG\n"
                "petrelset: \\MSGS\\STATUS.DAT leads to host path " +
                d +
                "/msgs/STATUS.DAT, which "
                "does not exist\n"
                "petrelset: /msgs looks like a path of this machine; the answer is a DOS path of "
                "the board, such as C:\\TAG\n"
                "petrelset: C:\\NOWHERE\\ leads to host path " +
                d +
                "/NOWHERE, which does not exist\n"
                "petrelset: \\SRV\\BBS\\QBBS\\MSGBASE\\ leads to host path " +
                d + "/SRV/BBS/QBBS/MSGBASE, and there is no directory " + d +
                "/SRV\n"
                "petrelset: /srv/bbs/QBBS/MSGBASE looks like a path of this machine; the answer "
                "is a DOS path of the board, such as C:\\QBBS\\MSGBASE\n");
  EXPECT_EQ(ReadFile(b.dir / "qbbs/QUICKCFG.DAT").size(), 2084u);
  ExpectUnchanged(b, before);
}

// A path on a drive the table lacks leads nowhere: the line names the table as it
// is, or says that it is unset and what that means.
TEST(PetrelsetDialogue, APathOnNoDriveNamesTheTable) {
  for (bool unset : {false, true}) {
    Board b;
    b.driveMapped = !unset;
    b.Write();
    RunResult r = b.Run("d:\\tag\n" + b.SystemAnswer() + "\n" + b.BaseAnswer() + "\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kAskStatus + "d:\\tag" +
                         "D:\\TAG\\ Is an Invalid Directory Please Try Again!\n" +
                         b.NormalTranscript());
    // Under wine the table is never unset: the Windows programs are given it in Windows
    // form, C=Z:\ (which reads back as C=/) when it is unset.
    const std::string table = !unset                                      ? "C=" + b.dir.path()
                              : testing_support::TestingWindowsPrograms() ? "C=/"
                                                                          : "unset, C=/";
    EXPECT_EQ(r.err.rfind("petrelset: D:\\TAG\\ leads nowhere: invalid drive D: (PETREL_DRIVES " +
                              table + ")\n",
                          0),
              0u)
        << r.err;
  }
}

// A message base answered with a path that is not full ("HUDSON" from C:\QBBS) is
// stored as given, as the board's programs store it; one line says that petrel takes
// it from the directory it runs in, and what it is from here. "\MSGS" names no drive:
// with one drive in the table it is always that drive's and gets no line; with two,
// it is taken on the drive petrel runs on.
struct RelativeCase {
  const char* name;
  const char* answer;
  bool twoDrives;
  const char* stored;  // QUICKCFG.DAT's message base path
  const char* line;    // after "petrelset: "; "" for none
};

class PetrelsetRelativeAnswer : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(PetrelsetRelativeAnswer, IsStoredAsGivenWithALine) {
  const RelativeCase& c = GetParam();
  Board b;
  b.Write();
  WriteFile(b.dir / "qbbs/hudson/MSGINFO.BBS", ByteVec(12, 0));
  std::map<std::string, std::string> env;
  if (c.twoDrives) env["PETREL_DRIVES"] = "C=" + b.dir.path() + ";E=" + (b.dir / "tag");
  TagState before = CaptureInputs(b);
  RunResult r = b.Run("c:\\tag\n" + std::string(c.answer) + "\n", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kAskStatus + "c:\\tag" + kAskBase + c.answer + kBuildAndReport);
  b.in.startDir = "C:\\qbbs\\";
  b.in.messageBaseDir = c.stored;
  EXPECT_EQ(ReadFile(b.dir / "qbbs/QUICKCFG.DAT"), ExpectedQuickCfg(b.in));
  EXPECT_EQ(r.err, *c.line ? "petrelset: " + std::string(c.line) + "\n" : "");
  ExpectUnchanged(b, before);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PetrelsetRelativeAnswer,
    ::testing::Values(
        RelativeCase{"Relative", "hudson", false, "HUDSON\\",
                     "HUDSON\\ is not a full path and is stored as given: petrel takes it from "
                     "the directory it runs in (from here it is C:\\qbbs\\hudson\\); give "
                     "C:\\qbbs\\hudson\\ for that directory wherever petrel runs"},
        RelativeCase{"UpAndAcross", "..\\msgs", false, "..\\MSGS\\",
                     "..\\MSGS\\ is not a full path and is stored as given: petrel takes it "
                     "from the directory it runs in (from here it is C:\\msgs\\); give "
                     "C:\\msgs\\ for that directory wherever petrel runs"},
        RelativeCase{"OnTheDriveOnly", "c:hudson", false, "C:HUDSON\\",
                     "C:HUDSON\\ is not a full path and is stored as given: petrel takes it "
                     "from the directory it runs in (from here it is C:\\qbbs\\hudson\\); give "
                     "C:\\qbbs\\hudson\\ for that directory wherever petrel runs"},
        RelativeCase{"NoDriveOneDrive", "\\msgs", false, "\\MSGS\\", ""},
        RelativeCase{"NoDriveTwoDrives", "\\msgs", true, "\\MSGS\\",
                     "\\MSGS\\ names no drive and is stored as given: petrel takes it on the "
                     "drive it runs on (from here it is C:\\msgs\\); give C:\\msgs\\ for that "
                     "directory wherever petrel runs"},
        RelativeCase{"Full", "c:\\msgs", true, "C:\\MSGS\\", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that stops: the exit code, the stop line, and which output files exist.
struct StopCase {
  const char* label;
  std::function<void(Board&)> change;  // applied after the board is written
  int exitCode;
  const char* lastProgress;  // the last progress line shown, or ""
  // Which files exist afterwards; the one being built when the stop came is never
  // there (it was not complete), and nothing else is in the directory.
  bool quickCfg, msgCfg, fileCfg, limits;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

// "Runtime error N at XXXX:YYYY" and the line end, X and Y upper-case hex digits.
bool IsStopLine(const std::string& text, int code) {
  std::string head = "Runtime error " + std::to_string(code) + " at ";
  if (text.size() != head.size() + 10 || text.compare(0, head.size(), head) != 0) return false;
  for (size_t i = 0; i < 9; ++i) {
    char ch = text[head.size() + i];
    bool hex = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
    if (i == 4 ? ch != ':' : !hex) return false;
  }
  return text.back() == '\n';
}

class PetrelsetStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(PetrelsetStop, StopsWithTheRunTimeError) {
  const StopCase& c = GetParam();
  Board b;
  b.Write();
  c.change(b);
  TagState before = CaptureInputs(b);
  RunResult r = b.RunAnswers();
  EXPECT_EQ(r.exitCode, c.exitCode);
  std::string head = kAskStatus + b.SystemAnswer() + kAskBase + b.BaseAnswer();
  std::string progress;
  for (const char* line : {"Building QUICKCFG.DAT.......", "Building MSGCFG.DAT.......",
                           "Building FILECFG.DAT......."}) {
    if (std::string(c.lastProgress).empty()) break;
    progress += std::string("\n") + line + "\n";
    if (std::string(c.lastProgress) == line) break;
  }
  ASSERT_GE(r.out.size(), head.size() + progress.size());
  EXPECT_EQ(r.out.substr(0, head.size() + progress.size()), head + progress);
  std::string rest = r.out.substr(head.size() + progress.size());
  EXPECT_TRUE(IsStopLine(rest, c.exitCode)) << rest;
  // One diagnostic line on standard error.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(PathExists(b.dir / "qbbs/QUICKCFG.DAT"), c.quickCfg);
  EXPECT_EQ(PathExists(b.dir / "qbbs/MSGCFG.DAT"), c.msgCfg);
  EXPECT_EQ(PathExists(b.dir / "qbbs/FILECFG.DAT"), c.fileCfg);
  EXPECT_EQ(PathExists(b.dir / "qbbs/LIMITS.CTL"), c.limits);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(b.dir / "qbbs"))
    ++entries;
  EXPECT_EQ(entries, size_t{c.quickCfg} + c.msgCfg + c.fileCfg + c.limits);
  b.in.startDir = b.StartDir();
  b.in.messageBaseDir = b.MessageBaseDir();
  if (c.quickCfg) {
    EXPECT_EQ(ReadFile(b.dir / "qbbs/QUICKCFG.DAT"), ExpectedQuickCfg(b.in));
  }
  if (c.msgCfg) {
    EXPECT_EQ(ReadFile(b.dir / "qbbs/MSGCFG.DAT"), ExpectedMsgCfg(b));
  }
  ExpectUnchanged(b, before);
}

void Truncate(const std::string& path, size_t size) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PetrelsetStop,
    ::testing::Values(
        StopCase{"MissingFboards", [](Board& b) { std::remove(b.Tag("FBOARDS.DAT").c_str()); }, 2,
                 "Building MSGCFG.DAT.......", true, true, false, false},
        StopCase{"ShortStatus", [](Board& b) { Truncate(b.dir / "tag/STATUS.DAT", 6252); }, 100, "",
                 false, false, false, false},
        StopCase{"OneUserRecord", [](Board& b) { Truncate(b.Tag("USER.LST"), 585 + 584); }, 100,
                 "Building QUICKCFG.DAT.......", false, false, false, false},
        StopCase{"ModemRecordMissing", [](Board& b) { Truncate(b.Tag("MODEM.DAT"), 4372 + 4371); },
                 100, "Building QUICKCFG.DAT.......", false, false, false, false},
        StopCase{"MissingModem", [](Board& b) { std::remove(b.Tag("MODEM.DAT").c_str()); }, 2, "",
                 false, false, false, false},
        StopCase{"MissingMboards", [](Board& b) { std::remove(b.Tag("MBOARDS.DAT").c_str()); }, 2,
                 "", false, false, false, false},
        StopCase{"MissingUsers", [](Board& b) { std::remove(b.Tag("USER.LST").c_str()); }, 2, "",
                 false, false, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// MBOARDS.DAT with no records and a trailing partial record; data files found through
// the data directory the status record names; 250 file boards.
TEST(PetrelsetBoards, DataDirectoryPartialRecordAndManyFileBoards) {
  Board b;
  b.tagData = "tag/data";
  b.in.status.dataDir1 = "C:\\TAG\\DATA\\";
  b.in.boards.clear();
  b.boardsTail = ByteVec(504, 0x03);
  b.fileBoards.clear();
  for (int i = 0; i < 250; ++i)
    b.fileBoards.push_back(FileBoardFields{"Area " + std::to_string(i), "C:\\F\\", 0, 1, 'A', 0});
  b.Write();
  TagState before = CaptureInputs(b);
  RunResult r = b.RunAnswers();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, b.NormalTranscript());
  b.in.startDir = b.StartDir();
  b.in.messageBaseDir = b.MessageBaseDir();
  EXPECT_EQ(ReadFile(b.dir / "qbbs/QUICKCFG.DAT"), ExpectedQuickCfg(b.in));
  EXPECT_EQ(ReadFile(b.dir / "qbbs/MSGCFG.DAT"), ByteVec(200 * 148, 0));
  ByteVec files = ReadFile(b.dir / "qbbs/FILECFG.DAT");
  ASSERT_EQ(files.size(), 250u * 234);
  for (int i = 0; i < 250; ++i) {
    ByteVec want(234, 0);
    PutString(want, 0, 66, "Area " + std::to_string(i));
    PutString(want, 67, 66, "C:\\F\\");
    PutString(want, 134, 66, "C:\\F\\");
    want[201] = 1;
    PutAccess(want, 204, 1, 0x03);
    PutAccess(want, 210, b.in.user0.level, LetterFlags(b.in.user0.letters));
    PutAccess(want, 216, b.in.user1.level, LetterFlags(b.in.user1.letters));
    EXPECT_EQ(ByteVec(files.begin() + 234 * i, files.begin() + 234 * (i + 1)), want) << i;
  }
  ExpectUnchanged(b, before);
}

// Boards in another Hudson base, two boards with one Hudson number, a board numbered 0.
TEST(PetrelsetBoards, OtherBaseAndSharedNumber) {
  Board b;
  MessageBoardFields other = b.in.boards[0];
  other.name = "Elsewhere";
  other.dir = "C:\\OLDMSGS\\";
  other.number = 3;
  MessageBoardFields later = b.in.boards[0];
  later.name = "Later";
  later.type = 1;  // not record 0: kind 0
  MessageBoardFields zero = later;
  zero.number = 0;
  b.in.boards.push_back(other);
  b.in.boards.push_back(later);
  b.in.boards.push_back(zero);
  b.Write();
  TagState before = CaptureInputs(b);
  RunResult r = b.RunAnswers();
  EXPECT_EQ(r.exitCode, 0);
  ByteVec want = ExpectedMsgCfg(b);
  PutString(want, 148, 40, "Later");
  want[148 + 41] = 0;
  want[148 + 42] = 0;
  EXPECT_EQ(ReadFile(b.dir / "qbbs/MSGCFG.DAT"), want);
  ExpectUnchanged(b, before);
}

// The board's files are only ever opened for reading: the run works with every TAG
// file read-only inside read-only directories, for a user who cannot write them.
TEST(PetrelsetBoards, ReadOnlyBoard) {
  Board b;
  b.Write();
  for (const char* f : {"tag/STATUS.DAT", "tag/MODEM.DAT", "tag/MBOARDS.DAT", "tag/FBOARDS.DAT",
                        "tag/USER.LST", "msgs/MSGINFO.BBS", "msgs/MSGHDR.BBS"})
    ASSERT_EQ(chmod((b.dir / f).c_str(), 0444), 0);
  ASSERT_EQ(chmod((b.dir / "tag").c_str(), 0555), 0);
  ASSERT_EQ(chmod((b.dir / "msgs").c_str(), 0555), 0);
  ASSERT_EQ(chmod((b.dir / "qbbs").c_str(), 0777), 0);
  ASSERT_EQ(chmod(b.dir.path().c_str(), 0755), 0);
  TagState before = CaptureInputs(b);
  RunResult r;
  if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0) {
    // root ignores permission bits: run as nobody, who can't write the board's files.
    r = b.Run(b.SystemAnswer() + "\n" + b.BaseAnswer() + "\n", {}, "/usr/bin/setpriv",
              {"--reuid=65534", "--regid=65534", "--clear-groups",
               testing_support::ReachableByAnyUser(PETRELSET_BIN)});
  } else {
    r = b.RunAnswers();
  }
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, b.NormalTranscript());
  ExpectFourFiles(b);
  ExpectUnchanged(b, before);
  chmod((b.dir / "tag").c_str(), 0755);
  chmod((b.dir / "msgs").c_str(), 0755);
}

}  // namespace

namespace {

// An output that cannot be created (a directory of that name) stops the run with
// its DOS number; the files completed before it stay whole.
TEST(PetrelsetOutputs, LimitsCannotBeCreated) {
  Board b;
  b.Write();
  MakeDirs(b.dir / "qbbs/LIMITS.CTL");
  TagState before = CaptureInputs(b);
  RunResult r = b.RunAnswers();
  EXPECT_EQ(r.exitCode, 5);
  std::string head = kAskStatus + b.SystemAnswer() + kAskBase + b.BaseAnswer() +
                     "\nBuilding QUICKCFG.DAT.......\n\nBuilding MSGCFG.DAT.......\n"
                     "\nBuilding FILECFG.DAT.......\n";
  ASSERT_GE(r.out.size(), head.size());
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_TRUE(IsStopLine(r.out.substr(head.size()), 5)) << r.out;
  b.in.startDir = b.StartDir();
  b.in.messageBaseDir = b.MessageBaseDir();
  EXPECT_EQ(ReadFile(b.dir / "qbbs/QUICKCFG.DAT"), ExpectedQuickCfg(b.in));
  EXPECT_EQ(ReadFile(b.dir / "qbbs/MSGCFG.DAT"), ExpectedMsgCfg(b));
  EXPECT_EQ(ReadFile(b.dir / "qbbs/FILECFG.DAT"), ExpectedFileCfg(b));
  ExpectUnchanged(b, before);
}

}  // namespace
