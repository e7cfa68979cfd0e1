// The boards of the program-run seeds, written from the test fixtures: the
// generator's tests' board (generator_fixtures) with a small Hudson base, file
// boards and caller log, and its variations (odd command lines and answers,
// directory texts with NULs and "/", short and missing files).
#include "tests/fuzz/fuzz_board_seeds.h"

#include <map>

#include "tests/generator/generator_fixtures.h"
#include "tests/support/board_parts.h"
#include "tests/support/tag_board.h"

namespace fuzz_seeds {

namespace {

using generator_fixtures::ByteVec;

std::string Str(const ByteVec& b) { return std::string(b.begin(), b.end()); }

// MODEM.DAT record 0.
std::string ModemBytes() { return Str(tag_board::ModemBytes({2, "ATZ", "ATH0", 19200})); }

// MBOARDS.DAT: three boards of the Hudson base.
std::string MessageBoardsBytes() {
  std::string out;
  for (int n = 1; n <= 3; ++n) {
    tag_board::MessageBoard b;
    b.name = "\0031Board " + std::to_string(n);
    b.type = static_cast<uint8_t>(n);
    b.kind = 2;
    b.number = static_cast<uint8_t>(n * 7);
    b.dir = n == 2 ? "c:\\hud son\\" : "C:\\HUDSON\\";
    b.text = "Text \0032of board";
    b.letter1 = 'C';
    b.letter2 = 'a';
    b.level1 = 20;
    b.level2 = 30;
    b.byte228 = static_cast<uint8_t>(n % 3);
    b.byte285 = static_cast<uint8_t>(n - 1);
    out += Str(tag_board::MessageBoardBytes(b));
  }
  return out;
}

// FBOARDS.DAT: two file boards.
std::string FileBoardsBytes() {
  std::string out;
  for (int n = 1; n <= 2; ++n) {
    tag_board::FileBoard f;
    f.name = "Files \0033" + std::to_string(n);
    f.dir = "C:\\FILES\\" + std::to_string(n) + "\\";
    f.set127 = static_cast<uint8_t>(n - 1);
    f.level = 10;
    f.letter = 'B';
    f.byte131 = 1;
    out += Str(tag_board::FileBoardBytes(f));
  }
  return out;
}

// A counted text written over a field of a record image: the length byte (which may
// claim more than the room), then `text`, then zero bytes to the end of the room.
std::string WithField(std::string bytes, size_t offset, size_t room, uint8_t length,
                      const std::string& text) {
  if (bytes.size() < offset + 1 + room) bytes.resize(offset + 1 + room, '\0');
  bytes[offset] = static_cast<char>(length);
  for (size_t i = 0; i < room; ++i) bytes[offset + 1 + i] = i < text.size() ? text[i] : '\0';
  return bytes;
}

// Directory texts as board files hold them: NULs before, inside and padded after the
// path, "/" for "\", mixed case, a missing final "\", and length bytes that are odd,
// the field's whole room, or more than it.
struct DirectoryText {
  const char* name;
  enum { kOwn, kRoom, kMore, kShort } length;  // the length byte
  std::string text;
  uint8_t LengthByte(size_t room) const {
    switch (length) {
      case kRoom: return static_cast<uint8_t>(room);
      case kMore: return 255;
      case kShort: return static_cast<uint8_t>(text.size() - 3);
      default: return static_cast<uint8_t>(text.size());
    }
  }
};
const std::vector<DirectoryText>& DirectoryTexts(const std::string& dir) {
  using namespace std::string_literals;
  static std::map<std::string, std::vector<DirectoryText>> made;
  auto& texts = made[dir];
  if (!texts.empty()) return texts;
  std::string slashes = dir;
  for (char& c : slashes)
    if (c == '\\') c = '/';
  std::string lower = dir;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  texts = {
      {"nul-after", DirectoryText::kOwn, dir + "\0ZZ"s},
      {"padded", DirectoryText::kRoom, dir},
      {"length-beyond-the-room", DirectoryText::kMore, dir},
      {"nul-inside", DirectoryText::kOwn, dir.substr(0, dir.size() - 1) + "\0\\..\\"s},
      {"nul-before", DirectoryText::kOwn, "\0"s + dir},
      {"slashes", DirectoryText::kOwn, slashes},
      {"lower-no-backslash", DirectoryText::kOwn, lower.substr(0, lower.size() - 1)},
      {"cut-short", DirectoryText::kShort, dir},
      {"names-status", DirectoryText::kOwn, "C:\\TAG\\STATUS.DAT\0"s},
  };
  return texts;
}

}  // namespace

const std::string& SeedCallersLog() {
  static const std::string log =
      "Mon 01/02/93 #2 John Q Public      2400  - 10:00\r\n"
      "Mon 01/02/93 #\00312 John Q Public \024ab 14400 -\r\n"
      "Tue 01/03/93 #12 Someone Else      9600  -\r\n\032after the end #2 300  -\r\n";
  return log;
}

std::vector<BoardSeed> ProgramRunSeeds() {
  using namespace generator_fixtures;
  std::vector<BoardSeed> seeds;
  StatusFixture status;
  status.dataDir1 = "C:\\TAG\\DATA\\";
  status.dataDir2 = "C:\\TAG\\NONE\\";
  status.filler = 0;  // MODEM.DAT record 0, level limits 0
  UserFixture caller;
  caller.userNumber = 2;
  std::string users = Str(tag_board::UserList(4, 2, caller, [](size_t n) {
    UserFixture u;
    u.userName = "Other User " + std::to_string(n);
    return u;
  }));
  std::string scan = Str(tag_board::MzScanBytes(4, 0, 2, {0, 2}));
  const std::string& log = SeedCallersLog();
  const std::string usual = "";  // the harness's usual command line
  std::vector<std::string> board = {usual,
                                    Str(StatusBytes(status)),
                                    users,
                                    Str(BoardConfigBytes("C:\\HUDSON\\")),
                                    scan,
                                    log,
                                    ModemBytes(),
                                    MessageBoardsBytes(),
                                    FileBoardsBytes()};

  // petrel: the usual run, a local caller, an unknown caller, a short QUICKCFG.DAT,
  // a message base path in the configuration directory, no Callers.Log.
  seeds.push_back({"fuzz_petrel_run", "usual", board_parts::JoinParts(board)});
  {
    auto b = board;
    b[0] = "-x -32768 007 a b c 0 C:\\QBBS C:\\TAG";
    seeds.push_back({"fuzz_petrel_run", "local", board_parts::JoinParts(b)});
    b[0] = "-x 10 $7fff a b c 1200 C:\\QBBS C:\\TAG";
    seeds.push_back({"fuzz_petrel_run", "unknown", board_parts::JoinParts(b)});
  }
  {
    auto b = board;
    b[3] = b[3].substr(0, 900);
    seeds.push_back({"fuzz_petrel_run", "short-config", board_parts::JoinParts(b)});
    b[3] = Str(BoardConfigBytes("c:\\qbbs\\"));
    seeds.push_back({"fuzz_petrel_run", "same-dirs", board_parts::JoinParts(b)});
    b.resize(5);
    seeds.push_back({"fuzz_petrel_run", "no-log", board_parts::JoinParts(b)});
  }

  // Directory texts with NULs, "/" and odd lengths in every directory field a name is
  // joined to: QUICKCFG.DAT's message base path (822, string[66]) and STATUS.DAT's data
  // directories (814 [43], 0 [255], 762 [51] with 3636 enabling it); the directory
  // parameters with "/". petrelset gets the same data directories, its answers with
  // "/" and mixed case, and board directories (MBOARDS.DAT 68, string[64]) with "/"
  // and NULs.
  for (const DirectoryText& t : DirectoryTexts("C:\\HUDSON\\")) {
    auto b = board;
    b[3] = WithField(b[3], 822, 66, t.LengthByte(66), t.text);
    seeds.push_back(
        {"fuzz_petrel_run", std::string("message-base-") + t.name, board_parts::JoinParts(b)});
  }
  struct DataDirField {
    const char* name;
    size_t offset, room;
  };
  for (const DataDirField& f :
       {DataDirField{"data-dir-1-", 814, 43}, DataDirField{"data-dir-2-", 0, 255},
        DataDirField{"data-dir-3-", 762, 51}}) {
    for (const DirectoryText& t : DirectoryTexts("C:\\TAG\\DATA\\")) {
      auto b = board;
      b[1] = WithField(b[1], f.offset, f.room, t.LengthByte(f.room), t.text);
      if (f.offset == 762) b[1][3636] = 1;
      if (f.offset == 814) b[1] = WithField(b[1], 0, 255, 0, "");  // DataDir2 finds nothing
      seeds.push_back({"fuzz_petrel_run", f.name + std::string(t.name), board_parts::JoinParts(b)});
      seeds.push_back(
          {"fuzz_petrelset_run", f.name + std::string(t.name), board_parts::JoinParts(b)});
    }
  }
  {
    auto b = board;
    b[0] = "-x 45 2 - - - 2400 c:/Qbbs/ C:/tag";
    seeds.push_back({"fuzz_petrel_run", "slashes-in-parameters", board_parts::JoinParts(b)});
    b[0] = "C:/Tag\r\nc:/hudson\r\n";
    std::string boards = b[7];
    for (size_t i = 0; i * 505 < boards.size(); ++i) {
      const char* dirs[] = {"C:/HUDSON/", "c:\\Hudson/\0x", "C:\\HUDSON"};
      std::string d = i == 1 ? std::string(dirs[1], 12) : dirs[i % 3];
      boards = WithField(boards, i * 505 + 68, 64, static_cast<uint8_t>(d.size()), d);
    }
    b[7] = boards;
    seeds.push_back(
        {"fuzz_petrelset_run", "slashes-in-answers-and-boards", board_parts::JoinParts(b)});
  }

  // petrelset: the usual answers, answers refused first, a short MODEM.DAT, no
  // FBOARDS.DAT.
  seeds.push_back({"fuzz_petrelset_run", "usual", board_parts::JoinParts(board)});
  {
    auto b = board;
    b[0] = "\r\nc:\\nowhere\r\nc:\\qbbs\r\nc:\\tag\r\n\r\nC:\\TAG\r\nc:\\hudson\\\r\n";
    seeds.push_back({"fuzz_petrelset_run", "refused", board_parts::JoinParts(b)});
    b[0] = "";
    b[6] = b[6].substr(0, 4000);
    seeds.push_back({"fuzz_petrelset_run", "short-modem", board_parts::JoinParts(b)});
    b = board;
    b.resize(8);
    seeds.push_back({"fuzz_petrelset_run", "no-file-boards", board_parts::JoinParts(b)});
  }
  return seeds;
}

}  // namespace fuzz_seeds
