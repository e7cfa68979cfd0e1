/*
 * The directory rules build on one another: the 255-character form wraps the plain one, which ends
 * the text at its first NUL before looking at its last character.
 */
#include "common/directory_text.h"

#include "common/counted_text.h"
#include "platform/dos_text.h"

namespace common {

std::string JoinDirectory(std::string_view dir, std::string_view name) {
  std::string path(platform::UpToNul(dir));
  path += name;
  return path;
}

std::string Backslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string WithTrailingBackslash(std::string_view dir) {
  std::string text(platform::UpToNul(dir));
  // LastChar answers NUL for an empty text, so that too gets its backslash.
  if (LastChar(text) != "\\") text += '\\';
  return text;
}

std::string WithTrailingBackslash255(std::string_view dir) {
  // The outer cut drops a backslash that would be character 256.
  return Cut255(WithTrailingBackslash(Cut255(dir)));
}

std::string DirectoryText(std::string_view text) {
  return WithTrailingBackslash255(UpCaseStr(text));
}

}  // namespace common
