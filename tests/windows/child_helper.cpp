// The child program of the tests of windows_child.h, with the C runtime's own
// command-line parsing (wmain):
//   child_helper args A B ...      prints each parameter in UTF-8, each followed by "|\n"
//   child_helper exit N            ends with exit code N
//   child_helper sleep MS          sleeps, then ends with 0
//   child_helper starter FILE      starts "child_helper sleep 60000" in a job of its own,
//                                  writes that child's process id to FILE, then sleeps
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/windows/windows_child.h"
#include "platform/windows/windows_text.h"

int wmain(int argc, wchar_t** argv) {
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
