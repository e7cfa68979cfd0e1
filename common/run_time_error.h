// The run-time error stop: the one place where a failure that travelled up as a
// RunTimeFault (common/error_or.h) is shown and becomes the run's exit code. Only the
// program runner (common/program_main.h) calls it.
#pragma once

#include <string>
#include <string_view>

#include "common/error_or.h"

namespace common {

// The program's name at the head of the diagnostic line on standard error ("petrel"
// unless set).
void SetProgramName(std::string_view name);
// The name set, at the head of every diagnostic line of the run.
const std::string& ProgramName();

// The diagnostic line of a failed file operation: the program's name, the operation,
// the DOS path, the native path and the reason.
std::string FileFailureLine(const platform::Failure& result);

// Shows the fault and answers its exit code: first the one plain line on standard
// error (the failed file operation, or the fault's own note), then, after the exit
// clean-up of the screen, "Runtime error N at 0000:YYYY" and the line end on standard
// output, YYYY the address of the fault's failure place (common/fault_address.h) in
// hexadecimal. Nothing may be written after it; the caller ends the run with the code.
int RunTimeErrorStop(const RunTimeFault& fault);

}  // namespace common
