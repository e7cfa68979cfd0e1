// The generator's run: the command line, the banner, the checks of the input files,
// the order of all steps, the summary screen and the exit codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_or.h"

namespace generator {

// Exit codes of the run.
constexpr int kExitWritten = 0;        // all drop files written
constexpr int kExitNoBoardConfig = 1;  // QUICKCFG.DAT missing from the configuration directory
constexpr int kExitNoStatus = 2;       // STATUS.DAT missing from the TAG system directory
constexpr int kExitNoCaller = 3;       // the caller could not be read

// A whole number of the command line: leading blanks skipped, an optional "+" or "-",
// then decimal digits or "$" and hexadecimal digits (either case). An empty text,
// anything else in it (a trailing blank, a letter, a point), or a magnitude of 2^31
// or more gives 0.
int32_t ParseWholeNumber(std::string_view text);

// The parameter at `position` (1-based) of the command line, cut to 255 characters;
// an absent parameter is the empty text.
std::string Parameter(const std::vector<std::string>& params, size_t position);

// A run that fails with fewer than the 9 parameters the board passes took the missing
// ones as empty, as it must: one line on standard error says so, since that is most
// likely why it failed. Nothing for a whole command line.
void NoteMissingParameters(size_t given);

// Whether the run pauses three seconds after its last screen line (it does unless
// told otherwise).
void SetPauses(bool on);

// The run after the parameters are read, with the command-line parameters (without the
// program name): every step in its order. Answers the exit code, one of those above, or
// the fault for the program's one stop (common/program_main.h).
common::ErrorOr<int> RunGenerator(const std::vector<std::string>& params);

}  // namespace generator
