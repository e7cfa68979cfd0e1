// petrel-inspect: what it shows of files made by hand at known offsets, and of the
// files the two programs write for the sample board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/tools_fixtures.h"

namespace {

using testing_support::ByteVec;
using testing_support::PutString;
using testing_support::PutWord;
using testing_support::TempDir;
using testing_support::WriteFile;
using tools_test::RunInspect;

bool Holds(const std::string& out, const std::string& text) {
  return out.find(text) != std::string::npos;
}

// An EXITINFO.BBS of 644 bytes with the caller's main fields set.
ByteVec ExitInfo(uint16_t speed, uint16_t timeLimit) {
  // Starts from zeros, so a field not set below reads as 0 or as an empty string.
  ByteVec b(644, 0);
  PutWord(b, 0, speed);
  PutString(b, 2 + 4, 35, "Tom Baxter");       // last caller
  PutString(b, 170, 8, "01/15/93");            // start date
  // Offsets written as 241 + n count from the start of the caller's own record inside the file. A
  // counted string takes one byte more than its capacity: the name of 35 fills 36 bytes, which
  // puts the city at 241 + 36.
  PutString(b, 241 + 0, 35, "Ada Kwan");       // user name
  PutString(b, 241 + 36, 25, "Boise");         // city
  PutString(b, 241 + 91, 12, "208-555-0188");  // home phone
  b[241 + 119] = 0xFC;                         // attributes
  PutWord(b, 241 + 132, 60);                   // security level
  PutWord(b, 241 + 152, 1);                    // alias pointer
  PutString(b, 420, 5, "09:05");
  PutString(b, 426, 8, "03/07/93");
  PutWord(b, 435, timeLimit);
  // The last field ends exactly at the end of the file: 635 + 1 length byte + 8 characters = 644.
  PutString(b, 635, 8, "MESSAGE");
  return b;
}

// Both numbers are given as the raw 16 bits stored in the file; the expected lines say how the
// inspector must read them. The lines end in a newline so that a longer number with the same first
// digits does not match.
struct SpeedCase {
  uint16_t word;
  uint16_t timeLimit;
  std::string speedLine, timeLine;
};

class InspectExitInfo : public testing::TestWithParam<SpeedCase> {};

// The speed is an unsigned word (as door kits read it); the time limit is signed.
TEST_P(InspectExitInfo, ShowsTheCallerAndTheSpeedAsAnUnsignedWord) {
  const SpeedCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "EXITINFO.BBS", ExitInfo(c.word, c.timeLimit));
  auto r = RunInspect({dir / "EXITINFO.BBS"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, c.speedLine)) << r.out;
  EXPECT_TRUE(Holds(r.out, c.timeLine)) << r.out;
  for (const char* line :
       {"Last caller            \"Tom Baxter\"", "Start date             \"01/15/93\"",
        "User name              \"Ada Kwan\"", "User city              \"Boise\"",
        "Home phone             \"208-555-0188\"", "Security level         60",
        "Attributes             FCh", "Login date             \"03/07/93\"",
        "Login time             \"09:05\"", "Alias pointer          1"})
    EXPECT_TRUE(Holds(r.out, line)) << line << "\n" << r.out;
}

// Speeds from 38400 up have the top bit set and would come out negative if read as signed: 38400
// would show as -27136. The time limit goes the other way: 32767 is the largest positive value,
// and FFFFh must show as -1.
INSTANTIATE_TEST_SUITE_P(
    Speeds, InspectExitInfo,
    testing::Values(
        SpeedCase{0, 60, "Connect speed          0\n", "Time left              60\n"},
        SpeedCase{14400, 1, "Connect speed          14400\n", "Time left              1\n"},
        SpeedCase{38400, 32767, "Connect speed          38400\n", "Time left              32767\n"},
        SpeedCase{57600, 0xFFFF, "Connect speed          57600\n", "Time left              -1\n"},
        SpeedCase{65535, 40, "Connect speed          65535\n", "Time left              40\n"}));

