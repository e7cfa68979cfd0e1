// What the files of the DOS path layer give the rest of platform/ beyond dos_path.h:
// the resolution with the pieces the file layer, find-first and the pinned directory
// need, and the rules of DOS paths (the separators, the components, names as DOS reads
// them) that the drive table and the native sides apply too. Defined in
// dos_path.cpp; used inside platform/ only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_text.h"
#include "platform/result.h"

namespace platform {

// A DOS path resolved, with the drive's root and the components below it.
struct DosPathDetail {
  std::string root;                     // native directory of the drive (or "/")
  std::vector<std::string> components;  // below the root, native spelling where they exist
  std::string nativePath;
  bool parentExists = false;
};

// As ResolveDosPath (dos_path.h), against the process's current directory and against
// an explicit one.
Result<DosPathDetail> ResolveDosPathDetail(std::string_view dosPath);
Result<DosPathDetail> ResolveDosPathDetail(std::string_view dosPath,
                                           std::string_view currentDosDirectory);

// DOS takes "\\" and "/" alike between components.
constexpr std::string_view kDosSeparators = "\\/";
bool IsSeparator(char c);  // a DOS separator

// Splits a text into its components at any of `separators`, skipping empty ones:
// a DOS path at kDosSeparators, a native path at kNativeSeparators.
std::vector<std::string> SplitComponents(std::string_view text, std::string_view separators);
// Applies components to a stack of components below a root: "." stays, ".." goes up
// but never above the root.
void ApplyComponents(std::vector<std::string>& stack, const std::vector<std::string>& parts);
// A component as DOS reads a file name: without its trailing dots and blanks ("NAME."
// and "NAME " are "NAME"); "." and ".." as they are. Empty for one made only of dots
// and blanks, which names no file.
std::string DosName(std::string_view component);
// True for a name DOS (and Windows) keeps for a device in every directory, with any
// extension: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9, and
// COM and LPT with the superscript digit FDh ("²"), which Windows takes for one too.
bool IsDosDeviceName(std::string_view name);

}  // namespace platform
