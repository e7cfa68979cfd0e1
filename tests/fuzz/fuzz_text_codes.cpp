// TAG's control sequences and colour codes over arbitrary text: StripControlCodes
// (caller-log lines) and RemoveColourCodes (board names and texts) against readings
// of their rules written here, one character at a time, plus the properties that
// hold for any text (nothing longer than it was, no colour code left, idempotence
// where the rule gives it).
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/tag_board_fields.h"
#include "generator/caller_log_search.h"
#include "tests/fuzz/fuzz_support.h"

using namespace records;
using namespace common;
using namespace generator;
using namespace converter;

namespace {

// The lead characters and how many characters each removes, itself included.
size_t ControlLength(std::string_view text, size_t i) {
  switch (static_cast<uint8_t>(text[i])) {
    case 3:   // Ctrl-C and the colour code after it
    case 19:  // Ctrl-S
      return 2;
    case 20:  // Ctrl-T
      return 3;
    case 21:  // Ctrl-U: three before "Y" or "y", else two
      return (i + 1 < text.size() && (text[i + 1] == 'Y' || text[i + 1] == 'y')) ? 3 : 2;
    default: return 0;
  }
}

std::string StripReference(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = ControlLength(text, i);
    if (n == 0) {
      out += text[i];
      ++i;
    } else {
      i += n;  // fewer when the text ends first
    }
  }
  return out;
}

// Removing a pair and examining the same position again, as the rule states it.
std::string RemoveColourReference(std::string_view text) {
  std::string s(text);
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\x03')
      s.erase(i, i + 1 < s.size() ? 2 : 1);
    else
      ++i;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string stripped = StripControlCodes(text);
  if (stripped != StripReference(text)) fuzz_support::Finding("StripControlCodes differs");
  if (stripped.size() > text.size()) fuzz_support::Finding("StripControlCodes grew the text");

  std::string plain = RemoveColourCodes(text);
  if (plain != RemoveColourReference(text)) fuzz_support::Finding("RemoveColourCodes differs");
  if (plain.find('\x03') != std::string::npos) fuzz_support::Finding("a colour code is left");
  if (RemoveColourCodes(plain) != plain) fuzz_support::Finding("RemoveColourCodes not idempotent");
  // A text without leads is left as it is by both.
  if (StripControlCodes(StripReference(text)).size() > stripped.size())
    fuzz_support::Finding("stripping twice grew the text");
  return 0;
}
