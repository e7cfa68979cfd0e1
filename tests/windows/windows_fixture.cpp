/*
 * Gives each test a directory of its own under the temp path, and small file helpers to fill and
 * inspect it. SetUp remembers the current directory and sets base_, on which At builds paths; a
 * test then points the drive table and the current directory into that tree. TearDown undoes this,
 * leaving the tree before deleting it. Paths are UTF-8 outside and turned wide for the Windows
 * calls.
 */
#include "tests/windows/windows_fixture.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/windows/windows_text.h"

namespace windows_test {

namespace {

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      // In a do-while, continue still runs FindNextFileW. Following "." or ".." would recurse into
      // this directory again or climb out of it.
      if (name == L"." || name == L"..") continue;
      std::wstring path = dir + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // DeleteFileW refuses a read-only file, and tests do create such files.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(h, &found));
    // Closed before the removal below, since an open search can keep the directory in use.
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

void WindowsDirFixture::SetUp() {
  wchar_t buffer[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH, buffer);
  savedCwd_ = buffer;
  wchar_t temp[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  static int counter = 0;
  // Process id and counter keep names apart between test programs and between tests: process
  // 1234's second directory ends in petrel-test-1234-2.
  std::wstring dir = std::wstring(temp) + L"petrel-test-" + std::to_wstring(GetCurrentProcessId()) +
                     L"-" + std::to_wstring(++counter);
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  DWORD n = GetFullPathNameW(dir.c_str(), MAX_PATH, buffer, nullptr);
  base_ = platform::Utf8FromWide(std::wstring_view(buffer, n));
}

void WindowsDirFixture::TearDown() {
  // Windows does not remove a directory that is a process's current one.
  SetCurrentDirectoryW(savedCwd_.c_str());
  RemoveTree(platform::WideFromUtf8(base_));
  // An empty value removes the variable; the reload then makes the drive table follow.
  _putenv_s("PETREL_DRIVES", "");
  platform::ReloadDriveTable();
}

std::string WindowsDirFixture::At(const std::string& relative) const {
  return relative.empty() ? base_ : base_ + "\\" + relative;
}

void WindowsDirFixture::SetDrives(const char* table) {
  _putenv_s("PETREL_DRIVES", table != nullptr ? table : "");
  platform::ReloadDriveTable();
}

void WindowsDirFixture::ChangeTo(const std::string& dir) {
  ASSERT_TRUE(SetCurrentDirectoryW(platform::WideFromUtf8(dir).c_str())) << dir;
}

void MakeDir(const std::string& path) {
  CreateDirectoryW(platform::WideFromUtf8(path).c_str(), nullptr);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(platform::WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

std::string ReadBytes(const std::string& path) {
  // Shares everything, so a file that another handle still has open for writing can be read.
  HANDLE h = CreateFileW(platform::WideFromUtf8(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(h);
  return bytes;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(platform::WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(platform::WideFromUtf8(dir + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = platform::Utf8FromWide(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  // The search order depends on the file system; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace windows_test
