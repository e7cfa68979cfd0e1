/*
 * Turns each TAG file board into one QuickBBS file area and pads the output with empty areas. The
 * builder reads a board, has it converted in memory and appends the result, so area order follows
 * board order. Both user records come from the run state, which BuildQbbsConfig fills earlier in
 * Convert; without that they would still be zero here.
 */
#include "converter/file_area_config.h"

#include "common/directory_text.h"
#include "common/screen.h"
#include "converter/tag_board_fields.h"
#include "converter/tag_files.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"

namespace converter {

using namespace records;
using namespace common;

void FillFileArea(QbbsFileAreaRecord& area, const TagFileBoardRecord& board,
                  const TagUserRecord& userZero, const TagUserRecord& userOne) {
  namespace A = QbbsFileArea;
  namespace F = TagFileBoard;
  area.fill(0);
  Set(area, A::FileAreaName, RemoveColourCodes(Get(board, F::BoardName)));
  std::string dir = Get(board, F::BoardDir);
  Set(area, A::Dir67, dir);
  Set(area, A::Dir134, dir);
  // The sense is inverted: an option byte of 0x05 has bit 0 set and stores false, while 0x04
  // stores true.
  Set(area, A::Bool201, (Get(board, F::OptionSet) & 0x01) == 0);
  bool bit131 = (Get(board, F::Byte131) & 0x01) != 0;
  Set(area, A::Bool202, bit131);
  Set(area, A::Bool203, bit131);
  QbbsAccess access;
  LetterAccess(access, Get(board, F::SecurityLevel),
               static_cast<char>(Get(board, F::AccessLetter)));
  Set(area, A::Access204, access);
  // Offsets 216 and 210 are easy to swap: user record 1, the sysop, goes to 216 and record 0, the
  // new-user template, to 210.
  ConvertAccess(access, Get(userOne, TagUser::SecurityLevel), GetFlagLetters(userOne));
  Set(area, A::Access216, access);
  ConvertAccess(access, Get(userZero, TagUser::SecurityLevel), GetFlagLetters(userZero));
  Set(area, A::Access210, access);
}

ErrorOr<void> BuildFileAreaConfig(ConverterRun& run) {
  platform::OutputFile file = PETREL_TRY_AT(
      FaultAddress::kFileAreaConfigCreate,
      platform::CreateOutputFile(JoinDirectory(run.startDir, "FILECFG.DAT"), QbbsFileArea::Size));
  // FBOARDS.DAT found nowhere fails here with error 2; FILECFG.DAT, prepared above, is
  // then left as it was (or absent).
  const platform::RecordFile boards = PETREL_TRY_AT(
      FaultAddress::kFileBoardsOpen,
      platform::OpenRecordFile(TagFileDosPath(run, "FBOARDS.DAT"), TagFileBoard::Size));
  ScreenWriteLine();
  ScreenWriteLine("Building FILECFG.DAT.......");

  TagFileBoardRecord board;
  QbbsFileAreaRecord area;
  uint64_t count = PETREL_TRY(CountRecords(boards));
  for (uint64_t i = 0; i < count; ++i) {
    PETREL_TRY_AT(FaultAddress::kFileBoardRead, platform::ReadRecord(boards, i, board));
    FillFileArea(area, board, run.newUserTemplate, run.sysop);
    platform::WriteNextRecord(file, area);
  }
  static const QbbsFileAreaRecord kEmpty{};
  // With 180 boards this adds 20 empty areas; with 200 or more the loop does not run and the file
  // holds one area per board.
  for (uint64_t i = count; i < QbbsFileArea::MinimumCount; ++i)
    platform::WriteNextRecord(file, kEmpty);
  PETREL_TRY_AT(FaultAddress::kFileAreaConfigClose, platform::CloseOutputFile(file));
  return {};
}

}  // namespace converter
