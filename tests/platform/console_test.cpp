// The console: raw mode at a terminal (a pseudo-terminal here) and its restoration,
// keys from standard input, Ctrl-Break as SIGINT, sleeping, the clock, output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/console.h"

namespace {

using Clock = std::chrono::steady_clock;

// The count is cut to whole milliseconds, so 299.9 ms gives 299 and a lower bound is never met by
// rounding up.
long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Standard input taken from another descriptor for the length of a test.
class StdinFrom {
 public:
  // The duplicate is taken first: once dup2 has replaced descriptor 0, nothing else here could
  // lead back to the old input. The caller still owns `fd`.
  explicit StdinFrom(int fd) : saved_(dup(0)) { EXPECT_EQ(dup2(fd, 0), 0); }
  ~StdinFrom() {
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

// The constructor reports failure only by leaving `slave` at -1, which the tests check before use.
// The master may be open even then, so the destructor tests each descriptor by itself.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name != nullptr) slave = open(name, O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

// Sends SIGINT to this process after `ms` milliseconds, from a child process.
pid_t InterruptAfter(int ms) {
  // Read before the fork, because getpid() in the child would name the child.
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    kill(parent, SIGINT);
    // _exit skips the atexit handlers and stream buffers that the child inherited from the test
    // program.
    _exit(0);
  }
  return child;
}

void Reap(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
}

TEST(PlatformConsoleTest, RawModeKeepsSignalsAndOutputAndIsRestored) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // Declared after `pty`, so it is destroyed first: descriptor 0 leaves the slave before the slave
  // is closed, also when an ASSERT returns early.
  StdinFrom input(pty.slave);
  ASSERT_TRUE(platform::StdinIsTerminal());
  platform::EnterRawMode();
  termios raw{};
  ASSERT_EQ(tcgetattr(pty.slave, &raw), 0);
  EXPECT_EQ(raw.c_lflag & ICANON, 0u);
  EXPECT_EQ(raw.c_lflag & ECHO, 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);       // Ctrl-C still raises SIGINT
  EXPECT_EQ(raw.c_oflag, before.c_oflag);  // output processing untouched
  // Without ICRNL the Enter key arrives as CR (13), not LF; without IXON, Ctrl-S and Ctrl-Q arrive
  // as keys.
  EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
  EXPECT_EQ(raw.c_iflag & IXON, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  platform::RestoreConsole();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  // Whole flag words are compared, so a single bit left changed fails the test.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(PlatformConsoleTest, TerminalIsRestoredAtEveryExit) {
  struct Case {
    const char* name;
    int way;  // 0: ExitProcess, 1: std::exit (atexit), 2: return through ExitProcess(255)
    int code;
  };
  const std::vector<Case> cases = {{"ExitProcess", 0, 7}, {"exit", 1, 0}, {"break", 2, 255}};
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    // Each way out ends its process, so it runs in a child. The parent keeps the slave open and
    // can read the settings the child left behind.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(pty.slave, 0);
      platform::EnterRawMode();
      termios raw{};
      tcgetattr(0, &raw);
      // 99 is none of the expected codes 7, 0 and 255, so a child that never reached raw mode
      // fails the exit code check.
      if ((raw.c_lflag & ICANON) != 0) _exit(99);
      if (c.way == 1) std::exit(c.code);
      // Ways 0 and 2 both end here and differ only in the code; 255 is the largest that
      // WEXITSTATUS can give back.
      platform::ExitProcess(c.code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.name;
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.name;
  }
}

TEST(PlatformConsoleTest, DiscardPendingInputAtATerminalOnly) {
  {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    StdinFrom input(pty.slave);
    platform::EnterRawMode();
    ASSERT_EQ(write(pty.master, "xyz", 3), 3);
    // Waiting here makes sure input has reached the slave before the discard. Raw mode matters
    // too: in line mode "xyz" without a newline would not be readable.
    EXPECT_TRUE(platform::InputReady(1000));
    platform::DiscardPendingInput();
    EXPECT_FALSE(platform::InputReady(50));
    ASSERT_EQ(write(pty.master, "k", 1), 1);
    EXPECT_TRUE(platform::InputReady(1000));
    EXPECT_EQ(platform::ReadInputByte(), 'k');
    platform::RestoreConsole();
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "ab", 2), 2);
  StdinFrom input(fds[0]);
  platform::DiscardPendingInput();  // a pipe's bytes are the keys: nothing is thrown away
  EXPECT_EQ(platform::ReadInputByte(), 'a');
  close(fds[0]);
  close(fds[1]);
}

TEST(PlatformConsoleTest, KeysFromAPipeThenEndOfInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StdinFrom input(fds[0]);
  EXPECT_FALSE(platform::StdinIsTerminal());
  auto start = Clock::now();
  // The write end is open and the pipe empty, so this is neither data nor end of input and the
  // whole timeout passes. The check below allows 10 ms of slack.
  EXPECT_FALSE(platform::InputReady(80));
  EXPECT_GE(MillisecondsSince(start), 70);
  ASSERT_EQ(write(fds[1], "A\xC8", 2), 2);
  EXPECT_TRUE(platform::InputReady(0));
  EXPECT_EQ(platform::ReadInputByte(), 'A');
  EXPECT_EQ(platform::ReadInputByte(), 0xC8);  // a byte, never a negative char
  // This is the last write end; while it stayed open, an empty pipe would mean waiting, not end of
  // input.
  close(fds[1]);
  EXPECT_TRUE(platform::InputReady(0));  // at the end a read does not wait
  EXPECT_EQ(platform::ReadInputByte(), -1);
  EXPECT_EQ(platform::ReadInputByte(), -1);
  close(fds[0]);
}

TEST(PlatformConsoleTest, BreakInterruptsAKeyWait) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StdinFrom input(fds[0]);
  // The handler must be in place before the child is started, since an unhandled SIGINT would end
  // the test program. The clear drops a request left by an earlier test.
  platform::InstallBreakHandler();
  platform::ClearBreakRequest();
  pid_t child = InterruptAfter(100);
  auto start = Clock::now();
  // -2 is an interrupted wait, distinct from -1 at the end of input. The pipe stays open and
  // empty, so only the signal can end this read.
  EXPECT_EQ(platform::ReadInputByte(), -2);
  EXPECT_GE(MillisecondsSince(start), 90);
  EXPECT_TRUE(platform::BreakRequested());
  platform::ClearBreakRequest();
  EXPECT_FALSE(platform::BreakRequested());
  Reap(child);
  close(fds[0]);
  close(fds[1]);
}

