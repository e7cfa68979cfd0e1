// Text screen services on the host console.
//
// The screen is a virtual 80 x 25 grid of (character, attribute) cells with a 1-based
// cursor. Every write call applies the per-byte rules to the cells and then shows the
// result one of two ways:
//   - standard output a terminal: the rows that changed are redrawn at absolute
//     positions with ANSI sequences (SGR colours, CP437 glyphs as UTF-8), then the
//     terminal cursor is put where the screen cursor is;
//   - standard output not a terminal: a plain transcript of the bytes written, each
//     CR LF pair as "\n", BEL, BS and LF as they are, and every other code the screen
//     draws as a glyph (control codes, DEL, CP437 above 127) as that glyph in UTF-8.
// Before StartScreen nothing is shown at all; only the cells change.
#include "common/screen.h"

#include <array>
#include <cstdlib>
#include <string>

#include "common/cp437.h"
#include "platform/console.h"

uint8_t TextAttribute = 0x07;
bool DirectScreenWrites = false;

namespace {

enum class OutputMode { kNone, kTerminal, kTranscript };

void AppendUtf8(std::string& out, uint16_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ---- the screen state ----------------------------------------------------------

std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> gCells;
int gColumn = 1;  // 1-based
int gRow = 1;     // 1-based

OutputMode gOutput = OutputMode::kNone;
bool gKeyboardTerminal = false;
bool gStarted = false;
bool gCleanedUp = false;

// Terminal drawing.
std::array<bool, kScreenRows> gDirty{};
bool gEraseTerminal = false;   // the next draw starts by erasing the terminal
bool gBellPending = false;     // BEL bytes written since the last draw
bool gEverDrawn = false;       // anything sent to the terminal yet
// Transcript: a CR written last, held until the next byte shows whether it ends a line.
bool gHeldCarriageReturn = false;

// Keyboard.
int gPendingScanCode = -1;     // second half of an extended key
int gHeldByte = -3;            // one byte read ahead; -1 end of input; -3 none
bool gLastKeyWasCr = false;    // piped keys: a LF right after a CR is part of that Enter

constexpr int kNoByte = -3;
constexpr int kEndOfInput = -1;
constexpr int kInterrupted = -2;

ScreenCell BlankCell() { return ScreenCell{' ', TextAttribute}; }

void MarkAllDirty() { gDirty.fill(true); }

void ScrollUp() {
  for (int r = 0; r + 1 < kScreenRows; ++r) gCells[r] = gCells[r + 1];
  gCells[kScreenRows - 1].fill(BlankCell());
  MarkAllDirty();
}

void LineFeed() {
  if (gRow < kScreenRows) ++gRow;
  else ScrollUp();
}

// The cell rules for one byte.
void PutByte(uint8_t b) {
  switch (b) {
    case 7:
      gBellPending = true;
      break;
    case 8:
      if (gColumn > 1) --gColumn;
      break;
    case 13:
      gColumn = 1;
      break;
    case 10:
      LineFeed();
      break;
    default:
      gCells[gRow - 1][gColumn - 1] = ScreenCell{b, TextAttribute};
      gDirty[gRow - 1] = true;
      if (++gColumn > kScreenColumns) {
        gColumn = 1;
        LineFeed();
      }
      break;
  }
}

// ---- terminal drawing ------------------------------------------------------------

// PC colour number -> ANSI colour number (PC: blue 1, red 4; ANSI: red 1, blue 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string SgrFor(uint8_t attribute) {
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

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void DrawTerminal() {
  std::string out;
  if (gBellPending) out += '\a';
  gBellPending = false;
  if (gEraseTerminal) out += "\x1b[0m\x1b[H\x1b[2J";
  gEraseTerminal = false;
  int current = -1;
  for (int r = 0; r < kScreenRows; ++r) {
    if (!gDirty[r]) continue;
    gDirty[r] = false;
    out += CursorTo(r + 1, 1);
    for (const ScreenCell& cell : gCells[r]) {
      if (cell.attribute != current) {
        current = cell.attribute;
        out += SgrFor(cell.attribute);
      }
      AppendUtf8(out, kCp437[cell.character]);
    }
  }
  if (current != -1) out += "\x1b[0m";
  out += CursorTo(gRow, gColumn);
  host::WriteStdout(out);
  gEverDrawn = true;
}

// ---- transcript ------------------------------------------------------------------

// The bytes the transcript passes as they are: ASCII text and the codes the screen
// acts on (BEL, BS, LF; CR is held above). Every other code is drawn as a glyph on
// the screen and so appears as that glyph, in UTF-8: control codes (ESC among them)
// and DEL never reach whatever shows the transcript, and 0, drawn blank, is a blank.
bool PassesRaw(uint8_t b) { return (b >= 32 && b < 127) || b == 7 || b == 8 || b == 10; }

void TranscriptBytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    uint8_t b = static_cast<uint8_t>(c);
    if (gHeldCarriageReturn) {
      gHeldCarriageReturn = false;
      if (b == 10) {
        out += '\n';
        continue;
      }
      out += '\r';
    }
    if (b == 13) gHeldCarriageReturn = true;
    else if (PassesRaw(b)) out += static_cast<char>(b);
    else AppendUtf8(out, kCp437[b]);
  }
  if (!out.empty()) host::WriteStdout(out);
}

