// Text screen services: an 80 x 25 text screen of character and attribute cells, the
// keyboard, the speaker, the millisecond wait, Ctrl-Break and the run-time error stop.
//
// When standard output is a terminal the screen is drawn with ANSI sequences (code
// page 437 shown as UTF-8). Otherwise standard output is a plain transcript of the
// bytes written: CP437 above 127 as UTF-8, each CR LF as "\n"; clearing, cursor moves
// and colours write nothing.
//
// The programs make one screen, so these routines act on the one screen state that
// common/screen.cpp owns. The pieces live apart, each over a record of its own: the
// cells (screen_cells.h), the terminal renderer (screen_terminal.h), the transcript
// (screen_transcript.h) and the keyboard (keyboard.h). The run-time error stop is
// common/run_time_error.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/screen_cells.h"

namespace common {

// The colour of every character written: bits 0-3 foreground, 4-6 background, 7 blink.
extern uint8_t TextAttribute;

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

// Writes bytes with the per-byte rules (BEL, BS, CR, LF, wrap, scroll).
void ScreenWrite(std::string_view text);
// Writes the text and CR LF, in one write call.
void ScreenWriteLine(std::string_view text = {});

// The screen's cells, for tests.
const ScreenCell& ScreenCellAt(int column, int row);  // 1-based
std::string ScreenRowText(int row);                   // 80 characters, 1-based row
int CursorColumn();                                   // 1-based
int CursorRow();                                      // 1-based

}  // namespace common
