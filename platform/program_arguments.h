// A program's own parameters, and the parameters of a program it starts, as the two
// kinds of text they are: DOS texts (the board's parameters and paths: code page 437
// bytes, as the board's DOS gives them) and native texts (a path of this machine, a
// program to run). On Linux both are the bytes of argv. On Windows the command line
// is UTF-16: a DOS text is each of its characters as the code page 437 byte, a native
// text its UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The parameters after the program's name as DOS texts. On Windows a character that
// code page 437 lacks becomes 1Ah (Ctrl-Z), which no DOS name can hold: a path with it
// is found nowhere, and never taken for a name that only looks like it.
std::vector<std::string> DosArguments(int argc, char** argv);
// The parameters after the program's name as native texts.
std::vector<std::string> NativeArguments(int argc, char** argv);
// A DOS text as the native parameter of a program this one starts (ChildProcess), which
// reads it back as a DOS text (DosArguments): the bytes as they are on Linux; on
// Windows each code page 437 character in UTF-8.
std::string NativeArgumentOf(std::string_view dosText);

}  // namespace platform
