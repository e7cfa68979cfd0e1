// A child program's start on Windows: the command line quoted by the C runtime's rules
// and the process started suspended.
#include "platform/windows/windows_command_line.h"

#include <windows.h>

#include "platform/windows/windows_text.h"

namespace platform {

// The C runtime's rules (and CommandLineToArgvW's): a parameter with no blank, tab,
// new line or quote, and not empty, stands as it is. Otherwise it is put in quotes;
// inside, a quote is written \" and the backslashes right before a quote, or before
// the closing quote, are doubled; other backslashes stand as they are.
std::wstring QuoteWindowsArgument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// The program's name is read by other rules (up to the next quote, no escapes): it is
// quoted whole, and a path cannot hold a quote.
std::wstring WindowsCommandLine(std::wstring_view program,
                                const std::vector<std::wstring>& arguments) {
  std::wstring line = L"\"" + std::wstring(program) + L"\"";
  for (const std::wstring& a : arguments) line += L" " + QuoteWindowsArgument(a);
  return line;
}

// The handles of this process that are inheritable are inherited by the child.
Result<PROCESS_INFORMATION> StartSuspendedChild(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                const wchar_t* directory, wchar_t* environment,
                                                HANDLE input, HANDLE output, HANDLE error) {
  std::vector<std::wstring> wideArguments;
  for (const std::string& a : arguments) wideArguments.push_back(WideFromUtf8(a));
  std::wstring wideProgram = WideFromUtf8(program);
  std::wstring line = WindowsCommandLine(wideProgram, wideArguments);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(wideProgram.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment,
                      directory, &startup, &info)) {
    DWORD e = GetLastError();
    return Failure{DosErrorFromWindowsOpenError(e), "run", "", program, WindowsReason(e)};
  }
  return info;
}

}  // namespace platform
