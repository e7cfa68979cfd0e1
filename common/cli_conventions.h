// The conventional options of a Linux command: `--help` and `--version`.
//
// The programs themselves take a DOS board's command line (petrel) or none at all
// (petrelset). These two options are recognised only when they are the whole command
// line, so no command line that a board passes changes its meaning.
#pragma once

#include <string>
#include <string_view>

// The package version: the project's (project VERSION in CMakeLists.txt).
std::string_view PetrelVersion();

// The usage text of `program` ("petrel", "petrelset" or "petrel-inspect"): what it
// does, its parameters, its exit codes and the files it reads and writes. Empty for
// any other name.
std::string UsageText(std::string_view program);

// The line `--version` prints: "<program> (Petrel) <version>".
std::string VersionText(std::string_view program);

// When the only argument is --help or --version: prints the usage or the version on
// standard output and answers true (the caller then ends with exit code 0). Every
// other command line answers false and prints nothing.
bool HandleConventionalOptions(int argc, char** argv, std::string_view program);
