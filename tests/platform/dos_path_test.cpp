// The drive table, the current drive, case-insensitive resolution and find-first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/dos_wildcard.h"
#include "platform/drive_table.h"
#include "platform/find_first.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/platform_answers.h"
#include "tests/support/test_support.h"

namespace {

// The letter of the current directory as DOS reports it; 0 when there is no current
// drive.
char CurrentDriveLetter() {
  platform::Result<std::string> dir = platform::CurrentDosDirectory();
  return dir.ok() ? dir.value()[0] : 0;
}

// Why there is no current drive; empty when there is one.
std::string NoCurrentDrive() {
  platform::Result<std::string> dir = platform::CurrentDosDirectory();
  return dir.ok() ? std::string() : dir.failure().reason;
}

using platform_test::DriveFixture;
using testing_support::DosErrorOf;
using testing_support::MakeDirs;
using testing_support::NativePathOf;
using testing_support::WriteFile;

struct TableCase {
  const char* text;  // nullptr: PETREL_DRIVES unset
  std::vector<platform::DriveEntry> expected;
};

class PlatformDriveTableTest : public DriveFixture {};

TEST_F(PlatformDriveTableTest, ParsesEntriesLettersAndRoots) {
  // Host directories that do not exist, so that no link resolution changes them.
  const std::vector<TableCase> cases = {
      {nullptr, {{'C', "/"}}},
      {"", {{'C', "/"}}},
      {"C=/srv/petrel-none/bbs;D=/mnt/petrel-none",
       {{'C', "/srv/petrel-none/bbs"}, {'D', "/mnt/petrel-none"}}},
      {"c=/srv/petrel-none/bbs/", {{'C', "/srv/petrel-none/bbs"}}},
      {"C=/a-petrel//b/./c/../d///", {{'C', "/a-petrel/b/d"}}},
      {"C=/x-petrel;c=/y-petrel", {{'C', "/x-petrel"}}},
      {"junk;;E=/e-petrel;=x;1=/z;F=", {{'E', "/e-petrel"}}},
  };
  for (const TableCase& c : cases) {
    if (c.text == nullptr) {
      unsetenv("PETREL_DRIVES");
      platform::ReloadDriveTable();
    } else {
      SetDrives(c.text);
    }
    const std::vector<platform::DriveEntry>& table = platform::DriveTable();
    ASSERT_EQ(table.size(), c.expected.size()) << (c.text ? c.text : "(unset)");
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].letter, c.expected[i].letter) << c.text;
      EXPECT_EQ(table[i].root, c.expected[i].root) << c.text;
    }
  }
}

// Each entry the table cannot take as given: what is left of the table, and each
// problem once, in the order of the entries, refused or only named.
struct ProblemCase {
  const char* text;
  std::vector<platform::DriveEntry> expected;
  std::vector<std::string> lines;  // DriveEntryProblemLine of each problem
  std::vector<platform::DriveEntryFault> faults;
};

