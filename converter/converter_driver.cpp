#include "converter/converter_driver.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/counted_text.h"
#include "common/directory_text.h"
#include "common/file_search.h"
#include "common/path_diagnostics.h"
#include "common/screen.h"
#include "converter/file_area_config.h"
#include "converter/limits_file.h"
#include "converter/message_area_config.h"
#include "converter/qbbs_config_builder.h"
#include "converter/tag_files.h"
#include "platform/console.h"
#include "platform/drive_table.h"
#include "records/mboards_dat.h"
#include "records/modem_dat.h"

namespace converter {

using namespace records;
using namespace common;

namespace {

constexpr uint16_t kMessagePause = 2000;

// A refused answer: the message in yellow on black on a cleared screen, then the
// pause. The colours stay yellow on black for the rest of the run. The diagnostic
// lines go to standard error (the empty ones are none).
void ShowRefusal(std::string_view line1, std::string_view line2 = {},
                 std::initializer_list<std::string> diagnostics = {}) {
  ClearScreen();
  SetTextColour(14);
  SetBackgroundColour(0);
  ScreenWriteLine(line1);
  if (!line2.empty()) ScreenWriteLine(line2);
  // Before the pause, so that they show on a terminal until the screen is cleared.
  for (const std::string& line : diagnostics)
    if (!line.empty()) platform::WriteStderrLine(line);
  WaitMilliseconds(kMessagePause);
}

// One of the two questions of the dialogue: the prompt, the refusal of a blank answer
// (one or two lines), the file the directory must hold (only looked for, never
// opened), what a directory without it is told, and the example a Linux path is
// answered with.
struct DirectoryQuestion {
  std::string_view prompt;
  std::string_view blankLine1, blankLine2;
  std::string_view requiredFile;
  std::string_view lacksFile;  // after the directory: " Does Not Contain ..".
  std::string_view example;
};

constexpr DirectoryQuestion kSystemDirQuestion = {
    "Please Enter Path To STATUS.DAT =-> ",
    "Please Enter  A Path To STATUS.DAT .. And I Know It Ain't BLANK!",
    {},
    "STATUS.DAT",
    " Does Not Contain STATUS.DAT..",
    "C:\\TAG",
};
constexpr DirectoryQuestion kMessageBaseDirQuestion = {
    "Please Enter Path To Your Hudson Message Base =-> ",
    "Please Enter Path To Hudson Base And I Know It Ain't BLANK!",
    "Please Check Path For MsgInfo.Dat And Try Again..",
    "MSGINFO.BBS",
    " Does Not Contain Hudson Base Files..",
    "C:\\QBBS\\MSGBASE",
};

// Asks until the answer is a directory that holds the question's file; the answer
// upper case, with "\" for "/" and one "\" at the end.
std::string AskDirectory(const DirectoryQuestion& question) {
  for (;;) {
    ClearScreen();
    ScreenWrite(question.prompt);
    std::string dir = InputLine();
    if (dir.empty()) {
      ShowRefusal(question.blankLine1, question.blankLine2);
      continue;
    }
    const std::string typed = dir;
    dir = DirectoryText(Backslashes(dir));  // checked, compared and stored with "\"
    const std::string hint = NativePathHint(typed, "the answer", question.example);
    if (!DirExists(dir)) {
      ShowRefusal(dir + " Is an Invalid Directory Please Try Again!", {}, {DosPathLine(dir), hint});
      continue;
    }
    const std::string required = Cut255(JoinDirectory(dir, question.requiredFile));
    if (!FileExists(required)) {
      ShowRefusal(dir + std::string(question.lacksFile) + "Check and Try Again!", {},
                  {DosPathLine(required), hint});
      continue;
    }
    return dir;
  }
}

// TAG's files are opened for reading only (the board's files are never put at risk,
// and a read-only board directory works); they stay open until the run ends.
ErrorOr<void> OpenTagFiles(ConverterRun& run) {
  const platform::RecordFile statusFile =
      PETREL_TRY_AT(FaultAddress::kTagStatusOpen,
                    platform::OpenRecordFile(Cut255(JoinDirectory(run.systemDir, "STATUS.DAT")),
                                             TagStatus::Size));
  PETREL_TRY_AT(FaultAddress::kTagStatusRead, platform::ReadRecord(statusFile, 0, run.status));

  std::string modemPath = TagFileDosPath(run, "MODEM.DAT");
  std::string boardsPath = TagFileDosPath(run, "MBOARDS.DAT");
  std::string usersPath = TagFileDosPath(run, "USER.LST");
  run.messageBoardFile = PETREL_TRY_AT(FaultAddress::kMessageBoardsOpen,
                                       platform::OpenRecordFile(boardsPath, TagMessageBoard::Size));
  run.modemFile =
      PETREL_TRY_AT(FaultAddress::kModemOpen, platform::OpenRecordFile(modemPath, TagModem::Size));
  run.userFile = PETREL_TRY_AT(FaultAddress::kUserListOpen,
                               platform::OpenRecordFile(usersPath, TagUser::Size));
  // MSGINFO.BBS is only looked for, but no output may replace it either.
  platform::NoteInputFile(Cut255(JoinDirectory(run.messageBaseDir, "MSGINFO.BBS")));
  return {};
}

// The run after start-up: the dialogue, TAG's files, the four builders and the report.
// A failure comes back as its fault, for the one stop.
ErrorOr<void> Convert() {
  // The run's state: settled by the dialogue, filled as TAG's files are read, and
  // handed to the builders; it lives until the run ends, and its files close with it.
  ConverterRun run;
  platform::Result<std::string> current = platform::CurrentDosDirectory();
  std::string currentDirectory = current.ok() ? current.value() : std::string();

  run.systemDir = AskDirectory(kSystemDirQuestion);
  run.messageBaseDir = AskDirectory(kMessageBaseDirQuestion);
  // The message base is kept in QUICKCFG.DAT as given, as the board's programs keep
  // it, for petrel to find on every call; one that is not full is found from where
  // petrel runs, and a line says so.
  std::string relative = StoredPathLine(run.messageBaseDir, " and is stored as given");
  if (!relative.empty()) platform::WriteStderrLine(relative);
  run.startDir = StartDirectory(currentDirectory);

  PETREL_TRY(OpenTagFiles(run));

  PETREL_TRY(BuildQbbsConfig(run));
  PETREL_TRY(BuildMessageAreaConfig(run));
  PETREL_TRY(BuildFileAreaConfig(run));
  PETREL_TRY(BuildLimitsFile(run));

  ScreenWriteLine();
  ScreenWriteLine("Conversion Complete.. QuickBBS Information Used :");
  ScreenWriteLine("    Version                                  =  2.75");
  return {};
}

}  // namespace

std::string InputLine() {
  std::string text;
  // A key typed ahead of the prompt is thrown away (one key; both halves of an
  // extended key, so its scan code does not turn up as a typed character). Piped
  // keys are never typed ahead, so piped answers lose nothing.
  if (KeyTypedAhead()) {
    if (GetKeyCode() == 0) GetKeyCode();
  }
  for (;;) {
    if (!KeyWaiting()) {
      WaitMilliseconds(5);  // poll the keyboard without spinning
      continue;
    }
    uint8_t key = GetKeyCode();
    if (key == 13) break;
    if (key == 8) {
      if (!text.empty()) {
        text.pop_back();
        ScreenWrite("\b \b");
      }
      continue;
    }
    if (key == 0) {
      GetKeyCode();  // the scan code of an extended key; both are ignored
      continue;
    }
    char c = static_cast<char>(key);
    if (text.size() < kMaxText) text.push_back(c);
    ScreenWrite(std::string_view(&c, 1));
  }
  return text;
}

bool DirExists(std::string_view path) {
  return FileExists(JoinDirectory(WithTrailingBackslash(path), "*.*"));
}

std::string StartDirectory(std::string_view currentDirectory) {
  return WithTrailingBackslash255(currentDirectory);
}

ErrorOr<int> RunConverter() {
  PETREL_TRY(Convert());
  return 0;
}

}  // namespace converter
