// Text screen services: an 80 x 25 text screen of character and attribute cells, the
// keyboard, the speaker, the millisecond wait, Ctrl-Break and the run-time error stop.
//
// When standard output is a terminal the screen is drawn with ANSI sequences (code
// page 437 shown as UTF-8). Otherwise standard output is a plain transcript of the
// bytes written: CP437 above 127 as UTF-8, each CR LF as "\n"; clearing, cursor moves
// and colours write nothing.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/dos_errors.h"

// The colour of every character written: bits 0-3 foreground, 4-6 background, 7 blink.
extern uint8_t TextAttribute;
// True after start-up; false sends characters through the BIOS path. On this host both
// paths draw the same cells; the switch is kept because the programs set it.
extern bool DirectScreenWrites;

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Start-up: geometry, attribute (light grey on black), the break handler, raw mode
// of a terminal keyboard. Called first by both programs.
void StartScreen();
// Petrel's switch into 80 x 25 colour text mode, which clears the screen.
void SetColourTextMode();

void ClearScreen();
// 1-based column and row; a position outside the screen changes nothing.
void MoveCursor(uint8_t column, uint8_t row);
void SetTextColour(uint8_t colour);
void SetBackgroundColour(uint8_t colour);
// Sleeps ms milliseconds; 0 returns at once.
void WaitMilliseconds(uint16_t ms);
// Speaker on: rings the terminal bell when standard output is a terminal; 18 Hz or
// less changes nothing.
void StartTone(uint16_t hertz);
void StopTone();

// A key (or the second half of an extended key) is waiting.
bool KeyWaiting();
// A key typed ahead of a prompt is waiting. Keys piped into standard input are never
// typed ahead, so this answers false for them.
bool KeyTypedAhead();
// Waits for a key: its character; an extended key gives 0 and then its scan code;
// Backspace is 8, Enter 13. End of input ends the program as Ctrl-Break does.
// At a terminal an escape sequence that names no PC key gives 0 and then 255 (no
// PC key's scan code); ESC with nothing after it within 30 ms is the key 27.
uint8_t GetKeyCode();

// ScreenOutput: writes bytes with the per-byte rules (BEL, BS, CR, LF, wrap, scroll).
void ScreenWrite(std::string_view text);
// Writes the text and CR LF, in one write call.
void ScreenWriteLine(std::string_view text = {});

// The screen as cells, for tests and the renderer.
struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};
const ScreenCell& ScreenCellAt(int column, int row);  // 1-based
std::string ScreenRowText(int row);                   // 80 characters, 1-based row
int CursorColumn();                                    // 1-based
int CursorRow();                                       // 1-based

#ifdef PETREL_FUZZ
// The fuzzing build only: puts every piece of screen and keyboard state back as it is
// before start-up, so that an in-process harness can run a program again.
void ResetScreenForFuzzing();
#endif

// The program's name at the head of the CheckIo line on standard error ("petrel"
// unless set).
void SetProgramName(std::string_view name);

// Where a run-time error stop was called from. std::source_location where the
// library has it; clang 14 with libstdc++ 12 lacks it, and there the compiler's own
// line builtin stands in (only the line is used).
#if defined(__cpp_lib_source_location)
using RunTimeLocation = std::source_location;
#else
struct RunTimeLocation {
  unsigned lineNumber = 0;
  static constexpr RunTimeLocation current(unsigned line = __builtin_LINE()) { return {line}; }
  constexpr unsigned line() const { return lineNumber; }
};
#endif

// The run-time error stop: after the exit clean-up, "Runtime error N at XXXX:YYYY"
// and CR LF on standard output, exit code N. The location is the source line of the
// failing operation in hexadecimal (segment 0000).
[[noreturn]] void RunTimeError(int code,
                               RunTimeLocation where = RunTimeLocation::current());
// Stops with the result's DOS number when it failed, after one plain line on standard
// error naming the operation, the DOS path, the host path and the host's reason.
void CheckIo(const host::IoResult& result,
             RunTimeLocation where = RunTimeLocation::current());
