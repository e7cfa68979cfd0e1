// DOS wildcards, "*" and "?", the same on every side.
#pragma once

#include <string_view>

namespace platform {

// True when the text holds a DOS wildcard, "*" or "?".
bool HasWildcard(std::string_view text);
// DOS wildcard match of one name against one pattern, ignoring ASCII case: "*" any
// run, "?" any one character (also none at the end of the name or the extension, as
// in DOS: "FILE????" matches "FILE"); "*.*" matches every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace platform
