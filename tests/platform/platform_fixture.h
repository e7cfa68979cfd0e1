// A board tree in a temporary directory, mounted as drives through PETREL_DRIVES, with
// the current directory put back at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/drive_table.h"
#include "tests/support/test_support.h"

namespace platform_test {

// The host path with links resolved, as the drive table holds it.
inline std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string result = real != nullptr ? real : path;
  free(real);
  return result;
}

class DriveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    savedCwd_ = buffer;
    base_ = RealPath(tmp_.path());
  }
  void TearDown() override {
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    unsetenv("PETREL_DRIVES");
    platform::ReloadDriveTable();
  }
  void SetDrives(const std::string& table) {
    setenv("PETREL_DRIVES", table.c_str(), 1);
    platform::ReloadDriveTable();
  }
  void ChangeTo(const std::string& dir) { ASSERT_EQ(chdir(dir.c_str()), 0) << dir; }
  // base/relative
  std::string At(const std::string& relative) const { return base_ + "/" + relative; }

  testing_support::TempDir tmp_;
  std::string base_;
  std::string savedCwd_;
};

}  // namespace platform_test
