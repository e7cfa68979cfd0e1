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
  std::string root;                     // native directory of the drive (or "/")
  std::vector<std::string> components;  // below the root, native spelling where they exist
  std::string nativePath;
  bool parentExists = false;
  std::string absoluteDosPath;  // as ResolvedPath::absoluteDosPath
};

// Against the process's current directory, and against an explicit one.
DosPathDetail ResolveDosPathDetail(std::string_view dosPath);
DosPathDetail ResolveDosPathDetail(std::string_view dosPath, std::string_view currentDosDirectory);

}  // namespace platform
