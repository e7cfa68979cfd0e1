// petrel-inspect FILE...: shows the main fields of the files petrelset and petrel
// write (QUICKCFG.DAT, MSGCFG.DAT, FILECFG.DAT, LIMITS.CTL, EXITINFO.BBS, ALIAS.BBS,
// COMBINED.BBS), so a sysop can see what the door gets. Files are host paths and
// are recognised by their name, without regard to case.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/counted_text.h"
#include "common/program_main.h"
#include "platform/native_path.h"
#include "records/alias_bbs.h"
#include "records/byte_record.h"
#include "records/combined_bbs.h"
#include "records/exitinfo_bbs.h"
#include "records/filecfg_dat.h"
#include "records/msgcfg_dat.h"
#include "records/quickcfg_dat.h"

using namespace records;
using namespace common;

namespace {

// The usage text, which --help prints and a command line without a file gets.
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
#ifdef _WIN32
    "Examples, in a Command Prompt:\n"
    "    C:\\Petrel\\petrel-inspect.exe D:\\BBS\\QBBS\\EXITINFO.BBS D:\\BBS\\QBBS\\QUICKCFG.DAT\n";
#else
    "Examples, in bash:\n"
    "    petrel-inspect /srv/bbs/QBBS/EXITINFO.BBS /srv/bbs/QBBS/QUICKCFG.DAT\n";
#endif

using FileBytes = std::vector<uint8_t>;

// Replaces the contents of bytes with the whole file. Binary mode matters on Windows, where text
// mode would turn CR LF into LF and stop at a 1Ah byte, so record offsets and the line-end test in
// ShowLimits would be wrong. An empty file that opens gives true and no bytes, so checking the
// length is left to the Show functions.
bool ReadNativeFile(const std::string& path, FileBytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string UpperBaseName(std::string_view path) {
  // A name longer than 255 characters is none of the files known, cut or not.
  return UpCaseStr(platform::NativeFileName(path));
}

// A stored text as the inspector shows it: control codes in caret notation (^X),
// bytes above 126 as \xNN. (Diagnostics follow platform::Printable instead.)
std::string CaretText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // Plain char may be signed; without the cast a byte such as 84h would be negative, pass the
    // test for below 32 and come out as a caret code.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32) {
      out += '^';
      // Adding 64 gives the letter of the control code: byte 1 becomes ^A, byte 13 ^M and byte 0
      // ^@. A NUL therefore never reaches printf, where it would cut the line short.
      out += static_cast<char>(c + 64);
    } else if (c > 126) {
      // The longest result is four characters and the closing NUL, as in \x7F for byte 127.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

// Pads the label to 22 columns so the values line up; a longer label is not cut but pushes its
// value to the right. A string_view need not end in NUL, so the label is copied into a string and
// the value is printed by its length.
void Line(std::string_view label, std::string_view value) {
  std::printf("  %-22s %.*s\n", std::string(label).c_str(), static_cast<int>(value.size()),
              value.data());
}
// Record and field share the parameter F, so a field of one record format cannot be used on a
// record of another: that does not compile. The quotes make an empty text and trailing spaces
// visible.
template <typename F>
void Text(std::string_view label, const Record<F>& record, StringField<F> field) {
  Line(label, "\"" + CaretText(Get(record, field)) + "\"");
}
// Shows the value with the sign it arrives with; a caller that wants a stored word read as signed
// has to cast it first, as ShowExitInfo does.
void Number(std::string_view label, long long value) { Line(label, std::to_string(value)); }

// A network address as zone:net/node.point.
std::string AddressText(unsigned zone, unsigned net, unsigned node, unsigned point) {
  // All four parts are written even when zero: 2, 280, 5 and 0 give 2:280/5.0.
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node) + "." +
         std::to_string(point);
}

// An QbbsAccess as "level N, flags XXXXXXXXh" (flag bit 0 is the lowest bit).
std::string AccessText(const QbbsAccess& a) {
  // Flags[0] is the lowest byte, so the bytes 01 00 00 80 print as 80000001h. Each byte is widened
  // before its shift, because a uint8_t is promoted to int and 80h shifted by 24 would run into
  // the sign bit.
  uint32_t flags = static_cast<uint32_t>(a.Flags[0]) | (static_cast<uint32_t>(a.Flags[1]) << 8) |
                   (static_cast<uint32_t>(a.Flags[2]) << 16) |
                   (static_cast<uint32_t>(a.Flags[3]) << 24);
  char text[48];
  std::snprintf(text, sizeof text, "level %u, flags %08Xh", a.Security, flags);
  return text;
}

// Tells an unused slot of the area files from one in use. A single byte other than zero makes the
// slot count as used, even if its name is empty.
bool AllZero(ConstBytes bytes) {
  for (uint8_t b : bytes)
    if (b != 0) return false;
  return true;
}

// Has to pass before record 0 is read. The reason is printed under the file's heading, and the
// caller's false then becomes exit code 1. A file of exactly one record is long enough.
bool LongEnough(const FileBytes& bytes, size_t recordSize) {
  if (bytes.size() >= recordSize) return true;
  std::printf("  too short: %zu bytes, one record is %zu\n", bytes.size(), recordSize);
  return false;
}

// Counts whole records only and mentions a cut-off tail without showing it: 1000 bytes in records
// of 300 give 3 records and 100 bytes more. The callers use the count as the bound of their loops,
// which keeps RecordAt inside the file.
size_t ReportRecords(const FileBytes& bytes, size_t recordSize) {
  size_t count = bytes.size() / recordSize;
  std::printf("  %zu bytes, %zu record%s of %zu bytes", bytes.size(), count, count == 1 ? "" : "s",
              recordSize);
  if (bytes.size() % recordSize != 0) std::printf(" and %zu bytes more", bytes.size() % recordSize);
  std::printf("\n");
  return count;
}

// Record n of a file read whole; the caller has checked that the file holds it.
template <typename F> Record<F> RecordAt(const FileBytes& bytes, size_t n) {
  // subspan does not check its range, so n must be below the count from ReportRecords, or 0 after
  // LongEnough.
  return RecordFromBytes<F>(ConstBytes(bytes).subspan(n * F::Size, F::Size));
}

// ---------------------------------------------------------------- petrelset's files

bool ShowBoardConfig(const FileBytes& bytes) {
  // Only the first record is shown. Bytes after it are reported by ReportRecords but do not change
  // the result.
  if (!LongEnough(bytes, QbbsConfig::Size)) return false;
  ReportRecords(bytes, QbbsConfig::Size);
  QbbsConfigRecord r = RecordAt<QbbsConfig::Format>(bytes, 0);
  namespace B = QbbsConfig;
  Text("System name", r, B::SystemName);
  Text("Origin line", r, B::OriginLine);
  Text("Sysop name", r, B::SysopName);
  Line("Sysop access", AccessText(Get(r, B::SysopSecurity)));
  Line("New user access", AccessText(Get(r, B::NewUserSecurity)));
  Number("Minimum security", Get(r, B::MinimumSecurity));
  // Zones, nets, nodes and points are four parallel arrays; element 0 of each together makes the
  // first address.
  Line("Network address",
       AddressText(Get(r, B::NetworkZones.At(0)), Get(r, B::NetworkNets.At(0)),
                   Get(r, B::NetworkNodes.At(0)), Get(r, B::NetworkPoints.At(0))));
  Number("Netmail board", Get(r, B::NetmailBoard));
  Text("Message base path", r, B::MessageBasePath);
  Text("Start path", r, B::StartPath);
  Text("Menu path", r, B::MenuPath);
  Text("Text file path", r, B::TextFilePath);
  Text("Netmail path", r, B::NetmailPath);
  Text("Nodelist path", r, B::NodelistPath);
  Text("Swap path", r, B::SwapPath);
  Text("Loading message", r, B::LoadingMessage);
  Text("Menu prompt", r, B::MenuPrompt);
  Text("No-mail message", r, B::NoMailMessage);
  // The modem set-up from MODEM.DAT, labelled by what petrelset puts there.
  Number("Modem speed (5)", Get(r, B::LockedPortRate));
  Number("Modem byte (7)", Get(r, B::Word7));
  Text("Modem init (13)", r, B::Text13);
  Text("Modem answer (84)", r, B::Text84);
  std::string responses;
  // The responses are joined without quotes, so an empty one shows as nothing between two commas.
  for (size_t k = 0; k < B::ModemResponses.count; ++k) {
    if (k > 0) responses += ", ";
    responses += CaretText(Get(r, B::ModemResponses.At(k)));
  }
  Line("Modem responses", responses);
  Text("Dial prefix", r, B::DialPrefix);
  return true;
}

// There is no LongEnough here: an empty file is shown as 0 areas and succeeds, while one shorter
// than a record has 0 areas and a remainder, and so fails.
bool ShowMessageAreas(const FileBytes& bytes) {
  size_t count = ReportRecords(bytes, QbbsMessageArea::Size);
  size_t used = 0;
  for (size_t k = 0; k < count; ++k) {
    QbbsMessageAreaRecord r = RecordAt<QbbsMessageArea::Format>(bytes, k);
    // Empty slots are passed over but k still counts them, since an area's number is its place in
    // the file: with slots 0 and 2 in use, areas 1 and 3 are listed.
    if (AllZero(r)) continue;
    ++used;
    std::printf("  area %3zu  \"%s\"  kind %u\n", k + 1,
                CaretText(Get(r, QbbsMessageArea::AreaName)).c_str(),
                Get(r, QbbsMessageArea::AreaKind));
    std::printf("            \"%s\"\n", CaretText(Get(r, QbbsMessageArea::Text46)).c_str());
    std::printf("            read %s; write %s\n",
                AccessText(Get(r, QbbsMessageArea::Access112)).c_str(),
                AccessText(Get(r, QbbsMessageArea::Access118)).c_str());
  }
  std::printf("  %zu areas in use, %zu empty\n", used, count - used);
  // A cut-off last record makes the result false, but only after the whole records have been
  // shown.
  return bytes.size() % QbbsMessageArea::Size == 0;
}

// Walks the slots as ShowMessageAreas does, with the same numbering from 1, the same skipping of
// all-zero slots and the same verdict on a cut-off tail.
bool ShowFileAreas(const FileBytes& bytes) {
  size_t count = ReportRecords(bytes, QbbsFileArea::Size);
  size_t used = 0;
  for (size_t k = 0; k < count; ++k) {
    QbbsFileAreaRecord r = RecordAt<QbbsFileArea::Format>(bytes, k);
    if (AllZero(r)) continue;
    ++used;
    std::printf("  area %3zu  \"%s\"\n", k + 1,
                CaretText(Get(r, QbbsFileArea::FileAreaName)).c_str());
    std::printf("            dir \"%s\"\n", CaretText(Get(r, QbbsFileArea::Dir67)).c_str());
    std::printf("            access %s\n", AccessText(Get(r, QbbsFileArea::Access204)).c_str());
  }
  std::printf("  %zu areas in use, %zu empty\n", used, count - used);
  return bytes.size() % QbbsFileArea::Size == 0;
}

// Splits the text at CR LF only and shows the start and the last line. The numbers in the lines
// are not checked, and the result is true whatever the file holds.
bool ShowLimits(const FileBytes& bytes) {
  constexpr size_t kShown = 12;
  std::vector<std::string> lines;
  std::string current;
  bool crlf = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The bound is tested before the next byte is read, so a CR at the very end of the file falls
    // to the other branch. The extra step of i passes over the LF of the pair.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.push_back(current);
      current.clear();
      ++i;
    } else {
      // A lone CR or LF does not end a line. It stays in the text, where CaretText shows it as ^M
      // or ^J, and it withdraws the CR LF remark.
      if (bytes[i] == '\n' || bytes[i] == '\r') crlf = false;
      current += static_cast<char>(bytes[i]);
    }
  }
  // Text after the last CR LF still counts as a line: "5 60", CR LF, "10 90" gives two lines,
  // without the remark that each ends in CR LF.
  if (!current.empty()) {
    lines.push_back(current);
    crlf = false;
  }
  std::printf("  %zu bytes, %zu lines%s\n", bytes.size(), lines.size(),
              crlf ? ", each ending in CR LF" : "");
  std::printf("  level limit ...\n");
  for (size_t i = 0; i < lines.size() && i < kShown; ++i)
    std::printf("  %s\n", CaretText(lines[i]).c_str());
  if (lines.size() > kShown) {
    std::printf("  ...\n");
    std::printf("  %s\n", CaretText(lines.back()).c_str());
  }
  return true;
}

