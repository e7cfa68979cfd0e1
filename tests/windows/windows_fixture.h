// A board tree in a fresh Windows directory, the drive table pointing into it, and
// the current directory and PETREL_DRIVES put back at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace windows_test {

using Bytes = std::vector<unsigned char>;

class WindowsDirFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // base\relative (UTF-8), "\" between components.
  std::string At(const std::string& relative) const;
  void SetDrives(const char* table);  // nullptr: unset
  void ChangeTo(const std::string& dir);

  std::string base_;  // a fresh directory, full Windows path

 private:
  std::wstring savedCwd_;
};

void MakeDir(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);  // empty when missing
bool Exists(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> Names(const std::string& dir);

}  // namespace windows_test
