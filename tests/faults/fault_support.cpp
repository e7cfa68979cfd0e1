/*
 * Builds the boards the fault tests run programs on, describes how the child is started, and
 * checks what a run leaves behind. A test sets a board's fields, calls Write to put them on disk,
 * plants its fault, takes a snapshot with Inputs, and runs the program with Options. A second
 * Inputs must then equal the first, while the output files are compared with bytes built here from
 * the same caller, areas and time limit that Write and Args use. A change to a board's values
 * therefore has to be matched in the expected bytes.
 */
#include "tests/faults/fault_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/windows_programs.h"

namespace faults {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::SnapshotTree;
using testing_support::WriteFile;

// The top directory is changed first so that it can be listed, and a directory met on the way is
// opened up before the iterator steps into it. Links are skipped because chmod follows them and
// would change the target's mode. A test that takes rights away from one file must do so after
// this call, which would otherwise restore them.
void OpenUpTree(const std::string& dir) {
  chmod(dir.c_str(), 0777);
  for (auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_symlink()) continue;
    chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
  }
}

namespace {

// The dynamic loader splits LD_PRELOAD at blanks as well as at colons, so a library in a
// clone whose path has a blank is preloaded from a copy in a directory of this process's
// own under /tmp, made once and removed when the process ends.
class BlankFreeLibraries {
 public:
  ~BlankFreeLibraries() {
    if (!dir_.empty()) {
      // The error code overload keeps a failed removal from throwing out of a destructor.
      std::error_code ignored;
      fs::remove_all(dir_, ignored);
    }
  }
  std::string PathOf(const std::string& library) {
    if (library.find(' ') == std::string::npos) return library;
    if (dir_.empty()) {
      std::string pattern = "/tmp/petrel-preload-XXXXXX";
      // mkdtemp fills in the X characters in place, so pattern holds the real name afterwards. On
      // failure dir_ stays empty, the original path is returned, and the next call tries again.
      if (mkdtemp(pattern.data()) == nullptr) return library;
      dir_ = pattern;
    }
    // The running number keeps libraries of equal file name from different directories apart, as
    // in 0-a.so and 1-a.so.
    std::string copy =
        dir_ + "/" + std::to_string(copies_++) + "-" + fs::path(library).filename().string();
    std::error_code failed;
    fs::copy_file(library, copy, fs::copy_options::overwrite_existing, failed);
    return failed ? library : copy;
  }

 private:
  std::string dir_;
  int copies_ = 0;
};

}  // namespace

void Preload(ChildOptions& options, const std::string& libraries) {
  // Static because the child loads the copies after this function has returned, so they must
  // outlive the call.
  static BlankFreeLibraries blankFree;
  std::string list;
  size_t start = 0;
  // For "a:b" the passes take start 0, end 1 and then start 2, end 3; start becomes 4, past the
  // size of 3, and the loop ends.
  while (start <= libraries.size()) {
    size_t end = libraries.find(':', start);
    if (end == std::string::npos) end = libraries.size();
    if (!list.empty()) list += ':';
    list += blankFree.PathOf(libraries.substr(start, end - start));
    start = end + 1;
  }
  options.env["LD_PRELOAD"] = list;
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The caller's own ASAN_OPTIONS are kept and the link order setting is appended, since the
  // sanitizer otherwise stops a program in which its runtime is not loaded first.
  options.env["ASAN_OPTIONS"] =
      std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
}

// ---- boards -----------------------------------------------------------------------

PetrelBoard::PetrelBoard() {
  status.dataDir1 = "C:\\TAG\\DATA\\";
  status.dataDir2 = "C:\\TAG\\NONE\\";
}