// ---------------------------------------------------------------- petrel's files

std::string AttributeText(uint8_t attribute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02Xh", attribute);
  return text;
}

// The menu stack: 20 string[8] at 455, its depth at 454, the current menu at 635.
// The stacked menus, bottom first, as deep as the depth says (at most 20).
std::string MenuStackText(const QbbsExitInfoRecord& r, unsigned depth) {
  // The depth comes from the file and may be larger than the array. The loop stops at
  // MenuStack.count, so no entry past the end is read, and the note added below says that the
  // depth is out of range. The 20 in that note is written out and has to follow the count if it
  // changes.
  if (depth == 0) return "empty";
  std::string text;
  for (size_t k = 0; k < depth && k < QbbsExitInfo::MenuStack.count; ++k) {
    if (k > 0) text += ", ";
    text += "\"" + CaretText(Get(r, QbbsExitInfo::MenuStack.At(k))) + "\"";
  }
  if (depth > QbbsExitInfo::MenuStack.count) text += " (the depth is above 20)";
  return text;
}

bool ShowExitInfo(const FileBytes& bytes) {
  if (!LongEnough(bytes, QbbsExitInfo::Size)) return false;
  ReportRecords(bytes, QbbsExitInfo::Size);
  QbbsExitInfoRecord r = RecordAt<QbbsExitInfo::Format>(bytes, 0);
  // The system information, time log and user are records nested in this one; each is taken out
  // first, and then read with the fields of its own format.
  QbbsSystemInfoRecord system = Get(r, QbbsExitInfo::SystemInfo);
  QbbsTimeLogRecord timeLog = Get(r, QbbsExitInfo::TimeLog);
  QbbsUserRecord user = Get(r, QbbsExitInfo::User);
  // Door kits read the speed as an unsigned word.
  Number("Connect speed", Get(r, QbbsExitInfo::ConnectSpeed));
  Number("Calls (system)", Get(system, QbbsSystemInfo::CallCount));
  Text("Last caller", system, QbbsSystemInfo::LastCaller);
  Text("Start date", timeLog, QbbsTimeLog::StartDate);
  Text("User name", user, QbbsUser::Name);
  Text("User city", user, QbbsUser::City);
  Text("Home phone", user, QbbsUser::HomePhone);
  Text("Data phone", user, QbbsUser::DataPhone);
  Number("Security level", Get(user, QbbsUser::SecurityLevel));
  ConstBytes flags = Get(user, QbbsUser::Flags);
  // The user record keeps level and flags as separate fields. They are put together here so that
  // AccessText prints them in the same form as the access values of QUICKCFG.DAT.
  QbbsAccess access;
  access.Security = Get(user, QbbsUser::SecurityLevel);
  for (size_t i = 0; i < 4; ++i) access.Flags[i] = flags[i];
  Line("Access", AccessText(access));
  Line("Attributes", AttributeText(Get(user, QbbsUser::Attribute)));
  Text("Last date on", user, QbbsUser::LastDateOn);
  Text("Last time on", user, QbbsUser::LastTimeOn);
  Number("Screen length", Get(user, QbbsUser::ScreenLength));
  // Read as signed, so a stored FFFFh shows as -1 and not as 65535.
  Number("Time left", static_cast<int16_t>(Get(r, QbbsExitInfo::TimeLimit)));
  Text("Login date", r, QbbsExitInfo::LoginDate);
  Text("Login time", r, QbbsExitInfo::LoginTime);
  Number("User record number", static_cast<int16_t>(Get(r, QbbsExitInfo::UserNumber)));
  Number("Alias pointer", Get(user, QbbsUser::AliasPointer));
  Number("Combined pointer", Get(user, QbbsUser::CombinedPointer));
  // Read once for both lines: the number is shown as stored, even above 20, while MenuStackText
  // limits what it lists.
  unsigned depth = Get(r, QbbsExitInfo::MenuStackDepth);
  Number("Menu stack depth", depth);
  Line("Menu stack", MenuStackText(r, depth));
  Text("Current menu", r, QbbsExitInfo::CurrentMenu);
  // The file must be exactly one record long; with extra bytes everything is still shown, but the
  // result is false.
  return bytes.size() == QbbsExitInfo::Size;
}

