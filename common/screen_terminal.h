// The terminal renderer: the bytes that show the cells on an ANSI terminal. Changed
// rows are redrawn whole at absolute positions (SGR colours, CP437 glyphs as UTF-8),
// then the terminal cursor is put where the screen cursor is. No alternate screen:
// what was drawn stays in the terminal after exit. The procedures build bytes and
// write nothing; the caller sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/screen_cells.h"

namespace common {

struct TerminalView {
  bool eraseFirst = false;  // the next draw starts by erasing the terminal
  bool everDrawn = false;   // anything sent to the terminal yet
};

// The SGR sequence of a PC attribute: reset, foreground (bright colours as 90-97),
// background, and blink for bit 7.
std::string SgrForAttribute(uint8_t attribute);

// The bytes of one draw: a bell when one was written, the erase when pending, every
// changed row (whose flags it clears), the colours reset after any row, the cursor.
std::string DrawTerminal(TerminalView& view, ScreenCells& cells, bool ringBell);

// The bytes that leave the terminal at exit: colours reset and the cursor at the start
// of the line after the last used row (row 1 of an empty screen). Built without
// allocating, so a signal handler may call it.
struct TerminalExitBytes {
  char bytes[16];
  size_t length = 0;
  std::string_view text() const { return {bytes, length}; }
};
TerminalExitBytes TerminalExit(const ScreenCells& cells);

}  // namespace common
