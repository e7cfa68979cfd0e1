#include "common/screen_transcript.h"

#include <cstdint>

#include "common/cp437.h"

namespace common {

namespace {

// The bytes the transcript passes as they are: ASCII text and the codes the screen
// acts on (BEL, BS, LF; CR is held). Every other code is drawn as a glyph on the
// screen and so appears as that glyph, in UTF-8: control codes (ESC among them) and
// DEL never reach whatever shows the transcript, and 0, drawn blank, is a blank.
bool PassesRaw(uint8_t b) { return (b >= 32 && b < 127) || b == 7 || b == 8 || b == 10; }

}  // namespace

std::string TranscriptBytes(Transcript& transcript, std::string_view text) {
  std::string out;
  for (char c : text) {
    uint8_t b = static_cast<uint8_t>(c);
    if (transcript.heldCarriageReturn) {
      transcript.heldCarriageReturn = false;
      if (b == 10) {
        out += '\n';
        continue;
      }
      out += '\r';
    }
    if (b == 13)
      transcript.heldCarriageReturn = true;
    else if (PassesRaw(b))
      out += static_cast<char>(b);
    else
      AppendCp437Glyph(out, b);
  }
  return out;
}

std::string_view TranscriptEnd(Transcript& transcript) {
  if (!transcript.heldCarriageReturn) return {};
  transcript.heldCarriageReturn = false;
  return "\r";
}

}  // namespace common
