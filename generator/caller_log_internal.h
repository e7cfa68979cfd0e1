// The parts of the caller-log search, for its three files, its tests, the fuzz target
// and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "generator/caller_log_search.h"

namespace generator::caller_log {

constexpr uint8_t kCtrlC = 3, kLF = 10, kCR = 13, kCtrlS = 19, kCtrlT = 20, kCtrlU = 21,
                  kCtrlZ = 26;
constexpr size_t kMaxLine = 255;  // the characters kept of a line
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The line rules (caller_log_rules.cpp).
//
// The length of the control sequence at text[i] of text[0..n): what stripping removes
// there (fewer when the text ends first), 0 for any other character.
size_t SequenceAt(const uint8_t* text, size_t i, size_t n);
// False when no stripped line can hold the key: it is empty, longer than a line, or
// holds a CR, a Ctrl-Z or a lead byte.
bool KeyCanOccur(std::string_view key);
// Strips text[0..n) into out[0..n): the length left.
size_t StripText(const uint8_t* text, size_t n, char* out);
// One kept line (at most 255 characters, no CR): stripped, searched for the key, then
// for every marker in table order. True when it holds the key and a marker.
bool LineSetsSpeed(std::string_view kept, std::string_view key, int32_t& speed);
// The plain line-by-line reading of a log held in memory: the reference the block
// search is tested and fuzzed against.
int32_t FindConnectSpeedPlain(int32_t speedParameter, std::string_view key,
                              std::span<const uint8_t> log);

// The vector pass (caller_log_kernels.cpp). It flags every Ctrl-Z and every byte that
// may start the key: the key's first byte, followed by a byte below `below[1]` (as a
// signed byte: the leads among others) or by its second byte and then its third byte
// or a byte below `below[2]`. Past the key's end a place is open: 0x7F and below 127
// take any byte.
enum class Kernel { Best, Scalar, Sse2, Avx2, Avx512, Neon };
struct Pattern {
  uint8_t key[3];
  int8_t below[3];
};
Pattern PatternFor(std::string_view key);
// A 64-byte chunk at b + at holding flags, bit i for b[at + i].
struct Flagged {
  size_t at;
  uint64_t flags;
};
// The chunks at b + lo (lo = from, from + 64, ...) below `to` that hold flags (none at
// or past `to`), in order, into out[0..n) up to kBatch of them: n, with `from` moved to
// where it stopped (`to`, or past the last chunk reported). Out has room for kBatch + 1, since
// chunks are stored without a branch and counted when they hold a flag: a branch for
// each would be mispredicted in a log where flags are dense. Reads up to 130 bytes
// past `to`.
constexpr size_t kBatch = 32;
using FindFlags = size_t (*)(const uint8_t* b, size_t& from, size_t to, const Pattern& p,
                             Flagged* out);
FindFlags KernelFor(Kernel kernel);  // null when the processor cannot run it
inline bool KernelRuns(Kernel kernel) { return KernelFor(kernel) != nullptr; }

// The block driver (caller_log_search.cpp). `read` fills dst with up to n bytes of the
// log at `offset`, fewer only where the log ends. A log of the size given is searched
// from its end; a size of 0 (a stream of unknown size) reads it forward from its start.
// Blocks of blockSize (any size from 1 up) are read at its multiples, each with the 256
// bytes below and above.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* dst, size_t n)>;
// 192 KiB: a block stays in a core's cache between its copy and its scan, and the two
// blocks of the two threads reading the log at once stay under 1 MB.
constexpr size_t kBlockSize = 192 * 1024;
int32_t SearchLog(int32_t speedParameter, std::string_view key, const ReadAt& read, uint64_t size,
                  size_t blockSize, Kernel kernel = Kernel::Best);

}  // namespace generator::caller_log
