// The 80 x 25 text screen as cells: a (character, attribute) pair per cell, a 1-based
// cursor, and the rows changed since they were last drawn. Plain procedures over a
// plain record; nothing here writes anywhere, so the rules are tested on a record of
// the test's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

using ScreenRowCells = std::array<ScreenCell, kScreenColumns>;

struct ScreenCells {
  std::array<ScreenRowCells, kScreenRows> rows{};  // blanks, light grey on black
  int column = 1;                                  // 1-based
  int row = 1;                                     // 1-based
  std::array<bool, kScreenRows> changed{};         // rows to draw again
};

// Blanks in light grey on black, the cursor home, no row changed.
void ResetCells(ScreenCells& cells);
// The per-byte rules for each byte of the text, characters in the attribute: BEL
// leaves everything alone, BS moves left (not past column 1), CR goes to column 1,
// LF goes down; any other byte is drawn as a glyph and the cursor moves on, wrapping
// past column 80. Going down from row 25 scrolls up, the new row blank in the
// attribute.
void WriteToCells(ScreenCells& cells, std::string_view text, uint8_t attribute);
// Blanks every cell in the attribute, the cursor home, every row changed.
void ClearCells(ScreenCells& cells, uint8_t attribute);
// 1-based column and row; false (and nothing changed) for a position off the screen.
bool MoveCellCursor(ScreenCells& cells, int column, int row);

// 1-based; a blank light grey cell off the screen.
const ScreenCell& CellAt(const ScreenCells& cells, int column, int row);
// The 80 characters of a 1-based row; empty off the screen.
std::string CellRowText(const ScreenCells& cells, int row);
// The highest row holding anything but blanks (a space or 0); 0 for an empty screen.
int LastUsedRow(const ScreenCells& cells);

}  // namespace common