void PetrelBoard::Write() {
  // The fields are read here, so a change to messageBasePath, user, status or callersLog has to
  // come before Write.
  WriteFile(dir / "qbbs/quickcfg.dat", generator_fixtures::BoardConfigBytes(messageBasePath));
  WriteFile(dir / "tag/status.dat", generator_fixtures::StatusBytes(status));
  WriteFile(dir / "tag/data/user.lst", tag_board::UserList(8, 2, user, [](size_t n) {
              generator_fixtures::UserFixture other;
              other.userName = "Other User " + std::to_string(n);
              return other;
            }));
  WriteFile(dir / "tag/data/callers.log", callersLog);
  // MZSCAN.DAT: the caller's record (USER.LST user number 5) switches areas 1 and 3.
  WriteFile(dir / "tag/data/mzscan.dat", tag_board::MzScanBytes(8, 0xFF, user.userNumber, {0, 2}));
  testing_support::MakeDirs(dir / "hudson");
}

std::vector<std::string> PetrelBoard::Args() {
  return {"-x", "45", "2", "-", "-", "-", "2400", "c:\\qbbs", "c:\\tag"};
}

ChildOptions PetrelBoard::Options() const {
  ChildOptions o;
  o.args = Args();
  o.env["PETREL_DRIVES"] = "C=" + dir.path();
  o.cwd = dir.path();
  return o;
}

Tree PetrelBoard::Inputs() const {
  Tree inputs;
  // Drop files in qbbs/ and all of hudson/ are left out, because a run may write there.
  for (auto& [name, bytes] : SnapshotTree(dir.path()))
    if (name.rfind("tag/", 0) == 0 || name == "qbbs/quickcfg.dat") inputs[name] = bytes;
  return inputs;
}

ConverterBoard::ConverterBoard() = default;

void ConverterBoard::Write() {
  generator_fixtures::StatusFixture status;
  status.dataDir1 = "C:\\TAG\\DATA\\";
  status.filler = 0;  // MODEM.DAT record 0; every level limit 0
  WriteFile(dir / "tag/status.dat", generator_fixtures::StatusBytes(status));
  // MODEM.DAT record 0.
  WriteFile(dir / "tag/data/modem.dat", tag_board::ModemBytes({2, "ATZ", "ATH0", 19200}));
  // MBOARDS.DAT: two boards of the Hudson base, the first of type 3.
  std::vector<ByteVec> boards;
  for (int n = 1; n <= 2; ++n) {
    tag_board::MessageBoard b;
    b.name = "Board " + std::to_string(n);
    b.type = n == 1 ? 3 : 0;
    b.kind = 2;
    b.number = static_cast<uint8_t>(n);
    b.dir = "C:\\HUDSON\\";
    b.text = "About board " + std::to_string(n);
    b.letter1 = 'C';
    b.level1 = 20;
    boards.push_back(tag_board::MessageBoardBytes(b));
  }
  WriteFile(dir / "tag/data/mboards.dat", tag_board::Join(boards));
  // FBOARDS.DAT: one file board.
  tag_board::FileBoard files;
  files.name = "Uploads";
  files.dir = "C:\\FILES\\UP\\";
  files.level = 10;
  files.letter = 'B';
  WriteFile(dir / "tag/data/fboards.dat", tag_board::FileBoardBytes(files));
  std::vector<ByteVec> users;
  for (const char* name : {"Sysop", "New User"}) {
    generator_fixtures::UserFixture u;
    u.userName = name;
    users.push_back(tag_board::UserBytes(u));
  }
  WriteFile(dir / "tag/data/user.lst", tag_board::Join(users));
  WriteFile(dir / "hudson/msginfo.bbs", ByteVec(12, 0));
  // Left empty, but it must exist because Options makes it the child's working directory.
  testing_support::MakeDirs(dir / "qbbs");
}

ChildOptions ConverterBoard::Options() const {
  ChildOptions o;
  o.env["PETREL_DRIVES"] = "C=" + dir.path();
  o.cwd = dir / "qbbs";
  o.input = "C:\\TAG\nC:\\HUDSON\n";
  return o;
}

Tree ConverterBoard::Inputs() const {
  Tree inputs;
  // Unlike on petrel's board, hudson/ counts as input here, and qbbs/ is the part not compared.
  for (auto& [name, bytes] : SnapshotTree(dir.path()))
    if (name.rfind("tag/", 0) == 0 || name.rfind("hudson/", 0) == 0) inputs[name] = bytes;
  return inputs;
}

