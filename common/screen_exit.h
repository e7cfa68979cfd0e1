// What a stop needs of the screen before it writes its last line and ends the process.
#pragma once

namespace common {

// The exit clean-up, once: the terminal cursor below what was drawn with the colours
// reset, or the transcript's held CR written out; then the console restored. Nothing
// before start-up.
void ScreenExitCleanUp();
// True when a line on standard output ends in "\n" rather than CR LF: the transcript,
// or before start-up a standard output that is not a terminal.
bool StdoutTakesTranscriptLines();

}  // namespace common
