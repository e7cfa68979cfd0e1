// petrel-bridge: the host side of PETREL.COM. It serves the nodes' configuration
// directories (DOS paths through PETREL_DRIVES) and runs petrel for each call that a
// board inside DOSBox or dosemu hands over, answering with petrel's exit code and
// screen.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/check.h"
#include "bridge/server.h"
#include "common/cli_conventions.h"
#include "platform/child_process.h"

using namespace common;

namespace {

constexpr std::string_view kUsage =
    "Usage: petrel-bridge [--petrel PROGRAM] [--check] DIR...\n"
    "Serves the configuration directories DIR (DOS paths such as C:\\QBBS\\NODE1, one per\n"
    "node, resolved through PETREL_DRIVES) for PETREL.COM: runs petrel for each call\n"
    "and answers with its exit code and screen. Runs until SIGTERM or SIGINT, then\n"
    "finishes the calls under way and ends with exit code 0.\n"
    "The petrel run is PROGRAM, else $PETREL_BRIDGE_PETREL, else the petrel next to\n"
    "this program.\n"
    "--check: says for each DIR whether it is ready to be served (on a drive, writable,\n"
    "QUICKCFG.DAT there, no other bridge serving it) and whether petrel runs, then ends:\n"
    "exit code 0 when everything is ready, 1 when not.\n"
    "Exit codes: 0 stopped by a signal, 2 a wrong command line or no petrel to run.\n"
    "\n"
    "Examples, in bash (quote DOS paths):\n"
    "    PETREL_DRIVES=C=/srv/bbs petrel-bridge --check 'C:\\QBBS'\n"
    "    PETREL_DRIVES=C=/srv/bbs petrel-bridge 'C:\\QBBS' &\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "petrel-bridge: %s\n%.*s", problem.c_str(), static_cast<int>(kUsage.size()),
               kUsage.data());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // --help or --version as the only argument print and end, as in every program.
  if (HandleConventionalOptions(argc, argv, "petrel-bridge", kUsage)) return 0;
  bridge::ServeOptions options;
  const char* fromEnv = std::getenv("PETREL_BRIDGE_PETREL");
  options.petrel = fromEnv && *fromEnv ? fromEnv : platform::ProgramBesideSelf("petrel");
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--petrel") {
      if (i + 1 >= argc) return Usage("--petrel needs a program");
      options.petrel = argv[++i];
    } else if (arg == "--check") {
      check = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + std::string(arg));
    } else {
      options.nodeDirs.emplace_back(arg);
    }
  }
  if (options.nodeDirs.empty()) return Usage("no directory to serve");
  if (check) return bridge::Check(options.petrel, options.nodeDirs);
  std::string reason;
  std::string program = platform::RunnableProgram(options.petrel, reason);
  if (program.empty()) {
    std::fprintf(stderr, "petrel-bridge: %s: no petrel program to run (%s)\n",
                 options.petrel.c_str(), reason.c_str());
    return 2;
  }
  options.petrel = program;
  return bridge::Serve(options);
}