// ---- one write call --------------------------------------------------------------

void WriteCall(std::string_view text) {
  for (char c : text) PutByte(static_cast<uint8_t>(c));
  switch (gOutput) {
    case OutputMode::kTerminal: DrawTerminal(); break;
    case OutputMode::kTranscript: TranscriptBytes(text); break;
    case OutputMode::kNone: gBellPending = false; break;
  }
}

// Shows a change that writes no bytes (clearing, a cursor move) at a terminal.
void ShowChange() {
  if (gOutput == OutputMode::kTerminal) DrawTerminal();
}

// The highest row holding anything but blanks; 0 for an empty screen.
int LastUsedRow() {
  for (int r = kScreenRows; r >= 1; --r)
    for (const ScreenCell& cell : gCells[r - 1])
      if (cell.character != ' ' && cell.character != 0) return r;
  return 0;
}

// Exit clean-up, once: the terminal cursor on the line after the last used row with
// the colours reset, or the held CR of the transcript written out; then the console
// restored.
void ExitCleanUp() {
  if (gCleanedUp || !gStarted) return;
  gCleanedUp = true;
  if (gOutput == OutputMode::kTerminal && gEverDrawn) {
    int last = LastUsedRow();
    std::string out = "\x1b[0m";
    out += last == 0 ? CursorTo(1, 1) : CursorTo(last, 1) + "\r\n";
    host::WriteStdout(out);
  } else if (gOutput == OutputMode::kTranscript && gHeldCarriageReturn) {
    gHeldCarriageReturn = false;
    host::WriteStdout("\r");
  }
  host::RestoreConsole();
}

void AtExitCleanUp() { ExitCleanUp(); }

// The exit clean-up of a terminal when a signal ends the program: the same bytes as
// ExitCleanUp writes, built without allocating (it runs in a signal handler).
void SignalCleanUp() {
  if (gOutput != OutputMode::kTerminal || !gEverDrawn || gCleanedUp) return;
  char out[32] = "\x1b[0m\x1b[";
  size_t n = 6;
  int last = LastUsedRow();
  int row = last == 0 ? 1 : last;
  if (row >= 10) out[n++] = static_cast<char>('0' + row / 10);
  out[n++] = static_cast<char>('0' + row % 10);
  for (char c : {';', '1', 'H'}) out[n++] = c;
  if (last != 0) {
    out[n++] = '\r';
    out[n++] = '\n';
  }
  host::WriteStdout(std::string_view(out, n));
}

[[noreturn]] void BreakStop() {
  host::DiscardPendingInput();
  gHeldByte = kNoByte;
  gPendingScanCode = -1;
  WriteCall("^C");
  ExitCleanUp();
  host::ExitProcess(255);
}

void BreakCheck() {
  if (host::BreakRequested()) BreakStop();
}

// ---- keyboard --------------------------------------------------------------------

int NextByte() {
  if (gHeldByte != kNoByte) {
    int b = gHeldByte;
    if (b != kEndOfInput) gHeldByte = kNoByte;  // the end stays the end
    return b;
  }
  int b = host::ReadInputByte();
  if (b == kEndOfInput) gHeldByte = kEndOfInput;
  return b;
}

// A byte of an escape sequence that follows within the sequence timeout; -1 if none.
constexpr int kSequenceTimeoutMs = 30;
int SequenceByte() {
  if (gHeldByte != kNoByte) return -1;
  if (!host::InputReady(kSequenceTimeoutMs)) return -1;
  int b = host::ReadInputByte();
  if (b < 0) {
    if (b == kEndOfInput) gHeldByte = kEndOfInput;
    return -1;
  }
  return b;
}

