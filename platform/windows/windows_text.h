// Texts between the programs and Windows, used inside platform/ only: a Windows path
// is kept as UTF-8 (nativePath) and handed to the wide API with the "\\?\" prefix;
// a DOS name's bytes are code page 437; Windows errors become DOS error numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// Code page 437 bytes (a DOS name) as UTF-8, and back ('?' for what 437 lacks).
std::string Utf8FromCp437(std::string_view bytes);
std::string Cp437FromUtf8(std::string_view text);
// UTF-16 as code page 437 bytes, exactly: each character code page 437 has is its byte
// (the controls below 32 and 127 as themselves), any other character is `missing`.
std::string Cp437FromWide(std::wstring_view text, char missing);

// A full Windows path ("D:\BBS\X", "\\server\share\X") as the wide API takes it
// without its own rewriting: "\\?\D:\BBS\X", "\\?\UNC\server\share\X". A name is
// then taken as it is: no device names, no trailing dots cut, no 260-character limit.
std::wstring ApiPath(std::string_view nativePath);

// A Windows error (GetLastError) as a DOS number; `writing` selects 160 rather than
// 161 for a transfer that failed without a number of its own.
int DosErrorFromWindowsError(uint32_t error, bool writing);
// For a failed open or create: what has no DOS number is access denied (5).
int DosErrorFromWindowsOpenError(uint32_t error);
// Windows' own words for the error, in one line.
std::string WindowsReason(uint32_t error);

}  // namespace platform
