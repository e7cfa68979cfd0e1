// A program's parameters on Windows: read from the command line as Windows holds it
// (UTF-16, split by the rules of CommandLineToArgvW, which are the C runtime's for
// every parameter the bridge quotes), never through the ANSI code page, which would
// replace what it lacks by a look-alike ("Θ" by "T").
#include <windows.h>

#include <shellapi.h>

#include "platform/program_arguments.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

// The parameters after the program's name, as Windows holds them.
std::vector<std::wstring> WideArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(list[i]);
  LocalFree(list);
  return arguments;
}

}  // namespace

std::vector<std::string> DosArguments(int, char**) {
  std::vector<std::string> arguments;
  for (const std::wstring& a : WideArguments()) arguments.push_back(Cp437FromWide(a, '\x1A'));
  return arguments;
}

std::vector<std::string> NativeArguments(int, char**) {
  std::vector<std::string> arguments;
  for (const std::wstring& a : WideArguments()) arguments.push_back(Utf8FromWide(a));
  return arguments;
}

std::string NativeArgumentOf(std::string_view dosText) { return Utf8FromCp437(dosText); }

}  // namespace platform
