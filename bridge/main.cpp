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
#include "bridge/stop.h"
#include "common/program_main.h"
#include "platform/child_process.h"
#include "platform/program_arguments.h"

using namespace common;

namespace {

// The text before the first #ifdef ends in "screen. " without a line end, so both platform texts
// have to go on in the middle of that line. The semicolon stands in each branch of the last
// #ifdef, so a line added after it belongs inside both.
constexpr std::string_view kUsage =
    "Usage: petrel-bridge [--petrel PROGRAM] [--check | --stop] DIR...\n"
    "Serves the configuration directories DIR (DOS paths such as C:\\QBBS\\NODE1, one per\n"
    "node, resolved through PETREL_DRIVES) for PETREL.COM: runs petrel for each call\n"
    "and answers with its exit code and screen. "
#ifdef _WIN32
    "Runs until Ctrl-C or Ctrl-Break in its\n"
    "window, the closing of that window, or petrel-bridge --stop, then finishes the\n"
    "calls under way and ends with exit code 0.\n"
#else
    "Runs until SIGTERM or SIGINT, or\n"
    "petrel-bridge --stop, then finishes the calls under way and ends with exit code 0.\n"
#endif
    "The petrel run is PROGRAM, else $PETREL_BRIDGE_PETREL, else the petrel next to\n"
    "this program.\n"
    "--check: says for each DIR whether it is ready to be served (on a drive, writable,\n"
    "QUICKCFG.DAT there, no other bridge serving it) and whether petrel runs, then ends:\n"
    "exit code 0 when everything is ready, 1 when not.\n"
    "--stop: asks the bridge serving each DIR to stop (it finishes the call under way)\n"
    "and waits until it has (and for 2 s for a bridge that is just starting): exit\n"
    "code 0 when no bridge serves them, 1 when one still does after 60 s.\n"
    "Exit codes: 0 stopped as asked, 2 a wrong command line, an entry of PETREL_DRIVES\n"
    "refused or no petrel to run.\n"
    "\n"
#ifdef _WIN32
    "Examples, in a Command Prompt:\n"
    "    set PETREL_DRIVES=C=D:\\BBS\n"
    "    C:\\Petrel\\petrel-bridge.exe --check C:\\QBBS\n"
    "    start \"Petrel bridge\" /min C:\\Petrel\\petrel-bridge.exe C:\\QBBS\n"
    "    C:\\Petrel\\petrel-bridge.exe --stop C:\\QBBS\n";
#else
    "Examples, in bash (quote DOS paths):\n"
    "    PETREL_DRIVES=C=/srv/bbs petrel-bridge --check 'C:\\QBBS'\n"
    "    PETREL_DRIVES=C=/srv/bbs petrel-bridge 'C:\\QBBS' &\n"
    "    PETREL_DRIVES=C=/srv/bbs petrel-bridge --stop 'C:\\QBBS'\n";
#endif

// The problem comes first, then the whole help, both on standard error. kUsage is a string_view,
// which promises no closing zero, so its length goes along through %.*s, which takes an int. The
// result is the exit code for a wrong command line, so a caller can return it as it is.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "petrel-bridge: %s\n%.*s", problem.c_str(), static_cast<int>(kUsage.size()),
               kUsage.data());
  return 2;
}

// The run the command line asks for: serving the directories, checking them, or
// stopping the bridges that serve them.
int ServeCheckOrStop(int argc, char** argv) {
  bridge::ServeOptions options;
  const char* fromEnv = std::getenv("PETREL_BRIDGE_PETREL");
  // An empty PETREL_BRIDGE_PETREL counts as unset. This is only the starting value: --petrel, read
  // in the loop below, replaces it, and when it is given twice the last one stands.
  options.petrel = fromEnv && *fromEnv ? fromEnv : platform::ProgramBesideSelf("petrel");
  bool check = false, stop = false;
  // The node directories are DOS paths, the program to run a path of this machine.
  std::vector<std::string> dos = platform::DosArguments(argc, argv);
  // One index runs over both lists, so they must hold the same arguments in the same order.
  std::vector<std::string> native = platform::NativeArguments(argc, argv);
  for (size_t i = 0; i < dos.size(); ++i) {
    std::string_view arg = dos[i];
    if (arg == "--petrel") {
      if (i + 1 >= dos.size()) return Usage("--petrel needs a program");
      // The ++i steps over the program in both lists, so it is not read again as an option or a
      // directory: "--petrel x C:\QBBS" leaves only C:\QBBS to serve.
      options.petrel = native[++i];
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--stop") {
      stop = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + std::string(arg));
    } else {
      options.nodeDirs.emplace_back(arg);
    }
  }
  // Tested after the loop, so options may stand before, between or after the directories.
  if (options.nodeDirs.empty()) return Usage("no directory to serve");
  if (check && stop) return Usage("--check and --stop are two different runs");
  // Both runs branch off before the look for a petrel below: --check reports on petrel itself,
  // with exit code 1 where serving would end with 2, and --stop needs no petrel.
  if (check) return bridge::Check(options.petrel, options.nodeDirs);
  if (stop) return bridge::StopBridges(options.nodeDirs);
  auto program = platform::RunnableProgram(options.petrel);
  if (!program.ok()) {
    std::fprintf(stderr, "petrel-bridge: %s: no petrel program to run (%s)\n",
                 options.petrel.c_str(), program.failure().reason.c_str());
    return 2;
  }
  options.petrel = program.value();
  return bridge::Serve(options);
}

}  // namespace

// The exit code of the run goes back as the lambda's result; main returns nothing of its own, so
// the code reaches the caller only through RunProgramMain.
int main(int argc, char** argv) {
  RunProgramMain(argc, argv,
                 {.name = "petrel-bridge",
                  .usage = kUsage,
                  .screen = false,
                  .onDrive = false,
                  .noteBeforeTheStop = nullptr},
                 [&] { return ServeCheckOrStop(argc, argv); });
}
