// Text screen services on the host console: the one screen state, and the public
// routines over it.
//
// Every write call applies the per-byte rules to the cells and then shows the result
// one of two ways: at a terminal the renderer redraws the rows that changed; when
// standard output is not a terminal the transcript gives the bytes written. Before
// StartScreen nothing is shown at all; only the cells change.
//
// Ctrl-Break (SIGINT) only sets the host's break flag; the next write or key read acts
// on it: "^C", the exit clean-up, exit code 255.
#include "common/screen.h"

#include <cstdlib>
#include <string>

#include "common/keyboard.h"
#include "common/screen_exit.h"
#include "common/screen_fuzz_hooks.h"
#include "common/screen_terminal.h"
#include "common/screen_transcript.h"
#include "platform/console.h"

namespace common {

uint8_t TextAttribute = 0x07;

namespace {

enum class ScreenOutput { kNone, kTerminal, kTranscript };

// Everything the screen keeps between calls. The programs make one screen, and the
// SIGTERM clean-up reads it from a signal handler, so it is one program-wide record.
struct ScreenState {
  ScreenCells cells;
  ScreenOutput output = ScreenOutput::kNone;
  TerminalView terminal;
  Transcript transcript;
  Keyboard keyboard;
  bool started = false;    // StartScreen has run (the exit clean-up is registered)
  bool cleanedUp = false;  // the exit clean-up has run
};

ScreenState gScreen;

void Send(std::string_view bytes) {
  if (!bytes.empty()) platform::WriteStdout(bytes);
}

void WriteCall(std::string_view text) {
  WriteToCells(gScreen.cells, text, TextAttribute);
  switch (gScreen.output) {
    case ScreenOutput::kTerminal:
      Send(
          DrawTerminal(gScreen.terminal, gScreen.cells, text.find('\a') != std::string_view::npos));
      break;
    case ScreenOutput::kTranscript: Send(TranscriptBytes(gScreen.transcript, text)); break;
    case ScreenOutput::kNone: break;
  }
}

// Shows a change that writes no bytes (clearing, a cursor move) at a terminal.
void ShowChange() {
  if (gScreen.output == ScreenOutput::kTerminal)
    Send(DrawTerminal(gScreen.terminal, gScreen.cells, false));
}

void AtExitCleanUp() { ScreenExitCleanUp(); }

// The exit clean-up of a terminal when a signal ends the program: the same bytes as
// the exit clean-up, which TerminalExit builds without allocating.
void SignalCleanUp() {
  if (gScreen.output != ScreenOutput::kTerminal || !gScreen.terminal.everDrawn || gScreen.cleanedUp)
    return;
  platform::WriteStdout(TerminalExit(gScreen.cells).text());
}

[[noreturn]] void BreakStop() {
  platform::DiscardPendingInput();
  DropKeys(gScreen.keyboard);
  WriteCall("^C");
  ScreenExitCleanUp();
  platform::ExitProcess(255);
}

void BreakCheck() {
  if (platform::BreakRequested()) BreakStop();
}

}  // namespace

void ScreenExitCleanUp() {
  if (gScreen.cleanedUp || !gScreen.started) return;
  gScreen.cleanedUp = true;
  if (gScreen.output == ScreenOutput::kTerminal && gScreen.terminal.everDrawn) {
    platform::WriteStdout(TerminalExit(gScreen.cells).text());
  } else if (gScreen.output == ScreenOutput::kTranscript) {
    Send(TranscriptEnd(gScreen.transcript));
  }
  platform::RestoreConsole();
}

bool StdoutTakesTranscriptLines() {
  return gScreen.output == ScreenOutput::kTranscript ||
         (gScreen.output == ScreenOutput::kNone && !platform::StdoutIsTerminal());
}

void StartScreen() {
  gScreen.output =
      platform::StdoutIsTerminal() ? ScreenOutput::kTerminal : ScreenOutput::kTranscript;
  gScreen.keyboard.terminal = platform::StdinIsTerminal();
  // The attribute under the cursor cannot be read from a host terminal: light grey
  // on black, as a freshly booted PC shows.
  TextAttribute = 0x07;
  ResetCells(gScreen.cells);
  platform::InstallBreakHandler();
  platform::InstallSignalHandlers();
  platform::SetSignalCleanUp(SignalCleanUp);
  if (gScreen.keyboard.terminal) platform::EnterRawMode();
  if (!gScreen.started) std::atexit(AtExitCleanUp);
  gScreen.started = true;
  gScreen.cleanedUp = false;
}

#ifdef PETREL_FUZZ
void ResetScreenForFuzzing() {
  bool started = gScreen.started;  // the exit clean-up is registered once
  gScreen = ScreenState{};
  gScreen.started = started;
  TextAttribute = 0x07;
  platform::ClearBreakRequest();
}
#endif

void SetColourTextMode() { ClearScreen(); }

void ClearScreen() {
  ClearCells(gScreen.cells, TextAttribute);
  gScreen.terminal.eraseFirst = true;
  ShowChange();
}

void MoveCursor(uint8_t column, uint8_t row) {
  if (MoveCellCursor(gScreen.cells, column, row)) ShowChange();
}

void SetTextColour(uint8_t colour) {
  if (colour < 16) {
    TextAttribute = static_cast<uint8_t>((TextAttribute & 0x70) | colour);
  } else {
    TextAttribute = static_cast<uint8_t>((TextAttribute & 0x70) | (colour & 0x0F) | 0x80);
  }
}

void SetBackgroundColour(uint8_t colour) {
  TextAttribute = static_cast<uint8_t>((TextAttribute & 0x8F) | ((colour * 16) & 0x70));
}

void WaitMilliseconds(uint16_t ms) {
  if (ms == 0) return;
  platform::SleepMilliseconds(ms);
}

void StartTone(uint16_t hertz) {
  if (hertz <= 18) return;
  if (gScreen.output == ScreenOutput::kTerminal) platform::WriteStdout("\a");
}

void StopTone() {}

// Ctrl-Break counts as a waiting key: a prompt that polls KeyWaiting then calls
// GetKeyCode, whose break check ends the program, rather than polling on for ever
// while nothing is typed.
bool KeyWaiting() { return KeyboardKeyWaiting(gScreen.keyboard); }

bool KeyTypedAhead() { return gScreen.keyboard.terminal && KeyWaiting(); }

uint8_t GetKeyCode() {
  int scan = TakePendingScanCode(gScreen.keyboard);
  if (scan >= 0) {
    BreakCheck();
    return static_cast<uint8_t>(scan);
  }
  for (;;) {
    // The Ctrl-Break key: the break check runs at once, without waiting for a byte
    // that may never come.
    BreakCheck();
    int key = ReadKey(gScreen.keyboard);
    if (key == kKeyEndOfInput) BreakStop();
    BreakCheck();
    if (key >= 0) return static_cast<uint8_t>(key);
    // Interrupted without a break request: wait again.
  }
}

void ScreenWrite(std::string_view text) {
  WriteCall(text);
  BreakCheck();
}

void ScreenWriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  WriteCall(line);
  BreakCheck();
}

const ScreenCell& ScreenCellAt(int column, int row) { return CellAt(gScreen.cells, column, row); }
std::string ScreenRowText(int row) { return CellRowText(gScreen.cells, row); }
int CursorColumn() { return gScreen.cells.column; }
int CursorRow() { return gScreen.cells.row; }

}  // namespace common
