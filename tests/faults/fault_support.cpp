#include "tests/faults/fault_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

namespace faults {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::SnapshotTree;
using testing_support::WriteFile;

void OpenUpTree(const std::string& dir) {
  chmod(dir.c_str(), 0777);
  for (auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_symlink()) continue;
    chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
  }
}

// ---- boards -----------------------------------------------------------------------

PetrelBoard::PetrelBoard() {
  status.dataDir1 = "C:\\TAG\\DATA\\";
  status.dataDir2 = "C:\\TAG\\NONE\\";
}

void PetrelBoard::Write() {
  WriteFile(dir / "qbbs/quickcfg.dat", generator_fixtures::BoardConfigBytes(messageBasePath));
  WriteFile(dir / "tag/status.dat", generator_fixtures::StatusBytes(status));
  ByteVec users;
  for (size_t n = 0; n < 8; ++n) {
    generator_fixtures::UserFixture other;
    other.userName = "Other User " + std::to_string(n);
    ByteVec record = generator_fixtures::UserBytes(n == 2 ? user : other);
    users.insert(users.end(), record.begin(), record.end());
  }
  WriteFile(dir / "tag/data/user.lst", users);
  WriteFile(dir / "tag/data/callers.log", callersLog);
  // MZSCAN.DAT: the caller's record (USER.LST user number 5) switches areas 1 and 3.
  ByteVec scan(8 * 128, 0xFF);
  for (size_t i = 0; i < 128; ++i) scan[user.userNumber * 128 + i] = 0;
  scan[user.userNumber * 128] = 0x05;
  WriteFile(dir / "tag/data/mzscan.dat", scan);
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
  for (auto& [name, bytes] : SnapshotTree(dir.path()))
    if (name.rfind("tag/", 0) == 0 || name == "qbbs/quickcfg.dat") inputs[name] = bytes;
  return inputs;
}

namespace {
void PutText(ByteVec& b, size_t off, const std::string& s) {
  b[off] = static_cast<uint8_t>(s.size());
  for (size_t i = 0; i < s.size(); ++i) b[off + 1 + i] = static_cast<uint8_t>(s[i]);
}
}  // namespace

ConverterBoard::ConverterBoard() = default;

void ConverterBoard::Write() {
  generator_fixtures::StatusFixture status;
  status.dataDir1 = "C:\\TAG\\DATA\\";
  status.filler = 0;  // MODEM.DAT record 0; every level limit 0
  WriteFile(dir / "tag/status.dat", generator_fixtures::StatusBytes(status));
  // MODEM.DAT record 0: byte 66, texts at 3466 and 3596, long at 4116.
  ByteVec modem(4372, 0);
  modem[66] = 2;
  PutText(modem, 3466, "ATZ");
  PutText(modem, 3596, "ATH0");
  testing_support::PutLong(modem, 4116, 19200);
  WriteFile(dir / "tag/data/modem.dat", modem);
  // MBOARDS.DAT: two boards of the Hudson base (kind 2 at 66, number at 67, directory
  // at 68), the first of type 3 (offset 65).
  ByteVec boards;
  for (int n = 1; n <= 2; ++n) {
    ByteVec b(505, 0);
    PutText(b, 0, "Board " + std::to_string(n));
    b[65] = n == 1 ? 3 : 0;
    b[66] = 2;
    b[67] = static_cast<uint8_t>(n);
    PutText(b, 68, "C:\\HUDSON\\");
    PutText(b, 133, "About board " + std::to_string(n));
    b[199] = 'C';
    b[201] = 20;
    boards.insert(boards.end(), b.begin(), b.end());
  }
  WriteFile(dir / "tag/data/mboards.dat", boards);
  // FBOARDS.DAT: one file board (name 0, directory 49, level 128, letter 130).
  ByteVec files(132, 0);
  PutText(files, 0, "Uploads");
  PutText(files, 49, "C:\\FILES\\UP\\");
  files[128] = 10;
  files[130] = 'B';
  WriteFile(dir / "tag/data/fboards.dat", files);
  ByteVec users;
  for (int n = 0; n < 2; ++n) {
    generator_fixtures::UserFixture u;
    u.userName = n == 0 ? "Sysop" : "New User";
    ByteVec r = generator_fixtures::UserBytes(u);
    users.insert(users.end(), r.begin(), r.end());
  }
  WriteFile(dir / "tag/data/user.lst", users);
  WriteFile(dir / "hudson/msginfo.bbs", ByteVec(12, 0));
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
  for (auto& [name, bytes] : SnapshotTree(dir.path()))
    if (name.rfind("tag/", 0) == 0 || name.rfind("hudson/", 0) == 0) inputs[name] = bytes;
  return inputs;
}

// ---- expected bytes ---------------------------------------------------------------

ByteVec ExpectedAlias(const std::string& alias) {
  ByteVec b(72, 0);
  testing_support::PutString(b, 0, 35, alias);
  testing_support::PutString(b, 36, 35, alias);
  return b;
}

ByteVec ExpectedCombined(const std::vector<int>& areas) {
  ByteVec one(200, 0);
  for (int k : areas) one[k - 1] = 1;
  one[199] = 1;  // area 200 is always on
  ByteVec b = one;
  b.insert(b.end(), one.begin(), one.end());
  return b;
}

void ExpectExitInfo(const ByteVec& got, generator_fixtures::ExpectedExitInfo want) {
  ASSERT_EQ(got.size(), 644u);
  want.loginTime = std::string(got.begin() + 421, got.begin() + 421 + std::min<uint8_t>(got[420], 5));
  want.loginDate = std::string(got.begin() + 427, got.begin() + 427 + std::min<uint8_t>(got[426], 8));
  ByteVec expected = generator_fixtures::ExitInfoBytes(want);
  EXPECT_EQ(got, expected);
}

Tree FilesNamed(const std::string& dir, const std::vector<std::string>& names) {
  Tree out;
  for (auto& [name, bytes] : SnapshotTree(dir)) {
    std::string base = fs::path(name).filename().string();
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

void ExpectRunTimeError(const ChildResult& r, int number) {
  EXPECT_EQ(r.exitCode, number);
  std::string prefix = "Runtime error " + std::to_string(number) + " at 0000:";
  size_t at = r.out.rfind(prefix);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.size(), at + prefix.size() + 5) << r.out.substr(at);  // YYYY and "\n"
  EXPECT_EQ(r.out.back(), '\n');
}

}  // namespace faults