// Scan code given for an escape sequence that names no PC key. 255 is no PC key's
// scan code, so a door that acts on extended keys ignores it.
constexpr int kUnknownScanCode = 255;

int ScanCodeForFinal(int final) {
  switch (final) {
    case 'A': return 72;   // Up
    case 'B': return 80;   // Down
    case 'C': return 77;   // Right
    case 'D': return 75;   // Left
    case 'H': return 71;   // Home
    case 'F': return 79;   // End
    case 'P': return 59;   // F1
    case 'Q': return 60;   // F2
    case 'R': return 61;   // F3
    case 'S': return 62;   // F4
    default: return kUnknownScanCode;
  }
}

int ScanCodeForTilde(int number) {
  switch (number) {
    case 1: case 7: return 71;    // Home
    case 2: return 82;            // Ins
    case 3: return 83;            // Del
    case 4: case 8: return 79;    // End
    case 5: return 73;            // PgUp
    case 6: return 81;            // PgDn
    case 11: return 59; case 12: return 60; case 13: return 61; case 14: return 62;
    case 15: return 63;           // F5
    case 17: return 64; case 18: return 65; case 19: return 66; case 20: return 67;
    case 21: return 68;           // F10
    case 23: return 133;          // F11
    case 24: return 134;          // F12
    default: return kUnknownScanCode;
  }
}

// After ESC '[': reads the rest of the control sequence (parameters, intermediates,
// final byte) and gives its scan code.
int ReadCsi() {
  int b = SequenceByte();
  if (b == '[') {  // Linux console F1-F5: ESC [ [ A .. E
    int f = SequenceByte();
    if (f >= 'A' && f <= 'E') return 59 + (f - 'A');
    return kUnknownScanCode;
  }
  int first = -1;  // the first parameter
  bool inFirst = true;
  while (b >= 0x20 && b <= 0x3F) {
    if (b >= '0' && b <= '9' && inFirst) {
      first = (first < 0 ? 0 : first) * 10 + (b - '0');
      if (first > 9999) first = 9999;
    } else {
      inFirst = false;
    }
    b = SequenceByte();
  }
  if (b < 0x40 || b > 0x7E) return kUnknownScanCode;  // cut short
  if (b == '~') return ScanCodeForTilde(first);
  return ScanCodeForFinal(b);
}

// One key from a terminal keyboard.
int TerminalKey() {
  int b = NextByte();
  if (b < 0) return b;
  if (b == 127 || b == 8) return 8;
  if (b != 27) return b;
  int next = SequenceByte();
  if (next < 0) return 27;  // a lone ESC
  int scan;
  if (next == '[') {
    scan = ReadCsi();
  } else if (next == 'O') {
    int f = SequenceByte();
    scan = f < 0 ? kUnknownScanCode : ScanCodeForFinal(f);
  } else {
    gHeldByte = next;  // ESC and then an ordinary key
    return 27;
  }
  gPendingScanCode = scan;
  return 0;
}

// One key from piped input: LF or CR is Enter, and a CR LF pair is one Enter.
int PipedKey() {
  for (;;) {
    int b = NextByte();
    if (b < 0) return b;
    bool afterCr = gLastKeyWasCr;
    gLastKeyWasCr = b == 13;
    if (b == 10 && afterCr) continue;
    if (b == 10) return 13;
    return b;
  }
}

}  // namespace

// ---- the interface ---------------------------------------------------------------

void StartScreen() {
  gOutput = host::StdoutIsTerminal() ? OutputMode::kTerminal : OutputMode::kTranscript;
  gKeyboardTerminal = host::StdinIsTerminal();
  // The attribute under the cursor cannot be read from a host terminal: light grey
  // on black, as a freshly booted PC shows.
  TextAttribute = 0x07;
  for (auto& row : gCells) row.fill(ScreenCell{' ', 0x07});
  gColumn = 1;
  gRow = 1;
  gDirty.fill(false);
  DirectScreenWrites = true;
  host::InstallBreakHandler();
  host::InstallSignalHandlers();
  host::SetSignalCleanUp(SignalCleanUp);
  if (gKeyboardTerminal) host::EnterRawMode();
  if (!gStarted) std::atexit(AtExitCleanUp);
  gStarted = true;
  gCleanedUp = false;
}

