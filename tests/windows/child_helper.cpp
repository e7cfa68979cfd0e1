// The child program of the tests of platform::ChildProcess on Windows, with the C
// runtime's own command-line parsing (wmain):
//   child_helper args A B ...      prints each parameter in UTF-8, each followed by "|\n"
//   child_helper exit N            ends with exit code N
//   child_helper fill N            prints N bytes, "ABC...Z" over and over, ends with 0
//   child_helper sleep MS          sleeps, then ends with 0
//   child_helper pid FILE          writes its own process id into FILE (whole, or not at
//                                  all), then sleeps for a minute
//   child_helper starter FILE      starts "child_helper pid FILE" with a ChildProcess,
//                                  then sleeps for a minute
//   child_helper hold FILE         holds FILE open with no sharing (made when missing),
//                                  prints "held\n", then sleeps for a minute
// With CHILD_HELPER_AS_PETREL set (the bridge's tests run it as petrel), whatever the
// parameters: prints "cwd=" and its current directory, "pause=" and PETREL_PAUSE, then
// each parameter, each line followed by "|\n"; sleeps CHILD_HELPER_SLEEP_MS; ends with
// exit code 7.
// With CHILD_HELPER_AS_EMULATOR set (the Windows set-up's test copies it to where
// WINDOWS.TXT's batch file starts DOSBox.exe), whatever the parameters: writes its
// command line to EMULATOR.RUN beside itself, waits (at most two minutes) for
// EMULATOR.END there, which the test writes once it has run the Linux DOSBox in its
// stead, and ends with the exit code that file holds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/child_process.h"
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

// Written under another name first and moved, so that a reader sees all of it or none.
bool WriteOwnProcessId(const std::wstring& file) {
  std::string pid = std::to_string(GetCurrentProcessId());
  std::wstring temporary = file + L".tmp";
  HANDLE f = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool written =
      WriteFile(f, pid.data(), static_cast<DWORD>(pid.size()), &n, nullptr) && n == pid.size();
  CloseHandle(f);
  return written && MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int AsEmulator() {
  std::wstring run = platform::WideFromUtf8(platform::ProgramBesideSelf("EMULATOR.RUN"));
  std::wstring end = platform::WideFromUtf8(platform::ProgramBesideSelf("EMULATOR.END"));
  std::string line = platform::Utf8FromWide(GetCommandLineW());
  std::wstring temporary = run + L".tmp";
  HANDLE f = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 3;
  DWORD n = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
  CloseHandle(f);
  if (!MoveFileExW(temporary.c_str(), run.c_str(), MOVEFILE_REPLACE_EXISTING)) return 3;
  for (int waited = 0; waited < 120000; waited += 50) {
    f = CreateFileW(end.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      char code[16] = {};
      ReadFile(f, code, sizeof code - 1, &n, nullptr);
      CloseHandle(f);
      DeleteFileW(run.c_str());
      DeleteFileW(end.c_str());
      return std::atoi(code);
    }
    Sleep(50);
  }
  return 4;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (GetEnvironmentVariableW(L"CHILD_HELPER_AS_PETREL", nullptr, 0) > 0)
    return AsPetrel(argc, argv);
  if (GetEnvironmentVariableW(L"CHILD_HELPER_AS_EMULATOR", nullptr, 0) > 0) return AsEmulator();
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
  if (mode == L"fill" && argc > 2) {
    std::string out;
    for (long i = 0, n = std::wcstol(argv[2], nullptr, 10); i < n; ++i)
      out += static_cast<char>('A' + i % 26);
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 4;
  }
  if (mode == L"pid" && argc > 2) {
    if (!WriteOwnProcessId(argv[2])) return 3;
    Sleep(60000);
    return 0;
  }
  if (mode == L"hold" && argc > 2) {
    HANDLE held =
        CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 3;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    Sleep(60000);
    return 0;
  }
  if (mode == L"starter" && argc > 2) {
    std::string self = platform::ProgramBesideSelf("child_helper");
    wchar_t cwd[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, cwd);
    auto child =
        platform::ChildProcess::Start(self, {"pid", platform::Utf8FromWide(argv[2])},
                                      platform::Utf8FromWide(std::wstring_view(cwd, n)), {});
    if (!child.ok()) {
      std::fprintf(stderr, "child_helper: %s\n", child.failure().reason.c_str());
      return 3;
    }
    Sleep(60000);
    return 0;
  }
  return 2;
}
