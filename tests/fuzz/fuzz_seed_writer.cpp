// Writes the seed corpora of the fuzz targets from the test fixtures, so that no
// opaque binary is kept in the tree: fuzz_seed_writer <dir> makes <dir>/<target>/.
//
// The boards are those of the generator's tests (generator_fixtures) and a small
// converter board, all written by the tests' one board writer (tests/support/tag_board.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_bridge_seeds.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/generator/generator_fixtures.h"
#include "tests/support/tag_board.h"

namespace {

using generator_fixtures::ByteVec;
namespace fs = std::filesystem;

std::string Str(const ByteVec& b) { return std::string(b.begin(), b.end()); }

void Seed(const std::string& dir, const std::string& target, const std::string& name,
          const std::string& bytes) {
  fs::create_directories(dir + "/" + target);
  std::ofstream f(dir + "/" + target + "/" + name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += fuzz_support::kPartMarker;
    out += parts[i];
  }
  return out;
}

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

std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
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

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_writer <corpus directory>\n");
    return 2;
  }
  const std::string dir = argv[1];
  using namespace generator_fixtures;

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
  const std::string log =
      "Mon 01/02/93 #2 John Q Public      2400  - 10:00\r\n"
      "Mon 01/02/93 #\00312 John Q Public \024ab 14400 -\r\n"
      "Tue 01/03/93 #12 Someone Else      9600  -\r\n\032after the end #2 300  -\r\n";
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
  Seed(dir, "fuzz_petrel_run", "usual", Joined(board));
  {
    auto b = board;
    b[0] = "-x -32768 007 a b c 0 C:\\QBBS C:\\TAG";
    Seed(dir, "fuzz_petrel_run", "local", Joined(b));
    b[0] = "-x 10 $7fff a b c 1200 C:\\QBBS C:\\TAG";
    Seed(dir, "fuzz_petrel_run", "unknown", Joined(b));
  }
  {
    auto b = board;
    b[3] = b[3].substr(0, 900);
    Seed(dir, "fuzz_petrel_run", "short-config", Joined(b));
    b[3] = Str(BoardConfigBytes("c:\\qbbs\\"));
    Seed(dir, "fuzz_petrel_run", "same-dirs", Joined(b));
    b.resize(5);
    Seed(dir, "fuzz_petrel_run", "no-log", Joined(b));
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
    Seed(dir, "fuzz_petrel_run", std::string("message-base-") + t.name, Joined(b));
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
      Seed(dir, "fuzz_petrel_run", f.name + std::string(t.name), Joined(b));
      Seed(dir, "fuzz_petrelset_run", f.name + std::string(t.name), Joined(b));
    }
  }
  {
    auto b = board;
    b[0] = "-x 45 2 - - - 2400 c:/Qbbs/ C:/tag";
    Seed(dir, "fuzz_petrel_run", "slashes-in-parameters", Joined(b));
    b[0] = "C:/Tag\r\nc:/hudson\r\n";
    std::string boards = b[7];
    for (size_t i = 0; i * 505 < boards.size(); ++i) {
      const char* dirs[] = {"C:/HUDSON/", "c:\\Hudson/\0x", "C:\\HUDSON"};
      std::string d = i == 1 ? std::string(dirs[1], 12) : dirs[i % 3];
      boards = WithField(boards, i * 505 + 68, 64, static_cast<uint8_t>(d.size()), d);
    }
    b[7] = boards;
    Seed(dir, "fuzz_petrelset_run", "slashes-in-answers-and-boards", Joined(b));
  }

  // petrelset: the usual answers, answers refused first, a short MODEM.DAT, no
  // FBOARDS.DAT.
  Seed(dir, "fuzz_petrelset_run", "usual", Joined(board));
  {
    auto b = board;
    b[0] = "\r\nc:\\nowhere\r\nc:\\qbbs\r\nc:\\tag\r\n\r\nC:\\TAG\r\nc:\\hudson\\\r\n";
    Seed(dir, "fuzz_petrelset_run", "refused", Joined(b));
    b[0] = "";
    b[6] = b[6].substr(0, 4000);
    Seed(dir, "fuzz_petrelset_run", "short-modem", Joined(b));
    b = board;
    b.resize(8);
    Seed(dir, "fuzz_petrelset_run", "no-file-boards", Joined(b));
  }

  // The caller-log search: byte 0 block size and scan kind, byte 1 speed and key
  // length, the key's characters, the log.
  Seed(dir, "fuzz_caller_log_search", "user2", std::string("\xc5\x04", 2) + "2" + log);
  Seed(dir, "fuzz_caller_log_search", "user12",
       std::string("\x0b\x08", 2) + "12" + log + std::string(300, 'x') + "\r#12 38400 -\r");
  // The key "#3" followed by a digit in a fifth of the lines (callers 30 to 39), once at
  // the cut of a line, once as the key itself; and lines of over 255 bytes with the
  // key "#4321" and markers past the cut.
  std::string dense;
  for (int i = 0; i < 40; ++i)
    dense += (i % 5 == 0 ? "01/02/93 Node 1 #3" + std::to_string(i % 10) : "01/02/93 Node 2 #71") +
             " Caller 2400  - Logoff\r\n";
  dense += " 9600  -" + std::string(245, 'A') + "#37\r\n#3: 14400 -\r\n" + dense;
  Seed(dir, "fuzz_caller_log_search", "dense", std::string("\xc5\x04", 2) + "3" + dense);
  std::string longLines;
  for (int i = 0; i < 6; ++i) {
    longLines += "01/02/93 Node 1 #17 Caller 2400  -";
    while (longLines.size() % 1500 < 1400) longLines += " #4321 9600  - #43 #432 14400 -";
    longLines += "\r\n";
  }
  Seed(dir, "fuzz_caller_log_search", "long-lines",
       std::string("\xc6\x10", 2) + "4321" + longLines);

  // A finding against an unfinished version of the fast searches (raw key "93 #2 ",
  // blocks of 1 byte: they answered 2400 where the plain reading gives 300), kept so
  // every campaign tries it first.
  Seed(dir, "fuzz_caller_log_search", "regression-block1",
       FromHex("78783933202332204a0100000051205075626c69632020202020203234301e003020202d2031303a303"
               "02d0d0a547565"
               "2d0d2023033132204a6f686e2051f7ef605075626c69632014614d01006520202020202039363030202"
               "02d0d0a1b6166"
               "7465722074686520656e642023322033303020202d62203134340d0a4d6f6e4030312f30328d8d8d8d8"
               "d8d8d8d8d8d8d"
               "8d8d8d8d8d8d8d8d8d8d8d8d8d8d8d2f39332023033132204a6f686e2051205075626c6963201461622"
               "0313434303020"
               "2d0d2023033132204a6f686e2051f7ef605075626c69632014614d01006520202020202039363030202"
               "02d0d0a1b6166"
               "7465722074686520656e642023322033303020202d62203134340d0a4d6f6e2030312f30322f3933202"
               "3033132204a20"
               "756e642023322033303020202d62203134340d0a4d6f6e2030312f30322f393320230331787878fe797"
               "8787878781300"
               "000040000000da000000000000001a00000000000000ff787878780d23313220202d"));

  // A finding of the backward search: a CR look-up over an empty range that came
  // inverted read 8 bytes below the buffer (raw key "xxxxxx", blocks of 1 byte).
  Seed(dir, "fuzz_caller_log_search", "regression-inverted-range",
       FromHex("78787878787878786078787878780000007878787878787878780e00000000000000787878787878787"
               "87878c6c6c6c6"
               "c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c"
               "6c6c6c6c6c6c6"
               "c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c"
               "6c6c678787878"
               "787078787878787878787878917878dddddddddddddddddddddddddddddd787878787878787878780b7"
               "8787878787978"
               "7878787878787878787802fb78787878787878787878787878787803030303030303030303030303030"
               "3030303030303"
               "03030303030303030303030303030303030303030303030303030303030303030303030303030303030"
               "3030303030303"
               "03030303030303030303030303030303030303030303030303030303030303030303030303030303030"
               "3030303030303"
               "03030303787878787878787878780303030303030303030303030303030303030303030303030303050"
               "4030303030303"
               "030303030303030303030303030303030303030303030303030303787878787878787878780378"));

  for (const char* t : {"Mon #\00312 x\x15y1 14400 -", "\x03\003abc\x03", "\x14\025Y\x13"})
    Seed(dir, "fuzz_text_codes", std::to_string(std::string(t).size()), t);
  for (const char* t : {"  -$7FFFFFFF", "+2147483647", "2147483648", "007", "-32768", "12 ", "$"})
    Seed(dir, "fuzz_number_rule", std::to_string(std::hash<std::string>{}(t)), t);
  for (const char* t :
       {"C:\\TAG\\data\\user.lst", "c:..\\..\\..\\etc", "\\QBBS\\*.*", "D:\\one\\TWO\\THREE.TXT",
        "X:\\FOO", "E:\\", "..\\..\\noext", "C:\\*.*|A.B.C", "FILE????|FILE"})
    Seed(dir, "fuzz_dos_path", std::to_string(std::hash<std::string>{}(t)), t);
  for (const auto& [name, bytes] : fuzz_seeds::BridgeRequestSeeds())
    Seed(dir, "fuzz_bridge_request", name, bytes);
  return 0;
}
