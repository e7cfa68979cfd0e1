// Stands in for petrel in the bridge's own tests: shows its working directory and
// each argument in hexadecimal (so every byte is seen as given), then a line of
// CP437 glyphs as petrel's transcript writes them, and ends with exit code 7.
// FAKE_PETREL_SLEEP_MS makes it take that long (only when its parameter 3 is
// FAKE_PETREL_SLEEP_USER, when that is set); FAKE_PETREL_MARK names a file it
// creates, so a test can tell whether it ran at all; FAKE_PETREL_SCREEN names a file
// whose bytes it shows instead of all that, as they are; FAKE_PETREL_DONE names a file
// it creates at its very end, so a test can tell whether it ran to the end;
// FAKE_PETREL_COUNT names a file it adds one line to at its start, so a test can count
// its runs. FAKE_PETREL_IGNORE_TERM set, it ignores SIGTERM (a petrel that does not
// end when asked); FAKE_PETREL_DESCENDANT_MS leaves a process of its own behind that
// holds its standard output open that long, and writes its pid into the file named
// by FAKE_PETREL_DESCENDANT_PID. FAKE_PETREL_FAIL writes its text to standard
// error, with " (process PID)" after it, and ends at once with exit code 5 (a petrel
// that fails on every call, saying why).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (const char* failure = std::getenv("FAKE_PETREL_FAIL")) {
    std::fprintf(stderr, "%s (process %d)\n", failure, static_cast<int>(getpid()));
    return 5;
  }
  if (std::getenv("FAKE_PETREL_IGNORE_TERM")) signal(SIGTERM, SIG_IGN);
  if (const char* ms = std::getenv("FAKE_PETREL_DESCENDANT_MS")) {
    pid_t pid = fork();
    if (pid == 0) {
      usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000);
      _exit(0);
    }
    if (const char* file = std::getenv("FAKE_PETREL_DESCENDANT_PID")) {
      FILE* f = std::fopen(file, "w");
      if (f) std::fprintf(f, "%d\n", static_cast<int>(pid));
      if (f) std::fclose(f);
    }
  }
  if (const char* mark = std::getenv("FAKE_PETREL_MARK"))
    close(open(mark, O_WRONLY | O_CREAT, 0644));
  if (const char* count = std::getenv("FAKE_PETREL_COUNT")) {
    int fd = open(count, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0 && write(fd, "run\n", 4) != 4) return 97;
    close(fd);
  }
  if (const char* screen = std::getenv("FAKE_PETREL_SCREEN")) {
    FILE* f = std::fopen(screen, "rb");
    if (!f) return 98;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) std::fwrite(buf, 1, n, stdout);
    std::fclose(f);
    std::fflush(stdout);
    return 7;
  }
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 99;
  std::printf("cwd=%s\n", cwd);
  for (int i = 1; i < argc; ++i) {
    std::printf("[");
    for (const char* p = argv[i]; *p; ++p) std::printf("%02X", static_cast<unsigned char>(*p));
    std::printf("]\n");
  }
  // U+00DF U+263A U+2302 U+2588 U+00BD, a lone CR and a stray continuation byte.
  std::printf("\xC3\x9F\xE2\x98\xBA\xE2\x8C\x82\xE2\x96\x88\xC2\xBD\r\x80\n");
  std::fflush(stdout);
  const char* sleepUser = std::getenv("FAKE_PETREL_SLEEP_USER");
  const char* ms = std::getenv("FAKE_PETREL_SLEEP_MS");
  if (ms && (!sleepUser || (argc > 3 && std::strcmp(argv[3], sleepUser) == 0)))
    usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000);
  if (const char* done = std::getenv("FAKE_PETREL_DONE"))
    close(open(done, O_WRONLY | O_CREAT, 0644));
  return 7;
}
