// The directory texts: how a directory text from a file, a parameter or an answer is
// taken, and the one join of a directory and a name. A directory text ends at its first
// NUL, as DOS reads a path (the one NUL rule, platform::UpToNul): what follows it in a
// fixed-width field (the NULs a tool pads it with, or what the field held before) never
// becomes part of a name. Every directory text read from a file (QUICKCFG.DAT's message
// base path, STATUS.DAT's data directories) is taken this way before a name is joined
// to it or a trailing "\" is added.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The one join of a directory text and a file name: the name straight after the text
// up to its first NUL ("C:\TAG\DATA\", a NUL, "ZZ" and "USER.LST" give
// "C:\TAG\DATA\USER.LST"). Nothing is cut: an input's path is cut to 255 characters by
// its caller, an output's never is.
std::string JoinDirectory(std::string_view dir, std::string_view name);
// A "/" in a directory text is a "\": DOS takes either as a separator, and TAG's
// board editor lets a sysop type either.
std::string Backslashes(std::string_view text);

// The directory rule: file names are joined straight after a directory text, so it
// ends in "\". A text whose last character is another gets one added; an empty text
// becomes "\". The text ends at its first NUL before the rule.
std::string WithTrailingBackslash(std::string_view dir);
// The same rule for a string[255]: the text is first cut to 255 characters, and one
// of 255 characters has no room left and stays as it is.
std::string WithTrailingBackslash255(std::string_view dir);
// Upper-cases a directory text and applies the string[255] directory rule, as both
// programs do with typed and passed directories.
std::string DirectoryText(std::string_view text);

}  // namespace common
