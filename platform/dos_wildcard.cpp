// DOS wildcard matching of one name against one pattern, the same on every host.
#include "platform/dos_wildcard.h"

#include "platform/ascii_case.h"

namespace platform {

namespace {

// One part (name or extension) against its pattern: "*" any run, "?" any one
// character; "?" at the end of the part may also match nothing, as in DOS
// ("FILE????" matches "FILE").
bool MatchPart(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0;
  size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

// Name and extension: split at the last ".". "." and ".." are names without extension.
void SplitName(std::string_view name, std::string_view& base, std::string_view& ext) {
  size_t dot = name.rfind('.');
  if (name == "." || name == ".." || dot == std::string_view::npos) {
    base = name;
    ext = std::string_view();
    return;
  }
  base = name.substr(0, dot);
  ext = name.substr(dot + 1);
}

}  // namespace

bool HasWildcard(std::string_view s) {
  return s.find('*') != std::string_view::npos || s.find('?') != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (!HasWildcard(pattern)) return EqualIgnoringCase(pattern, name);
  std::string_view pBase, pExt, nBase, nExt;
  SplitName(pattern, pBase, pExt);
  SplitName(name, nBase, nExt);
  return MatchPart(pBase, nBase) && MatchPart(pExt, nExt);
}

}  // namespace platform
