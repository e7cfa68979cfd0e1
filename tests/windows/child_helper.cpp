// The child program of the tests of windows_child.h, with the C runtime's own
// command-line parsing (wmain):
//   child_helper args A B ...      prints each parameter in UTF-8, each followed by "|\n"
//   child_helper exit N            ends with exit code N
//   child_helper sleep MS          sleeps, then ends with 0
//   child_helper starter FILE      starts "child_helper sleep 60000" in a job of its own,
//                                  writes that child's process id to FILE, then sleeps
// With CHILD_HELPER_AS_PETREL set (the bridge's tests run it as petrel), whatever the
// parameters: prints "cwd=" and its current directory, "pause=" and PETREL_PAUSE, then
// each parameter, each line followed by "|\n"; sleeps CHILD_HELPER_SLEEP_MS; ends with
// exit code 7.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/windows/windows_child.h"
#include "platform/windows/windows_text.h"

namespace {

std::string Variable(const wchar_t* name) {
  wchar_t value[4096];
  DWORD n = GetEnvironmentVariableW(name, value, 4096);
  return n > 0 && n < 4096 ? platform::Utf8FromWide(std::wstring_view(value, n)) : std::string();
}

int AsPetrel(int argc, wchar_t** argv) {
  wchar_t cwd[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, cwd);
  std::string out = "cwd=" + platform::Utf8FromWide(std::wstring_view(cwd, n)) + "|\n";
  out += "pause=" + Variable(L"PETREL_PAUSE") + "|\n";
  for (int i = 1; i < argc; ++i) out += platform::Utf8FromWide(argv[i]) + "|\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::string sleep = Variable(L"CHILD_HELPER_SLEEP_MS");
  if (!sleep.empty()) Sleep(static_cast<DWORD>(std::stoul(sleep)));
  return 7;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (GetEnvironmentVariableW(L"CHILD_HELPER_AS_PETREL", nullptr, 0) > 0)
    return AsPetrel(argc, argv);
  if (argc < 2) return 2;
  std::wstring mode = argv[1];
  if (mode == L"args") {
    std::string out;
    for (int i = 2; i < argc; ++i) out += platform::Utf8FromWide(argv[i]) + "|\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  if (mode == L"exit" && argc > 2) return std::wcstol(argv[2], nullptr, 10);
  if (mode == L"sleep" && argc > 2) {
    Sleep(static_cast<DWORD>(std::wcstol(argv[2], nullptr, 10)));
    return 0;
  }
  if (mode == L"starter" && argc > 2) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    platform::WindowsChild child;
    if (!child.Start(platform::Utf8FromWide(self), {"sleep", "60000"})) return 3;
    std::string pid = std::to_string(child.processId());
    HANDLE f = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, pid.data(), static_cast<DWORD>(pid.size()), &n, nullptr);
    CloseHandle(f);
    Sleep(60000);
    return 0;
  }
  return 2;
}
