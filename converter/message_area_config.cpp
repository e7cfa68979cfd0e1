#include "converter/message_area_config.h"

#include "common/counted_text.h"
#include "common/directory_text.h"
#include "common/screen.h"
#include "converter/tag_board_fields.h"
#include "converter/tag_files.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"

namespace converter {

using namespace records;
using namespace common;

void FillMessageArea(QbbsMessageAreaRecord& working, const TagMessageBoardRecord& board,
                     bool firstRecord, const TagStatusRecord& status,
                     const TagUserRecord& userOne) {
  namespace A = QbbsMessageArea;
  namespace M = TagMessageBoard;
  Set(working, A::AreaName, RemoveColourCodes(Get(board, M::BoardName)));
  switch (Get(board, M::BoardType)) {
    case 0: Set(working, A::AreaKind, 2); break;
    case 1: Set(working, A::AreaKind, 0); break;
    case 2: Set(working, A::AreaKind, 3); break;
    case 3: Set(working, A::AreaKind, 1); break;
    case 4: Set(working, A::AreaKind, 0); break;
    default: break;  // keeps the previous board's kind
  }
  if (firstRecord) Set(working, A::AreaKind, 2);
  Set(working, A::Bool42, Get(working, A::AreaKind) == 2);
  Set(working, A::Bool43, true);
  switch (Get(board, M::Byte228)) {
    case 0: Set(working, A::Byte44, 0); break;
    case 1:
    case 2: Set(working, A::Byte44, 1); break;
    default: break;  // keeps the previous board's value
  }
  uint8_t byte285 = Get(board, M::Byte285);
  Set(working, A::Byte45, byte285 >= 1 ? byte285 : Get(status, TagStatus::AddressZone));
  Set(working, A::Text46, RemoveColourCodes(Get(board, M::BoardText)));
  Set(working, A::Bool105, false);
  Set(working, A::Word106, Get(board, M::Word205));
  Set(working, A::Word108, Get(board, M::Word207));
  Set(working, A::Word110, Get(board, M::Word207));
  QbbsAccess access;
  LetterAccess(access, Get(board, M::FirstLevel), static_cast<char>(Get(board, M::FirstLetter)));
  Set(working, A::Access112, access);
  LetterAccess(access, Get(board, M::SecondLevel), static_cast<char>(Get(board, M::SecondLetter)));
  Set(working, A::Access118, access);
  ConvertAccess(access, Get(userOne, TagUser::SecurityLevel), GetFlagLetters(userOne));
  Set(working, A::Access124, access);
  Set(working, A::Access130, access);
}

// Case, blanks and NULs don't count in the comparison, and "/" is "\" (DOS takes
// either, and a sysop may type either into TAG's board editor).
std::string MessageBaseKey(std::string_view dir) { return UpCaseStr(Squeeze(Backslashes(dir))); }

bool InHudsonBase(const TagMessageBoardRecord& board, std::string_view baseKey) {
  if (Get(board, TagMessageBoard::BaseKind) != 2) return false;
  return Squeeze(UpCaseStr(Backslashes(Get(board, TagMessageBoard::BoardDir)))) == baseKey;
}

ErrorOr<void> BuildMessageAreaConfig(ConverterRun& run) {
  platform::OutputFile file = PETREL_TRY_AT(
      FaultAddress::kMessageAreaConfigCreate,
      platform::CreateOutputFile(JoinDirectory(run.startDir, "MSGCFG.DAT"), QbbsMessageArea::Size));
  ScreenWriteLine();
  ScreenWriteLine("Building MSGCFG.DAT.......");

  static const QbbsMessageAreaRecord kEmpty{};
  for (uint64_t k = 0; k < QbbsMessageArea::Count; ++k) platform::WriteRecordAt(file, k, kEmpty);

  std::string baseKey = MessageBaseKey(run.messageBaseDir);
  // One working record for all boards, zero before the first and never cleared.
  QbbsMessageAreaRecord working{};
  TagMessageBoardRecord board;
  uint64_t boards = PETREL_TRY(CountRecords(run.messageBoardFile));
  for (uint64_t i = 0; i < boards; ++i) {
    PETREL_TRY_AT(FaultAddress::kMessageAreaBoardRead,
                  platform::ReadRecord(run.messageBoardFile, i, board));
    FillMessageArea(working, board, i == 0, run.status, run.sysop);
    if (!InHudsonBase(board, baseKey)) continue;
    // The file has room for Hudson boards 1..200 only. A board numbered 0 or above
    // 200 is written nowhere: seeking to record -1 would fail, and a record past 199
    // would grow the file beyond the 200 areas the door expects.
    uint8_t number = Get(board, TagMessageBoard::HudsonBoard);
    if (number < 1 || number > QbbsMessageArea::Count) continue;
    platform::WriteRecordAt(file, number - 1u, working);
  }
  PETREL_TRY_AT(FaultAddress::kMessageAreaConfigClose, platform::CloseOutputFile(file));
  return {};
}

}  // namespace converter
