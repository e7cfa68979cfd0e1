// A child program on Windows: command-line quoting, a captured output pipe, and a job
// object that ends the child with its starter.
#include "platform/windows/windows_child.h"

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
bool StartSuspendedChild(const std::string& program, const std::vector<std::string>& arguments,
                         const wchar_t* directory, wchar_t* environment, HANDLE input,
                         HANDLE output, HANDLE error, PROCESS_INFORMATION& info,
                         DWORD& startError) {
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
  info = PROCESS_INFORMATION{};
  BOOL started = CreateProcessW(wideProgram.c_str(), line.data(), nullptr, nullptr, TRUE,
                                CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                                environment, directory, &startup, &info);
  startError = GetLastError();
  return started != 0;
}

WindowsChild::~WindowsChild() {
  Kill();
  if (output_ != nullptr) CloseHandle(output_);
  if (process_ != nullptr) CloseHandle(process_);
  if (job_ != nullptr) CloseHandle(job_);
}

bool WindowsChild::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory) {
  error_.clear();
  if (program.find('"') != std::string::npos) {
    error_ = "a program path cannot hold a quote";
    return false;
  }
  job_ = CreateJobObjectW(nullptr, nullptr);
  if (job_ == nullptr) {
    error_ = "cannot make a job object: " + WindowsReason(GetLastError());
    return false;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  // Only the pipe's writing end and NUL are inherited, and only by this child.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    error_ = "cannot make a pipe: " + WindowsReason(GetLastError());
    return false;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  output_ = readEnd;
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);

  std::wstring wideDirectory = WideFromUtf8(directory);
  PROCESS_INFORMATION info;
  DWORD startError = 0;
  bool started =
      StartSuspendedChild(program, arguments, directory.empty() ? nullptr : wideDirectory.c_str(),
                          nullptr, nul, writeEnd, writeEnd, info, startError);
  CloseHandle(writeEnd);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    error_ = "cannot start " + program + ": " + WindowsReason(startError);
    return false;
  }
  if (!AssignProcessToJobObject(job_, info.hProcess)) {
    error_ = "cannot put " + program + " in a job: " + WindowsReason(GetLastError());
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return false;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  processId_ = info.dwProcessId;
  return true;
}

std::string WindowsChild::ReadOutput() {
  std::string out;
  if (output_ == nullptr) return out;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(output_, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  return out;
}

int WindowsChild::Wait(int timeoutMs) {
  if (process_ == nullptr) return -1;
  if (WaitForSingleObject(process_, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) !=
      WAIT_OBJECT_0) {
    return -1;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_, &code)) return -1;
  return static_cast<int>(code);
}

void WindowsChild::Kill() {
  if (job_ != nullptr) TerminateJobObject(job_, 1);
}

}  // namespace platform