// ---- expected bytes ---------------------------------------------------------------

ByteVec ExpectedAlias(const std::string& alias) {
  // Two slots of 36 bytes, at 0 and 36, carry the same alias.
  ByteVec b(72, 0);
  testing_support::PutString(b, 0, 35, alias);
  testing_support::PutString(b, 36, 35, alias);
  return b;
}

ByteVec ExpectedCombined(const std::vector<int>& areas) {
  ByteVec one(200, 0);
  // Area k is byte k - 1, so area 3 ends up at bytes 2 and 202 of the result. The index is not
  // checked: areas must lie in 1..200.
  for (int k : areas) one[k - 1] = 1;
  one[199] = 1;               // area 200 is always on
  ByteVec b(2 * one.size());  // the two copies
  std::copy(one.begin(), one.end(), b.begin());
  std::copy(one.begin(), one.end(), b.begin() + 200);
  return b;
}

void ExpectExitInfo(const ByteVec& got, generator_fixtures::ExpectedExitInfo want) {
  // The size comes first because the fixed offsets below are read without further checks.
  ASSERT_EQ(got.size(), 644u);
  // Byte 420 is the length and the text starts at 421. Capping the length at 5 keeps a wrong
  // length byte from reading beyond the field; the date at 426 is treated alike with 8.
  want.loginTime =
      std::string(got.begin() + 421, got.begin() + 421 + std::min<uint8_t>(got[420], 5));
  want.loginDate =
      std::string(got.begin() + 427, got.begin() + 427 + std::min<uint8_t>(got[426], 8));
  ByteVec expected = generator_fixtures::ExitInfoBytes(want);
  EXPECT_EQ(got, expected);
}

void ExpectDropFiles(const std::string& dir, uint16_t speed) {
  generator_fixtures::ExpectedExitInfo want;
  want.speed = speed;
  // The same 45 minutes that Args passes on the command line.
  want.timeLimit = 45;
  ExpectExitInfo(ReadFile(dir + "/EXITINFO.BBS"), want);
  EXPECT_EQ(ReadFile(dir + "/ALIAS.BBS"), ExpectedAlias("Stormy Petrel"));
  // Areas 1 and 3 here are the zero-based 0 and 2 that Write switches on in MZSCAN.DAT.
  EXPECT_EQ(ReadFile(dir + "/COMBINED.BBS"), ExpectedCombined({1, 3}));
}

Tree FilesNamed(const std::string& dir, const std::vector<std::string>& names) {
  Tree out;
  for (auto& [name, bytes] : SnapshotTree(dir)) {
    std::string base = fs::path(name).filename().string();
    // The match is case-sensitive, so hudson/alias.bbs is not found under ALIAS.BBS. Keys are
    // relative paths, which keeps equal names in qbbs/ and hudson/ apart.
    for (const auto& n : names)
      if (base == n) out[name] = bytes;
  }
  return out;
}

std::vector<std::string> LeftoverTemporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".petrel-", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

int AtOnceLimitMs() { return testing_support::TestingWindowsPrograms() ? 30000 : 5000; }

void ExpectRunTimeError(const ChildResult& r, int number) {
  EXPECT_EQ(r.exitCode, number);
  std::string prefix = "Runtime error " + std::to_string(number) + " at 0000:";
  size_t at = r.out.rfind(prefix);
  // Stops before the arithmetic below, which would wrap around on npos.
  ASSERT_NE(at, std::string::npos) << r.out;
  // With error 5 the prefix has 24 characters, so the output must end exactly 29 after its start;
  // anything printed after the error line fails here.
  EXPECT_EQ(r.out.size(), at + prefix.size() + 5) << r.out.substr(at);  // YYYY and "\n"
  EXPECT_EQ(r.out.back(), '\n');
}

}  // namespace faults
