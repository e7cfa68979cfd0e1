#include "tests/fuzz/fuzz_program_runs.h"

#include <filesystem>

#include "tests/fuzz/fuzz_support.h"

namespace fuzz_boards {

const std::vector<BoardFile> kTagFiles = {
    {"TAG/STATUS.DAT"},       {"TAG/DATA/USER.LST"},    {"QBBS/QUICKCFG.DAT"},
    {"TAG/DATA/MZSCAN.DAT"},  {"TAG/DATA/Callers.Log"}, {"TAG/DATA/MODEM.DAT"},
    {"TAG/DATA/MBOARDS.DAT"}, {"TAG/DATA/FBOARDS.DAT"},
};

std::map<std::string, std::string> WriteBoard(const std::string& root,
                                              const std::vector<std::string>& parts,
                                              bool withBoardConfig) {
  fuzz_support::EmptyDirectory(root);
  std::error_code ec;
  for (const char* dir : {"/QBBS", "/TAG/DATA", "/HUDSON"})
    std::filesystem::create_directories(root + dir, ec);
  std::map<std::string, std::string> written;
  for (size_t i = 0; i < kTagFiles.size(); ++i) {
    if (i + 1 >= parts.size()) break;
    std::string name = kTagFiles[i].nativePath;
    if (name == "QBBS/QUICKCFG.DAT" && !withBoardConfig) continue;
    fuzz_support::WriteBytes(root + "/" + name, parts[i + 1]);
    written[name] = parts[i + 1];
  }
  fuzz_support::WriteBytes(root + "/HUDSON/MSGINFO.BBS", "");
  written["HUDSON/MSGINFO.BBS"] = "";
  return written;
}

void CheckBoardUntouched(const std::string& root,
                         const std::map<std::string, std::string>& before) {
  for (const auto& [name, bytes] : before) {
    bool exists = false;
    std::string now = fuzz_support::ReadBytes(root + "/" + name, &exists);
    if (!exists) fuzz_support::Finding("the board's " + name + " is gone");
    if (now != bytes) fuzz_support::Finding("the board's " + name + " was changed");
  }
}

}  // namespace fuzz_boards