TEST_F(PlatformDriveTableTest, NamesEachEntryItCannotTakeAndRefusesWhatWouldMislead) {
  using F = platform::DriveEntryFault;
  const std::string notAbsolute =
      " is not absolute, so it would lead elsewhere from each directory a program runs in; "
      "give the full path, such as ";
  const std::vector<ProblemCase> cases = {
      // Empty entries separate nothing.
      {"C=/srv/petrel-none;;", {{'C', "/srv/petrel-none"}}, {}, {}},
      {"junk;C=/srv/petrel-none; D=/x;1=/z;CC=/y;=x;F=",
       {{'C', "/srv/petrel-none"}},
       {"PETREL_DRIVES entry 'junk' ignored: not X=DIRECTORY with X a drive letter, such as "
        "C=/srv/bbs",
        "PETREL_DRIVES entry ' D=/x' ignored: not X=DIRECTORY with X a drive letter, such as "
        "C=/srv/bbs",
        "PETREL_DRIVES entry '1=/z' ignored: not X=DIRECTORY with X a drive letter, such as "
        "C=/srv/bbs",
        "PETREL_DRIVES entry 'CC=/y' ignored: not X=DIRECTORY with X a drive letter, such as "
        "C=/srv/bbs",
        "PETREL_DRIVES entry '=x' ignored: not X=DIRECTORY with X a drive letter, such as "
        "C=/srv/bbs",
        "PETREL_DRIVES entry 'F=' ignored: no directory after F="},
       {F::kMalformed, F::kMalformed, F::kMalformed, F::kMalformed, F::kMalformed,
        F::kNoDirectory}},
      // The same directory again, however it is spelt, is harmless; another is refused.
      {"C=/x-petrel;c=/x-petrel/;C=/x-petrel/./;c=/y-petrel",
       {{'C', "/x-petrel"}},
       {"PETREL_DRIVES entry 'c=/x-petrel/' ignored: drive C: is given that directory already",
        "PETREL_DRIVES entry 'C=/x-petrel/./' ignored: drive C: is given that directory already",
        "PETREL_DRIVES entry 'c=/y-petrel' refused: drive C: is given /x-petrel already, and which "
        "of the two is meant is not known"},
       {F::kRepeated, F::kRepeated, F::kSecondRoot}},
      {"C=.;D=bbs/x;E=E:;G=E:\\BBS",
       {},
       {"PETREL_DRIVES entry 'C=.' refused: its directory ." + notAbsolute + "C=/srv/bbs",
        "PETREL_DRIVES entry 'D=bbs/x' refused: its directory bbs/x" + notAbsolute + "D=/srv/bbs",
        "PETREL_DRIVES entry 'E=E:' refused: its directory E: is not absolute (a drive of DOS or "
        "Windows names no directory of Linux), so it would lead elsewhere from each directory a "
        "program runs in; give the full path, such as E=/srv/bbs",
        "PETREL_DRIVES entry 'G=E:\\BBS' refused: its directory E:\\BBS is not absolute (a drive "
        "of DOS or Windows names no directory of Linux), so it would lead elsewhere from each "
        "directory a program runs in; give the full path, such as G=/srv/bbs"},
       {F::kNotAbsolute, F::kNotAbsolute, F::kNotAbsolute, F::kNotAbsolute}},
      // Quotes a shell or a settings file would have taken away.
      {"C=\"/srv/petrel-none\";'D=/mnt/petrel-none';E=/e-petrel",
       {{'E', "/e-petrel"}},
       {"PETREL_DRIVES entry 'C=\"/srv/petrel-none\"' refused: the quotes are part of the text; "
        "write C=/srv/petrel-none",
        "PETREL_DRIVES entry ''D=/mnt/petrel-none'' refused: the quotes are part of the text; "
        "write D=/mnt/petrel-none"},
       {F::kQuoted, F::kQuoted}},
  };
  for (const ProblemCase& c : cases) {
    SetDrives(c.text);
    const std::vector<platform::DriveEntry>& table = platform::DriveTable();
    ASSERT_EQ(table.size(), c.expected.size()) << c.text;
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].letter, c.expected[i].letter) << c.text;
      EXPECT_EQ(table[i].root, c.expected[i].root) << c.text;
    }
    const std::vector<platform::DriveEntryProblem>& problems = platform::DriveTableProblems();
    std::vector<std::string> lines;
    std::vector<platform::DriveEntryFault> faults;
    for (const platform::DriveEntryProblem& p : problems) {
      lines.push_back(platform::DriveEntryProblemLine(p));
      faults.push_back(p.fault);
      // Refused are exactly the entries that would mislead.
      EXPECT_EQ(p.refused,
                p.fault == F::kSecondRoot || p.fault == F::kQuoted || p.fault == F::kNotAbsolute)
          << p.entry;
    }
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(faults, c.faults) << c.text;
  }
}

// A relative root is refused wherever the program stands: it is never taken from the
// current directory.
TEST_F(PlatformDriveTableTest, RelativeRootIsNeverTakenFromTheCurrentDirectory) {
  MakeDirs(At("board"));
  ChangeTo(base_);
  SetDrives("C=board");
  EXPECT_TRUE(platform::DriveTable().empty());
  ASSERT_EQ(platform::DriveTableProblems().size(), 1u);
  EXPECT_EQ(platform::DriveTableProblems()[0].fault, platform::DriveEntryFault::kNotAbsolute);
  EXPECT_TRUE(platform::DriveTableProblems()[0].refused);
  EXPECT_EQ(DosErrorOf(platform::CurrentDosDirectory()), 3);
}

struct CurrentCase {
  std::string cwd;  // below the temporary directory
  char drive;
  std::string dosDirectory;
};

