/*
 * Turns the bytes of a request file into a Request or a RequestFault, and petrel's result into the
 * bytes of an answer. ParseRequest looks for the identity first, then splits the file and checks
 * its lines in order, stopping at the first fault. A fault therefore carries the identity whenever
 * the file holds one, and the caller can still name the call.
 */
#include "bridge/protocol.h"

#include <cstdio>

#include "common/cp437.h"

using namespace common;

namespace bridge {

namespace {

// Lower-case digits do not count, so an identity has one spelling and can be compared as plain
// text.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Splits the file into lines that each end in CR LF; false when the file does not
// end in CR LF.
bool SplitLines(std::string_view file, std::vector<std::string_view>& lines) {
  // The lines are views into the file, which must outlive them. An empty file gives no lines and
  // true; bytes after the last CR LF give false, with the lines before them already added.
  while (!file.empty()) {
    size_t end = file.find("\r\n");
    if (end == std::string_view::npos) return false;
    lines.push_back(file.substr(0, end));
    file.remove_prefix(end + 2);
  }
  return true;
}

bool ValidIdentity(std::string_view s) {
  if (s.size() < kMinIdentityDigits || s.size() > kMaxIdentityDigits) return false;
  for (char c : s)
    if (!IsHexDigit(c)) return false;
  return true;
}

// The first byte below 20h other than a tab, or -1.
int FirstControlByte(std::string_view s, bool tabAllowed) {
  // Compared as unsigned: where char is signed, a CP437 byte from 80h up would be negative and
  // pass for a control byte.
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && !(tabAllowed && b == '\t')) return b;
  }
  return -1;
}

}  // namespace

std::optional<std::string> RequestIdentity(std::string_view file) {
  const std::string magic = std::string(kMagicLine) + "\r\n";
  if (file.substr(0, magic.size()) != magic) return std::nullopt;
  // Cut to the longest identity and its CR LF, 18 bytes: with 17 digits the LF falls outside, no
  // line end is found and the identity is refused.
  std::string_view rest = file.substr(magic.size(), kMaxIdentityDigits + 2);
  size_t end = rest.find("\r\n");
  if (end == std::string_view::npos || !ValidIdentity(rest.substr(0, end))) return std::nullopt;
  return std::string(rest.substr(0, end));
}

std::string RequestFaultWords(const RequestFault& fault) {
  switch (fault.problem) {
    case RequestProblem::kTooLong:
      return "the request is longer than " + std::to_string(kMaxRequestBytes) + " bytes";
    case RequestProblem::kNoIdentity: return "the request does not start with its identity";
    case RequestProblem::kNotFiveLines: return "the request is not five lines ending in CR LF";
    case RequestProblem::kBadWait: return "the wait is not a number of seconds from 1 to 999";
    case RequestProblem::kBadDirectory:
      return "the current directory is not a DOS directory \"X:\\...\" of at most " +
             std::to_string(kMaxDirectoryBytes) + " bytes";
    case RequestProblem::kTailTooLong:
      return "the command tail is longer than " + std::to_string(kMaxTailBytes) + " bytes";
    case RequestProblem::kControlByte: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02Xh", fault.controlByte);
      return std::string("the command tail holds the control byte ") + hex;
    }
  }
  return {};
}

platform::Result<Request, RequestFault> ParseRequest(std::string_view file) {
  std::optional<std::string> identity = RequestIdentity(file);
  auto fault = [&](RequestProblem problem) { return RequestFault{problem, identity}; };
  if (file.size() > kMaxRequestBytes) return fault(RequestProblem::kTooLong);
  if (!identity) return fault(RequestProblem::kNoIdentity);
  std::vector<std::string_view> lines;
  // The count must be exact, as lines[2] to lines[4] are read below without a further test.
  if (!SplitLines(file, lines) || lines.size() != 5) return fault(RequestProblem::kNotFiveLines);
  Request r;
  r.identity = *identity;

  std::string_view wait = lines[2];
  // At most three digits keeps the wait to 999 and the sum far from overflow. "015" gives 15;
  // "000" passes the loop and is refused after it.
  if (wait.empty() || wait.size() > 3) return fault(RequestProblem::kBadWait);
  for (char c : wait) {
    if (c < '0' || c > '9') return fault(RequestProblem::kBadWait);
    r.waitSeconds = r.waitSeconds * 10 + (c - '0');
  }
  if (r.waitSeconds == 0) return fault(RequestProblem::kBadWait);

  std::string_view dir = lines[3];
  bool letter =
      dir.size() >= 3 && ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'));
  if (!letter || dir[1] != ':' || dir[2] != '\\' || dir.size() > kMaxDirectoryBytes ||
      FirstControlByte(dir, false) >= 0)
    return fault(RequestProblem::kBadDirectory);
  r.currentDirectory = std::string(dir);

  std::string_view tail = lines[4];
  if (tail.size() > kMaxTailBytes) return fault(RequestProblem::kTailTooLong);
  // A tab may stay, since SplitTail takes it as a separator.
  if (int control = FirstControlByte(tail, true); control >= 0) {
    RequestFault held = fault(RequestProblem::kControlByte);
    held.controlByte = static_cast<unsigned char>(control);
    return held;
  }
  r.tail = std::string(tail);
  return r;
}

std::vector<std::string> SplitTail(std::string_view tail) {
  std::vector<std::string> params;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    // Nothing is added when blanks end the tail, so " /A  B " gives "/A" and "B". Quotes have no
    // meaning here: a quoted text with a blank in it is split too.
    if (i > start) params.emplace_back(tail.substr(start, i - start));
  }
  return params;
}

std::string FormatAnswer(std::string_view identity, int exitCode, std::string_view screen) {
  char code[8];
  // The mask keeps the code to one byte and so to three digits: 7 gives "007", 256 gives "000" and
  // -1 gives "255".
  std::snprintf(code, sizeof code, "%03d", exitCode & 0xFF);
  std::string out = std::string(kMagicLine) + "\r\n";
  out += identity;
  out += "\r\n";
  out += code;
  out += "\r\n";
  out += screen;
  return out;
}

std::string TranscriptToCp437(std::string_view t) {
  std::string out;
  out.reserve(t.size() + t.size() / 16);
  size_t i = 0;
  while (i < t.size()) {
    auto b = static_cast<unsigned char>(t[i]);
    if (b == '\n') {
      out += "\r\n";
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A UTF-8 sequence of two to four bytes; anything else is one "?".
    int length = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    // Takes the payload bits of the first byte; each byte after it adds six. C3h A9h gives 3, then
    // 3 * 64 + 29h = E9h, the code point of "é".
    uint32_t cp = length == 4 ? b & 0x07u : length == 3 ? b & 0x0Fu : b & 0x1Fu;
    // The length is tested before the loop reads ahead, so a sequence cut off at the end of the
    // text is never read past it.
    bool whole = length > 0 && i + length <= t.size();
    for (int k = 1; whole && k < length; ++k) {
      auto c = static_cast<unsigned char>(t[i + k]);
      if ((c & 0xC0) != 0x80)
        whole = false;
      else
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!whole) {
      out += '?';
      // Goes on by one byte only, so a good character right after a broken one is kept. The bytes
      // left of a broken sequence each give their own "?": E2h 82h at the end gives two.
      ++i;
      continue;
    }
    int byte = UnicodeToCp437(cp);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += length;
  }
  return out;
}

}  // namespace bridge
