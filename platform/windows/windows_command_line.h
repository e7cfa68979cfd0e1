// A child program's start on Windows: its parameters passed through exactly, and the
// process started suspended, so that its starter can put it in a job first (the
// Windows side of ChildProcess, child_process_windows, uses it).
//
// Windows hands a program one command line, which the program's C runtime takes
// apart again; QuoteWindowsArgument writes each parameter so that those rules give it
// back unchanged (blanks, quotes, backslashes before a quote). No shell ever reads
// the line: "%", "^", "&" and "|" are plain characters to CreateProcessW.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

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
// before it resumes it, so that nothing it starts escapes the job. The failure's reason
// is Windows' words for why it could not be started.
Result<PROCESS_INFORMATION> StartSuspendedChild(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                const wchar_t* directory, wchar_t* environment,
                                                HANDLE input, HANDLE output, HANDLE error);

}  // namespace platform
