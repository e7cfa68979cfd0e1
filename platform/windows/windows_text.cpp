// Texts between the programs and Windows: UTF-8, UTF-16, code page 437, and the
// Windows errors as DOS numbers.
#include "platform/windows/windows_text.h"

#include <windows.h>

#include "platform/dos_errors.h"

namespace platform {

namespace {

// Converts in two calls, the first only to learn the length. The text's size is passed explicitly,
// so it needs no closing null, none is counted in the result, and nulls inside the text are kept.
// Empty input returns early because the API refuses a length of 0.
std::wstring WideFrom(UINT codePage, std::string_view text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string BytesFrom(UINT codePage, std::wstring_view text) {
  if (text.empty()) return std::string();
  BOOL lossy = FALSE;
  // For CP_UTF8 the API demands null for both the fallback character and the lossy flag, and fails
  // with anything else.
  BOOL* lossyOut = codePage == CP_UTF8 ? nullptr : &lossy;
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              fallback, lossyOut);
  if (n <= 0) return std::string();
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                      fallback, lossyOut);
  return bytes;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) { return WideFrom(CP_UTF8, text); }
std::string Utf8FromWide(std::wstring_view text) { return BytesFrom(CP_UTF8, text); }

std::string Utf8FromCp437(std::string_view bytes) {
  bool plain = true;
  // The cast matters where char is signed: byte 0x80 would otherwise be -128 and pass as plain.
  // Plain text is the same in both encodings and skips the conversion.
  for (char c : bytes) plain = plain && static_cast<unsigned char>(c) < 0x80;
  if (plain) return std::string(bytes);
  return Utf8FromWide(WideFrom(437, bytes));
}

std::string Cp437FromUtf8(std::string_view text) {
  bool plain = true;
  for (char c : text) plain = plain && static_cast<unsigned char>(c) < 0x80;
  if (plain) return std::string(text);
  // There is no direct conversion between two code pages, so the text goes through UTF-16.
  return BytesFrom(437, WideFromUtf8(text));
}

std::string Cp437FromWide(std::wstring_view text, char missing) {
  // Each byte's character, and the way back; a character of no byte is `missing`, never
  // the look-alike that a best-fit conversion would give.
  static const std::wstring kCharacters = [] {
    std::string all(256, '\0');
    for (size_t b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    // Built once, on first use; a character's position in the string is its byte, so "A" stands at
    // 65.
    return WideFrom(437, all);
  }();
  std::string bytes;
  for (wchar_t c : text) {
    // If the table did not come out at exactly 256 characters, positions would no longer be bytes,
    // so every character then becomes `missing`. A character outside the basic plane is two UTF-16
    // units and gives `missing` twice.
    size_t at = kCharacters.size() == 256 ? kCharacters.find(c) : std::wstring::npos;
    bytes += at != std::wstring::npos ? static_cast<char>(at) : missing;
  }
  return bytes;
}

std::wstring ApiPath(std::string_view nativePath) {
  std::wstring wide = WideFromUtf8(nativePath);
  // This test must come before the next: a prefixed path also starts with two backslashes and
  // would be taken for a network share. It also makes a second pass over an already converted path
  // harmless.
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  return L"\\\\?\\" + wide;
}

namespace {

// The mapping shared by transfers and opens. The 0 of the default case means that no number fits;
// both callers tell it from success by looking at the Windows error itself, then choose their own
// fallback.
int CommonDosError(uint32_t error) {
  switch (error) {
    case ERROR_SUCCESS: return kOk;
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANNOT_MAKE:
    case ERROR_DELETE_PENDING: return kAccessDenied;
    case ERROR_WRITE_PROTECT: return kWriteProtected;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return kDiskFull;
    case ERROR_INVALID_HANDLE: return kFileNotOpen;
    default: return 0;
  }
}

}  // namespace

int DosErrorFromWindowsError(uint32_t error, bool writing) {
  int dos = CommonDosError(error);
  if (dos != 0 || error == ERROR_SUCCESS) return dos;
  // For example, ERROR_CRC has no case above, so it becomes a write fault or a read fault
  // according to the direction.
  return writing ? kWriteFault : kReadFault;
}

int DosErrorFromWindowsOpenError(uint32_t error) {
  int dos = CommonDosError(error);
  if (dos != 0 || error == ERROR_SUCCESS) return dos;
  return kAccessDenied;
}

std::string WindowsReason(uint32_t error) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the API stores a pointer of its own in `buffer`, hence the
  // cast of its address, and the memory must go back through LocalFree. Inserts are ignored
  // because no arguments are passed for a message's "%1".
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0 || buffer == nullptr) {
    // A system without the US English messages fails the first call; language 0 lets Windows pick
    // one it has.
    n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  }
  std::string text;
  if (n != 0 && buffer != nullptr) text = Utf8FromWide(std::wstring_view(buffer, n));
  if (buffer != nullptr) LocalFree(buffer);
  // System messages usually end in a period and a line break: "Access is denied.\r\n" becomes
  // "Access is denied", ready to stand inside a longer sentence.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  // Reached when neither call found a message or trimming left nothing, so the caller always gets
  // some text.
  if (text.empty()) text = "Windows error " + std::to_string(error);
  return text;
}

}  // namespace platform
