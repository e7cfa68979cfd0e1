// What a platform answer holds, for the checks of a table of cases: its DOS error
// number (0 when it succeeded), and where a DOS path resolved to, or why it led nowhere
// ("error 3: invalid drive Q: ..."), so that a case that fails says which it was.
#pragma once

#include <string>

#include "platform/dos_path.h"
#include "platform/result.h"

namespace testing_support {

template <typename T> int DosErrorOf(const platform::Result<T>& answer) {
  return answer.ok() ? 0 : answer.failure().dosError;
}

inline std::string NativePathOf(const platform::Result<platform::ResolvedPath>& resolved) {
  if (resolved.ok()) return resolved.value().nativePath;
  return "error " + std::to_string(resolved.failure().dosError) + ": " + resolved.failure().reason;
}

}  // namespace testing_support