TEST_F(PlatformDriveTableTest, CurrentDriveIsTheLongestCoveringRoot) {
  MakeDirs(At("bbs/QBbs/Menus"));
  MakeDirs(At("bbs2/x"));
  SetDrives("E=" + base_ + ";C=" + At("bbs") + ";D=" + At("bbs/QBbs"));
  const std::vector<CurrentCase> cases = {
      {"bbs/QBbs/Menus", 'D', "D:\\Menus"},
      {"bbs/QBbs", 'D', "D:\\"},
      {"bbs", 'C', "C:\\"},
      // /bbs does not cover /bbs2: the boundary is a whole component.
      {"bbs2/x", 'E', "E:\\bbs2\\x"},
      {"", 'E', "E:\\"},
  };
  for (const CurrentCase& c : cases) {
    ChangeTo(At(c.cwd));
    EXPECT_EQ(CurrentDriveLetter(), c.drive) << c.cwd;
    EXPECT_EQ(platform::CurrentDosDirectory().value(), c.dosDirectory) << c.cwd;
  }
}

// A current directory that no drive covers, or that was removed, gives no current
// drive: a path that needs it is not found (3), one with a drive and a root still is,
// and the start-up check names the directory and the table.
TEST_F(PlatformDriveTableTest, UncoveredOrRemovedDirectoryHasNoCurrentDrive) {
  MakeDirs(At("bbs/Sub"));
  MakeDirs(At("Other/Dir"));
  WriteFile(At("Other/Dir/QUICKCFG.DAT"), std::string("x"));
  SetDrives("D=" + At("bbs"));
  ChangeTo(At("Other/Dir"));
  EXPECT_EQ(CurrentDriveLetter(), 0);
  EXPECT_EQ(DosErrorOf(platform::CurrentDosDirectory()), 3);
  EXPECT_EQ(NoCurrentDrive(), "the current directory " + At("Other/Dir") +
                                  " is on no drive of PETREL_DRIVES (D=" + At("bbs") + ")");
  for (const char* path : {"QUICKCFG.DAT", "..\\..\\Other\\Dir\\QUICKCFG.DAT", "\\SUB", "D:SUB"}) {
    platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(path);
    EXPECT_EQ(DosErrorOf(r), 3) << path;
    EXPECT_FALSE(!r.ok() && r.failure().reason.empty()) << path;
    EXPECT_FALSE(platform::FindFirst(path)) << path;
  }
  EXPECT_EQ(NativePathOf(platform::ResolveDosPath("D:\\SUB")), At("bbs/Sub"));

  // Removed under the program: the directory it was is still named.
  MakeDirs(At("bbs/Gone"));
  ChangeTo(At("bbs/Gone"));
  EXPECT_EQ(CurrentDriveLetter(), 'D');
  ASSERT_EQ(rmdir(At("bbs/Gone").c_str()), 0);
  EXPECT_EQ(CurrentDriveLetter(), 0);
  EXPECT_EQ(NoCurrentDrive(), "the current directory " + At("bbs/Gone") +
                                  " no longer exists (PETREL_DRIVES D=" + At("bbs") + ")");
  EXPECT_EQ(DosErrorOf(platform::ResolveDosPath("QUICKCFG.DAT")), 3);

  // Unset, the table is C=/: every directory is on drive C:.
  ChangeTo(At("Other/Dir"));
  unsetenv("PETREL_DRIVES");
  platform::ReloadDriveTable();
  EXPECT_EQ(CurrentDriveLetter(), 'C');
  std::string expected = "C:" + At("Other/Dir");
  for (char& ch : expected)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(platform::CurrentDosDirectory().value(), expected);
  EXPECT_EQ(NoCurrentDrive(), "");
  ChangeTo("/");
  EXPECT_EQ(platform::CurrentDosDirectory().value(), "C:\\");
}

class PlatformResolveTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    MakeDirs(At("c/tag/Data"));
    MakeDirs(At("d"));
    WriteFile(At("c/tag/Data/user.lst"), std::string("x"));
    SetDrives("C=" + At("c") + ";D=" + At("d"));
  }
};

struct ResolveCase {
  std::string cwd;  // below the temporary directory
  std::string dosPath;
  std::string native;  // below the temporary directory
  bool parentExists;
};

