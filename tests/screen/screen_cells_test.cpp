// The screen as cells: the per-byte rules, cursor moves, clearing and the colour
// arithmetic, without any output (the screen is not started).
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "common/screen.h"

using namespace common;

namespace {

// A fresh screen: light grey on black, blank, cursor home.
void FreshScreen(uint8_t attribute = 0x07) {
  // Set before the clear, because ClearScreen blanks the cells in whatever TextAttribute holds.
  // The value also stays in force for the text a test writes next.
  TextAttribute = attribute;
  ClearScreen();
}

// Pads an expected row to the full 80 columns that ScreenRowText returns. n must not be negative:
// the cast would turn it into a huge length and the string constructor would throw.
std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST(ScreenCells, CharactersGoRightInTheAttribute) {
  FreshScreen();
  TextAttribute = 0x1E;
  ScreenWrite("AB");
  EXPECT_EQ(ScreenRowText(1), "AB" + Blanks(78));
  EXPECT_EQ(ScreenCellAt(1, 1).character, 'A');
  EXPECT_EQ(ScreenCellAt(1, 1).attribute, 0x1E);
  EXPECT_EQ(ScreenCellAt(3, 1).attribute, 0x07);  // cleared before the colour change
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 1);
}

// The four are bell, backspace, line feed and carriage return. Escape starts no sequence, tab
// fills one cell instead of jumping to a stop, and form feed does not clear, so six bytes leave
// the cursor in column 7.
TEST(ScreenCells, ControlBytesOtherThanTheFourAreGlyphs) {
  FreshScreen();
  ScreenWrite(std::string("\x1b\x01\x09\x0c\x7f\xff", 6));
  const std::string row = ScreenRowText(1);
  EXPECT_EQ(row.substr(0, 6), std::string("\x1b\x01\x09\x0c\x7f\xff", 6));
  EXPECT_EQ(CursorColumn(), 7);
}

TEST(ScreenCells, BellLeavesCursorAndCellsAlone) {
  FreshScreen();
  ScreenWrite("ab\a");
  EXPECT_EQ(ScreenRowText(1), "ab" + Blanks(78));
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 1);
}

TEST(ScreenCells, BackspaceMovesLeftAndErasesNothing) {
  FreshScreen();
  // Three letters put the cursor in column 4 and the backspace takes it to 3, on the "c", which
  // stays.
  ScreenWrite("abc\b");
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(ScreenRowText(1), "abc" + Blanks(77));
  ScreenWrite(" \b");  // BS, blank, BS erases the character
  EXPECT_EQ(ScreenRowText(1), "ab " + Blanks(77));
  EXPECT_EQ(CursorColumn(), 3);
}

TEST(ScreenCells, BackspaceInColumnOneStays) {
  FreshScreen();
  ScreenWrite("x\r\n\b\b");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);  // never back to the row above
}

TEST(ScreenCells, CarriageReturnGoesToColumnOne) {
  FreshScreen();
  ScreenWrite("hello\rJ");
  EXPECT_EQ(ScreenRowText(1), "Jello" + Blanks(75));
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 1);
}

// The feed moves from row 1 to row 2 in column 5, so "X" lands under the blank after "d" and the
// cursor ends in column 6. Going to the start of a line needs a carriage return as well.
TEST(ScreenCells, LineFeedKeepsTheColumn) {
  FreshScreen();
  ScreenWrite("abcd\nX");
  EXPECT_EQ(ScreenRowText(1), "abcd" + Blanks(76));
  EXPECT_EQ(ScreenRowText(2), Blanks(4) + "X" + Blanks(75));
  EXPECT_EQ(CursorColumn(), 6);
  EXPECT_EQ(CursorRow(), 2);
}

TEST(ScreenCells, WrapPastColumnEighty) {
  FreshScreen();
  ScreenWrite(std::string(79, 'a'));
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 1);
  // "b" fills column 80 of row 1, and "c" then goes to column 1 of row 2.
  ScreenWrite("bc");
  EXPECT_EQ(ScreenRowText(1), std::string(79, 'a') + "b");
  EXPECT_EQ(ScreenRowText(2), "c" + Blanks(79));
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 2);
}

