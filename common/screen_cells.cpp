/*
 * Applies written bytes to a ScreenCells record one at a time, moving the cursor and flagging the
 * rows whose cells change. Between bytes the cursor stays within 1 to 80 and 1 to 25, which is
 * what lets PutByte index the arrays without a check. Apart from a full reset, flags are only
 * raised here; the terminal renderer lowers them as it draws.
 */
#include "common/screen_cells.h"

namespace common {

namespace {

void ScrollUp(ScreenCells& cells, uint8_t attribute) {
  // Copies upwards in ascending order, so each row is read before it is overwritten.
  for (int r = 0; r + 1 < kScreenRows; ++r) cells.rows[r] = cells.rows[r + 1];
  cells.rows[kScreenRows - 1].fill(ScreenCell{' ', attribute});
  cells.changed.fill(true);
}

void LineFeed(ScreenCells& cells, uint8_t attribute) {
  if (cells.row < kScreenRows)
    ++cells.row;
  else
    ScrollUp(cells, attribute);
}

void PutByte(ScreenCells& cells, uint8_t b, uint8_t attribute) {
  switch (b) {
    case 7: break;
    case 8:
      if (cells.column > 1) --cells.column;
      break;
    case 13: cells.column = 1; break;
    case 10: LineFeed(cells, attribute); break;
    default:
      cells.rows[cells.row - 1][cells.column - 1] = ScreenCell{b, attribute};
      cells.changed[cells.row - 1] = true;
      // Wraps at once: a glyph in column 80 of row 25 scrolls the screen immediately and leaves
      // the cursor at column 1 of row 25.
      if (++cells.column > kScreenColumns) {
        cells.column = 1;
        LineFeed(cells, attribute);
      }
      break;
  }
}

bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

}  // namespace

void ResetCells(ScreenCells& cells) { cells = ScreenCells{}; }

void WriteToCells(ScreenCells& cells, std::string_view text, uint8_t attribute) {
  for (char c : text) PutByte(cells, static_cast<uint8_t>(c), attribute);
}

void ClearCells(ScreenCells& cells, uint8_t attribute) {
  for (auto& row : cells.rows) row.fill(ScreenCell{' ', attribute});
  cells.column = 1;
  cells.row = 1;
  cells.changed.fill(true);
}

bool MoveCellCursor(ScreenCells& cells, int column, int row) {
  if (!OnScreen(column, row)) return false;
  cells.column = column;
  cells.row = row;
  return true;
}

const ScreenCell& CellAt(const ScreenCells& cells, int column, int row) {
  // Static, so the returned reference outlives the call.
  static const ScreenCell kOutside{};
  if (!OnScreen(column, row)) return kOutside;
  return cells.rows[row - 1][column - 1];
}

std::string CellRowText(const ScreenCells& cells, int row) {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  for (const ScreenCell& cell : cells.rows[row - 1]) text += static_cast<char>(cell.character);
  return text;
}

int LastUsedRow(const ScreenCells& cells) {
  // Attributes are ignored, so a row of coloured blanks counts as unused.
  for (int r = kScreenRows; r >= 1; --r)
    for (const ScreenCell& cell : cells.rows[r - 1])
      if (cell.character != ' ' && cell.character != 0) return r;
  return 0;
}

}  // namespace common
