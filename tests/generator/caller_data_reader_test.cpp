// ReadCallerData on small boards in a temporary drive C:.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "generator/alias_combined_files.h"
#include "generator/caller_data_reader.h"
#include "platform/drive_table.h"
#include "tests/generator/generator_fixtures.h"

using namespace records;
using namespace common;
using namespace generator;

using namespace generator_fixtures;
using testing_support::ByteVec;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Records of USER.LST that differ in every byte pattern: record n is filled with n + 1.
ByteVec UserList(size_t records, size_t extraBytes = 0) {
  // The extra bytes after the last whole record stay zero, since the loops below fill whole
  // records only.
  ByteVec b(records * 585 + extraBytes, 0);
  // Within a record the bytes cycle through seven values: record 0 repeats 1 to 7, record 1
  // repeats 2 to 8. Neighbouring records therefore differ at every offset, and a read at a wrong
  // offset shows too unless it is off by a multiple of 7.
  for (size_t n = 0; n < records; ++n)
    for (size_t i = 0; i < 585; ++i) b[n * 585 + i] = static_cast<uint8_t>(n + 1 + i % 7);
  return b;
}

// Counts records from 0, and needs the list to hold record n whole.
ByteVec RecordOf(const ByteVec& list, size_t n) {
  return ByteVec(list.begin() + n * 585, list.begin() + (n + 1) * 585);
}

// Gives each test its own temporary directory as drive C:, with the three data directories already
// made but no files in them. A test sets status_, calls WriteStatus, writes the lists it needs and
// then reads through Read or FaultOfRead, which leave their results in statusRecord_ and user_.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = std::filesystem::current_path();
    // The variable has to be set before the reload, which is what makes the drive table take up
    // the new C:.
    setenv("PETREL_DRIVES", ("C=" + dir_.path()).c_str(), 1);
    platform::ReloadDriveTable();
    // The root of C: is also the current directory, so a list written there is what a search of
    // the current directory finds.
    std::filesystem::current_path(dir_.path());
    status_.dataDir1 = "C:\\TAG\\DATA1\\";
    status_.dataDir2 = "C:\\TAG\\DATA2\\";
    status_.dataDir3 = "C:\\TAG\\DATA3\\";
    testing_support::MakeDirs(dir_ / "tag/data1");
    testing_support::MakeDirs(dir_ / "tag/data2");
    testing_support::MakeDirs(dir_ / "tag/data3");
  }
  // Runs before the members are destroyed, so the process has left dir_ by the time dir_ goes
  // away.
  void TearDown() override { std::filesystem::current_path(oldCwd_); }

  // Writes status_ as it stands now; a test that changes a field afterwards must call this again.
  void WriteStatus() { WriteFile(dir_ / "tag/status.dat", StatusBytes(status_)); }

  // The reader's answer; a fault fails the test.
  bool Read(const std::string& systemDir, int32_t recordNumber) {
    // A failed EXPECT does not end the test, so the return line must check ok() before it asks for
    // the value. False can therefore mean a fault as well as the answer "not found".
    ErrorOr<bool> read = ReadWhole(systemDir, recordNumber);
    EXPECT_TRUE(read.ok()) << "fault " << read.fault().code;
    return read.ok() && read.value();
  }
  // The reader's fault number (0 when it answered).
  int FaultOfRead(const std::string& systemDir, int32_t recordNumber) {
    ErrorOr<bool> read = ReadWhole(systemDir, recordNumber);
    // Zero covers both answers, found and not found; it says only that there was no fault.
    return read.ok() ? 0 : read.fault().code;
  }
  ErrorOr<bool> ReadWhole(const std::string& systemDir, int32_t recordNumber) {
    // Refilled before every read, so UserUntouched speaks of the latest read only. The small lists
    // of these tests never contain 0xC3. statusRecord_ is not reset here, which
    // MissingStatusReadsNothing relies on.
    user_.fill(0xC3);
    return ReadCallerData(statusRecord_, user_, systemDir, recordNumber);
  }
  bool UserUntouched() const {
    for (uint8_t b : user_)
      if (b != 0xC3) return false;
    return true;
  }
  ByteVec UserRead() const { return ByteVec(user_.begin(), user_.end()); }

  TempDir dir_;
  std::filesystem::path oldCwd_;
  StatusFixture status_;
  TagStatusRecord statusRecord_{};
  TagUserRecord user_{};
};

}  // namespace

TEST_F(ReaderTest, SystemDirWithAndWithoutBackslash) {
  WriteStatus();
  ByteVec list = UserList(2);
  WriteFile(dir_ / "tag/data1/user.lst", list);
  for (const char* systemDir : {"C:\\TAG", "C:\\TAG\\"}) {
    ASSERT_TRUE(Read(systemDir, 1)) << systemDir;
    EXPECT_EQ(UserRead(), RecordOf(list, 1)) << systemDir;
    EXPECT_EQ(ByteVec(statusRecord_.begin(), statusRecord_.end()), StatusBytes(status_));
  }
}