// The wrap happens as the 80th character is written, not when the next one arrives. The cursor is
// already at column 1 of row 2 when CR LF comes, so the line feed takes it on to row 3 and row 2
// stays blank.
TEST(ScreenCells, EightyCharactersThenCrLfLeaveAnEmptyRow) {
  FreshScreen();
  ScreenWriteLine(std::string(80, '='));
  ScreenWrite("next");
  EXPECT_EQ(ScreenRowText(1), std::string(80, '='));
  EXPECT_EQ(ScreenRowText(2), Blanks(80));
  EXPECT_EQ(ScreenRowText(3), "next" + Blanks(76));
  EXPECT_EQ(CursorRow(), 3);
}

TEST(ScreenCells, LineFeedOnTheLastRowScrollsWithTheNewRowInTextAttribute) {
  FreshScreen();
  // Each row is reached by MoveCursor, not by line feeds, so nothing scrolls while the screen is
  // being filled.
  for (int r = 1; r <= 25; ++r) {
    MoveCursor(1, static_cast<uint8_t>(r));
    ScreenWrite("row" + std::to_string(r));
  }
  // Changed only after the rows are filled, so 0x4F can appear only in cells that the scroll
  // itself blanks.
  TextAttribute = 0x4F;  // white on red
  ScreenWrite("\n");
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 6);  // "row25" left it in column 6
  EXPECT_EQ(ScreenRowText(1), "row2" + Blanks(76));
  EXPECT_EQ(ScreenRowText(24), "row25" + Blanks(75));
  EXPECT_EQ(ScreenRowText(25), Blanks(80));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(ScreenCellAt(c, 25).attribute, 0x4F) << c;
  EXPECT_EQ(ScreenCellAt(1, 24).attribute, 0x07);  // moved rows keep their colours
}

TEST(ScreenCells, WrapOnTheLastRowScrolls) {
  FreshScreen();
  MoveCursor(1, 1);
  ScreenWrite("top");
  MoveCursor(80, 25);
  // "X" fills the bottom right cell, the wrap scrolls it up to row 24, and "Y" lands in column 1
  // of the new row 25.
  ScreenWrite("XY");
  EXPECT_EQ(ScreenRowText(24), Blanks(79) + "X");
  EXPECT_EQ(ScreenRowText(25), "Y" + Blanks(79));
  EXPECT_EQ(ScreenRowText(1), Blanks(80));  // "top" scrolled away
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 25);
}

TEST(ScreenCells, ClearScreenBlanksInTextAttributeAndHomesTheCursor) {
  FreshScreen();
  ScreenWrite("some text\r\nmore");
  TextAttribute = 0x1F;
  ClearScreen();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(ScreenRowText(r), Blanks(80));
    // ASSERT stops at the first wrong cell; a wrong clear could otherwise report up to 2000
    // failures.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(ScreenCellAt(c, r).attribute, 0x1F);
  }
}

