// What the bridge's pieces of the Windows side share, inside platform/ only: a file
// or directory opened for its facts alone (never for its data, so nothing at a name
// can hold the open up), its identity and the path Windows itself gives the open
// object, and the event that a stop request sets.
#pragma once

#include <windows.h>

#include <string>

#include "platform/file_identity.h"

namespace platform {

// A full Windows path ("D:\BBS\X"), relative ones taken from the current directory;
// empty when there is none.
std::wstring FullWidePath(const std::string& nativePath);
// Opens what stands at `widePath` for its attributes only. With `followLinks` false
// a reparse point is opened itself, not what it leads to. INVALID_HANDLE_VALUE when
// nothing can be opened there (GetLastError says why).
HANDLE OpenForFacts(const std::wstring& widePath, bool followLinks);
// Volume serial number and file index, of an open file or of its information.
bool IdentityOf(HANDLE handle, FileIdentity& identity);
FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info);
// The path of the open object, every link on the way followed, as a native path
// ("D:\BBS\X", "\\server\share\X"); empty when Windows cannot say.
std::string FinalPathOf(HANDLE handle);
// The same in the wide API's form ("\\?\D:\BBS\X").
std::wstring FinalApiPathOf(HANDLE handle);
// Whether two Windows paths name the same place (ASCII letters without regard to
// case, as the file systems compare them).
bool SamePath(std::wstring_view a, std::wstring_view b);

// Removes what stands at `widePath` itself, through a handle opened on it without
// following a reparse point: never a directory, and never what a link that Windows
// follows by itself (wine, a Linux symbolic link) leads to; such a link is left
// where it is. ERROR_SUCCESS once removed; else Windows' error (access denied for a
// directory, or for what a link followed by itself leads to).
DWORD RemoveItself(const std::wstring& widePath);

// Set once a stop is asked for (stop_signal), for a wait_set to wake on.
HANDLE StopEvent();

}  // namespace platform
