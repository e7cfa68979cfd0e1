/*
 * Builds the --help text from a description shared by all platforms and an example chosen at
 * compile time.
 */
#include "converter/petrelset_usage.h"

#include <string_view>

#include "common/cli_conventions.h"

namespace converter {

using namespace common;

namespace {

// The file names and exit codes are plain text that nothing ties to the builders, so a change to
// what they read or write must be repeated here.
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

#ifdef _WIN32
// In a Command Prompt, typing the two answers.
constexpr std::string_view kPetrelsetExample =
    "\n"
    "Examples, in a Command Prompt (then answer C:\\TAG and C:\\QBBS\\MSGBASE):\n"
    "    set PETREL_DRIVES=C=D:\\BBS\n"
    "    cd /d D:\\BBS\\QBBS\n"
    "    C:\\Petrel\\petrelset.exe\n";
#else
// The backslashes pass through two layers of escapes: four in this literal show as two, which
// printf turns into one, so the first answer comes out as C:\TAG. Likewise \\n shows as \n, which
// printf makes the line end after each answer.
constexpr std::string_view kPetrelsetExample =
    "\n"
    "Examples, in bash (the answers piped in, one a line):\n"
    "    cd /srv/bbs/QBBS\n"
    "    printf 'C:\\\\TAG\\nC:\\\\QBBS\\\\MSGBASE\\n' | PETREL_DRIVES=C=/srv/bbs petrelset\n";
#endif

}  // namespace

std::string PetrelsetUsage() { return ProgramUsage(kPetrelsetUsage, kPetrelsetExample); }

}  // namespace converter
