// The converter's main program: the two prompts for the TAG system directory and
// the Hudson message base directory, the opening of TAG's files, the four builders
// and the completion report.
#pragma once

#include <string>
#include <string_view>

#include "common/error_or.h"
#include "converter/converter_run.h"

namespace converter {

// Reads one line from the keyboard with echo; Enter ends it (and is not echoed).
// Backspace removes the last character (BS, blank, BS); an extended key is ignored;
// at most 255 characters are kept, those beyond are echoed only.
std::string InputLine();
// True when the directory exists: a find-first on the path + "\" (when missing) + "*.*".
bool DirExists(std::string_view path);
// A current directory as DOS reports it, with one "\" at the end.
std::string StartDirectory(std::string_view currentDirectory);

// The run after start-up: the dialogue, TAG's files, the four builders and the report.
// Answers the exit code, 0, or the fault for the program's one stop
// (common/program_main.h).
common::ErrorOr<int> RunConverter();

}  // namespace converter
