// The console on Linux: standard output and input, the raw keyboard, Ctrl-Break as
// SIGINT, sleeping and the local clock (the process exit and the diagnostics' text
// are ../console.cpp, the same on every side).
#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console_internal.h"
#include "platform/output_file.h"
#include "platform/retry_interrupted.h"

namespace platform {

namespace {

volatile sig_atomic_t gBreakFlag = 0;

termios gSavedTerminal;
bool gTerminalSaved = false;
bool gAtExitInstalled = false;

void OnInterrupt(int) { gBreakFlag = 1; }

void (*volatile gSignalCleanUp)() = nullptr;
bool gSignalHandlersInstalled = false;

// The end of the program by a signal: the clean-up that the exit would make, then
// the signal's own default action once this handler returns (the signal is blocked
// while it runs), so the process ends as by that signal.
void OnTermination(int sig) {
  int savedErrno = errno;
  RemoveUnfinishedOutputs();
  SyncOutputDirectory();
  if (void (*cleanUp)() = gSignalCleanUp) cleanUp();
  if (gTerminalSaved) RetryInterrupted([] { return tcsetattr(0, TCSANOW, &gSavedTerminal); });
  if (sig == SIGQUIT) {
    // The sysop asked for the end, not for a core file in the board's directory.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  signal(sig, SIG_DFL);
  raise(sig);
  errno = savedErrno;
}

void RestoreAtExit() { RestoreConsole(); }

void WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = RetryInterrupted([&] { return write(fd, data + done, size - done); });
    if (n < 0) return;  // nowhere left to report it
    if (n == 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

bool StdoutIsTerminal() { return isatty(1) == 1; }
bool StdinIsTerminal() { return isatty(0) == 1; }

void WriteStdout(std::string_view bytes) { WriteAll(1, bytes.data(), bytes.size()); }

void WriteStderrLine(std::string_view line) {
  std::string text = Printable(line);
  text += '\n';
  WriteAll(2, text.data(), text.size());
}

// No echo, no line editing, no input translation, 8-bit bytes, one byte at a time.
// ISIG stays on so that Ctrl-C raises SIGINT, and the output settings stay as they
// were (the terminal still turns "\n" into a new line).
void EnterRawMode() {
  if (!StdinIsTerminal()) return;
  termios settings;
  if (RetryInterrupted([&] { return tcgetattr(0, &settings); }) != 0) return;
  if (!gTerminalSaved) {
    gSavedTerminal = settings;
    gTerminalSaved = true;
  }
  if (!gAtExitInstalled) {
    std::atexit(RestoreAtExit);
    gAtExitInstalled = true;
  }
  settings.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  settings.c_lflag |= ISIG;
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  RetryInterrupted([&] { return tcsetattr(0, TCSANOW, &settings); });
}

// A Linux terminal stays when the program ends.
void WaitForAKeyAtTheEndIfTheConsoleIsOwn() {}

void RestoreConsole() {
  if (!gTerminalSaved) return;
  RetryInterrupted([] { return tcsetattr(0, TCSANOW, &gSavedTerminal); });
  gTerminalSaved = false;
}

// No SA_RESTART: a wait for a key is interrupted and sees the flag.
void InstallBreakHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
}

void InstallSignalHandlers() {
  if (gSignalHandlersInstalled) return;
  if (FuzzingModeOn()) return;  // the fuzzer's own handlers stay
  gSignalHandlersInstalled = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction end {};
  end.sa_handler = OnTermination;
  sigemptyset(&end.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaddset(&end.sa_mask, sig);
  end.sa_flags = 0;
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &end, nullptr);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) continue;
    bool plain = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL;
    if (plain) sigaction(sig, &end, nullptr);
  }
}

void SetSignalCleanUp(void (*cleanUp)()) { gSignalCleanUp = cleanUp; }

bool BreakRequested() { return gBreakFlag != 0; }
void ClearBreakRequest() { gBreakFlag = 0; }

// Also true at the end of input or on an error of standard input: a read then does
// not wait, and ReadInputByte answers -1, so no caller waits for a key forever.
bool InputReady(int timeoutMs) {
  pollfd p{};
  p.fd = 0;
  p.events = POLLIN;
  int n = poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
  if (n <= 0) return false;  // timed out, or interrupted (the break flag tells)
  return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A read error other than an interruption counts as the end of input.
int ReadInputByte() {
  for (;;) {
    unsigned char byte = 0;
    ssize_t n = read(0, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return -1;
    if (errno == EINTR) {
      if (BreakRequested()) return -2;
      continue;
    }
    return -1;
  }
}

void DiscardPendingInput() {
  if (StdinIsTerminal()) RetryInterrupted([] { return tcflush(0, TCIFLUSH); });
}

void SleepMilliseconds(unsigned ms) {
  if (FuzzingModeOn()) return;
  timespec left;
  left.tv_sec = static_cast<time_t>(ms / 1000);
  left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  RetryInterrupted([&] { return nanosleep(&left, &left); });  // the time left, each time
}

LocalDateTime Now() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace platform