TEST_F(PlatformResolveTest, PathFormsCaseAndDots) {
  const std::vector<ResolveCase> cases = {
      {"", "C:\\TAG\\DATA\\USER.LST", "c/tag/Data/user.lst", true},
      {"", "c:/tag/data/User.Lst", "c/tag/Data/user.lst", true},
      {"", "C:\\\\TAG//DATA\\\\USER.LST", "c/tag/Data/user.lst", true},
      {"", "C:\\TAG\\DATA\\NEW.DAT", "c/tag/Data/NEW.DAT", true},
      {"", "C:\\TAG\\NEWDIR\\NEW.DAT", "c/tag/NEWDIR/NEW.DAT", false},
      {"", "C:\\TAG\\.\\DATA\\..\\DATA\\USER.LST", "c/tag/Data/user.lst", true},
      // ".." at a drive's root stays there.
      {"", "C:\\..\\..\\..\\TAG\\DATA\\USER.LST", "c/tag/Data/user.lst", true},
      {"", "C:\\TAG\\..\\..\\..\\etc", "c/etc", true},
      {"c/tag", "..\\..\\..\\..\\TAG", "c/tag", true},
      {"c/tag", "\\..\\D", "c/D", true},
      // Current drive's root, host current directory, drive-relative.
      {"c/tag", "\\TAG\\DATA\\USER.LST", "c/tag/Data/user.lst", true},
      {"c/tag", "DATA\\USER.LST", "c/tag/Data/user.lst", true},
      {"c/tag", "C:DATA\\USER.LST", "c/tag/Data/user.lst", true},
      {"c/tag", "D:FILE", "d/FILE", true},
      {"c/tag/Data", "C:..\\..\\TAG", "c/tag", true},
  };
  for (const ResolveCase& c : cases) {
    ChangeTo(At(c.cwd));
    platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(c.dosPath);
    EXPECT_EQ(NativePathOf(r), At(c.native)) << c.cwd << " " << c.dosPath;
    EXPECT_EQ(r.ok() && r.value().parentExists, c.parentExists) << c.cwd << " " << c.dosPath;
  }
}