// Records are numbered from 0 here, unlike areas, and blank ones are listed too. An empty file
// fails, because LongEnough asks for at least one record.
bool ShowAliases(const FileBytes& bytes) {
  if (!LongEnough(bytes, QbbsAlias::Size)) return false;
  size_t count = ReportRecords(bytes, QbbsAlias::Size);
  for (size_t k = 0; k < count; ++k)
    std::printf("  record %zu  alias \"%s\"\n", k,
                CaretText(Get(RecordAt<QbbsAlias::Format>(bytes, k), QbbsAlias::Alias)).c_str());
  return bytes.size() % QbbsAlias::Size == 0;
}

// Each byte of a record stands for one area, and any value other than zero selects it. Byte i is
// area i + 1, so a record starting 1, 0, 1 with zeros after it prints "2 areas selected: 1 3".
bool ShowCombined(const FileBytes& bytes) {
  if (!LongEnough(bytes, QbbsCombined::Size)) return false;
  size_t count = ReportRecords(bytes, QbbsCombined::Size);
  for (size_t k = 0; k < count; ++k) {
    QbbsCombinedRecord r = RecordAt<QbbsCombined::Format>(bytes, k);
    std::string areas;
    size_t selected = 0;
    for (size_t i = 0; i < QbbsCombined::Size; ++i) {
      if (r[i] == 0) continue;
      ++selected;
      areas += " " + std::to_string(i + 1);
    }
    std::printf("  record %zu  %zu areas selected:%s\n", k, selected, areas.c_str());
  }
  return bytes.size() % QbbsCombined::Size == 0;
}

