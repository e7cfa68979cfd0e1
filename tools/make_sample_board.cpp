// make_sample_board DIR: lays out DIR as drive C: of a small TAG board, ready for
// petrelset and petrel to run against (PETREL_DRIVES=C=DIR).
//
//   C:\TAG\          STATUS.DAT, MODEM.DAT
//   C:\TAG\DATA\     USER.LST, MBOARDS.DAT, FBOARDS.DAT, CALLERS.LOG, MZSCAN.DAT
//   C:\TAG\FILES\..  the file boards' directories (empty)
//   C:\QBBS\         the (empty) directory petrelset is started from
//   C:\QBBS\MSGBASE\ the Hudson message base (MSGINFO.BBS)
//
// Every file is made here from the record tables the programs read, so the board
// always matches them. The content is fixed: two runs give the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "records/byte_record.h"
#include "records/fboards_dat.h"
#include "records/mboards_dat.h"
#include "records/modem_dat.h"
#include "records/mzscan_dat.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

using namespace records;

namespace {

namespace fs = std::filesystem;

// TAG's colour code: code 3 and one colour character.
std::string Colour(char c) { return std::string("\x03") + c; }

bool WriteNativeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_sample_board: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

template <size_t N> void Append(std::vector<uint8_t>& file, const std::array<uint8_t, N>& record) {
  file.insert(file.end(), record.begin(), record.end());
}

// Packed date word: bits 4..0 day, 8..5 month, 15..9 year - 1900.
uint16_t PackDate(unsigned year, unsigned month, unsigned day) {
  return static_cast<uint16_t>(((year - 1900) << 9) | (month << 5) | day);
}
// Packed time word: bits 4..0 seconds / 2, 10..5 minutes, 15..11 hours.
uint16_t PackTime(unsigned hours, unsigned minutes, unsigned seconds) {
  return static_cast<uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

// The 6-byte real of value v >= 0: exponent biased by 129, then a 39-bit fraction,
// least significant byte first (sign bit clear).
std::array<uint8_t, 6> EncodeReal6(double v) {
  std::array<uint8_t, 6> six{};
  if (v <= 0) return six;
  int exponent = 0;
  double fraction = std::frexp(v, &exponent);  // v = fraction * 2^exponent, fraction in [0.5, 1)
  six[0] = static_cast<uint8_t>(exponent + 128);
  uint64_t bits = static_cast<uint64_t>(std::ldexp(2 * fraction - 1, 39));
  for (size_t i = 0; i < 5; ++i) six[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
  six[5] &= 0x7F;
  return six;
}

// FlagLetters: letter code c is bit (c mod 8) of byte (c div 8 - 8).
void SetLetters(TagUserRecord& user, std::string_view letters) {
  for (char c : letters) {
    unsigned code = static_cast<unsigned char>(c);
    user[TagUser::AccessLetters.offset + code / 8 - 8] |= static_cast<uint8_t>(1u << (code % 8));
  }
}

// Option set: element n is bit (n mod 8) of byte (n div 8).
void SetOption(TagUserRecord& user, unsigned element) {
  user[TagUser::OptionSet.offset + element / 8] |= static_cast<uint8_t>(1u << (element % 8));
}

// ---------------------------------------------------------------- the users

struct SampleUser {
  const char* alias;
  const char* name;
  const char* cityState;
  const char* password;
  const char* homePhone;
  const char* dataPhone;
  uint8_t level;
  const char* letters;
  char gender;
  bool option16, option23;
  unsigned lastYear, lastMonth, lastDay, lastHour, lastMinute;
  uint16_t calls;
  uint16_t minutesToday;
  double uploadedKb;
};

// Record n is USER.LST record n; its UserNumber is n + 1. As on every TAG board,
// record 0 is the new-user template (petrelset takes the new users' level and
// letters from it) and record 1 the sysop (the sysop's name and access); the
// callers follow from record 2. The template never calls.
constexpr size_t kSysopRecord = 1;
constexpr size_t kFirstCaller = 2;
// clang-format off
constexpr SampleUser kUsers[] = {
    {"New User", "New User", "", "", "", "",
     10, "A", 'M', false, false, 1993, 1, 15, 0, 0, 0, 0, 0.0},
    {"Nightjar", "Dana Whitfield", "Halifax, NS", "PETREL", "902-555-0100", "902-555-0199",
     255, "ABCDSZ", 'M', true, true, 1993, 3, 7, 21, 14, 1412, 35, 20480.0},
    {"Kestrel", "Mary Jones", "Portland, OR", "SEAWIND", "503-555-0142", "503-555-0143",
     50, "AC", 'F', true, false, 1993, 3, 5, 19, 22, 238, 12, 1536.5},
    {"Wrenfield", "Tom Baxter", "Austin, TX", "LONGHORN", "512-555-0175", "512-555-0176",
     30, "A", 'M', false, false, 1993, 3, 7, 8, 41, 96, 0, 310.0},
    {"Moth", "Lucille Ortega", "Tucson, AZ", "SAGUARO", "520-555-0110", "520-555-0111",
     100, "ABCE", 'F', true, true, 1993, 3, 4, 23, 58, 640, 44, 8800.25},
    {"Harry P", "Harold Pimm", "Duluth, MN", "ICEBOX", "218-555-0133", "218-555-0134",
     20, "", 'M', false, true, 1993, 2, 27, 6, 5, 12, 0, 45.0},
    {"Quill", "Ada Kwan", "Boise, ID", "POTATO9", "208-555-0188", "208-555-0189",
     60, "AX", 'F', false, false, 1993, 3, 6, 12, 30, 175, 5, 990.0},
    {"Sandpiper", "Samir Haddad", "Dayton, OH", "WRIGHTS", "937-555-0121", "937-555-0122",
     40, "AZ", 'M', true, false, 1993, 3, 1, 17, 9, 88, 0, 120.0},
};
// clang-format on
constexpr size_t kUserCount = sizeof(kUsers) / sizeof(kUsers[0]);

std::vector<uint8_t> UserList() {
  std::vector<uint8_t> file;
  for (size_t n = 0; n < kUserCount; ++n) {
    const SampleUser& u = kUsers[n];
    TagUserRecord user{};
    Set(user, TagUser::Alias, u.alias);
    Set(user, TagUser::UserName, u.name);
    Set(user, TagUser::CityState, u.cityState);
    Set(user, TagUser::LastCallDate, PackDate(u.lastYear, u.lastMonth, u.lastDay));
    Set(user, TagUser::LastCallTime, PackTime(u.lastHour, u.lastMinute, 16));
    Set(user, TagUser::Password, u.password);
    Set(user, TagUser::HomePhone, u.homePhone);
    Set(user, TagUser::DataPhone, u.dataPhone);
    std::array<uint8_t, 6> real = EncodeReal6(u.uploadedKb);
    Set(user, TagUser::Real452, real);
    Set(user, TagUser::UserNumber, static_cast<uint16_t>(n + 1));
    Set(user, TagUser::Word466, u.calls);
    Set(user, TagUser::Word468, static_cast<uint16_t>(u.calls / 4));
    Set(user, TagUser::Word470, static_cast<uint16_t>(u.calls / 10));
    Set(user, TagUser::Word472, static_cast<uint16_t>(3 * n));
    Set(user, TagUser::Word474, static_cast<uint16_t>(u.calls / 3));
    Set(user, TagUser::Word476, static_cast<uint16_t>(7 * n));
    Set(user, TagUser::MinutesToday, u.minutesToday);
    Set(user, TagUser::Credit, static_cast<uint16_t>(u.level));
    Set(user, TagUser::Word492, static_cast<uint16_t>(2 * u.calls));
    Set(user, TagUser::SecurityLevel, u.level);
    Set(user, TagUser::ScreenLength, 24);
    Set(user, TagUser::Gender, static_cast<uint8_t>(u.gender));
    SetLetters(user, u.letters);
    if (u.option16) SetOption(user, 16);
    if (u.option23) SetOption(user, 23);
    Append(file, user);
  }
  return file;
}

// MZSCAN.DAT: record n belongs to UserNumber n; record 0 belongs to nobody.
std::vector<uint8_t> MailScanFile() {
  // Areas (bits counted from 0 = area 1) each user reads.
  // clang-format off
  static const std::vector<unsigned> kAreas[kUserCount] = {
      {0}, {0, 1, 2, 3, 4}, {0, 2, 4}, {0, 3}, {0, 1, 2, 3, 4, 150}, {}, {0, 4, 198, 199}, {2, 3},
  };
  // clang-format on
  std::vector<uint8_t> file;
  TagMailScanRecord none{};
  Append(file, none);
  for (size_t n = 0; n < kUserCount; ++n) {
    TagMailScanRecord scan{};
    for (unsigned bit : kAreas[n]) scan[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    Append(file, scan);
  }
  return file;
}

// ---------------------------------------------------------------- the board

std::vector<uint8_t> Status() {
  TagStatusRecord status{};
  Set(status, TagStatus::DataDir2, "C:\\TAG\\");
  Set(status, TagStatus::LastCallerName, "Tom Baxter");
  Set(status, TagStatus::Byte354, 3);
  Set(status, TagStatus::StartDate, "01/15/93");
  Set(status, TagStatus::AddressZone, 5);
  Set(status, TagStatus::AddressNet, 60);
  Set(status, TagStatus::AddressNode, 30);
  Set(status, TagStatus::AddressPoint, 120);
  Set(status, TagStatus::ModemRecordNumber, 1);
  Set(status, TagStatus::DataDir3, "D:\\TAGDATA\\");
  Set(status, TagStatus::DataDir1, "C:\\TAG\\DATA\\");
  Set(status, TagStatus::BbsName, "Petrel Sample Board");
  Set(status, TagStatus::SwapDir, "C:\\TAG\\FILES\\UPLOADS\\");
  Set(status, TagStatus::NodelistDir, "C:\\TAG\\NETMAIL\\");
  Set(status, TagStatus::CallCount, 4217);
  Set(status, TagStatus::Byte3628, 2);
  Set(status, TagStatus::DataDir3Enabled, 0);
  Set(status, TagStatus::Byte3660, 1);
  for (size_t level = 0; level < TagStatus::LevelLimits.count; ++level) {
    uint16_t minutes = level == 0    ? 0
                       : level < 10  ? 15
                       : level < 20  ? 30
                       : level < 50  ? 45
                       : level < 100 ? 60
                       : level < 255 ? 90
                                     : 999;
    Set(status, TagStatus::LevelLimits.At(level), minutes);
  }
  std::vector<uint8_t> file;
  Append(file, status);
  return file;
}

std::vector<uint8_t> Modems() {
  std::vector<uint8_t> file;
  TagModemRecord spare{};  // record 0: a slower modem the board no longer uses
  Set(spare, TagModem::Byte66, 2);
  Set(spare, TagModem::Text3466, "ATZ^M");
  Set(spare, TagModem::Text3596, "ATA^M");
  Set(spare, TagModem::LockedPortRate, 19200);
  Append(file, spare);
  TagModemRecord modem{};  // record 1: STATUS.DAT's ModemRecordNumber
  Set(modem, TagModem::Byte66, 1);
  Set(modem, TagModem::Text3466, "AT&F&C1&D2S0=0V1X4^M");
  Set(modem, TagModem::Text3596, "ATA^M");
  Set(modem, TagModem::LockedPortRate, 38400);
  Append(file, modem);
  return file;
}

struct SampleMessageBoard {
  std::string name;
  uint8_t type, baseKind, hudsonBoard;
  const char* dir;
  std::string text;
  char firstLetter, secondLetter;
  uint8_t firstLevel, secondLevel;
  uint16_t word205, word207;
  uint8_t byte228, byte285;
};

std::vector<uint8_t> MessageBoards() {
  // clang-format off
  const SampleMessageBoard boards[] = {
      {Colour('3') + "General " + Colour('5') + "Chatter", 0, 2, 1, "C:\\QBBS\\MSGBASE\\",
       Colour('7') + "Talk about anything at all", 'A', 'A', 10, 10, 100, 500, 0, 0},
      {Colour('2') + "Sysop " + Colour('6') + "Notes", 1, 2, 2, "C:\\QBBS\\MSGBASE\\",
       "Notes to and from the sysop", 'A', 'S', 10, 255, 50, 200, 1, 3},
      {Colour('4') + "TAG " + Colour('3') + "Support", 2, 2, 3, "c:\\qbbs\\msgbase\\",
       Colour('1') + "Help with " + Colour('2') + "TAG", 'A', 'C', 20, 50, 100, 300, 2, 0},
      {Colour('1') + "For Sale", 4, 2, 4, "C:\\QBBS\\MSGBASE\\", "Buy, sell and trade",
       'A', 'A', 20, 30, 200, 400, 0, 2},
      {Colour('3') + "Netmail", 3, 0, 0, "C:\\TAG\\NETMAIL\\", "Private netmail", 'A', 'S', 50,
       100, 0, 0, 1, 0},
      {Colour('6') + "Old Board Archive", 0, 2, 1, "C:\\OLDBBS\\MSGBASE\\",
       "From the board's first base", 'A', 'A', 10, 255, 0, 0, 0, 0},
      {Colour('5') + "Writers' " + Colour('2') + "Guild", 0, 2, 5, "C:\\QBBS\\MSGBASE\\",
       Colour('6') + "Stories and poems", 'W', 'W', 50, 60, 150, 600, 0, 1},
      {Colour('7') + "Local Echo", 0, 0, 0, "C:\\TAG\\MSGS\\LOCAL\\", "TAG's own message files",
       'A', 'A', 10, 20, 100, 100, 0, 0},
  };
  // clang-format on
  std::vector<uint8_t> file;
  for (const SampleMessageBoard& b : boards) {
    TagMessageBoardRecord r{};
    Set(r, TagMessageBoard::BoardName, b.name);
    Set(r, TagMessageBoard::BoardType, b.type);
    Set(r, TagMessageBoard::BaseKind, b.baseKind);
    Set(r, TagMessageBoard::HudsonBoard, b.hudsonBoard);
    Set(r, TagMessageBoard::BoardDir, b.dir);
    Set(r, TagMessageBoard::BoardText, b.text);
    Set(r, TagMessageBoard::FirstLetter, static_cast<uint8_t>(b.firstLetter));
    Set(r, TagMessageBoard::SecondLetter, static_cast<uint8_t>(b.secondLetter));
    Set(r, TagMessageBoard::FirstLevel, b.firstLevel);
    Set(r, TagMessageBoard::SecondLevel, b.secondLevel);
    Set(r, TagMessageBoard::Word205, b.word205);
    Set(r, TagMessageBoard::Word207, b.word207);
    Set(r, TagMessageBoard::Byte228, b.byte228);
    Set(r, TagMessageBoard::Byte285, b.byte285);
    Append(file, r);
  }
  return file;
}

struct SampleFileBoard {
  std::string name;
  const char* dir;
  uint8_t options, level;
  char letter;
  uint8_t byte131;
};

const char* const kFileDirs[] = {"UPLOADS", "UTILS", "DOORS", "SYSOP"};

std::vector<uint8_t> FileBoards() {
  // clang-format off
  const SampleFileBoard boards[] = {
      {Colour('3') + "New " + Colour('5') + "Uploads", "C:\\TAG\\FILES\\UPLOADS\\", 0, 10, 'A', 1},
      {Colour('2') + "Shareware " + Colour('6') + "Utilities", "C:\\TAG\\FILES\\UTILS\\", 0, 20,
       'A', 0},
      {Colour('6') + "Door " + Colour('3') + "Games", "C:\\TAG\\FILES\\DOORS\\", 1, 30, 'C', 1},
      {Colour('4') + "Sysop Only", "C:\\TAG\\FILES\\SYSOP\\", 1, 255, 'S', 0},
  };
  // clang-format on
  std::vector<uint8_t> file;
  for (const SampleFileBoard& b : boards) {
    TagFileBoardRecord r{};
    Set(r, TagFileBoard::BoardName, b.name);
    Set(r, TagFileBoard::BoardDir, b.dir);
    Set(r, TagFileBoard::OptionSet, b.options);
    Set(r, TagFileBoard::SecurityLevel, b.level);
    Set(r, TagFileBoard::AccessLetter, static_cast<uint8_t>(b.letter));
    Set(r, TagFileBoard::Byte131, b.byte131);
    Append(file, r);
  }
  return file;
}

// ---------------------------------------------------------------- the caller log

// A small fixed generator, so the log is the same on every machine.
struct Lcg {
  uint32_t state;
  uint32_t Next(uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  }
};

std::string TwoDigits(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", v % 100);
  return text;
}

// One call line: date, time, the caller's key "#n", name, town, the speed marker and
// the node, with TAG colour codes between the parts.
std::string CallLine(unsigned month, unsigned day, unsigned hour, unsigned minute, size_t record,
                     std::string_view marker, unsigned node, unsigned minutes, bool splitKey) {
  const SampleUser& u = kUsers[record];
  std::string key = "#" + std::to_string(record);
  if (splitKey) key = "#" + Colour('4') + std::to_string(record);  // still "#n" once stripped
  std::string line = Colour('1') + TwoDigits(month) + "/" + TwoDigits(day) + "/93 " + Colour('3') +
                     TwoDigits(hour) + ":" + TwoDigits(minute) + " " + Colour('5') + key + " " +
                     Colour('2') + u.name + " " + Colour('7') + "(" + u.cityState + ")" +
                     std::string(marker) + Colour('6') + " Node " + std::to_string(node) + ", on " +
                     std::to_string(minutes) + " min";
  while (line.size() < 60) line += '.';
  return line;
}

std::vector<uint8_t> CallersLog() {
  // clang-format off
  const std::string_view modemMarkers[] = {
      " 300  -",  " 1200  -", " 2400  -", " 2400  -", " 9600  -", " 14400 -", " 14400 -",
      " 16800 -", " 19200 -", " 38400 -", " 57600 -", " 12000 -", " 4800  -",
  };
  // clang-format on
  Lcg random{19930307u};
  std::vector<std::string> lines;
  const unsigned days[] = {28, 31};  // February and March 1993
  unsigned month = 2, day = 1;
  while (lines.size() < 290) {
    unsigned callsToday = 6 + random.Next(5);
    for (unsigned c = 0; c < callsToday; ++c) {
      unsigned hour = (c * 24) / callsToday + random.Next(24 / callsToday);
      unsigned minute = random.Next(60);
      size_t record = kFirstCaller + random.Next(kUserCount - kFirstCaller);
      std::string_view marker = modemMarkers[random.Next(13)];
      unsigned node = 1 + random.Next(2);
      if (random.Next(10) == 0) {  // the sysop at the keyboard
        record = kSysopRecord;
        marker = " KB    -";
        node = 0;
      }
      bool splitKey = random.Next(25) == 0;
      lines.push_back(
          CallLine(month, day, hour, minute, record, marker, node, 5 + random.Next(55), splitKey));
      if (random.Next(6) == 0) {  // an event line of the same caller, without a marker
        std::string line = Colour('3') + TwoDigits(month) + "/" + TwoDigits(day) + "/93 " +
                           Colour('5') + "#" + std::to_string(record) + " " + Colour('2') +
                           kUsers[record].name + Colour('7') + " downloaded " + Colour('6') +
                           "\02401" + "PKZ204G.EXE from Shareware Utilities";
        while (line.size() < 60) line += '.';
        lines.push_back(line);
      }
    }
    if (++day > days[month - 2]) {
      day = 1;
      ++month;
    }
  }
  // Today, 7 March 1993: the sysop, then Mary Jones (record 2) connecting at 14400
  // for the call that petrel is run for.
  lines.push_back(CallLine(3, 7, 21, 2, kSysopRecord, " KB    -", 0, 12, false));
  lines.push_back(CallLine(3, 7, 21, 40, 2, " 14400 -", 1, 0, false));
  std::vector<uint8_t> file;
  for (std::string& line : lines) {
    if (line.size() > 120) line.resize(120);
    file.insert(file.end(), line.begin(), line.end());
    file.push_back('\r');
    file.push_back('\n');
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "Usage: make_sample_board DIR\n"
                 "Lays out DIR as drive C: of a sample TAG board (C:\\TAG, C:\\QBBS).\n");
    return 2;
  }
  fs::path root = argv[1];
  const fs::path tag = root / "TAG", data = tag / "DATA", qbbs = root / "QBBS",
                 msgbase = qbbs / "MSGBASE";
  std::error_code ec;
  for (const fs::path& dir : {tag, data, qbbs, msgbase, tag / "NETMAIL"}) {
    fs::create_directories(dir, ec);
    if (ec) {
      std::fprintf(stderr, "make_sample_board: cannot create %s: %s\n", dir.c_str(),
                   ec.message().c_str());
      return 1;
    }
  }
  for (const char* name : kFileDirs) fs::create_directories(tag / "FILES" / name, ec);

  // MSGINFO.BBS of a Hudson base: the lowest and highest message number, the active
  // count, then one word per board. Only its presence matters to petrelset.
  std::vector<uint8_t> msgInfo(406, 0);
  msgInfo[0] = 1;
  msgInfo[2] = 42;
  msgInfo[4] = 42;

  bool ok = WriteNativeFile(tag / "STATUS.DAT", Status()) &&
            WriteNativeFile(tag / "MODEM.DAT", Modems()) &&
            WriteNativeFile(data / "USER.LST", UserList()) &&
            WriteNativeFile(data / "MBOARDS.DAT", MessageBoards()) &&
            WriteNativeFile(data / "FBOARDS.DAT", FileBoards()) &&
            WriteNativeFile(data / "CALLERS.LOG", CallersLog()) &&
            WriteNativeFile(data / "MZSCAN.DAT", MailScanFile()) &&
            WriteNativeFile(msgbase / "MSGINFO.BBS", msgInfo);
  if (!ok) return 1;
  std::printf("Sample TAG board \"Petrel Sample Board\" made in %s\n", root.c_str());
  return 0;
}