// The path made absolute as DOS text: the drive, the current directory as given when
// the path is relative on the current drive, then the path as given.
TEST_F(PlatformResolveTest, AbsoluteDosTextAgainstAnExplicitCurrentDirectory) {
  struct Case {
    std::string path;
    const char* current;
    const char* absolute;
  };
  const std::vector<Case> cases = {
      {"C:\\QBBS\\", "C:\\TAG", "C:\\QBBS\\"},
      {"\\QBBS\\", "D:\\TAG", "D:\\QBBS\\"},
      {"QBBS\\", "C:\\TAG", "C:\\TAG\\QBBS\\"},
      {"QBBS\\", "C:\\", "C:\\QBBS\\"},
      {"..\\QBBS\\", "C:\\TAG", "C:\\TAG\\..\\QBBS\\"},
      {"C:QBBS\\", "C:\\TAG", "C:\\TAG\\QBBS\\"},
      {"D:QBBS\\", "C:\\TAG", "D:\\QBBS\\"},
      {"\\", "C:\\TAG", "C:\\"},
      // Drive letters in either case, upper case in the text; the rest as given.
      {"qbbs\\", "c:\\tag", "C:\\tag\\qbbs\\"},
      {"c:qbbs", "C:\\TAG", "C:\\TAG\\qbbs"},
      {"d:qbbs", "C:\\TAG", "D:\\qbbs"},
      {"C:", "C:\\TAG\\", "C:\\TAG\\"},
      // "/" separates as "\" does and is kept.
      {"/QBBS/", "C:\\TAG", "C:/QBBS/"},
      {"QBBS", "C:/TAG", "C:/TAG\\QBBS"},
      {"C:/QBBS", "D:\\TAG", "C:/QBBS"},
      // A drive the table lacks is still named; up to the first NUL.
      {"Q:X", "C:\\TAG", "Q:\\X"},
      {std::string("QBBS\0\\..", 8), "C:\\TAG", "C:\\TAG\\QBBS"},
      // No current drive: only a complete path has a text.
      {"X", "", ""},
      {"\\X", "TAG", ""},
      {"D:X", "", ""},
      {"D:\\X", "", "D:\\X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::AbsoluteDosPath(c.path, c.current), c.absolute)
        << c.path << " in " << c.current;
  }
  // The process's own current directory gives the same text.
  ChangeTo(At("c/tag/Data"));
  EXPECT_EQ(platform::AbsoluteDosPath("..\\X"), "C:\\tag\\Data\\..\\X");
  EXPECT_EQ(platform::AbsoluteDosPath("D:X"), "D:\\X");
}

// A current directory given as DOS text is used instead of the process's own (here on
// no drive at all), its components matched as any others.
TEST_F(PlatformResolveTest, PathsResolveAgainstAnExplicitCurrentDirectory) {
  ChangeTo(base_);
  ASSERT_EQ(DosErrorOf(platform::ResolveDosPath("DATA")), 3);
  struct Case {
    const char* current;
    const char* dosPath;
    const char* native;  // below the temporary directory
    bool parentExists;
  };
  const std::vector<Case> cases = {
      {"C:\\TAG", "DATA\\USER.LST", "c/tag/Data/user.lst", true},
      {"c:/Tag/", "data/user.lst", "c/tag/Data/user.lst", true},
      {"C:\\TAG\\DATA", "USER.LST", "c/tag/Data/user.lst", true},
      {"C:\\TAG\\DATA", "..\\..\\TAG\\DATA\\NEW.DAT", "c/tag/Data/NEW.DAT", true},
      {"C:\\TAG\\DATA", "..\\..\\..\\..\\TAG", "c/tag", true},
      {"C:\\TAG\\.\\NONE\\..\\DATA", "USER.LST", "c/tag/Data/user.lst", true},
      {"C:\\TAG", "C:DATA", "c/tag/Data", true},
      {"C:\\TAG", "\\TAG", "c/tag", true},
      {"C:\\TAG", "D:FILE", "d/FILE", true},
      {"D:\\", "C:DATA", "c/DATA", true},
      {"C:\\NONE", "X\\Y", "c/NONE/X/Y", false},
      {"C:\\", "", "c", true},
  };
  for (const Case& c : cases) {
    platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(c.dosPath, c.current);
    EXPECT_EQ(NativePathOf(r), At(c.native)) << c.dosPath << " in " << c.current;
    EXPECT_EQ(r.ok() && r.value().parentExists, c.parentExists) << c.dosPath << " in " << c.current;
  }
  // A current directory on no drive of the table is no current drive: what needs it
  // is not found, a path with its own drive and root still is.
  for (const char* current : {"Q:\\TAG", "", "\\TAG", "TAG"}) {
    for (const char* path : {"DATA", "\\TAG", "C:DATA"}) {
      platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(path, current);
      EXPECT_EQ(DosErrorOf(r), 3) << path << " in " << current;
      EXPECT_FALSE(!r.ok() && r.failure().reason.empty()) << path << " in " << current;
    }
    EXPECT_EQ(NativePathOf(platform::ResolveDosPath("C:\\TAG", current)), At("c/tag")) << current;
  }
  EXPECT_EQ(DosErrorOf(platform::ResolveDosPath("Q:\\X", "C:\\TAG")), 3);
}

TEST_F(PlatformResolveTest, InvalidDriveIsPathNotFound) {
  for (const char* path : {"Q:\\TAG\\USER.LST", "q:FILE", "1:\\X"}) {
    EXPECT_EQ(DosErrorOf(platform::ResolveDosPath(path)), 3) << path;
  }
}

TEST_F(PlatformResolveTest, ExactSpellingWinsElseFirstInByteOrder) {
  // Byte order: "USER.LST" < "User.lst" < "user.LST" < "user.lst".
  for (const char* name : {"user.lst", "User.lst", "user.LST", "USER.LST"}) {
    WriteFile(At(std::string("d/two/") + name), std::string(name));
  }
  MakeDirs(At("d/Dirs/data"));
  MakeDirs(At("d/Dirs/Data"));
  WriteFile(At("d/Dirs/Data/f"), std::string("1"));
  struct Case {
    const char* dosPath;
    const char* native;
  };
  const std::vector<Case> cases = {
      {"D:\\two\\user.lst", "d/two/user.lst"}, {"D:\\two\\User.lst", "d/two/User.lst"},
      {"D:\\two\\user.LST", "d/two/user.LST"}, {"D:\\two\\uSeR.lSt", "d/two/USER.LST"},
      {"D:\\TWO\\usER.lst", "d/two/USER.LST"}, {"D:\\DIRS\\DATA\\F", "d/Dirs/Data/f"},
      {"D:\\DIRS\\data\\F", "d/Dirs/data/F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NativePathOf(platform::ResolveDosPath(c.dosPath)), At(c.native)) << c.dosPath;
  }
}

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(PlatformWildcardTest, DosRules) {
  const std::vector<WildcardCase> cases = {
      {"*.*", "README", true},
      {"*.*", "user.lst", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "README", true},
      {"*", "a.b", false},
      {"*.LST", "user.lst", true},
      {"*.LST", "user.lsx", false},
      {"?SER.LST", "USER.LST", true},
      {"?SER.LST", "SER.LST", false},
      {"FILE????.*", "FILE.TXT", true},
      {"FILE????.*", "FILE12345.TXT", false},
      {"A?C", "abc", true},
      {"A?C", "AC", false},
      {"U*.L?T", "user.lst", true},
      {"USER.LST", "user.lst", true},
      {"USER.LST", "user.lst2", false},
      {"*.", "README", true},
      {"*.", "a.b", false},
      {"*.B*", "a.bbs", true},
      {"*.B*", "bbs", false},
      {"MSG*.BBS", "MsgInfo.Bbs", true},
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

struct FindCase {
  std::string pattern;
  bool found;
};

class PlatformFindFirstTest : public DriveFixture {};

TEST_F(PlatformFindFirstTest, EmptyRootFindsNothingEmptySubdirectoryFindsDots) {
  MakeDirs(At("c/TAG"));
  MakeDirs(At("d"));
  WriteFile(At("c/TAG/Data/user.lst"), std::string("x"));
  WriteFile(At("c/TAG/Data/noext"), std::string("x"));
  MakeDirs(At("c/TAG/Empty"));
  SetDrives("C=" + At("c") + ";D=" + At("d"));
  ChangeTo(At("c/TAG"));
  const std::vector<FindCase> cases = {
      {"D:\\*.*", false},
      {"D:\\", false},
      {"D:\\.", false},
      {"D:\\..", false},
      {"D:*.*", false},
      {"C:\\TAG\\EMPTY\\*.*", true},
      {"C:\\TAG\\EMPTY\\.", true},
      {"C:\\TAG\\EMPTY\\..", true},
      {"C:\\TAG\\EMPTY\\", false},
      {"C:\\TAG\\EMPTY\\*.LST", false},
      {"C:\\TAG\\EMPTY", true},
      {"C:\\TAG\\DATA\\USER.LST", true},
      {"C:\\TAG\\DATA\\user.lst", true},
      {"C:\\TAG\\DATA\\*.LST", true},
      {"C:\\TAG\\DATA\\US?R.*", true},
      {"C:\\TAG\\DATA\\NOEXT", true},
      {"C:\\TAG\\DATA\\*.DAT", false},
      {"C:\\TAG\\DATA\\STATUS.DAT", false},
      {"C:\\TAG\\DATA\\USER.LST\\*.*", false},
      {"C:\\NOPE\\*.*", false},
      {"C:\\*.*", true},
      {"Q:\\*.*", false},
      {"Q:\\TAG", false},
      {"DATA\\USER.LST", true},
      {"DATA\\*.*", true},
      {"*.*", true},
      {"Data/User.Lst", true},
      {"", false},
      {"C:", false},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(platform::FindFirst(c.pattern), c.found) << c.pattern;
  }
}

TEST_F(PlatformFindFirstTest, DotsDoNotLeadOutOfTheDrive) {
  MakeDirs(At("outside/secret"));
  WriteFile(At("outside/secret/key.txt"), std::string("x"));
  MakeDirs(At("outside/bbs"));
  SetDrives("C=" + At("outside/bbs"));
  EXPECT_FALSE(platform::FindFirst("C:\\..\\secret\\KEY.TXT"));
  EXPECT_FALSE(platform::FindFirst("C:\\..\\..\\..\\*.*"));
  EXPECT_EQ(NativePathOf(platform::ResolveDosPath("C:\\..\\secret\\KEY.TXT")),
            At("outside/bbs/secret/KEY.TXT"));
}

}  // namespace