#ifdef PETREL_FUZZ
void ResetScreenForFuzzing() {
  for (auto& row : gCells) row.fill(ScreenCell{});
  gColumn = 1;
  gRow = 1;
  gOutput = OutputMode::kNone;
  gKeyboardTerminal = false;
  gCleanedUp = false;  // gStarted stays: the exit clean-up is registered once
  gDirty.fill(false);
  gEraseTerminal = false;
  gBellPending = false;
  gEverDrawn = false;
  gHeldCarriageReturn = false;
  gPendingScanCode = -1;
  gHeldByte = kNoByte;
  gLastKeyWasCr = false;
  TextAttribute = 0x07;
  DirectScreenWrites = false;
  host::ClearBreakRequest();
}
#endif

void SetColourTextMode() { ClearScreen(); }

void ClearScreen() {
  for (auto& row : gCells) row.fill(BlankCell());
  gColumn = 1;
  gRow = 1;
  MarkAllDirty();
  gEraseTerminal = true;
  ShowChange();
}

void MoveCursor(uint8_t column, uint8_t row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  gColumn = column;
  gRow = row;
  ShowChange();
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
  host::SleepMilliseconds(ms);
}

void StartTone(uint16_t hertz) {
  if (hertz <= 18) return;
  if (gOutput == OutputMode::kTerminal) host::WriteStdout("\a");
}

void StopTone() {}

// Ctrl-Break counts as a waiting key, as the PC's keyboard buffer holds one for it:
// a prompt that polls KeyWaiting then calls GetKeyCode, whose break check ends the
// program, rather than polling on for ever while nothing is typed.
bool KeyWaiting() {
  if (gPendingScanCode >= 0 || gHeldByte != kNoByte) return true;
  if (host::BreakRequested()) return true;
  while (host::InputReady(0)) {
    int b = host::ReadInputByte();
    if (b == kInterrupted) return false;
    if (!gKeyboardTerminal && b == 10 && gLastKeyWasCr) {
      gLastKeyWasCr = false;  // the LF of a CR LF already given as Enter
      continue;
    }
    gHeldByte = b;
    return true;
  }
  return false;
}

bool KeyTypedAhead() { return gKeyboardTerminal && KeyWaiting(); }

uint8_t GetKeyCode() {
  if (gPendingScanCode >= 0) {
    int scan = gPendingScanCode;
    gPendingScanCode = -1;
    BreakCheck();
    return static_cast<uint8_t>(scan);
  }
  for (;;) {
    // The Ctrl-Break key: the break check runs at once, without waiting for a byte
    // that may never come.
    BreakCheck();
    int key = gKeyboardTerminal ? TerminalKey() : PipedKey();
    if (key == kEndOfInput) BreakStop();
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

const ScreenCell& ScreenCellAt(int column, int row) {
  static const ScreenCell kOutside{};
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return kOutside;
  return gCells[row - 1][column - 1];
}

std::string ScreenRowText(int row) {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  for (const ScreenCell& cell : gCells[row - 1]) text += static_cast<char>(cell.character);
  return text;
}

int CursorColumn() { return gColumn; }
int CursorRow() { return gRow; }

namespace {
std::string gProgramName = "petrel";

std::string HexWord(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i) {
    s[i] = kDigits[value & 0x0F];
    value >>= 4;
  }
  return s;
}
}  // namespace

void SetProgramName(std::string_view name) { gProgramName = std::string(name); }

void RunTimeError(int code, RunTimeLocation where) {
  ExitCleanUp();
  std::string line = "Runtime error " + std::to_string(code) + " at 0000:" +
                     HexWord(where.line() & 0xFFFF);
  // A transcript ends its lines in "\n"; before start-up the kind of standard output
  // decides.
  bool transcript = gOutput == OutputMode::kTranscript ||
                    (gOutput == OutputMode::kNone && !host::StdoutIsTerminal());
  line += transcript ? "\n" : "\r\n";
  host::WriteStdout(line);
  host::ExitProcess(code);
}

void CheckIo(const host::IoResult& result, RunTimeLocation where) {
  if (result.ok()) return;
  std::string line = gProgramName + ": cannot " +
                     (result.operation.empty() ? std::string("access") : result.operation);
  if (!result.dosPath.empty()) line += " " + result.dosPath;
  if (!result.hostPath.empty()) line += " (host path " + result.hostPath + ")";
  line += ": " + (result.reason.empty() ? std::string("error ") + std::to_string(result.dosError)
                                        : result.reason);
  host::WriteStderrLine(line);
  RunTimeError(result.dosError, where);
}
