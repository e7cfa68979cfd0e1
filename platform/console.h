// The console of the host: standard output and input, raw keyboard mode, Ctrl-Break
// (SIGINT), sleeping, the clock and the process exit. The text screen services are
// built on these and know nothing of the host beyond them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

bool StdoutIsTerminal();
bool StdinIsTerminal();

// Writes all bytes to standard output, retrying short writes.
void WriteStdout(std::string_view bytes);
// Writes one line (a "\n" is added) to standard error, as Printable shows it: a path
// or name in a diagnostic never acts on the terminal that shows it, nor breaks the line.
void WriteStderrLine(std::string_view line);
// A text as a diagnostic shows it: every byte a terminal could act on (below 32, 127,
// and the bytes from 128 up, which include the 8-bit control codes) as "\x" and two
// upper-case hexadecimal digits ("C:\HUDSON\" and a NUL: "C:\HUDSON\\x00"); every
// other byte as it is.
std::string Printable(std::string_view text);

// Puts a terminal on standard input into raw mode (no echo, no line editing, but
// Ctrl-C still raises SIGINT). Restored by RestoreConsole and at every exit.
void EnterRawMode();
void RestoreConsole();

// Installs the SIGINT handler that only sets the break flag.
void InstallBreakHandler();

// The other signals, once per process:
//   - SIGTERM, SIGHUP and SIGQUIT end the program cleanly: the new files of outputs
//     not yet closed are removed (RemoveUnfinishedOutputs), the screen's hook runs, the
//     terminal is restored, and the process ends as by that signal (SIGQUIT without a
//     core file). A crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) makes the same
//     clean-up first, where no other handler (a sanitizer's) is installed.
//   - SIGPIPE is ignored: a write to a closed pipe fails, and the screen writes go on
//     without it.
//   - SIGXFSZ is ignored: a write beyond a file-size limit fails (error 101) instead of
//     killing the program.
void InstallSignalHandlers();
// A function the handlers above call before the terminal is restored (the screen
// puts the cursor below what it drew). It must be safe in a signal handler.
void SetSignalCleanUp(void (*cleanUp)());
bool BreakRequested();
void ClearBreakRequest();

// True when a byte can be read from standard input within timeoutMs (0: now).
bool InputReady(int timeoutMs);
// Reads one byte of standard input, waiting for it. -1 at the end of input,
// -2 when the wait was interrupted by SIGINT.
int ReadInputByte();
// Throws away bytes already waiting at a terminal (the keyboard buffer).
void DiscardPendingInput();

void SleepMilliseconds(unsigned ms);

// On Windows, for a program started by a double click (its console is its own: no
// other process shares it, and the window closes when the program ends): at its end
// it asks for a key and waits for one, so that what it showed can be read. From a
// Command Prompt, a batch file, a pipe or a service, and on Linux, nothing.
void WaitForAKeyAtTheEndIfTheConsoleIsOwn();

struct LocalDateTime {
  int year, month, day, hour, minute, second;
};
LocalDateTime Now();

// Removes the new files of unfinished outputs, restores the console, flushes and ends
// the process with the code.
[[noreturn]] void ExitProcess(int code);

}  // namespace platform
