// The conventional options of a Linux command: `--help` and `--version`, and the
// parts of the usage texts that the programs share. Each program's usage text lives
// with the program.
//
// The programs themselves take a DOS board's command line (petrel) or none at all
// (petrelset). These two options are recognised only when they are the whole command
// line, so no command line that a board passes changes its meaning.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The package version: the project's (project VERSION in CMakeLists.txt).
std::string_view PetrelVersion();

// The usage texts' note on directories and PETREL_DRIVES, in the host's own words.
#ifdef _WIN32
inline constexpr std::string_view kDrivesNote =
    "Directories are DOS paths (C:\\QBBS\\). PETREL_DRIVES maps drive letters to Windows\n"
    "folders, entries X=FOLDER separated by ';' (e.g. set PETREL_DRIVES=C=D:\\BBS);\n"
    "unset, each letter is the Windows drive of that letter. Names are matched\n"
    "without regard to case.\n";
#else
inline constexpr std::string_view kDrivesNote =
    "Directories are DOS paths (C:\\QBBS\\). PETREL_DRIVES maps drive letters to host\n"
    "directories, entries X=HOSTDIR separated by ';' (e.g. PETREL_DRIVES=C=/srv/bbs);\n"
    "unset, it means C=/. Names are matched without regard to case.\n";
#endif

// The usage texts' lines on the run-time error exit codes.
inline constexpr std::string_view kRunTimeErrors =
    "  N    run-time error N, a DOS error number: 2 file not found, 3 path not\n"
    "       found, 4 too many open files, 5 access denied, 100 read short,\n"
    "       101 disk full, 103 file not open, 150 write-protected, 160 write\n"
    "       fault, 161 read fault, 201 value out of range\n";

// A program's usage text as both programs lay it out: its own part, the run-time
// errors, a blank line, the drives note, then its closing part.
std::string ProgramUsage(std::string_view ownPart, std::string_view closingPart);

// The line `--version` prints: "<program> (Petrel) <version>".
std::string VersionText(std::string_view program);

// When the only argument is --help or --version: prints `usage` or the version on
// standard output and answers true (the caller then ends with exit code 0). Every
// other command line answers false and prints nothing.
bool HandleConventionalOptions(int argc, char** argv, std::string_view program,
                               std::string_view usage);

}  // namespace common