// ---------------------------------------------------------------- files by name

struct KnownFile {
  // Must be in capitals, because Inspect compares it exactly with the upper-cased name from the
  // path.
  std::string_view name;
  // Gets the whole file, prints below the heading, and returns false for a file that should lead
  // to exit code 1.
  bool (*show)(const FileBytes&);
};

// clang-format off
constexpr KnownFile kKnownFiles[] = {
    {"QUICKCFG.DAT", ShowBoardConfig}, {"MSGCFG.DAT", ShowMessageAreas},
    {"FILECFG.DAT", ShowFileAreas},    {"LIMITS.CTL", ShowLimits},
    {"EXITINFO.BBS", ShowExitInfo},    {"ALIAS.BBS", ShowAliases},
    {"COMBINED.BBS", ShowCombined},
};
// clang-format on

bool Inspect(const std::string& path) {
  // The name alone picks the Show function; the contents are not used to recognise a file. The
  // path is opened as it was given, which matters where file names are case-sensitive.
  std::string name = UpperBaseName(path);
  for (const KnownFile& known : kKnownFiles) {
    if (known.name != name) continue;
    std::printf("%s  (%s)\n", std::string(known.name).c_str(), path.c_str());
    FileBytes bytes;
    // Reported twice on purpose of the two streams: under the heading in the listing, and on
    // stderr with the path, where it is seen even if the listing is redirected.
    if (!ReadNativeFile(path, bytes)) {
      std::printf("  cannot be read\n");
      std::fprintf(stderr, "petrel-inspect: cannot read %s\n", path.c_str());
      return false;
    }
    return known.show(bytes);
  }
  // Reached only when no table entry matched. The file has not been opened, and nothing about it
  // goes to stdout.
  std::fprintf(stderr,
               "petrel-inspect: %s: not a file petrel-inspect knows (QUICKCFG.DAT, "
               "MSGCFG.DAT, FILECFG.DAT, LIMITS.CTL, EXITINFO.BBS, ALIAS.BBS, COMBINED.BBS)\n",
               path.c_str());
  return false;
}

// Every file of the command line in turn, a blank line between two.
int InspectFiles(int argc, char** argv) {
  // No file named is a usage error: the text goes to stderr, and 2 keeps it apart from the 1 of a
  // file that failed.
  if (argc < 2) {
    std::fwrite(kInspectUsage.data(), 1, kInspectUsage.size(), stderr);
    return 2;
  }
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) std::printf("\n");
    // Inspect stands on the left of && so that it runs for every file; with ok first, one failure
    // would skip all files after it.
    ok = Inspect(argv[i]) && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace

// InspectFiles runs inside RunProgramMain, and its 0, 1 or 2 is handed over as the result of the
// lambda, not returned by main. The lambda captures argc and argv by reference, so it must not be
// kept beyond this call.
int main(int argc, char** argv) {
  RunProgramMain(argc, argv,
                 {.name = "petrel-inspect",
                  .usage = kInspectUsage,
                  .screen = false,
                  .onDrive = false,
                  .noteBeforeTheStop = nullptr},
                 [&] { return InspectFiles(argc, argv); });
}
