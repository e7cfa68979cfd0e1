/*
 * Keeps petrel's help text as two compile-time constants, which PetrelUsage hands to ProgramUsage
 * in reading order: the call, parameters and exit codes first, then the files and examples. The
 * text is plain data that nothing here checks against the run, so a change to the parameter
 * positions or to the exit codes in generator_driver.h has to be repeated here by hand.
 */
#include "generator/petrel_usage.h"

#include <string_view>

#include "common/cli_conventions.h"

namespace generator {

using namespace common;

namespace {

// Adjacent literals join with nothing between them, so each line needs its own \n or it runs into
// the next.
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

// The preprocessor picks the end of this single initializer, so each branch closes it with its own
// semicolon. Backslashes are doubled: C:\\QBBS prints as C:\QBBS.
constexpr std::string_view kPetrelFiles =
    "\n"
    "Files read: QUICKCFG.DAT (CONFIGDIR), STATUS.DAT (TAGDIR), and USER.LST,\n"
    "Callers.Log and MZSCAN.DAT (the data directories STATUS.DAT names).\n"
    "Files written: EXITINFO.BBS, ALIAS.BBS and COMBINED.BBS.\n"
    "\n"
#ifdef _WIN32
    "Examples, in a Command Prompt:\n"
    "    set PETREL_DRIVES=C=D:\\BBS\n"
    "    cd /d D:\\BBS\\QBBS\n"
    "    C:\\Petrel\\petrel.exe 1 60 2 x x x 14400 C:\\QBBS C:\\TAG\n";
#else
    "Examples, in bash (quote DOS paths, or write them with /: C:/QBBS):\n"
    "    cd /srv/bbs/QBBS\n"
    "    PETREL_DRIVES=C=/srv/bbs petrel 1 60 2 x x x 14400 'C:\\QBBS' 'C:\\TAG'\n";
#endif

}  // namespace

std::string PetrelUsage() { return ProgramUsage(kPetrelUsage, kPetrelFiles); }

}  // namespace generator
