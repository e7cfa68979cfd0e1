// The drive table in Windows form and DOS paths on Windows directories.
#include <windows.h>

#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_identity.h"
#include "platform/find_first.h"
#include "platform/native_path.h"
#include "tests/support/platform_answers.h"
#include "tests/windows/windows_fixture.h"

namespace windows_test {
namespace {

// The letter of the current directory as DOS reports it; 0 when there is no current
// drive.
char CurrentDriveLetter() {
  platform::Result<std::string> dir = platform::CurrentDosDirectory();
  return dir.ok() ? dir.value()[0] : 0;
}

using testing_support::DosErrorOf;
using testing_support::NativePathOf;

using PathTest = WindowsDirFixture;

TEST_F(PathTest, DriveTableTakesWindowsDirectories) {
  MakeDir(At("CD"));
  ChangeTo(base_);
  // Lower-case letter, a trailing "\", "/" for "\", the same directory in another case
  // (named, left out) and an entry without "X=" (named, left out).
  std::string table = "c=" + base_ + "\\;D=" + base_ + "/CD;d=" + base_ + "\\cd;junk";
  SetDrives(table.c_str());
  const auto& drives = platform::DriveTable();
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[0].root, base_);
  EXPECT_EQ(drives[1].letter, 'D');
  EXPECT_EQ(drives[1].root, base_ + "\\CD");
  ASSERT_EQ(platform::DriveTableProblems().size(), 2u);
  EXPECT_EQ(platform::DriveTableProblems()[0].fault, platform::DriveEntryFault::kRepeated);
  EXPECT_EQ(platform::DriveTableProblems()[1].fault, platform::DriveEntryFault::kMalformed);
  // The longest root that covers the current directory is the current drive.
  ChangeTo(At("CD"));
  EXPECT_EQ(CurrentDriveLetter(), 'D');
  EXPECT_EQ(platform::CurrentDosDirectory().value(), "D:\\");
}

// What is absolute differs from Linux: "E:\\BBS" and a share are; "E:" (the current
// directory of drive E:), "\\BBS" and "/srv/bbs" (the root of whichever drive is
// current) and "BBS" are not, and are refused, in the same words as on Linux but for
// the remark and the example. Quotes and a second directory are refused too.
TEST_F(PathTest, DriveEntriesThatWouldMisleadAreRefused) {
  ChangeTo(base_);
  struct Case {
    std::string table;
    size_t drives;
    std::vector<std::string> lines;
  };
  const std::string notAbsolute =
      ", so it would lead elsewhere from each directory a program runs in; give the full "
      "path, such as ";
  const std::vector<Case> cases = {
      {"C=" + base_ + ";D=\\\\server\\share", 2, {}},
      {"C=E:;D=E:BBS;F=\\BBS;G=/srv/bbs;H=BBS",
       0,
       {"PETREL_DRIVES entry 'C=E:' refused: its directory E: is not absolute (E: without a \\ "
        "after it is the current directory of that drive)" +
            notAbsolute + "C=E:\\BBS",
        "PETREL_DRIVES entry 'D=E:BBS' refused: its directory E:BBS is not absolute (E: without "
        "a \\ after it is the current directory of that drive)" +
            notAbsolute + "D=E:\\BBS",
        "PETREL_DRIVES entry 'F=\\BBS' refused: its directory \\BBS is not absolute (it begins at "
        "the root of whichever drive is current)" +
            notAbsolute + "F=E:\\BBS",
        "PETREL_DRIVES entry 'G=/srv/bbs' refused: its directory /srv/bbs is not absolute (it "
        "begins at the root of whichever drive is current)" +
            notAbsolute + "G=E:\\BBS",
        "PETREL_DRIVES entry 'H=BBS' refused: its directory BBS is not absolute" + notAbsolute +
            "H=E:\\BBS"}},
      {"C=\"E:\\BBS\";D=E:\\A;d=E:\\B",
       1,
       {"PETREL_DRIVES entry 'C=\"E:\\BBS\"' refused: the quotes are part of the text; write "
        "C=E:\\BBS",
        "PETREL_DRIVES entry 'd=E:\\B' refused: drive D: is given E:\\A already, and which of the "
        "two is meant is not known"}},
  };
  for (const Case& c : cases) {
    SetDrives(c.table.c_str());
    EXPECT_EQ(platform::DriveTable().size(), c.drives) << c.table;
    std::vector<std::string> lines;
    for (const platform::DriveEntryProblem& p : platform::DriveTableProblems()) {
      lines.push_back(platform::DriveEntryProblemLine(p));
      EXPECT_TRUE(p.refused) << p.entry;
    }
    EXPECT_EQ(lines, c.lines) << c.table;
  }
}

TEST_F(PathTest, UnsetGivesEachLetterItsOwnWindowsDrive) {
  for (const char* table : {static_cast<const char*>(nullptr), ""}) {
    SetDrives(table);
    const auto& drives = platform::DriveTable();
    ASSERT_EQ(drives.size(), 26u);
    EXPECT_EQ(drives[2].letter, 'C');
    EXPECT_EQ(drives[2].root, "C:\\");
    EXPECT_EQ(drives[25].root, "Z:\\");
    MakeDir(At("QBBS"));
    ChangeTo(At("QBBS"));
    char letter = static_cast<char>(base_[0] & ~0x20);
    EXPECT_EQ(CurrentDriveLetter(), letter);
    EXPECT_EQ(platform::CurrentDosDirectory().value(),
              std::string(1, letter) + base_.substr(1) + "\\QBBS");
  }
}

TEST_F(PathTest, NamesAreMatchedWithoutRegardToCaseAndKeepTheirSpelling) {
  MakeDir(At("TaG"));
  MakeDir(At("TaG\\Data"));
  WriteBytes(At("TaG\\Data\\Status.Dat"), "x");
  std::string table = "C=" + base_;
  SetDrives(table.c_str());
  ChangeTo(At("TaG"));
  struct Case {
    const char* dos;
    std::string native;
    bool parentExists;
  } cases[] = {
      {"C:\\TAG\\DATA\\STATUS.DAT", At("TaG\\Data\\Status.Dat"), true},
      {"c:/tag/data/status.dat", At("TaG\\Data\\Status.Dat"), true},
      {"C:\\TAG\\DATA\\EXITINFO.BBS", At("TaG\\Data\\EXITINFO.BBS"), true},
      {"C:\\TAG\\NODIR\\X.BBS", At("TaG\\NODIR\\X.BBS"), false},
      {"DATA\\STATUS.DAT", At("TaG\\Data\\Status.Dat"), true},  // the current directory
      {"\\TAG\\DATA", At("TaG\\Data"), true},                   // the drive's root
      {"C:DATA", At("TaG\\Data"), true},                        // the drive's current dir
      {"C:\\..\\..\\TAG\\.\\DATA\\\\STATUS.DAT", At("TaG\\Data\\Status.Dat"), true},
      {"C:\\TAG\\DATA\\STATUS.DAT\0\\..\\..", At("TaG\\Data\\Status.Dat"), true},
  };
  for (const Case& c : cases) {
    platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(c.dos);
    EXPECT_EQ(NativePathOf(r), c.native) << c.dos;
    EXPECT_EQ(r.ok() && r.value().parentExists, c.parentExists) << c.dos;
  }
  EXPECT_EQ(DosErrorOf(platform::ResolveDosPath("Q:\\X")), 3);
}

TEST_F(PathTest, WindowsNamesThatDosNeverMeantAreRefused) {
  MakeDir(At("SUB"));
  std::string table = "C=" + base_;
  SetDrives(table.c_str());
  ChangeTo(base_);
  struct Case {
    const char* dos;
    int dosError;
    std::string native;  // when no error
  } cases[] = {
      {"C:\\CON", 5, ""},           {"C:\\nul.txt", 5, ""},
      {"C:\\COM1", 5, ""},          {"C:\\LPT9.DAT", 5, ""},
      {"C:\\AUX\\X.BBS", 5, ""},    {"C:\\PRN ", 5, ""},
      {"C:\\COM0", 0, At("COM0")},  {"C:\\CONFIG", 0, At("CONFIG")},
      {"C:\\X.DAT:stream", 3, ""},  {"C:\\A|B", 3, ""},
      {"C:\\A<B", 3, ""},           {"C:\\A\"B", 3, ""},
      {"C:\\A*B", 3, ""},           {"C:\\A\x01", 3, ""},
      {"C:\\NAME.", 0, At("NAME")}, {"C:\\SUB.\\N . ", 0, At("SUB\\N")},
  };
  for (const Case& c : cases) {
    platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(c.dos);
    EXPECT_EQ(DosErrorOf(r), c.dosError) << c.dos << ": " << NativePathOf(r);
    if (c.dosError == 0) {
      EXPECT_EQ(NativePathOf(r), c.native) << c.dos;
    } else {
      EXPECT_FALSE(!r.ok() && r.failure().reason.empty()) << c.dos;
    }
  }
}

// A DOS name's bytes above 127 are code page 437, as the board's DOS shows them: byte
// 81h is "\u00fc" in the Windows name, and back.
TEST_F(PathTest, BytesAbove127AreCodePage437) {
  MakeDir(At("M\xc3\xbcll"));  // "Müll" in UTF-8
  std::string table = "C=" + base_;
  SetDrives(table.c_str());
  ChangeTo(At("M\xc3\xbcll"));
  EXPECT_EQ(platform::CurrentDosDirectory().value(), "C:\\M\x81ll");
  platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath("C:\\M\x81LL\\X.BBS");
  EXPECT_EQ(NativePathOf(r), At("M\xc3\xbcll\\X.BBS"));
  EXPECT_TRUE(r.ok() && r.value().parentExists);
}

TEST_F(PathTest, NoCurrentDriveIsReportedWithTheDirectoryAndTheTable) {
  MakeDir(At("BBS"));
  std::string table = "C=" + base_ + "\\BBS";
  SetDrives(table.c_str());
  ChangeTo(base_);
  EXPECT_EQ(CurrentDriveLetter(), 0);
  platform::Result<std::string> current = platform::CurrentDosDirectory();
  ASSERT_FALSE(current.ok());
  EXPECT_EQ(current.failure().dosError, 3);
  EXPECT_EQ(current.failure().reason,
            "the current directory " + base_ + " is on no drive of PETREL_DRIVES (" + table + ")");
  EXPECT_EQ(DosErrorOf(platform::ResolveDosPath("X.DAT")), 3);
  EXPECT_EQ(DosErrorOf(platform::ResolveDosPath("C:X.DAT")), 3);
  EXPECT_EQ(DosErrorOf(platform::ResolveDosPath("C:\\X.DAT")), 0);
  // A name that only begins like the root is not below it.
  MakeDir(At("BBS2"));
  ChangeTo(At("BBS2"));
  EXPECT_EQ(CurrentDriveLetter(), 0);
}

// Against a current directory given as DOS text (the bridge's request), its
// components follow the same Windows rules as the path's: code page 437, matched
// without regard to case, a device name refused when the path starts there.
TEST_F(PathTest, AnExplicitCurrentDirectoryFollowsTheSameRules) {
  MakeDir(At("M\xc3\xbcll"));
  MakeDir(At("M\xc3\xbcll\\Node1"));
  std::string table = "C=" + base_;
  SetDrives(table.c_str());
  ChangeTo(At("M\xc3\xbcll"));
  struct Case {
    const char* current;
    const char* dos;
    int dosError;
    std::string native;  // when no error
    const char* absolute;
  } cases[] = {
      {"C:\\M\x81LL", "NODE1\\", 0, At("M\xc3\xbcll\\Node1"), "C:\\M\x81LL\\NODE1\\"},
      {"c:/m\x81ll/node1", "..\\NODE1", 0, At("M\xc3\xbcll\\Node1"), "C:/m\x81ll/node1\\..\\NODE1"},
      {"C:\\", "M\x81LL.\\NODE1", 0, At("M\xc3\xbcll\\Node1"), "C:\\M\x81LL.\\NODE1"},
      {"C:\\CON", "NODE1", 5, "", "C:\\CON\\NODE1"},
      {"C:\\CON", "\\M\x81LL", 0, At("M\xc3\xbcll"), "C:\\M\x81LL"},
      {"C:\\A|B", "C:NODE1", 3, "", "C:\\A|B\\NODE1"},
      {"C:\\A|B", "C:\\M\x81LL\\", 0, At("M\xc3\xbcll"), "C:\\M\x81LL\\"},
  };
  for (const Case& c : cases) {
    platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(c.dos, c.current);
    EXPECT_EQ(DosErrorOf(r), c.dosError) << c.dos << " in " << c.current << ": " << NativePathOf(r);
    if (c.dosError == 0) {
      EXPECT_EQ(NativePathOf(r), c.native) << c.dos << " in " << c.current;
    }
    EXPECT_EQ(platform::AbsoluteDosPath(c.dos, c.current), c.absolute)
        << c.dos << " in " << c.current;
  }
  // The process's own current directory, its Windows spelling as it is.
  EXPECT_EQ(NativePathOf(platform::ResolveDosPath("NODE1")), At("M\xc3\xbcll\\Node1"));
  EXPECT_EQ(platform::AbsoluteDosPath("NODE1"), "C:\\M\x81ll\\NODE1");
  // A directory's DOS text is code page 437 as the current directory's is.
  std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(At("m\xc3\xbcll\\node1"));
  ASSERT_TRUE(real);
  EXPECT_EQ(real->dosPath, "C:\\M\x81ll\\Node1");
}

TEST_F(PathTest, FindFirstWithWildcardsAndDotEntries) {
  MakeDir(At("Empty"));
  MakeDir(At("Tag"));
  WriteBytes(At("Tag\\Status.Dat"), "x");
  std::string table = "C=" + base_ + "\\Tag;E=" + base_ + "\\Empty";
  SetDrives(table.c_str());
  ChangeTo(At("Tag"));
  // A device is found, as DOS finds it; the open that follows refuses it (5).
  struct Case {
    const char* pattern;
    bool found;
  } cases[] = {
      {"C:\\STATUS.DAT", true}, {"C:\\status.*", true},    {"C:\\*.DA?", true},
      {"C:\\*.BBS", false},     {"STATUS.DAT", true},      {"E:\\*.*", false},
      {"E:\\.", false},         {"C:\\CON", true},         {"C:\\NUL", true},
      {"Q:\\*.*", false},       {"C:\\NODIR\\*.*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FindFirst(c.pattern), c.found) << c.pattern;
  MakeDir(At("Tag\\Sub"));
  EXPECT_TRUE(platform::FindFirst("C:\\SUB\\*.*"));  // "." and ".." below a root
  EXPECT_TRUE(platform::FindFirst("C:\\SUB\\.."));
}

}  // namespace
}  // namespace windows_test

namespace windows_test {
namespace {

TEST(NativePathTest, FileNameAfterEitherSeparatorOrTheDrive) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"D:\\BBS\\QBBS\\EXITINFO.BBS", "EXITINFO.BBS"},
      {"D:/BBS/Alias.bbs", "Alias.bbs"},
      {"D:Combined.BBS", "Combined.BBS"},
      {"\\\\pc\\bbs\\QUICKCFG.DAT", "QUICKCFG.DAT"},
      {"LIMITS.CTL", "LIMITS.CTL"},
      {"D:\\BBS\\", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::NativeFileName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace windows_test
