// The real petrel on boards with a fault: a drop file that cannot be written, a
// missing or invalid message base directory, a full disk, input files shorter than a
// record, unreadable inputs, a USER.LST too long for its 16-bit count and a caller log
// of a gigabyte. Each case asserts the exit code, the run-time error line, the
// diagnostic that names the file, exactly which drop files exist and what they hold,
// and that the board's files are unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using faults::PetrelBoard;
using faults::Tree;
using testing_support::ByteVec;
using testing_support::ReadFile;

const std::vector<std::string> kDropFiles = {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"};

struct OutputFault {
  const char* name;
  // Prepares the board (after Write); may change the message base path first.
  std::function<void(PetrelBoard&)> before;
  std::function<void(PetrelBoard&)> arrange;
  bool dropPrivileges;
  int error;
  const char* diagnostic;  // in the line on standard error
  // Drop files (path below the board) that must exist afterwards, complete; every
  // other drop file must be absent, except those in `left` (checked by `check`).
  std::vector<std::string> complete;
  std::function<void(PetrelBoard&)> check;
  // Drop-file names (below the board) that the case planted and `check` looks at.
  std::vector<std::string> left = {};
  // A file system of this many bytes of its own on hudson/ (mounted before `arrange`);
  // 0: none.
  size_t messageBaseDisk = 0;
  long fileSizeLimit = -1;
};

// A file outside the drive that a planted link names; it must never change.
const std::string& OutsideFile() {
  static testing_support::TempDir outside;
  static const std::string path = [] {
    testing_support::WriteFile(outside / "outside.dat", std::string("outside the drive"));
    return outside / "outside.dat";
  }();
  return path;
}

void ExpectStillALinkToOutside(const std::string& link) {
  EXPECT_TRUE(fs::is_symlink(link)) << link;
  const std::string text = "outside the drive";
  EXPECT_EQ(ReadFile(OutsideFile()), ByteVec(text.begin(), text.end()));
}

std::vector<std::string> All(const std::string& dir) {
  return {dir + "/EXITINFO.BBS", dir + "/ALIAS.BBS", dir + "/COMBINED.BBS"};
}

// clang-format off
const OutputFault kOutputFaults[] = {
    {"DirectoryWhereTheFirstDropFileGoes", nullptr,
     [](PetrelBoard& b) { fs::create_directories(b.dir / "qbbs/EXITINFO.BBS"); }, false, 5,
     "cannot create C:\\QBBS\\EXITINFO.BBS", {}, nullptr},
    {"DirectoryWhereTheLastMessageBaseFileGoes", nullptr,
     [](PetrelBoard& b) { fs::create_directories(b.dir / "hudson/combined.bbs"); }, false, 5,
     "cannot create C:\\HUDSON\\COMBINED.BBS",
     {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS", "qbbs/COMBINED.BBS", "hudson/EXITINFO.BBS",
      "hudson/ALIAS.BBS"},
     nullptr},
    {"ReadOnlyDropFileInTheMessageBase", nullptr,
     [](PetrelBoard& b) {
       testing_support::WriteFile(b.dir / "hudson/EXITINFO.BBS", std::string("old"));
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "hudson/EXITINFO.BBS").c_str(), 0444);
     },
     true, 5, "cannot create C:\\HUDSON\\EXITINFO.BBS",
     {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS", "qbbs/COMBINED.BBS"},
     [](PetrelBoard& b) {
       EXPECT_EQ(ReadFile(b.dir / "hudson/EXITINFO.BBS"), ByteVec({'o', 'l', 'd'}));
     },
     {"hudson/EXITINFO.BBS"}},
    {"MissingMessageBaseDirectory", [](PetrelBoard& b) { b.messageBasePath = "C:\\NOWHERE\\"; },
     nullptr, false, 3, "cannot create C:\\NOWHERE\\EXITINFO.BBS",
     {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS", "qbbs/COMBINED.BBS"}, nullptr},
    {"MessageBaseThroughARegularFile",
     [](PetrelBoard& b) { b.messageBasePath = "C:\\TAG\\STATUS.DAT\\"; }, nullptr, false, 3,
     "cannot create C:\\TAG\\STATUS.DAT\\EXITINFO.BBS",
     {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS", "qbbs/COMBINED.BBS"}, nullptr},
    {"MessageBaseOnAnInvalidDrive", [](PetrelBoard& b) { b.messageBasePath = "Q:\\HUDSON\\"; },
     nullptr, false, 3, "cannot create Q:\\HUDSON\\EXITINFO.BBS",
     {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS", "qbbs/COMBINED.BBS"}, nullptr},
    // The message base on a file system that the previous caller's EXITINFO.BBS
    // fills: the new one does not fit, and the old one stays whole.
    {"DiskFullInTheMessageBase", nullptr,
     [](PetrelBoard& b) {
       testing_support::WriteFile(b.dir / "hudson/EXITINFO.BBS", std::string(4096, 'p'));
     },
     false, 101, "cannot write C:\\HUDSON\\EXITINFO.BBS",
     {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS", "qbbs/COMBINED.BBS"},
     [](PetrelBoard& b) {
       EXPECT_EQ(ReadFile(b.dir / "hudson/EXITINFO.BBS"), ByteVec(4096, 'p'));
     },
     {"hudson/EXITINFO.BBS"}, 4096},
    // A file-size limit of 600 bytes (EXITINFO.BBS has 644): a write error, not a kill;
    // the previous caller's file stays whole.
    {"FileSizeLimit", nullptr,
     [](PetrelBoard& b) {
       testing_support::WriteFile(b.dir / "qbbs/EXITINFO.BBS", std::string(644, 'p'));
     },
     false, 101, "cannot write C:\\QBBS\\EXITINFO.BBS", {},
     [](PetrelBoard& b) { EXPECT_EQ(ReadFile(b.dir / "qbbs/EXITINFO.BBS"), ByteVec(644, 'p')); },
     {"qbbs/EXITINFO.BBS"}, 0, 600},
    // A link at a drop file's name, to a file outside the drive: refused, never
    // written through.
    {"LinkAtTheFirstDropFile", nullptr,
     [](PetrelBoard& b) { fs::create_symlink(OutsideFile(), b.dir / "qbbs/EXITINFO.BBS"); },
     false, 5, "cannot create C:\\QBBS\\EXITINFO.BBS", {},
     [](PetrelBoard& b) { ExpectStillALinkToOutside(b.dir / "qbbs/EXITINFO.BBS"); },
     {"qbbs/EXITINFO.BBS"}},
    {"LinkAtAMessageBaseDropFile", nullptr,
     [](PetrelBoard& b) { fs::create_symlink(OutsideFile(), b.dir / "hudson/alias.bbs"); },
     false, 5, "cannot create C:\\HUDSON\\ALIAS.BBS",
     {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS", "qbbs/COMBINED.BBS", "hudson/EXITINFO.BBS"},
     [](PetrelBoard& b) { ExpectStillALinkToOutside(b.dir / "hudson/alias.bbs"); }, {}},
    // A link to nothing: the file it names is not created either.
    {"DanglingLinkAtADropFile", nullptr,
     [](PetrelBoard& b) {
       fs::create_symlink(OutsideFile() + ".none", b.dir / "qbbs/COMBINED.BBS");
     },
     false, 5, "cannot create C:\\QBBS\\COMBINED.BBS", {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS"},
     [](PetrelBoard& b) {
       EXPECT_TRUE(fs::is_symlink(b.dir / "qbbs/COMBINED.BBS"));
       EXPECT_FALSE(fs::exists(OutsideFile() + ".none"));
     },
     {}},
    // A configuration directory that may be written but not listed (0733), holding
    // the previous caller's exitinfo.bbs: whether EXITINFO.BBS exists in another case
    // cannot be known, so nothing is written beside it.
    {"UnlistableConfigurationDirectory", nullptr,
     [](PetrelBoard& b) {
       fs::rename(b.dir / "qbbs/quickcfg.dat", b.dir / "qbbs/QUICKCFG.DAT");
       testing_support::WriteFile(b.dir / "qbbs/exitinfo.bbs", std::string("old"));
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "qbbs").c_str(), 0733);
     },
     true, 5, "cannot create C:\\QBBS\\EXITINFO.BBS", {},
     [](PetrelBoard& b) {
       chmod((b.dir / "qbbs").c_str(), 0777);
       EXPECT_EQ(ReadFile(b.dir / "qbbs/exitinfo.bbs"), ByteVec({'o', 'l', 'd'}));
     },
     {}},
    // The same in the message base: the configuration directory's files are whole.
    {"UnlistableMessageBase", nullptr,
     [](PetrelBoard& b) {
       testing_support::WriteFile(b.dir / "hudson/Exitinfo.Bbs", std::string("old"));
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "hudson").c_str(), 0733);
     },
     true, 5, "cannot create C:\\HUDSON\\EXITINFO.BBS",
     {"qbbs/EXITINFO.BBS", "qbbs/ALIAS.BBS", "qbbs/COMBINED.BBS"},
     [](PetrelBoard& b) {
       chmod((b.dir / "hudson").c_str(), 0777);
       EXPECT_EQ(ReadFile(b.dir / "hudson/Exitinfo.Bbs"), ByteVec({'o', 'l', 'd'}));
     },
     {}},
    // A FIFO at a drop file's name: refused at once, never waited on.
    {"FifoAtADropFile", nullptr,
     [](PetrelBoard& b) { ASSERT_EQ(mkfifo((b.dir / "qbbs/EXITINFO.BBS").c_str(), 0644), 0); },
     false, 5, "cannot create C:\\QBBS\\EXITINFO.BBS", {},
     [](PetrelBoard& b) { EXPECT_TRUE(fs::is_fifo(b.dir / "qbbs/EXITINFO.BBS")); }, {}},
};
// clang-format on

class PetrelOutputFault : public ::testing::TestWithParam<OutputFault> {};

TEST_P(PetrelOutputFault, StopsWithItsErrorAndKeepsWhatWasComplete) {
  const OutputFault& c = GetParam();
  PetrelBoard board;
  if (c.before) c.before(board);
  board.Write();
  std::optional<testing_support::SmallDisk> disk;
  if (c.messageBaseDisk > 0) {
    disk.emplace(board.dir / "hudson", c.messageBaseDisk);
    PETREL_REQUIRE_REAL_CAUSE(disk->ok(), disk->error());
  }
  faults::RunFaultCase(PETREL_BIN, board, c);

  // The complete files hold exactly the caller's drop files.
  for (const std::string& dir : {std::string("qbbs"), std::string("hudson")}) {
    bool all = true;
    for (const auto& f : All(dir))
      all = all && std::find(c.complete.begin(), c.complete.end(), f) != c.complete.end();
    if (all) faults::ExpectDropFiles(board.dir / dir);
  }
  Tree drop = faults::FilesNamed(board.dir.path(), kDropFiles);
  for (const std::string& f : c.complete) {
    ASSERT_TRUE(drop.count(f)) << f << " missing";
    EXPECT_EQ(drop[f].size(), f.find("EXITINFO") != std::string::npos ? 644u
                              : f.find("ALIAS") != std::string::npos  ? 72u
                                                                      : 400u)
        << f;
    drop.erase(f);
  }
  if (c.check) c.check(board);
  // Nothing else: a pre-existing file the case made is checked by `check`.
  for (auto& [name, bytes] : drop) {
    bool planted = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
    EXPECT_TRUE(planted) << name << " should not exist";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PetrelOutputFault, ::testing::ValuesIn(kOutputFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- inputs --------------------------------------------------------------------

struct InputFault {
  const char* name;
  std::function<void(PetrelBoard&)> arrange;
  bool dropPrivileges;
  int exitCode;
  bool runTimeError;
  const char* diagnostic;  // standard error (run-time errors) or standard output
};

void Shorten(const std::string& path, size_t size) { fs::resize_file(path, size); }

// A FIFO in place of the file (nothing ever writes to it).
void MakeFifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// clang-format off
const InputFault kInputFaults[] = {
    {"ShortStatus", [](PetrelBoard& b) { Shorten(b.dir / "tag/status.dat", 6252); }, false, 100,
     true, "cannot read C:\\TAG\\STATUS.DAT"},
    {"ShortBoardConfig", [](PetrelBoard& b) { Shorten(b.dir / "qbbs/quickcfg.dat", 2083); },
     false, 100, true, "cannot read C:\\QBBS\\QUICKCFG.DAT"},
    {"ShortMailScan", [](PetrelBoard& b) { Shorten(b.dir / "tag/data/mzscan.dat", 5 * 128 + 127); },
     false, 100, true, "cannot read C:\\TAG\\DATA\\MZSCAN.DAT"},
    // USER.LST cut inside the caller's record: the record is not there (a tested failure).
    {"ShortUserList", [](PetrelBoard& b) { Shorten(b.dir / "tag/data/user.lst", 3 * 585 - 1); },
     false, 3, false, "    Problems Reading System Files.. Run CheckDisk and Contact Author\n"},
    {"UserListShorterThanARecord", [](PetrelBoard& b) { Shorten(b.dir / "tag/data/user.lst", 584); },
     false, 3, false, "    Problems Reading System Files.. Run CheckDisk and Contact Author\n"},
    {"NoCallerLog", [](PetrelBoard& b) { fs::remove(b.dir / "tag/data/callers.log"); }, false, 2,
     true, "cannot open Callers.Log"},
    {"NoMailScan", [](PetrelBoard& b) { fs::remove(b.dir / "tag/data/mzscan.dat"); }, false, 2,
     true, "cannot open MZSCAN.DAT"},
    {"CallerLogIsADirectory",
     [](PetrelBoard& b) {
       fs::remove(b.dir / "tag/data/callers.log");
       fs::create_directories(b.dir / "tag/data/callers.log");
     },
     false, 5, true, "cannot open C:\\TAG\\DATA\\Callers.Log"},
    {"UnreadableUserList",
     [](PetrelBoard& b) {
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "tag/data/user.lst").c_str(), 0);
     },
     true, 5, true, "cannot open C:\\TAG\\DATA\\USER.LST"},
    {"UnreadableStatus",
     [](PetrelBoard& b) {
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "tag/status.dat").c_str(), 0);
     },
     true, 5, true, "cannot open C:\\TAG\\STATUS.DAT"},
    {"UnreadableCallerLog",
     [](PetrelBoard& b) {
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "tag/data/callers.log").c_str(), 0);
     },
     true, 5, true, "cannot open C:\\TAG\\DATA\\Callers.Log"},
    // A readable quickcfg.dat in a directory that may not be listed (0333): it is not
    // "not there", and the open says why it cannot be found.
    {"UnlistableConfigurationDirectory",
     [](PetrelBoard& b) {
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "qbbs").c_str(), 0333);
     },
     true, 5, true, "cannot be listed"},
    {"UnlistableDataDirectory",
     [](PetrelBoard& b) {
       faults::OpenUpTree(b.dir.path());
       chmod((b.dir / "tag/data").c_str(), 0333);
     },
     true, 5, true, "cannot open C:\\TAG\\DATA\\USER.LST"},
    // FIFOs in place of the board's files: refused at once, never waited on.
    {"FifoForCallerLog", [](PetrelBoard& b) { MakeFifo(b.dir / "tag/data/callers.log"); }, false,
     5, true, "cannot open C:\\TAG\\DATA\\Callers.Log"},
    {"FifoForStatus", [](PetrelBoard& b) { MakeFifo(b.dir / "tag/status.dat"); }, false, 5, true,
     "cannot open C:\\TAG\\STATUS.DAT"},
    {"FifoForBoardConfig", [](PetrelBoard& b) { MakeFifo(b.dir / "qbbs/quickcfg.dat"); }, false,
     5, true, "cannot open C:\\QBBS\\QUICKCFG.DAT"},
    // More than 32767 records: the 16-bit count is out of range before any is read.
    {"UserListOfMoreThan32767Records",
     [](PetrelBoard& b) { fs::resize_file(b.dir / "tag/data/user.lst", 32768ull * 585); }, false,
     201, true, ""},
};
// clang-format on