TEST(PlatformConsoleTest, SleepLastsTheFullTimeThroughABreak) {
  platform::InstallBreakHandler();
  platform::ClearBreakRequest();
  pid_t child = InterruptAfter(50);
  auto start = Clock::now();
  platform::SleepMilliseconds(300);
  long elapsed = MillisecondsSince(start);
  // The signal comes after about 50 ms, so reaching 300 shows that the rest of the sleep was still
  // carried out.
  EXPECT_GE(elapsed, 300);
  EXPECT_LT(elapsed, 3000);
  EXPECT_TRUE(platform::BreakRequested());
  platform::ClearBreakRequest();
  Reap(child);
  start = Clock::now();
  platform::SleepMilliseconds(0);
  EXPECT_LT(MillisecondsSince(start), 50);
}

TEST(PlatformConsoleTest, NowIsTheLocalTime) {
  setenv("TZ", "UTC-5", 1);  // five hours east of UTC, so local differs from UTC
  tzset();
  time_t t0 = time(nullptr);
  platform::LocalDateTime now = platform::Now();
  tm expected{};
  gmtime_r(&t0, &expected);
  time_t shifted = t0 + 5 * 3600;
  gmtime_r(&shifted, &expected);
  tm got{};
  got.tm_year = now.year - 1900;
  got.tm_mon = now.month - 1;
  got.tm_mday = now.day;
  got.tm_hour = now.hour;
  got.tm_min = now.minute;
  got.tm_sec = now.second;
  // timegm reads the local fields as if they were UTC, which matches `shifted`: at 22:00 UTC both
  // stand for 03:00 the next day. Comparing seconds keeps midnight and month ends from mattering.
  time_t gotSeconds = timegm(&got);
  EXPECT_GE(gotSeconds, shifted);
  EXPECT_LE(gotSeconds, shifted + 2);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  unsetenv("TZ");
  tzset();
}

TEST(PlatformConsoleTest, StdoutAndStderrGetEveryByte) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  std::string big;
  // 1,048,576 bytes are more than a pipe normally holds, so the child's write has to go on while
  // the parent reads. The repeating alphabet shows lost or swapped bytes.
  for (int i = 0; i < 1 << 20; ++i) big.push_back(static_cast<char>('a' + i % 26));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    platform::WriteStdout(big);
    platform::WriteStderrLine("open C:\\X /x: No such file");
    _exit(0);
  }
  // The parent's write ends must go, or the read loops below would never see the end of the data.
  close(out[1]);
  close(err[1]);
  std::string got;
  char buffer[65536];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  std::string errText;
  while ((n = read(err[0], buffer, sizeof buffer)) > 0)
    errText.append(buffer, static_cast<size_t>(n));
  Reap(child);
  close(out[0]);
  close(err[0]);
  EXPECT_EQ(got.size(), big.size());
  // A plain truth check keeps a failure from printing a megabyte of text.
  EXPECT_TRUE(got == big);
  EXPECT_EQ(errText, "open C:\\X /x: No such file\n");
}

// A diagnostic shows every byte a terminal could act on as an escape: the control
// codes (NUL, ESC, CR, LF, DEL), the 8-bit ones and every byte above 127; the rest
// as it is. On standard error the line is one line, whatever the path held.
TEST(PlatformConsoleTest, DiagnosticsShowControlBytesAsEscapes) {
  using namespace std::string_literals;
  struct Case {
    std::string text, shown;
  };
  // The `s` suffix keeps the NUL bytes that a plain literal would end at. "\233" is octal for
  // 0x9B: an octal escape stops after three digits, while a hex one would take in the following 1.
  const Case cases[] = {
      {"C:\\HUDSON\\", "C:\\HUDSON\\"},
      {"C:\\HUDSON\\\0\0"s, "C:\\HUDSON\\\\x00\\x00"},
      {"\x1b[2J\x07name\r\nnext\x7f", "\\x1B[2J\\x07name\\x0D\\x0Anext\\x7F"},
      {"\2331m \x80\xff~ !", "\\x9B1m \\x80\\xFF~ !"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::Printable(c.text), c.shown) << c.shown;

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int saved = dup(2);
  dup2(fds[1], 2);
  platform::WriteStderrLine("petrel: cannot create C:\\A\x1b]0;x\x07\\\nB\0"s);
  // Standard error is put back before any check, so that failures are printed there and not into
  // the pipe.
  dup2(saved, 2);
  close(saved);
  // With the last write end closed, the read below returns 0 instead of blocking if nothing was
  // written.
  close(fds[1]);
  char buffer[256];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)),
            "petrel: cannot create C:\\A\\x1B]0;x\\x07\\\\x0AB\\x00\n");
}

}  // namespace
