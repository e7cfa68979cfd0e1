#include "generator/generator_driver.h"

#include "common/configuration_directory.h"
#include "common/counted_text.h"
#include "common/directory_text.h"
#include "common/file_search.h"
#include "common/path_diagnostics.h"
#include "common/run_time_error.h"
#include "common/screen.h"
#include "generator/alias_combined_files.h"
#include "generator/call_facts.h"
#include "generator/caller_data_reader.h"
#include "generator/exit_info_file.h"
#include "generator/qbbs_config_reader.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_text.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

namespace generator {

using namespace records;
using namespace common;

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool gPauses = true;

// The three seconds in which the sysop or caller reads what the run showed; left out
// when whoever shows the screen keeps it up itself.
void Pause() {
  if (gPauses) WaitMilliseconds(3000);
}

// The credit lines name the project, not a person; there is no FIDO address or
// support line to give, so those say "none".
void Banner() {
  ScreenWriteLine("      ]-=(Petrel Corvid Utilities For TAG BBS Systems)=-[");
  // The last character is code page 437's 0xE1.
  ScreenWriteLine("                         Version 1.0\xE1");
  ScreenWriteLine();
  ScreenWriteLine();
  ScreenWriteLine("    Author......  The Petrel developers");
  ScreenWriteLine("    BBS Name....  Petrel Support Board");
  ScreenWriteLine("    FIDO Address  none");
  ScreenWriteLine("    BBS Phone...  none");
  ScreenWriteLine();
}

void SummaryLine(std::string_view label, std::string_view value) {
  ScreenWriteLine(std::string(label) + std::string(value));
}

// The lines on standard error of a failure whose screen message names a directory
// parameter's file: the missing parameters, where the file's DOS path led, and the
// hint for a path of this machine given as the parameter.
void NoteMissingFile(size_t given, const std::string& dosPath, const std::string& parameter,
                     std::string_view role, std::string_view example) {
  NoteMissingParameters(given);
  platform::WriteStderrLine(DosPathLine(dosPath));
  std::string hint = NativePathHint(parameter, role, example);
  if (!hint.empty()) platform::WriteStderrLine(hint);
}

}  // namespace

int32_t ParseWholeNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;  // no digits at all
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return 0;
    magnitude = magnitude * base + digit;
    if (magnitude >= (int64_t{1} << 31)) return 0;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::string Parameter(const std::vector<std::string>& params, size_t position) {
  if (position == 0 || position > params.size()) return {};
  return Cut255(params[position - 1]);
}

void SetPauses(bool on) { gPauses = on; }

constexpr size_t kParameterCount = 9;  // what the board passes

void NoteMissingParameters(size_t given) {
  if (given >= kParameterCount) return;
  std::string line = ProgramName() + ": started with ";
  if (given == 0) {
    line += "none of its 9 parameters; each was taken as empty";
  } else {
    line += std::to_string(given) + " of its 9 parameters; ";
    if (given == kParameterCount - 1) {
      line += "parameter 9 was taken as empty";
    } else if (given == kParameterCount - 2) {
      line += "parameters 8 and 9 were taken as empty";
    } else {
      line += "parameters " + std::to_string(given + 1) + " to 9 were taken as empty";
    }
  }
  platform::WriteStderrLine(line + " (petrel --help names them)");
}

namespace {

// The records of one call, each read or built once and kept until the run ends: TAG's
// records of the board and the caller, QUICKCFG.DAT's, and the drop files' records as
// they are written.
struct GeneratorRun {
  TagStatusRecord status{};
  TagUserRecord user{};
  QbbsConfigRecord qbbsConfig{};
  QbbsUserRecord qbbsUser{};
  QbbsExitInfoRecord exitInfo{};
  QbbsAliasRecord alias{};
  QbbsCombinedRecord combined{};
  TagMailScanRecord mailScan{};
};

}  // namespace

