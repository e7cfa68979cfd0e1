/*
 * Builds the programs' shared usage and version texts, and prints one when it is the whole command
 * line's request.
 */
#include "common/cli_conventions.h"

#include <cstdio>
#include <string>

// The project's version, defined once in CMakeLists.txt (project VERSION).
#ifndef PETREL_VERSION
#error "PETREL_VERSION comes from the build (common/CMakeLists.txt)"
#endif

namespace common {

std::string_view PetrelVersion() { return PETREL_VERSION; }

std::string ProgramUsage(std::string_view ownPart, std::string_view closingPart) {
  std::string text;
  // kRunTimeErrors already ends its last line, so this extra newline makes the blank line before
  // the drives note.
  text.append(ownPart).append(kRunTimeErrors).append("\n").append(kDrivesNote);
  text.append(closingPart);
  return text;
}

std::string VersionText(std::string_view program) {
  std::string text(program);
  text.append(" (Petrel) ").append(PetrelVersion()).append("\n");
  return text;
}

bool HandleConventionalOptions(int argc, char** argv, std::string_view program,
                               std::string_view usage) {
  // argc counts the program name: "petrel --help" gives 2, while "petrel --help X" gives 3 and
  // answers false.
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) return false;
  std::string_view option = argv[1];
  std::string text;
  if (option == "--help") {
    text = std::string(usage);
  } else if (option == "--version") {
    text = VersionText(program);
  } else {
    return false;
  }
  // Written by length, not as a format, so a percent sign prints unchanged.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace common
