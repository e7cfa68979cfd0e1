// petrel-bridge's reading of what comes from inside the emulator: a request file of
// any bytes is either refused with a reason or holds only what a DOS command line
// can (identity, wait, current directory and tail within their limits, no control
// bytes), and its parameters have no blanks. The way back from a transcript never
// grows beyond two bytes per input byte, and a CP437 text written as UTF-8 glyphs
// comes back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/protocol.h"
#include "common/cp437.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);

  std::string error;
  auto request = bridge::ParseRequest(input, error);
  if (request) {
    Check(error.empty());
    Check(request->identity.size() == 8);
    Check(request->waitSeconds >= 1 && request->waitSeconds <= 999);
    Check(request->currentDirectory.size() <= bridge::kMaxDirectoryBytes);
    Check(request->tail.size() <= bridge::kMaxTailBytes);
    for (char c : request->tail) Check(static_cast<unsigned char>(c) >= 0x20 || c == '\t');
    for (const std::string& p : bridge::SplitTail(request->tail)) {
      Check(!p.empty());
      Check(p.find(' ') == std::string::npos && p.find('\t') == std::string::npos);
    }
    std::string absolute =
        bridge::AbsoluteDosPath(bridge::DirectoryText(request->tail), request->currentDirectory);
    Check(absolute.size() >= 2 && absolute[1] == ':');
  } else {
    Check(!error.empty());
  }

  std::string cp437 = bridge::TranscriptToCp437(input);
  Check(cp437.size() <= 2 * input.size());

  // The input as CP437 text: its glyphs as UTF-8 (byte 0, a blank, and LF and CR
  // left out) come back as the same bytes.
  std::string text, utf8;
  for (char c : input) {
    auto b = static_cast<uint8_t>(c);
    if (b == 0 || b == 10 || b == 13) continue;
    text += c;
    AppendUtf8(utf8, kCp437[b]);
  }
  Check(bridge::TranscriptToCp437(utf8) == text);
  return 0;
}
