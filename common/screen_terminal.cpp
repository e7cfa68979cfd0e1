/*
 * Turns cells into ANSI byte strings for the caller to send. DrawTerminal clears the changed flags
 * and the pending erase while it builds, so its result must be sent or those changes are never
 * shown. TerminalExit only reads the cells.
 */
#include "common/screen_terminal.h"

#include "common/cp437.h"

namespace common {

namespace {

// PC colour number -> ANSI colour number (PC: blue 1, red 4; ANSI: red 1, blue 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

// The leading 0 drops any earlier blink or colour. Attribute 0x1E has foreground 14 and background
// 1, giving 90 + 3 and 40 + 4, so the codes are 0;93;44.
std::string SgrForAttribute(uint8_t attribute) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  std::string s = "\x1b[0;";
  s += std::to_string(fg < 8 ? 30 + kAnsiColour[fg] : 90 + kAnsiColour[fg - 8]);
  s += ';';
  s += std::to_string(40 + kAnsiColour[bg]);
  if (attribute & 0x80) s += ";5";
  s += 'm';
  return s;
}

std::string DrawTerminal(TerminalView& view, ScreenCells& cells, bool ringBell) {
  std::string out;
  if (ringBell) out += '\a';
  if (view.eraseFirst) out += "\x1b[0m\x1b[H\x1b[2J";
  view.eraseFirst = false;
  // No attribute byte equals -1, so the first cell drawn sets its colours; after that a sequence
  // is sent only when the attribute changes, even across rows.
  int current = -1;
  for (int r = 0; r < kScreenRows; ++r) {
    if (!cells.changed[r]) continue;
    cells.changed[r] = false;
    out += CursorTo(r + 1, 1);
    for (const ScreenCell& cell : cells.rows[r]) {
      if (cell.attribute != current) {
        current = cell.attribute;
        out += SgrForAttribute(cell.attribute);
      }
      AppendCp437Glyph(out, cell.character);
    }
  }
  if (current != -1) out += "\x1b[0m";
  out += CursorTo(cells.row, cells.column);
  view.everDrawn = true;
  return out;
}

TerminalExitBytes TerminalExit(const ScreenCells& cells) {
  TerminalExitBytes exit;
  // The longest result is 13 bytes: 6, two row digits, 3, then CR LF.
  size_t& n = exit.length;
  for (char c : {'\x1b', '[', '0', 'm', '\x1b', '['}) exit.bytes[n++] = c;
  int last = LastUsedRow(cells);
  int row = last == 0 ? 1 : last;
  if (row >= 10) exit.bytes[n++] = static_cast<char>('0' + row / 10);
  exit.bytes[n++] = static_cast<char>('0' + row % 10);
  for (char c : {';', '1', 'H'}) exit.bytes[n++] = c;
  if (last != 0) {
    exit.bytes[n++] = '\r';
    exit.bytes[n++] = '\n';
  }
  return exit;
}

}  // namespace common
