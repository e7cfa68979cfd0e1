#include "common/keyboard.h"

#include "platform/console.h"

namespace common {

namespace {

int NextByte(Keyboard& keyboard) {
  if (keyboard.heldByte != kNoHeldByte) {
    int b = keyboard.heldByte;
    if (b != kKeyEndOfInput) keyboard.heldByte = kNoHeldByte;  // the end stays the end
    return b;
  }
  int b = platform::ReadInputByte();
  if (b == kKeyEndOfInput) keyboard.heldByte = kKeyEndOfInput;
  return b;
}

// A byte of an escape sequence that follows within the sequence timeout; -1 if none.
constexpr int kSequenceTimeoutMs = 30;
int SequenceByte(Keyboard& keyboard) {
  if (keyboard.heldByte != kNoHeldByte) return -1;
  if (!platform::InputReady(kSequenceTimeoutMs)) return -1;
  int b = platform::ReadInputByte();
  if (b < 0) {
    if (b == kKeyEndOfInput) keyboard.heldByte = kKeyEndOfInput;
    return -1;
  }
  return b;
}

// Scan code given for an escape sequence that names no PC key. 255 is no PC key's
// scan code, so a door that acts on extended keys ignores it.
constexpr int kUnknownScanCode = 255;

int ScanCodeForFinal(int final) {
  switch (final) {
    case 'A': return 72;  // Up
    case 'B': return 80;  // Down
    case 'C': return 77;  // Right
    case 'D': return 75;  // Left
    case 'H': return 71;  // Home
    case 'F': return 79;  // End
    case 'P': return 59;  // F1
    case 'Q': return 60;  // F2
    case 'R': return 61;  // F3
    case 'S': return 62;  // F4
    default: return kUnknownScanCode;
  }
}

int ScanCodeForTilde(int number) {
  switch (number) {
    case 1:
    case 7: return 71;  // Home
    case 2: return 82;  // Ins
    case 3: return 83;  // Del
    case 4:
    case 8: return 79;  // End
    case 5: return 73;  // PgUp
    case 6: return 81;  // PgDn
    case 11: return 59;
    case 12: return 60;
    case 13: return 61;
    case 14: return 62;
    case 15: return 63;  // F5
    case 17: return 64;
    case 18: return 65;
    case 19: return 66;
    case 20: return 67;
    case 21: return 68;   // F10
    case 23: return 133;  // F11
    case 24: return 134;  // F12
    default: return kUnknownScanCode;
  }
}

// After ESC '[': reads the rest of the control sequence (parameters, intermediates,
// final byte) and gives its scan code.
int ReadCsi(Keyboard& keyboard) {
  int b = SequenceByte(keyboard);
  if (b == '[') {  // Linux console F1-F5: ESC [ [ A .. E
    int f = SequenceByte(keyboard);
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
    b = SequenceByte(keyboard);
  }
  if (b < 0x40 || b > 0x7E) return kUnknownScanCode;  // cut short
  if (b == '~') return ScanCodeForTilde(first);
  return ScanCodeForFinal(b);
}

// One key from a terminal keyboard.
int TerminalKey(Keyboard& keyboard) {
  int b = NextByte(keyboard);
  if (b < 0) return b;
  if (b == 127 || b == 8) return 8;
  if (b != 27) return b;
  int next = SequenceByte(keyboard);
  if (next < 0) return 27;  // a lone ESC
  int scan;
  if (next == '[') {
    scan = ReadCsi(keyboard);
  } else if (next == 'O') {
    int f = SequenceByte(keyboard);
    scan = f < 0 ? kUnknownScanCode : ScanCodeForFinal(f);
  } else {
    keyboard.heldByte = next;  // ESC and then an ordinary key
    return 27;
  }
  keyboard.pendingScanCode = scan;
  return 0;
}

// One key from piped input: LF or CR is Enter, and a CR LF pair is one Enter.
int PipedKey(Keyboard& keyboard) {
  for (;;) {
    int b = NextByte(keyboard);
    if (b < 0) return b;
    bool afterCr = keyboard.lastKeyWasCr;
    keyboard.lastKeyWasCr = b == 13;
    if (b == 10 && afterCr) continue;
    if (b == 10) return 13;
    return b;
  }
}

}  // namespace

bool KeyboardKeyWaiting(Keyboard& keyboard) {
  if (keyboard.pendingScanCode >= 0 || keyboard.heldByte != kNoHeldByte) return true;
  if (platform::BreakRequested()) return true;
  while (platform::InputReady(0)) {
    int b = platform::ReadInputByte();
    if (b == kKeyInterrupted) return false;
    if (!keyboard.terminal && b == 10 && keyboard.lastKeyWasCr) {
      keyboard.lastKeyWasCr = false;  // the LF of a CR LF already given as Enter
      continue;
    }
    keyboard.heldByte = b;
    return true;
  }
  return false;
}

int TakePendingScanCode(Keyboard& keyboard) {
  int scan = keyboard.pendingScanCode;
  keyboard.pendingScanCode = -1;
  return scan;
}

int ReadKey(Keyboard& keyboard) {
  return keyboard.terminal ? TerminalKey(keyboard) : PipedKey(keyboard);
}

void DropKeys(Keyboard& keyboard) {
  keyboard.heldByte = kNoHeldByte;
  keyboard.pendingScanCode = -1;
}

}  // namespace common