TEST(ScreenCells, SetColourTextModeClears) {
  FreshScreen();
  ScreenWrite("text");
  SetColourTextMode();
  EXPECT_EQ(ScreenRowText(1), Blanks(80));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST(ScreenCells, MoveCursorInsideAndOutside) {
  struct Case {
    int column, row;
    bool moves;
  };
  // clang-format off
  const Case cases[] = {
      {1, 2, true},   {80, 25, true}, {81, 1, false}, {1, 26, false},
      {0, 5, false},  {5, 0, false},  {255, 255, false}, {40, 13, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    FreshScreen();
    // A known start away from every target, so a refused move shows as 7,9. A move is refused
    // whole: 81,1 must leave the row at 9 although row 1 is valid.
    MoveCursor(7, 9);
    MoveCursor(static_cast<uint8_t>(c.column), static_cast<uint8_t>(c.row));
    EXPECT_EQ(CursorColumn(), c.moves ? c.column : 7) << c.column << "," << c.row;
    EXPECT_EQ(CursorRow(), c.moves ? c.row : 9) << c.column << "," << c.row;
  }
}

TEST(ScreenCells, WritingAfterMoveCursorLandsThere) {
  FreshScreen();
  MoveCursor(1, 2);
  ScreenWrite("Petrel");
  EXPECT_EQ(ScreenRowText(2), "Petrel" + Blanks(74));
  EXPECT_EQ(ScreenCellAt(1, 2).character, 'P');
}

// Text colour keeps bits 4-6, puts colour AND 0Fh in the low four bits, and sets bit 7 only for
// colours above 15. Background colour keeps bit 7 and the low four bits and replaces bits 4-6 with
// (colour * 16) AND 70h. So text 14 on 0x17 gives 10h OR 0Eh = 1Eh, and background 9 gives the
// same as 1.
TEST(ScreenCells, ColourArithmetic) {
  struct Case {
    bool text;  // SetTextColour, else SetBackgroundColour
    uint8_t before, colour, after;
  };
  // clang-format off
  const Case cases[] = {
      {true, 0x07, 14, 0x0E},   // yellow on black
      {true, 0x17, 14, 0x1E},   // keeps the background
      {true, 0x8F, 2, 0x02},    // 0-15 clears blink
      {true, 0x07, 15, 0x0F},
      {true, 0x07, 16, 0x80},   // 16: black, blinking
      {true, 0x47, 30, 0xCE},   // 30: (30 & 0Fh) OR 80h on red
      {true, 0x07, 255, 0x8F},
      {true, 0x70, 0, 0x70},
      {false, 0x0E, 0, 0x0E},   // black background after yellow
      {false, 0x0E, 1, 0x1E},
      {false, 0x8E, 7, 0xFE},   // keeps blink and foreground
      {false, 0x7E, 8, 0x0E},   // 8 * 16 = 128: nothing of bits 4-6
      {false, 0x07, 9, 0x17},   // 144 AND 70h = 10h
      {false, 0x07, 255, 0x77}, // 0FF0h AND 70h = 70h
  };
  // clang-format on
  for (const Case& c : cases) {
    TextAttribute = c.before;
    if (c.text)
      SetTextColour(c.colour);
    else
      SetBackgroundColour(c.colour);
    // The int casts make the message show numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(TextAttribute, c.after)
        << (c.text ? "text " : "background ") << int(c.colour) << " from " << int(c.before);
  }
}

TEST(ScreenCells, ScreenWriteLineAddsCrLf) {
  FreshScreen();
  ScreenWriteLine("one");
  // With no argument only CR LF is written, which leaves row 2 blank.
  ScreenWriteLine();
  ScreenWrite("three");
  EXPECT_EQ(ScreenRowText(1), "one" + Blanks(77));
  EXPECT_EQ(ScreenRowText(2), Blanks(80));
  EXPECT_EQ(ScreenRowText(3), "three" + Blanks(75));
}

TEST(ScreenCells, OutsideCellsReadAsBlank) {
  FreshScreen();
  EXPECT_EQ(ScreenCellAt(0, 1).character, ' ');
  EXPECT_EQ(ScreenCellAt(81, 1).character, ' ');
  // A row outside the screen reads as an empty string, not as 80 blanks, unlike a single cell.
  EXPECT_EQ(ScreenRowText(26), "");
}

TEST(ScreenWait, ZeroReturnsAtOnceAndOtherwiseSleeps) {
  // The steady clock is not moved by changes to the system time.
  auto t0 = std::chrono::steady_clock::now();
  WaitMilliseconds(0);
  auto t1 = std::chrono::steady_clock::now();
  WaitMilliseconds(120);
  auto t2 = std::chrono::steady_clock::now();
  // The zero wait has only an upper bound, with slack for a busy machine. The real wait has only a
  // lower bound, since a sleep may overrun. duration_cast drops fractions, so 119.9 ms would count
  // as 119 and fail.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count(), 20);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count(), 120);
}

}  // namespace
