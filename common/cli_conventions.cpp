#include "common/cli_conventions.h"

#include <cstdio>
#include <string>

// The project's version, defined once in CMakeLists.txt (project VERSION).
#ifndef PETREL_VERSION
#error "PETREL_VERSION comes from the build (common/CMakeLists.txt)"
#endif

namespace {

constexpr std::string_view kDrivesNote =
    "Directories are DOS paths (C:\\QBBS\\). PETREL_DRIVES maps drive letters to host\n"
    "directories, entries X=HOSTDIR separated by ';' (e.g. PETREL_DRIVES=C=/srv/bbs);\n"
    "unset, it means C=/. Names are matched without regard to case.\n";

constexpr std::string_view kRunTimeErrors =
    "  N    run-time error N, a DOS error number: 2 file not found, 3 path not\n"
    "       found, 5 access denied, 100 read short, 101 disk full,\n"
    "       201 value out of range\n";

constexpr std::string_view kPetrelUsage =
    "Usage: petrel P1 TIME RECORD P4 P5 P6 SPEED CONFIGDIR TAGDIR\n"
    "\n"
    "Writes the QuickBBS drop files EXITINFO.BBS, ALIAS.BBS and COMBINED.BBS for the\n"
    "caller a TAG board names, first into CONFIGDIR and then into the message-base\n"
    "directory that QUICKCFG.DAT names. The board runs it before the Corvid door.\n"
    "\n"
    "Parameters, by position (1, 4, 5 and 6 are not used):\n"
    "  2  TIME       the caller's time limit in minutes\n"
    "  3  RECORD     the caller's record number in USER.LST, counted from 0; also\n"
    "                the key (#RECORD) looked for in Callers.Log\n"
    "  7  SPEED      connect speed in bits per second, 0 for a local caller; when not\n"
    "                0, the caller's last line in Callers.Log decides the speed\n"
    "  8  CONFIGDIR  the directory that holds QUICKCFG.DAT (where petrelset ran)\n"
    "  9  TAGDIR     the TAG system directory, which holds STATUS.DAT\n"
    "\n"
    "Exit codes:\n"
    "  0    the drop files were written\n"
    "  1    QUICKCFG.DAT is missing from CONFIGDIR\n"
    "  2    STATUS.DAT is missing from TAGDIR\n"
    "  3    the caller could not be read (no USER.LST, or RECORD out of range)\n"
    "  255  Ctrl-Break\n";

constexpr std::string_view kPetrelFiles =
    "\n"
    "Files read: QUICKCFG.DAT (CONFIGDIR), STATUS.DAT (TAGDIR), and USER.LST,\n"
    "Callers.Log and MZSCAN.DAT (the data directories STATUS.DAT names).\n"
    "Files written: EXITINFO.BBS, ALIAS.BBS and COMBINED.BBS.\n"
    "\n"
    "Example: petrel 1 60 2 x x x 14400 C:\\QBBS C:\\TAG\n";

constexpr std::string_view kPetrelsetUsage =
    "Usage: petrelset\n"
    "\n"
    "Converts a TAG board's configuration into the QuickBBS 2.75 configuration that\n"
    "the Corvid door reads. Run it once from the directory that is to hold that\n"
    "configuration. It asks for two directories, as DOS paths:\n"
    "  the TAG system directory, which holds STATUS.DAT\n"
    "  the Hudson message-base directory, which holds MSGINFO.BBS\n"
    "\n"
    "Files read (only read, never written): STATUS.DAT, MODEM.DAT, MBOARDS.DAT,\n"
    "FBOARDS.DAT and USER.LST, in the TAG system directory or the data directories\n"
    "STATUS.DAT names. MSGINFO.BBS is only looked for.\n"
    "Files written into the current directory: QUICKCFG.DAT, MSGCFG.DAT, FILECFG.DAT\n"
    "and LIMITS.CTL.\n"
    "\n"
    "Exit codes:\n"
    "  0    the four files were written\n"
    "  255  Ctrl-Break, or the end of piped answers before both were given\n";

constexpr std::string_view kPetrelsetExample =
    "\n"
    "Example: cd /srv/bbs/QBBS && printf 'C:\\\\TAG\\nC:\\\\QBBS\\\\MSGBASE\\n' |\n"
    "         PETREL_DRIVES=C=/srv/bbs petrelset\n";

constexpr std::string_view kInspectUsage =
    "Usage: petrel-inspect FILE...\n"
    "\n"
    "Shows the main fields of the files petrelset and petrel write, so a sysop can see\n"
    "what the door gets. Files are host paths; they are recognised by name, without\n"
    "regard to case: QUICKCFG.DAT, MSGCFG.DAT, FILECFG.DAT, LIMITS.CTL, EXITINFO.BBS,\n"
    "ALIAS.BBS and COMBINED.BBS.\n"
    "\n"
    "Exit codes:\n"
    "  0    every file was shown\n"
    "  1    a file could not be read, was too short, or has a name not known\n"
    "  2    no file was named\n"
    "\n"
    "Example: petrel-inspect /srv/bbs/QBBS/EXITINFO.BBS /srv/bbs/QBBS/QUICKCFG.DAT\n";

}  // namespace

std::string_view PetrelVersion() { return PETREL_VERSION; }

std::string UsageText(std::string_view program) {
  std::string text;
  if (program == "petrel") {
    text.append(kPetrelUsage).append(kRunTimeErrors).append("\n").append(kDrivesNote);
    text.append(kPetrelFiles);
  } else if (program == "petrelset") {
    text.append(kPetrelsetUsage).append(kRunTimeErrors).append("\n").append(kDrivesNote);
    text.append(kPetrelsetExample);
  } else if (program == "petrel-inspect") {
    text.append(kInspectUsage);
  }
  return text;
}

std::string VersionText(std::string_view program) {
  std::string text(program);
  text.append(" (Petrel) ").append(PetrelVersion()).append("\n");
  return text;
}

bool HandleConventionalOptions(int argc, char** argv, std::string_view program) {
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) return false;
  std::string_view option = argv[1];
  std::string text;
  if (option == "--help") {
    text = UsageText(program);
  } else if (option == "--version") {
    text = VersionText(program);
  } else {
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return true;
}
