// A program's parameters on Linux: the bytes of argv, DOS texts and native texts alike.
#include "platform/program_arguments.h"

namespace platform {

std::vector<std::string> NativeArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::vector<std::string> DosArguments(int argc, char** argv) { return NativeArguments(argc, argv); }

std::string NativeArgumentOf(std::string_view dosText) { return std::string(dosText); }

}  // namespace platform
