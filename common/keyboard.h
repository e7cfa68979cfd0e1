// The keyboard: keys from standard input, as a PC's keyboard gives them.
//
// A terminal (in raw mode) sends escape sequences for arrows, Ins, Del and function
// keys; each becomes the extended-key pair (0, scan code) whatever its length, and the
// Backspace key (127, or 8) is 8. When standard input is not a terminal its bytes are
// the keys: LF or CR is Enter, a CR LF pair is one Enter.
//
// Plain procedures over the keyboard's record; the bytes come from the host console.
// Ctrl-Break is the caller's to act on.
#pragma once

#include <cstdint>

namespace common {

constexpr int kNoHeldByte = -3;
constexpr int kKeyEndOfInput = -1;   // ReadKey: standard input has ended
constexpr int kKeyInterrupted = -2;  // ReadKey: the wait was interrupted (SIGINT)

struct Keyboard {
  bool terminal = false;       // standard input is a terminal
  int pendingScanCode = -1;    // second half of an extended key
  int heldByte = kNoHeldByte;  // one byte read ahead; kKeyEndOfInput stays
  bool lastKeyWasCr = false;   // piped keys: a LF right after a CR is part of that Enter
};

// A key (or the second half of an extended key) is waiting. A Ctrl-Break request
// counts as one, as the PC's keyboard buffer holds a key for it.
bool KeyboardKeyWaiting(Keyboard& keyboard);
// The second half of an extended key, taken; -1 when none is pending.
int TakePendingScanCode(Keyboard& keyboard);
// Waits for the next key: its character, or 0 for an extended key (whose scan code is
// then pending), or kKeyEndOfInput, or kKeyInterrupted.
// At a terminal an escape sequence that names no PC key gives 0 and then 255 (no PC
// key's scan code); ESC with nothing after it within 30 ms is the key 27.
int ReadKey(Keyboard& keyboard);
// Forgets the key read ahead and the pending scan code (Ctrl-Break empties the buffer).
void DropKeys(Keyboard& keyboard);

}  // namespace common