class PetrelInputFault : public ::testing::TestWithParam<InputFault> {};

TEST_P(PetrelInputFault, EndsAsDefinedAndWritesNoDropFile) {
  const InputFault& c = GetParam();
  PetrelBoard board;
  board.Write();
  // Drop files of an earlier run stay as they were: nothing is written before the
  // drop files' own step.
  testing_support::WriteFile(board.dir / "qbbs/EXITINFO.BBS", std::string("earlier run"));
  c.arrange(board);
  Tree inputs = board.Inputs();
  auto options = board.Options();
  options.dropPrivileges = c.dropPrivileges;
  ChildResult r = faults::RunChild(PETREL_BIN, options);

  EXPECT_LT(r.elapsedMs, faults::AtOnceLimitMs());
  if (c.runTimeError) {
    faults::ExpectRunTimeError(r, c.exitCode);
    EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.out.find(c.diagnostic), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
  }
  EXPECT_EQ(board.Inputs(), inputs);
  Tree drop = faults::FilesNamed(board.dir.path(), kDropFiles);
  ASSERT_EQ(drop.size(), 1u);
  const std::string earlier = "earlier run";
  EXPECT_EQ(drop["qbbs/EXITINFO.BBS"], ByteVec(earlier.begin(), earlier.end()));
}

