// The plain transcript, written when standard output is not a terminal: the bytes
// written, each CR LF pair as "\n"; BEL, BS and LF as they are; every other code the
// screen draws as a glyph (control codes, DEL, CP437 above 127) as that glyph in
// UTF-8. Clearing, cursor moves and colours write nothing. The procedures build bytes
// and write nothing; the caller sends them.
#pragma once

#include <string>
#include <string_view>

namespace common {

struct Transcript {
  bool heldCarriageReturn = false;  // a CR written last: the next byte shows whether it ends a line
};

// The transcript bytes of one write call.
std::string TranscriptBytes(Transcript& transcript, std::string_view text);
// At exit: the CR still held, or nothing.
std::string_view TranscriptEnd(Transcript& transcript);

}  // namespace common