ErrorOr<int> RunGenerator(const std::vector<std::string>& params) {
  GeneratorRun run;
  // Parameters 1, 4, 5 and 6 have no effect.
  int32_t timeParameter = ParseWholeNumber(Parameter(params, 2));
  std::string userNumberText = Parameter(params, 3);
  int32_t userNumber = ParseWholeNumber(userNumberText);
  int32_t speedParameter = ParseWholeNumber(Parameter(params, 7));
  std::string systemDir = Parameter(params, 9);

  ClearScreen();
  MoveCursor(1, 2);
  Banner();

  std::string configDir = ConfigurationDirectory(params);
  systemDir = DirectoryText(systemDir);
  // Run by petrel-bridge, the configuration directory is the very one it checked, and
  // run by one that runs as root, nothing off the drives is read or written.
  KeepFilesOnDrivesWhenAsked();
  PETREL_TRY(PinCheckedConfigurationDirectory(configDir));

  // QUICKCFG.DAT is checked first: with both files missing only it is reported.
  std::string configPath = JoinDirectory(configDir, "QUICKCFG.DAT");
  if (!FileExists(configPath)) {
    StartTone(2000);
    ScreenWriteLine(configPath + " - Does Not Exist!.. -");
    ScreenWriteLine("Check The Path.. Or Make Sure You Have Executed The");
    ScreenWriteLine("Petrelset Program.. QUICKCFG.DAT Contains Need Information!");
    // Before the pause, so that they show on a terminal while the screen does.
    NoteMissingFile(params.size(), configPath, Parameter(params, 8), "parameter 8", "C:\\QBBS");
    Pause();
    StopTone();
    return kExitNoBoardConfig;
  }
  std::string statusPath = JoinDirectory(systemDir, "STATUS.DAT");
  if (!FileExists(statusPath)) {
    StartTone(2000);
    ScreenWriteLine(statusPath + " Does Not Exist!.. Check Path And Try Again");
    NoteMissingFile(params.size(), statusPath, Parameter(params, 9), "parameter 9", "C:\\TAG");
    Pause();
    StopTone();
    return kExitNoStatus;
  }

  ScreenWriteLine("          Collecting System And User Information");
  std::string whyNot;
  bool callerRead =
      PETREL_TRY(ReadCallerData(run.status, run.user, systemDir, userNumber, &whyNot));
  if (!callerRead) {
    ScreenWriteLine("    Problems Reading System Files.. Run CheckDisk and Contact Author");
    NoteMissingParameters(params.size());
    platform::WriteStderrLine(ProgramName() + ": the caller cannot be read: " + whyNot);
    Pause();
    return kExitNoCaller;
  }

  platform::InputStream callerLog = PETREL_TRY(OpenCallerLog(run.status));
  ScreenWriteLine("    Building  QBBS Files Needed For Corvid");
  PETREL_TRY(ReadQbbsConfig(run.qbbsConfig, configDir));
  int32_t connectSpeed = PETREL_TRY(
      SettleConnectSpeed(speedParameter, CallerLogKey(userNumberText), std::move(callerLog)));

  CallTexts texts;
  texts.lastOnDate = LastOnDateText(Get(run.user, TagUser::LastCallDate));
  texts.lastOnTime = LastOnTimeText(Get(run.user, TagUser::LastCallTime));
  texts.city = CityText(Get(run.user, TagUser::CityState));
  BuildQbbsUserRecord(run.qbbsUser, run.user, connectSpeed, texts);

  // The clock is read once: date and time of the same moment.
  platform::LocalDateTime now = platform::Now();
  BuildExitInfoRecord(run.exitInfo, run.status, run.user, run.qbbsUser, connectSpeed,
                      TimeLimit(timeParameter), LoginDateText(now), LoginTimeText(now));

  // The summary shows the records as they will be written. The connect speed line
  // shows the real speed; the 16-bit field holds it saturated (StoredConnectSpeed).
  QbbsSystemInfoRecord system = Get(run.exitInfo, QbbsExitInfo::SystemInfo);
  QbbsTimeLogRecord timeLog = Get(run.exitInfo, QbbsExitInfo::TimeLog);
  QbbsUserRecord written = UserPart(run.exitInfo);
  SummaryLine("    Connect Speed = ", std::to_string(connectSpeed));
  SummaryLine("    Last Caller   = ", Get(system, QbbsSystemInfo::LastCaller));
  SummaryLine("    Start Date    = ", Get(timeLog, QbbsTimeLog::StartDate));
  SummaryLine("    User Name     = ", Get(written, QbbsUser::Name));
  SummaryLine("    User City     = ", Get(written, QbbsUser::City));
  SummaryLine("    Home Phone    = ", Get(written, QbbsUser::HomePhone));
  SummaryLine("    Data Phone    = ", Get(written, QbbsUser::DataPhone));
  SummaryLine("    Security Level= ", std::to_string(Get(written, QbbsUser::SecurityLevel)));
  SummaryLine("    Last Date On  = ", Get(written, QbbsUser::LastDateOn));
  SummaryLine("    Last Time On  = ", Get(written, QbbsUser::LastTimeOn));
  SummaryLine("    Time Left     = ",
              std::to_string(static_cast<int16_t>(Get(run.exitInfo, QbbsExitInfo::TimeLimit))));
  SummaryLine("    Alias Pointer = ", std::to_string(Get(written, QbbsUser::AliasPointer)));

  PETREL_TRY(ReadMailScanRecord(run.mailScan, run.status, Get(run.user, TagUser::UserNumber)));
  BuildCombinedRecord(run.combined, run.mailScan);
  BuildAliasRecord(run.alias, run.user);

  // MessageBasePath names a directory. One written by another tool, or a path of 66
  // characters cut by the converter, may lack its trailing "\": it gets one, as the
  // directory parameters do, so the files go into that directory and not beside it.
  // The path ends at its first NUL (a tool that pads the field with NULs, or leaves
  // a name after one); an empty path stays empty (the current directory).
  std::string messageBasePath(platform::UpToNul(Get(run.qbbsConfig, QbbsConfig::MessageBasePath)));
  if (!messageBasePath.empty()) messageBasePath = DirectoryText(messageBasePath);

  // Nothing has been written before this point. Each file is built whole in memory
  // and closed before the next is opened.
  for (const std::string& dir : {configDir, messageBasePath}) {
    PETREL_TRY(WriteExitInfoFile(run.exitInfo, dir));
    PETREL_TRY(WriteAliasFile(run.alias, dir));
    PETREL_TRY(WriteCombinedFile(run.combined, dir));
  }

  SummaryLine("    Alias Name    = ", Get(run.alias, QbbsAlias::Alias));
  ScreenWriteLine("    EXITINFO.BBS, ALIAS.BBS, And COMBINED.BBS Files Written");
  Pause();
  return kExitWritten;
}

}  // namespace generator
