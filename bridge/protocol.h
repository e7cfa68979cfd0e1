// The files through which PETREL.COM, inside the emulator, hands a call to
// petrel-bridge on the host (bridge/PROTOCOL.md describes them for other writers
// of the DOS side). Everything here is pure: parsing, checks and formatting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace bridge {

// File names in the node's configuration directory.
inline constexpr const char* kRequestName = "PETREL.REQ";
inline constexpr const char* kRequestTempName = "PETREL.RQT";  // the DOS side's temporary
inline constexpr const char* kAnswerName = "PETREL.ANS";
inline constexpr const char* kAnswerTempName = "PETREL.ATM";  // the bridge's temporary
// petrel-bridge --stop's request that the bridge serving the node stop, and its
// temporary (host side only; the DOS side never writes it).
inline constexpr const char* kStopName = "PETRELBR.STP";
inline constexpr const char* kStopTempName = "PETRELBR.STT";

inline constexpr const char* kMagicLine = "PETREL 1";
// A request file is read up to this size; a longer one is refused.
inline constexpr size_t kMaxRequestBytes = 512;
// The longest command tail DOS holds (PSP 81h..FFh).
inline constexpr size_t kMaxTailBytes = 127;
// The identity of a request: 8 to 16 upper-case hexadecimal digits (PETREL.COM
// writes 16; earlier ones wrote 8).
inline constexpr size_t kMinIdentityDigits = 8;
inline constexpr size_t kMaxIdentityDigits = 16;
// The longest current directory: "X:\" and the 64 bytes INT 21h function 47h gives.
inline constexpr size_t kMaxDirectoryBytes = 67;

// Exit codes the bridge answers with when petrel did not give one.
inline constexpr int kExitRefused = 251;  // the request was refused, petrel not run
inline constexpr int kExitNotRun = 252;   // petrel could not be run or was killed

struct Request {
  std::string identity;          // 8 to 16 upper-case hexadecimal digits
  int waitSeconds = 0;           // how long the DOS side waits, 1..999
  std::string currentDirectory;  // "C:\QBBS" as DOS reports it
  std::string tail;              // the command tail, bytes as given
};

// The identity of a request (or of an answer, which starts the same way), when its
// first two lines hold one. Without it no answer can reach the DOS side.
std::optional<std::string> RequestIdentity(std::string_view file);

// What is wrong with a request file; RequestFaultWords says it in plain words.
enum class RequestProblem {
  kTooLong,       // longer than kMaxRequestBytes
  kNoIdentity,    // its first two lines hold no magic and identity
  kNotFiveLines,  // not five lines, each ending in CR LF
  kBadWait,       // the wait is not 1 to 999
  kBadDirectory,  // the current directory is not "X:\..." of at most kMaxDirectoryBytes
  kTailTooLong,   // the command tail is longer than kMaxTailBytes
  kControlByte,   // the command tail holds a control byte other than a tab
};
struct RequestFault {
  RequestProblem problem;
  std::optional<std::string> identity;  // when its first two lines hold one all the same
  unsigned char controlByte = 0;        // kControlByte: the first one
};
std::string RequestFaultWords(const RequestFault& fault);

// Parses a whole request file.
platform::Result<Request, RequestFault> ParseRequest(std::string_view file);

// The parameters of a command tail, split at runs of blanks and tabs.
std::vector<std::string> SplitTail(std::string_view tail);

// The answer file: header (magic, identity, exit code in three digits, each line
// ending CR LF) and the screen bytes after it.
std::string FormatAnswer(std::string_view identity, int exitCode, std::string_view screen);

// petrel's transcript (UTF-8, "\n" line ends) as the CP437 bytes DOS shows: each
// glyph its CP437 byte, "\n" as CR LF, anything without a CP437 glyph as "?".
std::string TranscriptToCp437(std::string_view transcript);

}  // namespace bridge