TEST_F(ReaderTest, RecordNumberRange) {
  WriteStatus();
  // The file is 3 * 585 + 100 = 1855 bytes, and 1855 / 585 gives 3 records, so number 3 is already
  // out of range.
  ByteVec list = UserList(3, 100);  // a partial record at the end is not counted
  WriteFile(dir_ / "tag/data1/user.lst", list);
  struct Case {
    int32_t number;
    bool ok;
  };
  // clang-format off
  const Case cases[] = {
      {0, true},       {2, true},       {3, false},      {-1, false},   {-32768, false},
      {32767, false},  {32768, false},  {65536, false},  // 65536 must not wrap onto record 0
      {65538, false},  {-65536, false}, {-65535, false},  {2147483647, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Cut to 16 bits, 65536 and -65536 would become 0, 65538 would become 2 and -65535 would
    // become 1, all of them real records. The range must be checked on the full 32-bit number.
    EXPECT_EQ(Read("C:\\TAG\\", c.number), c.ok) << c.number;
    if (c.ok)
      EXPECT_EQ(UserRead(), RecordOf(list, static_cast<size_t>(c.number))) << c.number;
    else
      EXPECT_TRUE(UserUntouched()) << c.number;
  }
}

TEST_F(ReaderTest, OneRecordAcceptsRecordZeroOnly) {
  WriteStatus();
  WriteFile(dir_ / "tag/data1/user.lst", UserList(1));
  EXPECT_TRUE(Read("C:\\TAG\\", 0));
  EXPECT_FALSE(Read("C:\\TAG\\", 1));
  EXPECT_TRUE(UserUntouched());
}

TEST_F(ReaderTest, DataDir2WinsOverDataDir1) {
  WriteStatus();
  WriteFile(dir_ / "tag/data1/user.lst", UserList(1));
  ByteVec second = UserList(2);
  WriteFile(dir_ / "tag/data2/USER.LST", second);
  // Record 1 exists only in the second list, so success alone shows which directory was used. The
  // upper-case file name is found as well.
  ASSERT_TRUE(Read("C:\\TAG\\", 1));
  EXPECT_EQ(UserRead(), RecordOf(second, 1));
}

TEST_F(ReaderTest, DataDir3OnlyWhenEnabled) {
  ByteVec third = UserList(3);
  WriteFile(dir_ / "tag/data3/user.lst", third);
  WriteFile(dir_ / "tag/data2/user.lst", UserList(1));
  status_.dataDir3Enabled = 0;
  WriteStatus();
  EXPECT_FALSE(Read("C:\\TAG\\", 2));  // found in DataDir2, which has one record
  status_.dataDir3Enabled = 1;
  WriteStatus();
  // Record 2 exists only in the third list. The changed switch takes effect because the status
  // file is read again on each call.
  ASSERT_TRUE(Read("C:\\TAG\\", 2));
  EXPECT_EQ(UserRead(), RecordOf(third, 2));
}

TEST_F(ReaderTest, OnlyInSwitchedOffDataDir3IsMissing) {
  status_.dataDir3Enabled = 0;
  WriteStatus();
  WriteFile(dir_ / "tag/data3/user.lst", UserList(3));
  // A list that exists only where the search may not go counts as missing: the answer is false,
  // not a fault.
  EXPECT_FALSE(Read("C:\\TAG\\", 0));
  EXPECT_TRUE(UserUntouched());
}

TEST_F(ReaderTest, CurrentDirectoryWhenNoDataDirHoldsIt) {
  WriteStatus();
  EXPECT_FALSE(Read("C:\\TAG\\", 0));
  ByteVec here = UserList(2);
  WriteFile(dir_ / "user.lst", here);  // the current directory
  ASSERT_TRUE(Read("C:\\TAG\\", 1));
  EXPECT_EQ(UserRead(), RecordOf(here, 1));
}

TEST_F(ReaderTest, UserListInTheSystemDirectoryIsNotLookedFor) {
  WriteStatus();
  // This directory is neither a data directory nor the current one, which is its parent, so the
  // search passes it by.
  WriteFile(dir_ / "tag/user.lst", UserList(2));
  EXPECT_FALSE(Read("C:\\TAG\\", 0));
}

TEST_F(ReaderTest, MissingStatusReadsNothing) {
  WriteFile(dir_ / "tag/data1/user.lst", UserList(2));
  // The user list is there, so only the missing status file can cause the false answer. Indexes 0
  // and 6252 are the first and last bytes of the 6253-byte status record.
  statusRecord_.fill(0x11);
  EXPECT_FALSE(Read("C:\\TAG\\", 0));
  EXPECT_EQ(statusRecord_[0], 0x11);
  EXPECT_EQ(statusRecord_[6252], 0x11);
  EXPECT_TRUE(UserUntouched());
}

TEST_F(ReaderTest, LongerStatusReadsTheFirstRecordOnly) {
  ByteVec bytes = StatusBytes(status_);
  ByteVec longer = bytes;
  longer.resize(6253 + 500, 0xEE);
  WriteFile(dir_ / "tag/status.dat", longer);
  WriteFile(dir_ / "tag/data1/user.lst", UserList(1));
  ASSERT_TRUE(Read("C:\\TAG\\", 0));
  EXPECT_EQ(ByteVec(statusRecord_.begin(), statusRecord_.end()), bytes);
}

TEST_F(ReaderTest, ShortStatusFailsWithError100) {
  ByteVec bytes = StatusBytes(status_);
  // One byte short of the 6253 needed. Unlike a missing status file, which is answered with false,
  // a cut one is a fault.
  bytes.resize(6252);
  WriteFile(dir_ / "tag/status.dat", bytes);
  WriteFile(dir_ / "tag/data1/user.lst", UserList(1));
  EXPECT_EQ(FaultOfRead("C:\\TAG\\", 0), 100);
}

// The record count is 16-bit signed: 32767 records are fine, 32768 fail with 201
// before any record is read, whatever the record number.
TEST_F(ReaderTest, RecordCountAbove32767FailsWith201) {
  WriteStatus();
  std::string path = dir_ / "tag/data1/user.lst";
  WriteFile(path, ByteVec{});
  // Growing the file this way fills it with zero bytes without building some 19 MB in memory. The
  // last valid number is then 32766.
  std::filesystem::resize_file(path, 32767ull * 585);
  EXPECT_TRUE(Read("C:\\TAG\\", 32766));
  EXPECT_FALSE(Read("C:\\TAG\\", 32767));
  std::filesystem::resize_file(path, 32768ull * 585);
  EXPECT_EQ(FaultOfRead("C:\\TAG\\", 0), 201);
  // On a list of acceptable length -1 would just be answered with false; 201 here shows that the
  // count is checked before the number.
  EXPECT_EQ(FaultOfRead("C:\\TAG\\", -1), 201);
  EXPECT_TRUE(UserUntouched());
}

// MZSCAN.DAT: the caller's record is number UserNumber; user 3 gets the fourth record,
// 384 bytes into the file.
TEST_F(ReaderTest, MailScanRecordOfTheUserNumber) {
  WriteStatus();
  ByteVec scan(6 * 128);
  // Each 128-byte record gets its own value, 0x10 to 0x15, so record 3 is mostly 0x13 and a
  // neighbour read by mistake would not match.
  for (size_t i = 0; i < scan.size(); ++i) scan[i] = static_cast<uint8_t>(i / 128 + 0x10);
  scan[384] = 0x01;
  // The top bit of byte 127 is bit 127 * 8 + 7 = 1023, the last of the record; together with bit 0
  // it checks both ends.
  scan[384 + 127] = 0x80;
  WriteFile(dir_ / "tag/data1/mzscan.dat", scan);
  TagMailScanRecord record;
  ErrorOr<void> read = ReadMailScanRecord(
      record,
      [this] {
        // The status record is built straight from status_, so this call does not go through
        // ReadCallerData first.
        TagStatusRecord s{};
        ByteVec b = StatusBytes(status_);
        std::copy(b.begin(), b.end(), s.begin());
        return s;
      }(),
      3);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(ByteVec(record.begin(), record.end()), ByteVec(scan.begin() + 384, scan.begin() + 512));
  EXPECT_TRUE(TestScanBit(record, 0));
  EXPECT_TRUE(TestScanBit(record, 1023));
}

TEST_F(ReaderTest, MailScanEndingBeforeTheRecordFailsWith100) {
  WriteStatus();
  // That is 511 bytes: records 0 to 2 are whole and record 3 lacks only its last byte. The partial
  // record must give a fault, not a record filled up with something else.
  WriteFile(dir_ / "tag/data1/mzscan.dat", ByteVec(3 * 128 + 127, 0));
  TagStatusRecord s{};
  ByteVec b = StatusBytes(status_);
  std::copy(b.begin(), b.end(), s.begin());
  TagMailScanRecord record;
  ErrorOr<void> read = ReadMailScanRecord(record, s, 3);
  // Has to stop the test when the read succeeded, because the lines below use the fault and the io
  // details it points to.
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.fault().code, 100);
  EXPECT_EQ(read.fault().io->operation, "read");
}
