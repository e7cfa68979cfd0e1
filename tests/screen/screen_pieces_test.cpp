// The screen's pieces on records of the test's own, without the program-wide screen:
// the cells, the bytes the terminal renderer builds, and the transcript's bytes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/screen.h"
#include "common/screen_cells.h"
#include "common/screen_terminal.h"
#include "common/screen_transcript.h"

using namespace common;

namespace {

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST(ScreenPieces, CellsOfTheirOwnLeaveTheProgramScreenAlone) {
  TextAttribute = 0x07;
  ClearScreen();
  ScreenCells cells;
  WriteToCells(cells, "own", 0x1E);
  EXPECT_EQ(CellRowText(cells, 1), "own" + Blanks(77));
  EXPECT_EQ(CellAt(cells, 2, 1).attribute, 0x1E);
  EXPECT_EQ(ScreenRowText(1), Blanks(80));
  EXPECT_EQ(CursorColumn(), 1);

  // Scrolling: the rows move up, the new row is blank in the attribute, every row is
  // to be drawn again.
  cells.changed.fill(false);
  MoveCellCursor(cells, 1, 25);
  WriteToCells(cells, "last\n", 0x4F);
  EXPECT_EQ(CellRowText(cells, 24), "last" + Blanks(76));
  EXPECT_EQ(CellAt(cells, 1, 25).attribute, 0x4F);
  EXPECT_EQ(LastUsedRow(cells), 24);
  for (bool changed : cells.changed) EXPECT_TRUE(changed);
  EXPECT_FALSE(MoveCellCursor(cells, 81, 1));
  EXPECT_EQ(cells.column, 5);
  EXPECT_EQ(cells.row, 25);
}

TEST(ScreenPieces, TerminalDrawRedrawsChangedRowsOnly) {
  ScreenCells cells;
  TerminalView view;
  WriteToCells(cells, "A\xdb", 0x1E);
  // Row 1: yellow on blue "A" and a full block (U+2588), the rest light grey on black.
  std::string row1 = "\x1b[1;1H\x1b[0;93;44mA\xe2\x96\x88\x1b[0;37;40m" + Blanks(78);
  EXPECT_EQ(DrawTerminal(view, cells, false), row1 + "\x1b[0m\x1b[1;3H");
  EXPECT_TRUE(view.everDrawn);
  // Nothing changed since: only the cursor, after the bell.
  EXPECT_EQ(DrawTerminal(view, cells, true), "\a\x1b[1;3H");
  // A cleared screen: the erase first, then every row.
  ClearCells(cells, 0x8F);
  view.eraseFirst = true;
  std::string all = "\a\x1b[0m\x1b[H\x1b[2J";
  for (int r = 1; r <= 25; ++r) {
    all += "\x1b[" + std::to_string(r) + ";1H";
    if (r == 1) all += "\x1b[0;97;40;5m";  // bright white, blinking
    all += Blanks(80);
  }
  EXPECT_EQ(DrawTerminal(view, cells, true), all + "\x1b[0m\x1b[1;1H");
  EXPECT_FALSE(view.eraseFirst);
}

TEST(ScreenPieces, TerminalExitGoesBelowTheLastUsedRow) {
  ScreenCells cells;
  EXPECT_EQ(TerminalExit(cells).text(), "\x1b[0m\x1b[1;1H");
  MoveCellCursor(cells, 1, 9);
  WriteToCells(cells, "x", 0x07);
  EXPECT_EQ(TerminalExit(cells).text(), "\x1b[0m\x1b[9;1H\r\n");
  MoveCellCursor(cells, 79, 25);
  WriteToCells(cells, std::string(1, '\0'), 0x07);  // 0 is drawn blank: not used
  EXPECT_EQ(TerminalExit(cells).text(), "\x1b[0m\x1b[9;1H\r\n");
  MoveCellCursor(cells, 3, 25);
  WriteToCells(cells, "y", 0x07);
  EXPECT_EQ(TerminalExit(cells).text(), "\x1b[0m\x1b[25;1H\r\n");
}

TEST(ScreenPieces, TranscriptBytesAcrossWriteCalls) {
  struct Case {
    std::vector<std::string> writes;
    std::vector<std::string> expected;  // per write
    std::string end;                    // what the exit writes
  };
  // clang-format off
  const Case cases[] = {
      {{"ab\r", "\ncd"}, {"ab", "\ncd"}, ""},             // CR LF split over two calls
      {{"x\r", "y"}, {"x", "\ry"}, ""},                   // a lone CR passes
      {{"line\r"}, {"line"}, "\r"},                       // a CR held to the end
      {{"\r\r\n"}, {"\r\n"}, ""},
      {{std::string("\a\b\n\x00", 4)}, {"\a\b\n "}, ""},   // BEL, BS, LF raw; 0 a blank
      {{"\x01\x1b\x7f\xe9"},                              // glyphs in UTF-8
       {"\xe2\x98\xba\xe2\x86\x90\xe2\x8c\x82\xce\x98"}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    Transcript transcript;
    for (size_t i = 0; i < c.writes.size(); ++i)
      EXPECT_EQ(TranscriptBytes(transcript, c.writes[i]), c.expected[i]) << c.writes[0];
    EXPECT_EQ(TranscriptEnd(transcript), c.end) << c.writes[0];
    EXPECT_EQ(TranscriptEnd(transcript), "") << c.writes[0];
  }
}

}  // namespace
