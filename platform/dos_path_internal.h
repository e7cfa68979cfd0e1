// The path resolution with the pieces the file layer and find-first need beyond
// ResolvedPath. Used inside platform/ only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DosPathDetail {
  int dosError = 0;                     // 3 for an invalid drive or no current drive
  std::string reason;                   // why, when dosError is set
  std::string root;                     // host directory of the drive (or "/")
  std::vector<std::string> components;  // below the root, host spelling where they exist
  std::string nativePath;
  bool parentExists = false;
};

DosPathDetail ResolveDosPathDetail(std::string_view dosPath);

}  // namespace platform