INSTANTIATE_TEST_SUITE_P(Faults, PetrelInputFault, ::testing::ValuesIn(kInputFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller log of a gigabyte (sparse, with the caller's line at its end): the run
// ends 0 in reasonable time and memory, and the speed comes from that last line.
TEST(PetrelLoad, CallerLogOfAGigabyte) {
  PetrelBoard board;
  board.Write();
  const std::string log = board.dir / "tag/data/callers.log";
  fs::resize_file(log, 1ull << 30);
  {
    FILE* f = std::fopen(log.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("\r\nMon 01/02/93 #2 John Q Public     14400 - 10:00\r\n", f);
    std::fclose(f);
  }
  // The log is compared by its size and its last bytes; the rest of the board whole.
  testing_support::TempDir aside;
  fs::rename(log, aside / "callers.log");
  Tree inputs = board.Inputs();
  fs::rename(aside / "callers.log", log);
  auto tail = [&log] {
    FILE* f = std::fopen(log.c_str(), "rb");
    std::string t(200, '\0');
    std::fseek(f, -200, SEEK_END);
    t.resize(std::fread(t.data(), 1, t.size(), f));
    std::fclose(f);
    return t;
  };
  const std::string tailBefore = tail();
  const uintmax_t sizeBefore = fs::file_size(log);
  ChildResult r = faults::RunChild(PETREL_BIN, board.Options());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(fs::file_size(log), sizeBefore);
  EXPECT_EQ(tail(), tailBefore);
  fs::rename(log, aside / "callers.log");
  EXPECT_NE(r.out.find("    Connect Speed = 14400\n"), std::string::npos) << r.out;
  // Three seconds of pause; the search itself takes a small part of the rest.
  EXPECT_LT(r.elapsedMs, 60000);
  // The log is read in blocks, never held whole (the sanitizers' own memory included).
  EXPECT_LT(r.maxRssKb, 256 * 1024) << r.maxRssKb << " KiB";
  EXPECT_EQ(board.Inputs(), inputs);
  faults::ExpectDropFiles(board.dir / "qbbs", 14400);
  faults::ExpectDropFiles(board.dir / "hudson", 14400);
}

}  // namespace
