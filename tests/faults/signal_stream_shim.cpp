// A library the interruption tests preload into the real programs (LD_PRELOAD): from
// its start the process receives SIGALRM every PETREL_SIGNAL_EVERY_US microseconds
// (200 by default), from an interval timer of the kernel, and catches it with a
// handler that does nothing and is installed without SA_RESTART, so that every system
// call a signal can interrupt while the program runs is interrupted again and again
// (EINTR). A program started by the process (the bridge's petrel) loads it too.
#include <signal.h>
#include <sys/time.h>

#include <cstdlib>

namespace {

void Nothing(int) {}

__attribute__((constructor)) void StartTheStream() {
  struct sigaction action {};
  action.sa_handler = Nothing;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: an interrupted call fails with EINTR
  sigaction(SIGALRM, &action, nullptr);
  const char* every = std::getenv("PETREL_SIGNAL_EVERY_US");
  long us = every != nullptr ? std::atol(every) : 200;
  itimerval timer{};
  timer.it_interval.tv_usec = us;
  timer.it_value.tv_usec = us;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace
