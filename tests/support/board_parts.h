// A TAG board as one string of parts, the form the program-run fuzz targets and the
// differential runner share: part 0 is petrel's command line (or petrelset's answers),
// the parts after it TAG's files at fixed places below the board's root (drive C:).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace board_parts {

// The marker that separates the parts ("@@\n" is rare in the binary records, common
// enough for a mutator to keep or invent).
constexpr std::string_view kPartMarker = "@@\n";

// The input cut at each marker; at most `count` parts, the last one takes the rest.
// Parts that the input lacks are absent (the vector is shorter).
std::vector<std::string> SplitParts(std::string_view input, size_t count);
// The parts joined by the marker.
std::string JoinParts(const std::vector<std::string>& parts);

// The places of parts 1 to 8 below the board's root: STATUS.DAT, USER.LST,
// QUICKCFG.DAT, MZSCAN.DAT, Callers.Log, MODEM.DAT, MBOARDS.DAT, FBOARDS.DAT.
extern const std::vector<std::string> kTagFiles;
constexpr size_t kPartCount = 9;
constexpr size_t kBoardConfigPart = 3;

// Empties `root` and writes the parts into it (an absent part: no such file; the
// QUICKCFG.DAT part only `withBoardConfig`), with the directories C:\QBBS, C:\TAG\DATA
// and an empty Hudson base C:\HUDSON\MSGINFO.BBS. Answers the bytes written, path
// relative to root -> content; throws std::runtime_error when a file cannot be written.
std::map<std::string, std::string> WriteBoard(const std::string& root,
                                              const std::vector<std::string>& parts,
                                              bool withBoardConfig);

// Removes everything inside `dir`, keeping `dir`.
void EmptyDirectory(const std::string& dir);
// Writes the bytes, making the directories on the way; throws std::runtime_error.
void WriteBytes(const std::string& path, std::string_view bytes);
// The bytes of a file; `exists` tells whether it could be opened.
std::string ReadBytes(const std::string& path, bool* exists = nullptr);

// Every entry below `root`, by its path relative to it: a regular file's bytes, "<dir>"
// for a directory, "<other>" for anything else (a symbolic link included).
std::map<std::string, std::string> SnapshotTree(const std::string& root);

}  // namespace board_parts
