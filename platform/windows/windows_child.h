// A child program on Windows, as the bridge runs petrel: its parameters passed
// through exactly, its standard output captured, and the child ended with whoever
// started it.
//
// Windows hands a program one command line, which the program's C runtime takes
// apart again; QuoteWindowsArgument writes each parameter so that those rules give it
// back unchanged (blanks, quotes, backslashes before a quote). No shell ever reads
// the line: "%", "^", "&" and "|" are plain characters to CreateProcessW.
//
// The child runs in a job object that kills it when its last handle closes: when the
// WindowsChild is destroyed, and when the process that started it ends in any way
// (Windows closes the handle then), the child and anything it started end too.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One parameter as the C runtime's command-line rules give it back (UTF-16).
std::wstring QuoteWindowsArgument(std::wstring_view argument);
// The whole command line: the program, then each parameter, separated by blanks.
std::wstring WindowsCommandLine(std::wstring_view program,
                                const std::vector<std::wstring>& arguments);

// Starts `program` (a full path, UTF-8) with `arguments` (UTF-8) suspended, without a
// console window, its standard input, output and error the inheritable handles given,
// in `directory` (nullptr: this process's), with `environment` (a block as
// CreateProcessW takes it; nullptr: this process's). The caller puts it in its job
// before it resumes it, so that nothing it starts escapes the job. False when it could
// not be started, with Windows' error in `startError`.
bool StartSuspendedChild(const std::string& program, const std::vector<std::string>& arguments,
                         const wchar_t* directory, wchar_t* environment, HANDLE input,
                         HANDLE output, HANDLE error, PROCESS_INFORMATION& info, DWORD& startError);

class WindowsChild {
 public:
  WindowsChild() = default;
  WindowsChild(const WindowsChild&) = delete;
  WindowsChild& operator=(const WindowsChild&) = delete;
  // Ends the child (the job is closed) if it still runs.
  ~WindowsChild();

  // Starts `program` (a full path, UTF-8) with `arguments` (UTF-8) in `directory`
  // (empty: this process's), standard input from NUL, standard output and error into
  // one pipe read by ReadOutput. False, with error() set, when it cannot start.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& directory = std::string());
  // Reads the child's output to its end (the child and all it started have closed it).
  std::string ReadOutput();
  // Waits for the child's end (at most timeoutMs; -1 for ever): its exit code, or -1
  // when it still runs.
  int Wait(int timeoutMs = -1);
  // Ends the child and everything in its job now.
  void Kill();
  uint32_t processId() const { return processId_; }
  const std::string& error() const { return error_; }

 private:
  void* job_ = nullptr;
  void* process_ = nullptr;
  void* output_ = nullptr;  // the reading end of the pipe
  uint32_t processId_ = 0;
  std::string error_;
};

}  // namespace platform