TEST(Inspect, KnowsFilesByNameWhateverTheirCase) {
  TempDir dir;
  // Two alias records of 36 bytes each, a length byte and 35 characters, the second starting at
  // offset 36.
  ByteVec alias(72, 0);
  PutString(alias, 0, 35, "Kestrel");
  PutString(alias, 36, 35, "Kestrel");
  // Two records of 200 bytes, one byte for each area, so area n of record r lies at 200 * r + n -
  // 1. Offset 399 is therefore record 1, area 200.
  ByteVec combined(400, 0);
  combined[0] = 1;    // area 1
  combined[4] = 1;    // area 5
  combined[199] = 1;  // area 200
  combined[399] = 1;  // record 1: area 200 only
  ByteVec limits;
  for (char c : std::string("0 0 300\r\n1 15 300\r\n")) limits.push_back(static_cast<uint8_t>(c));
  WriteFile(dir / "alias.bbs", alias);
  WriteFile(dir / "Combined.BBS", combined);
  WriteFile(dir / "Limits.Ctl", limits);
  // The names on disk are in mixed case, while the headings expected below are in capitals: the
  // inspector prints its own name for the file, not the one it was given.
  auto r = RunInspect({dir / "alias.bbs", dir / "Combined.BBS", dir / "Limits.Ctl"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line :
       {"ALIAS.BBS  (", "record 0  alias \"Kestrel\"", "record 1  alias \"Kestrel\"",
        "COMBINED.BBS  (", "record 0  3 areas selected: 1 5 200", "record 1  1 areas selected: 200",
        "LIMITS.CTL  (", "2 lines, each ending in CR LF", "1 15 300"})
    EXPECT_TRUE(Holds(r.out, line)) << line << "\n" << r.out;
}

TEST(Inspect, ShowsTheAreasInUseAndTheirAccess) {
  TempDir dir;
  // One record for each of 200 areas, numbered from 1. With only one filled in, the summary must
  // count 1 in use and 199 empty.
  ByteVec msg(200 * 148, 0);
  // Area 3 is the third record, so it starts after two whole ones, at 296.
  size_t area3 = 2 * 148;
  PutString(msg, area3 + 0, 40, "TAG Support");
  msg[area3 + 41] = 3;
  PutString(msg, area3 + 46, 58, "Help with TAG");
  PutWord(msg, area3 + 112, 20);
  // The flags are four bytes with the lowest first, so 03h in the first byte and zeros after it
  // show as 00000003h.
  msg[area3 + 114] = 0x03;  // flags 00000003h
  PutWord(msg, area3 + 118, 50);
  msg[area3 + 120] = 0x09;
  ByteVec files(200 * 234, 0);
  PutString(files, 0, 66, "New Uploads");
  // The name takes 67 bytes with its length byte, so the directory follows at 67.
  PutString(files, 67, 66, "C:\\TAG\\FILES\\UPLOADS\\");
  PutWord(files, 204, 10);
  files[206] = 0x03;
  ByteVec config(2084, 0);
  PutString(config, 822, 66, "C:\\QBBS\\MSGBASE\\");
  PutString(config, 956, 66, "C:\\QBBS\\");
  PutString(config, 1479, 40, "Petrel Sample Board");
  // The largest word, which must be shown as 65535 and not as -1.
  PutWord(config, 5, 65535);
  config[1295] = 3;  // string[3]: code 1, ">>"
  config[1296] = 1;
  config[1297] = '>';
  config[1298] = '>';
  // The literal is split because a hex escape takes every hex digit that follows: in "\x01Board"
  // the B would become part of the escape. The two odd bytes check how unprintable characters are
  // shown, 82h as \x82 and 01h as ^A. The field ends at 1294, just before the string set above at
  // 1295.
  PutString(config, 1236, 58, std::string("Caf\x82 \x01") + "Board");
  WriteFile(dir / "MSGCFG.DAT", msg);
  WriteFile(dir / "filecfg.dat", files);
  WriteFile(dir / "QUICKCFG.DAT", config);
  auto r = RunInspect({dir / "MSGCFG.DAT", dir / "filecfg.dat", dir / "QUICKCFG.DAT"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line :
       {"200 records of 148 bytes", "area   3  \"TAG Support\"  kind 3", "\"Help with TAG\"",
        "read level 20, flags 00000003h; write level 50, flags 00000009h",
        "1 areas in use, 199 empty", "200 records of 234 bytes", "area   1  \"New Uploads\"",
        "dir \"C:\\TAG\\FILES\\UPLOADS\\\"", "access level 10, flags 00000003h",
        "Message base path      \"C:\\QBBS\\MSGBASE\\\"", "Start path             \"C:\\QBBS\\\"",
        "System name            \"Petrel Sample Board\"", "Modem speed (5)        65535",
        "\"Caf\\x82 ^ABoard\""})
    EXPECT_TRUE(Holds(r.out, line)) << line << "\n" << r.out;
}

// Every QUICKCFG.DAT field shown under its QuickBBS meaning: each field holds a
// different value, so a label on the wrong offset shows the wrong value.
TEST(Inspect, LabelsTheBoardConfigFieldsByTheirMeaning) {
  TempDir dir;
  ByteVec config(2084, 0);
  PutString(config, 688, 66, "C:\\NET\\MAIL\\");
  PutString(config, 755, 66, "C:\\NODELIST\\");
  PutString(config, 889, 66, "C:\\SWAP\\");
  PutString(config, 1236, 58, "An origin line");
  // The address parts lie in four arrays of 11 words, one after another: each is 22 bytes long, so
  // 1333 is followed by 1355, 1377 and 1399, and the last ends where the netmail board begins at
  // 1421. Every entry holds the same address, 2:250/7.0, so the expected line does not depend on
  // which one is shown.
  for (size_t i = 0; i < 11; ++i) {
    PutWord(config, 1333 + 2 * i, 2);
    PutWord(config, 1355 + 2 * i, 250);
    PutWord(config, 1377 + 2 * i, 7);
    PutWord(config, 1399 + 2 * i, 0);
  }
  PutWord(config, 1421, 4);
  PutWord(config, 1423, 100);  // new users: level, then flags
  config[1425] = 0x03;
  PutWord(config, 1429, 12);   // minimum security
  // The level is a word at 1437 and the flags are the four bytes from 1439, lowest first: 1Fh at
  // 1439 and 04h at 1442 give 0400001Fh. Setting both end bytes shows that all four are read in
  // the right order.
  PutWord(config, 1437, 250);  // the sysop: level, then flags
  config[1439] = 0x1F;
  config[1442] = 0x04;
  PutString(config, 1443, 35, "Sam Sysop");
  PutString(config, 1479, 40, "The System");
  WriteFile(dir / "QUICKCFG.DAT", config);
  auto r = RunInspect({dir / "QUICKCFG.DAT"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // Each text runs from the indent to the newline, so the whole line must match and not just its
  // beginning.
  for (const char* line :
       {"  System name            \"The System\"\n",
        "  Origin line            \"An origin line\"\n", "  Sysop name             \"Sam Sysop\"\n",
        "  Sysop access           level 250, flags 0400001Fh\n",
        "  New user access        level 100, flags 00000003h\n", "  Minimum security       12\n",
        "  Network address        2:250/7.0\n", "  Netmail board          4\n",
        "  Netmail path           \"C:\\NET\\MAIL\\\"\n",
        "  Nodelist path          \"C:\\NODELIST\\\"\n",
        "  Swap path              \"C:\\SWAP\\\"\n"})
    EXPECT_TRUE(Holds(r.out, line)) << line << "\n" << r.out;
}

// EXITINFO.BBS: the screen length the door gets (offset 389) and the menu stack
// (depth at 454, 20 string[8] from 455, the current menu at 635).
struct MenuStackCase {
  // The depth byte is set apart from the number of entries written, so a row can claim fewer or
  // more menus than the stack holds.
  uint8_t depth;
  std::vector<std::string> menus;  // stack entries from the bottom
  std::string stackLine;
};

class InspectMenuStack : public testing::TestWithParam<MenuStackCase> {};

TEST_P(InspectMenuStack, ShowsTheScreenLengthAndTheMenuStack) {
  const MenuStackCase& c = GetParam();
  TempDir dir;
  ByteVec exitInfo = ExitInfo(2400, 30);
  PutWord(exitInfo, 389, 43);
  exitInfo[454] = c.depth;
  // An entry is a length byte and 8 characters, so entry k starts at 455 + 9 * k. The 20th ends at
  // 634, right before the current menu at 635; a row with more than 20 menus would write into that
  // field.
  for (size_t k = 0; k < c.menus.size(); ++k) PutString(exitInfo, 455 + 9 * k, 8, c.menus[k]);
  // Replaces the menu name set by ExitInfo. PutString fills the rest of the field with zeros, so
  // nothing of the longer "MESSAGE" remains.
  PutString(exitInfo, 635, 8, "FILES");
  WriteFile(dir / "EXITINFO.BBS", exitInfo);
  auto r = RunInspect({dir / "EXITINFO.BBS"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // to_string takes the byte as an int and gives its digits; appended directly to a string, it
  // would be a single character.
  for (const std::string& line : {std::string("  Screen length          43\n"),
                                  "  Menu stack depth       " + std::to_string(c.depth) + "\n",
                                  "  Menu stack             " + c.stackLine + "\n",
                                  std::string("  Current menu           \"FILES\"\n")})
    EXPECT_TRUE(Holds(r.out, line)) << line << "\n" << r.out;
}

// Fills every place of the stack, with names that differ so that a missing or misplaced entry
// shows.
std::vector<std::string> TwentyMenus() {
  std::vector<std::string> menus;
  for (int k = 1; k <= 20; ++k) menus.push_back("M" + std::to_string(k));
  return menus;
}
// The same 20 names as the inspector is expected to print them: quoted, bottom first, with a comma
// and a blank between.
std::string TwentyShown() {
  std::string text = "\"M1\"";
  for (int k = 2; k <= 20; ++k) text += ", \"M" + std::to_string(k) + "\"";
  return text;
}

// The depth decides what is shown, not the bytes in the entries. At 0 a stored "MAIN" is ignored,
// at 1 an empty entry appears as "", and at 2 the third menu is left out. A depth of 255 must stop
// at the 20 entries there are and say so, rather than read on into the fields behind them.
INSTANTIATE_TEST_SUITE_P(
    Depths, InspectMenuStack,
    testing::Values(MenuStackCase{0, {"MAIN"}, "empty"}, MenuStackCase{1, {}, "\"\""},
                    MenuStackCase{2, {"MAIN", "FILES", "UNUSED"}, "\"MAIN\", \"FILES\""},
                    MenuStackCase{20, TwentyMenus(), TwentyShown()},
                    MenuStackCase{255, TwentyMenus(), TwentyShown() + " (the depth is above 20)"}));

struct FaultCase {
  std::string name;
  size_t size;  // 0: the file is not made
  int exitCode;
  std::string shown;
};

class InspectFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(InspectFaults, EndOneForAFileItCannotShow) {
  const FaultCase& c = GetParam();
  TempDir dir;
  // The content is all zeros, since these cases turn on the name and the size alone.
  if (c.size > 0) WriteFile(dir / c.name, ByteVec(c.size, 0));
  auto r = RunInspect({dir / c.name});
  EXPECT_EQ(r.exitCode, c.exitCode);
  // Searches both streams together, so the test does not fix which of them carries the message.
  EXPECT_TRUE(Holds(r.out + r.err, c.shown)) << r.out << r.err;
}

// 643 bytes is one short of a whole EXITINFO.BBS record, the closest size that must be refused.
// USER.LST is a file of the board, but it is turned away because of its name.
INSTANTIATE_TEST_SUITE_P(
    Faults, InspectFaults,
    testing::Values(FaultCase{"EXITINFO.BBS", 643, 1, "too short: 643 bytes, one record is 644"},
                    FaultCase{"QUICKCFG.DAT", 100, 1, "too short: 100 bytes, one record is 2084"},
                    FaultCase{"ALIAS.BBS", 0, 1, "cannot read"},
                    FaultCase{"USER.LST", 585, 1, "not a file petrel-inspect knows"}));

// Starting it with no files is a usage error: code 2 and the usage on standard error, unlike
// --help, which ends with 0 and writes to standard output. Code 1 is kept for files it cannot
// show.
TEST(Inspect, WithoutFilesShowsItsUsage) {
  auto r = RunInspect({});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(Holds(r.err, "Usage: petrel-inspect FILE..."));
}

// The whole road on the sample board: petrelset, then petrel for the caller in
// record 2, then the inspector on every file they wrote.
TEST(InspectSampleBoard, ReadsBackWhatTheProgramsWrote) {
  TempDir dir;
  // The steps depend on each other: the board must exist before petrelset converts it, and petrel
  // runs on the result. Each one is asserted, so a failure stops the test at the step that caused
  // it and not at the inspector's output.
  ASSERT_TRUE(tools_test::MakeSampleBoard(dir.path()));
  auto set = tools_test::RunPetrelset(dir.path());
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  auto run = tools_test::RunPetrel(dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Holds(run.out, "    Connect Speed = 14400")) << run.out;

  const std::string q = dir / "QBBS/";
  // EXITINFO.BBS is read from both the board directory and the message base. The expected lines
  // are looked for in the joint output of all the files, so the groups below tell where a line
  // belongs but do not check it.
  auto r = RunInspect({q + "QUICKCFG.DAT", q + "MSGCFG.DAT", q + "FILECFG.DAT", q + "LIMITS.CTL",
                       q + "EXITINFO.BBS", q + "ALIAS.BBS", q + "COMBINED.BBS",
                       q + "MSGBASE/EXITINFO.BBS"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line : {
           // QUICKCFG.DAT
           "System name            \"Petrel Sample Board\"",
           "Message base path      \"C:\\QBBS\\MSGBASE\\\"",
           "Start path             \"C:\\QBBS\\\"",
           "Menu path              \"C:\\QBBS\\MENUS\\\"",
           "Netmail path           \"C:\\TAG\\NETMAIL\\\"",
           "Loading message        \"Loading Petrel Sample Board Please Wait!\"",
           "Modem speed (5)        38400",
           // the sysop from USER.LST record 1, the new users' defaults from record 0
           "Sysop name             \"Dana Whitfield\"",
           "Sysop access           level 255, flags 0408001Fh",  // A B C D S Z
           "New user access        level 100, flags 00000003h",  // A
           "Minimum security       10",
           // MSGCFG.DAT: boards 1 to 5 of the base named, colour codes gone; the board
           // stored in lower case is among them, the other base's board is not.
           "area   1  \"General Chatter\"  kind 2",
           "area   3  \"TAG Support\"  kind 3",
           "area   5  \"Writers' Guild\"  kind 2",
           "5 areas in use, 195 empty",
           // FILECFG.DAT
           "area   2  \"Shareware Utilities\"",
           "dir \"C:\\TAG\\FILES\\UTILS\\\"",
           "4 areas in use, 196 empty",
           // LIMITS.CTL
           "256 lines, each ending in CR LF",
           "255 999 300",
           // EXITINFO.BBS, from the last line of CALLERS.LOG that names #2
           "Connect speed          14400",
           "Last caller            \"Tom Baxter\"",
           "User name              \"Mary Jones\"",
           "User city              \"Portland\"",
           "Security level         50",
           "Time left              60",
           "Attributes             FCh",
           "Last date on           \"03/05/93\"",
           "Screen length          24",
           "User record number     2",
           "Menu stack depth       1",
           "Current menu           \"MESSAGE\"",
           // ALIAS.BBS and COMBINED.BBS
           "record 1  alias \"Kestrel\"",
           "record 1  4 areas selected: 1 3 5 200",
       })
    EXPECT_TRUE(Holds(r.out, line)) << line << "\n" << r.out;
  // A board of the other message base must not reach the output at all; the count of 5 areas in
  // use above checks the same rule from the other side.
  EXPECT_FALSE(Holds(r.out, "Old Board Archive")) << r.out;
}

}  // namespace
