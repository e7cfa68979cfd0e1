// differential_runner: runs petrelset, petrel and petrel-bridge of two builds on the
// same boards, one after the other in the same directory, and compares what they did:
// every file on the board (bytes), the screen (standard output through a pipe, as the
// tests read it), the exit code and the "Runtime error N at 0000:YYYY" line, and the
// bridge's answer PETREL.ANS; standard error only with --stderr. tools/differential
// builds the two revisions and calls it; see there.
//
//   differential_runner --old DIR --new DIR --sample-board PROGRAM [--boards N]
//                       [--seed S] [--board I] [--parallel P] [--stderr] [--work DIR]
//
// DIR holds petrel, petrelset and petrel-bridge. The boards: the hand-made ones first
// (the sample board of tools/make_sample_board with several callers, and the boards
// the program-run fuzz targets start from), then N random ones, each a hand-made board
// changed by a few mutations drawn from a generator seeded with S and the board's
// number. Each board is run as a board runs it: petrelset once in C:\QBBS, then petrel
// for a caller, then the same call through petrel-bridge (a request written as
// PETREL.COM writes it), with PETREL_DRIVES=C=<board>, PETREL_PAUSE=0 and the clock
// set (libfaketime) to the board's date. A few mutations show a change of behaviour
// that a revision may make on purpose (a drive table entry refused, the clock past
// 2038, a directory that cannot be listed, the request identity of 16 digits): a board
// whose difference goes away without them is counted under that change; any other
// difference is unexplained, and its board is shrunk: its mutations are taken away one
// at a time while the same programs differ.
//
// Ends 0 when every run was the same, 1 on a difference, 2 on a wrong command line.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fuzz/fuzz_board_seeds.h"
#include "tests/support/board_parts.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using board_parts::ReadBytes;
using board_parts::WriteBytes;

struct Options {
  std::string oldDir, newDir, sampleBoard, work, fakeTime;
  size_t boards = 3000;
  uint64_t seed = 1;
  std::optional<size_t> only;
  size_t parallel = 1;  // boards run at once, by processes of their own
  bool stderrToo = false;
};
Options gOptions;

// ---------------------------------------------------------------- boards

// What a mutation works on: the board's root, the run's command line and answers.
struct Board;
struct Mutation {
  std::string what;
  // The change of behaviour this mutation is meant to show, when it is one a revision
  // made on purpose; empty for the others.
  std::string change;
  // Before petrelset (the board's own files) or after it (its outputs, QUICKCFG.DAT).
  bool afterPetrelset = false;
  std::function<void(Board&, const std::string& root)> apply;
};

struct Board {
  size_t number = 0;
  std::string name;
  // The base: the sample board, or a board in parts.
  bool sample = false;
  std::vector<std::string> parts;
  std::vector<std::string> petrelArgs;
  std::string answers;
  std::string cwd = "QBBS";  // below the root, petrel's and the request's
  std::string clock = "1993-03-07 21:40:00";
  std::string drives;  // on top of C=<root>
  // Run as nobody (uid 65534, the board theirs; when the runner is root, else as the
  // runner, whom the permission bits bind already), with this directory unlistable.
  bool asNobody = false;
  std::string unlistable;
  bool longIdentity = false;  // the request's identity of 16 digits, as PETREL.COM writes it
  std::vector<Mutation> mutations;
};

const std::vector<std::string> kUsualLine = {"-x", "45",   "2",        "-",      "-",
                                             "-",  "2400", "c:\\qbbs", "c:\\tag"};
const std::vector<std::string> kSampleLine = {"1", "60",    "2",        "x",      "x",
                                              "x", "14400", "C:\\QBBS", "C:\\TAG"};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// The hand-made boards: the sample board for several callers and speeds, and the
// fuzz targets' starting boards.
std::vector<Board> HandMadeBoards() {
  std::vector<Board> boards;
  // clang-format off
  const std::vector<std::vector<std::string>> sampleLines = {
      kSampleLine,
      {"1", "60", "3", "x", "x", "x", "2400", "C:\\QBBS", "C:\\TAG"},
      {"1", "30", "1", "x", "x", "x", "0", "c:\\qbbs\\", "c:\\tag\\"},
      {"1", "90", "7", "x", "x", "x", "38400", "C:\\QBBS", "C:\\TAG"},
      {"1", "45", "0", "x", "x", "x", "9600", "C:\\QBBS", "C:\\TAG"},
      {"1", "45", "8", "x", "x", "x", "9600", "C:\\QBBS", "C:\\TAG"},
      {"1", "45", "4", "x", "x", "x", "300", "\\QBBS", "\\TAG"},
      {"1", "45", "2", "x", "x", "x", "14400", "C:\\QBBS"},
      {"1", "45", "2", "x", "x", "x", "14400", "C:\\TAG", "C:\\TAG"},
      {"1", "45", "2", "x", "x", "x", "14400", "C:\\QBBS", "C:\\QBBS"},
  };
  // clang-format on
  for (const auto& line : sampleLines) {
    Board b;
    b.name = "sample board: petrel";
    for (const std::string& w : line) b.name += " " + w;
    b.sample = true;
    b.petrelArgs = line;
    b.answers = "C:\\TAG\r\nc:\\qbbs\\msgbase\r\n";
    boards.push_back(b);
  }
  for (const fuzz_seeds::BoardSeed& s : fuzz_seeds::ProgramRunSeeds()) {
    Board b;
    b.name = s.target + " seed " + s.name;
    b.parts = board_parts::SplitParts(s.bytes, board_parts::kPartCount);
    bool petrelSeed = s.target == "fuzz_petrel_run";
    b.petrelArgs = petrelSeed && !b.parts[0].empty() ? Words(b.parts[0]) : kUsualLine;
    b.answers = !petrelSeed && !b.parts[0].empty() ? b.parts[0] : "C:\\TAG\r\nC:\\HUDSON\r\n";
    b.cwd = "";
    boards.push_back(b);
  }
  return boards;
}

// ---------------------------------------------------------------- mutations

using Random = std::mt19937_64;

size_t Below(Random& r, size_t n) { return n == 0 ? 0 : static_cast<size_t>(r() % n); }
template <typename T> const T& Pick(Random& r, const std::vector<T>& v) {
  return v[Below(r, v.size())];
}

// The files a board holds (the sample board's names and the parts' names).
const std::vector<std::string> kInputs = {
    "TAG/STATUS.DAT",       "TAG/DATA/USER.LST",    "TAG/DATA/MZSCAN.DAT",
    "TAG/DATA/Callers.Log", "TAG/DATA/CALLERS.LOG", "TAG/DATA/MODEM.DAT",
    "TAG/MODEM.DAT",        "TAG/DATA/MBOARDS.DAT", "TAG/DATA/FBOARDS.DAT",
};
// The directories that a board may have unlistable.
const std::vector<std::string> kUnlistable = {"TAG/DATA", "TAG", "QBBS", "HUDSON", ""};

// Directory texts as board files and command lines hold them.
const std::vector<std::string> kDirectoryTexts = {
    "C:\\TAG\\DATA\\",
    "c:\\tag\\data",
    "C:/TAG/DATA/",
    "C:\\TAG\\DATA\\\\",
    "C:\\NOWHERE\\",
    "D:\\TAG\\",
    "C:TAG\\DATA\\",
    "TAG\\DATA\\",
    "\\TAG\\DATA\\",
    "C:\\TAG\\..\\TAG\\DATA\\",
    "",
    "C:\\",
    "C:\\QBBS\\",
    "C:\\HUDSON\\",
    "c:\\qbbs\\msgbase\\",
    "C:\\TAG\\STATUS.DAT",
    std::string("C:\\TAG\\DATA\\\0X", 15),
    "C:\\" + std::string(70, 'A') + "\\",
};

void PutField(std::string& bytes, size_t offset, size_t room, const std::string& text) {
  if (bytes.size() < offset + 1 + room) return;
  size_t n = std::min(text.size(), room);
  bytes[offset] = static_cast<char>(n);
  for (size_t i = 0; i < room; ++i) bytes[offset + 1 + i] = i < n ? text[i] : '\0';
}

// Changes the file's bytes when it exists.
Mutation OnFile(const std::string& what, const std::string& file, bool after,
                std::function<void(std::string&)> change) {
  return {what + " (" + file + ")", "", after, [file, change](Board&, const std::string& root) {
            bool exists = false;
            std::string bytes = ReadBytes(root + "/" + file, &exists);
            if (!exists || fs::is_directory(root + "/" + file)) return;
            change(bytes);
            WriteBytes(root + "/" + file, bytes);
          }};
}

Mutation RandomMutation(Random& r) {
  switch (Below(r, 16)) {
    case 0: {  // one parameter of petrel's command line
      static const std::vector<std::vector<std::string>> kValues = {
          {"1", "-x", "", "0", "x"},
          {"45", "0", "-1", "32767", "32768", "$7FFF", "abc", "007", "-32768", "1000"},
          {"0", "1", "2", "3", "7", "8", "9", "100", "-1", "$2", "x", "32767", "65536"},
          {"x", "-", "COM1"},
          {"x", "-"},
          {"x", "-"},
          {"0", "300", "2400", "14400", "38400", "57600", "115200", "-1", "abc", "2147483648"},
          {"C:\\QBBS", "c:\\qbbs\\", "C:/QBBS", "QBBS", "\\QBBS", "C:QBBS", "C:\\TAG", "D:\\QBBS",
           "C:\\QBBS\\..\\QBBS", "", "C:\\QBBS\\MSGBASE", "C:\\QBBS\\QUICKCFG.DAT"},
          {"C:\\TAG", "c:\\tag\\", "C:/TAG", "TAG", "C:\\NOWHERE", "D:\\TAG", "", "C:\\TAG\\DATA"},
      };
      size_t at = Below(r, kValues.size());
      std::string value = Pick(r, kValues[at]);
      return {"parameter " + std::to_string(at + 1) + " '" + value + "'", "", false,
              [at, value](Board& b, const std::string&) {
                if (b.petrelArgs.size() <= at) b.petrelArgs.resize(at + 1, "x");
                b.petrelArgs[at] = value;
              }};
    }
    case 1: {  // fewer or more parameters
      size_t count = Below(r, 12);
      return {"parameters cut to " + std::to_string(count), "", false,
              [count](Board& b, const std::string&) { b.petrelArgs.resize(count, "x"); }};
    }
    case 2: {  // petrelset's answers
      static const std::vector<std::string> kAnswers = {
          "C:\\TAG\r\nC:\\HUDSON\r\n",
          "c:\\tag\\\r\nc:\\qbbs\\msgbase\r\n",
          "C:\\TAG\r\n",
          "",
          "\r\nC:\\TAG\r\nC:\\HUDSON\r\n",
          "C:\\NOWHERE\r\nC:\\TAG\r\nC:\\HUDSON\r\n",
          "C:/TAG\nC:/HUDSON\n",
          "TAG\r\nHUDSON\r\n",
          "D:\\TAG\r\nC:\\TAG\r\nC:\\QBBS\\MSGBASE\r\n",
          "C:\\TAG\r\nC:\\NOWHERE\r\nC:\\HUDSON\r\n",
          "C:\\TAG\\STATUS.DAT\r\nC:\\TAG\r\n\r\n",
      };
      std::string answers = Pick(r, kAnswers);
      return {"answers", "", false,
              [answers](Board& b, const std::string&) { b.answers = answers; }};
    }
    case 3: {  // bytes changed
      std::string file = Pick(r, kInputs);
      uint64_t pick = r();
      size_t count = 1 + Below(r, 8);
      return OnFile("bytes changed", file, false, [pick, count](std::string& bytes) {
        Random local(pick);
        for (size_t i = 0; i < count && !bytes.empty(); ++i)
          bytes[Below(local, bytes.size())] = static_cast<char>(local());
      });
    }
    case 4: {  // cut short
      std::string file = Pick(r, kInputs);
      double share = static_cast<double>(Below(r, 1000)) / 1000.0;
      return OnFile("cut short", file, false, [share](std::string& bytes) {
        bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * share));
      });
    }
    case 5: {  // removed
      std::string file = Pick(r, kInputs);
      return {"removed " + file, "", false, [file](Board&, const std::string& root) {
                std::error_code ec;
                fs::remove(root + "/" + file, ec);
              }};
    }
    case 6: {  // a directory text of STATUS.DAT or MBOARDS.DAT
      struct Field {
        const char* file;
        size_t offset, room;
      };
      static const std::vector<Field> kFields = {
          {"TAG/STATUS.DAT", 814, 43},       {"TAG/STATUS.DAT", 0, 255},
          {"TAG/STATUS.DAT", 762, 51},       {"TAG/DATA/MBOARDS.DAT", 68, 64},
          {"TAG/DATA/MBOARDS.DAT", 573, 64}, {"TAG/DATA/FBOARDS.DAT", 49, 77},
      };
      Field f = Pick(r, kFields);
      std::string text = Pick(r, kDirectoryTexts);
      bool enable3 = Below(r, 2) == 0;
      return OnFile("directory text at " + std::to_string(f.offset) + " '" + text.c_str() + "'",
                    f.file, false, [f, text, enable3](std::string& bytes) {
                      PutField(bytes, f.offset, f.room, text);
                      if (f.offset == 762 && enable3 && bytes.size() > 3636) bytes[3636] = 1;
                    });
    }
    case 7: {  // QUICKCFG.DAT's message base path
      std::string text = Pick(r, kDirectoryTexts);
      return OnFile("message base path '" + std::string(text.c_str()) + "'", "QBBS/QUICKCFG.DAT",
                    true, [text](std::string& bytes) { PutField(bytes, 822, 66, text); });
    }
    case 8: {  // QUICKCFG.DAT cut or changed
      uint64_t pick = r();
      return OnFile("configuration changed", "QBBS/QUICKCFG.DAT", true, [pick](std::string& bytes) {
        Random local(pick);
        if (Below(local, 3) == 0)
          bytes.resize(Below(local, bytes.size() + 1));
        else
          for (int i = 0; i < 6 && !bytes.empty(); ++i)
            bytes[Below(local, bytes.size())] = static_cast<char>(local());
      });
    }
    case 9: {  // a directory at a file's name
      static const std::vector<std::string> kNames = {
          "QBBS/EXITINFO.BBS",  "QBBS/ALIAS.BBS",      "QBBS/MSGCFG.DAT",   "QBBS/LIMITS.CTL",
          "TAG/DATA/MODEM.DAT", "TAG/DATA/MZSCAN.DAT", "QBBS/QUICKCFG.DAT", "HUDSON/EXITINFO.BBS"};
      std::string name = Pick(r, kNames);
      bool after = Below(r, 2) == 0;
      return {"a directory at " + name, "", after, [name](Board&, const std::string& root) {
                std::error_code ec;
                fs::remove(root + "/" + name, ec);
                fs::create_directories(root + "/" + name, ec);
              }};
    }
    case 10: {  // a caller's record
      uint64_t pick = r();
      return OnFile("user record changed", "TAG/DATA/USER.LST", false, [pick](std::string& bytes) {
        Random local(pick);
        static const std::vector<size_t> kOffsets = {0,   37,  136, 198, 199, 200, 202, 219,
                                                     243, 452, 457, 464, 465, 466, 482, 484,
                                                     492, 497, 501, 504, 509, 513};
        size_t records = bytes.size() / 585;
        for (int i = 0; i < 4 && records > 0; ++i) {
          size_t at = Below(local, records) * 585 + Pick(local, kOffsets);
          bytes[at] = static_cast<char>(local());
        }
      });
    }
    case 11: {  // more calls in the caller log
      uint64_t pick = r();
      return {"calls logged", "", false, [pick](Board&, const std::string& root) {
                Random local(pick);
                static const std::vector<std::string> kSpeeds = {
                    " 300  -", " 2400  -", " 14400 -", " 38400 -", " KB    -", " 1200 ", "  -"};
                std::string log;
                for (int i = 0; i < 1 + static_cast<int>(Below(local, 6)); ++i)
                  log += "03/07/93 21:" + std::to_string(10 + Below(local, 50)) + " #" +
                         std::to_string(Below(local, 12)) + " Some Caller" + Pick(local, kSpeeds) +
                         "\r\n";
                for (const char* name : {"TAG/DATA/Callers.Log", "TAG/DATA/CALLERS.LOG"}) {
                  bool exists = false;
                  std::string bytes = ReadBytes(root + "/" + name, &exists);
                  if (exists) WriteBytes(root + "/" + name, bytes + log);
                }
              }};
    }
    case 12: {  // the drive table beside C:
      static const std::vector<std::string> kDrives = {"D=/nonexistent-petrel-drive",
                                                       "D=relative/dir",
                                                       "D=",
                                                       "=x",
                                                       "D",
                                                       "C=/tmp",
                                                       "d=/tmp",
                                                       "E=/tmp;",
                                                       ";"};
      std::string entry = Pick(r, kDrives);
      bool first = Below(r, 2) == 0;
      return {"PETREL_DRIVES with '" + entry + "'", "PETREL_DRIVES entries refused", false,
              [entry, first](Board& b, const std::string&) {
                b.drives = first ? entry + ";" : ";" + entry;
              }};
    }
    case 14: {  // a directory that can be entered but not listed
      std::string dir = Pick(r, kUnlistable);
      return {"run as nobody, C:\\" + dir + " unlistable", "an unlistable directory fails", false,
              [dir](Board& b, const std::string&) {
                b.asNobody = true;
                b.unlistable = dir;
              }};
    }
    case 15:
      return {"identity of 16 digits", "the longer request identity", false,
              [](Board& b, const std::string&) { b.longIdentity = true; }};
    default: {  // the clock, or where petrel starts
      static const std::vector<std::string> kClocks = {
          "2040-02-29 13:45:10", "2038-01-19 03:14:07", "1999-12-31 23:59:59",
          "1980-01-01 00:00:00", "2000-02-29 12:00:00", "1993-03-08 00:00:01"};
      if (Below(r, 3) == 0) {
        std::string cwd = Below(r, 2) == 0 ? "" : "TAG";
        return {"started in C:\\" + cwd, "", false,
                [cwd](Board& b, const std::string&) { b.cwd = cwd; }};
      }
      std::string clock = Pick(r, kClocks);
      return {"clock " + clock, clock >= "2038" ? "the clock past 2038" : "", false,
              [clock](Board& b, const std::string&) { b.clock = clock; }};
    }
  }
}

Board RandomBoard(const std::vector<Board>& handMade, size_t number) {
  Random r(gOptions.seed * 0x9E3779B97F4A7C15ull + number);
  Board b = handMade[Below(r, handMade.size())];
  b.number = number;
  b.name = "random from " + b.name;
  size_t count = Below(r, 5);
  for (size_t i = 0; i < count; ++i) b.mutations.push_back(RandomMutation(r));
  return b;
}

// ---------------------------------------------------------------- runs

struct Run {
  std::string program;
  int exitCode = -1;
  std::string screen, err;
  std::map<std::string, std::string> tree;
  std::string answer;  // the bridge's PETREL.ANS
};

std::string Native(const std::string& root, const std::string& below) {
  return below.empty() ? root : root + "/" + below;
}

std::map<std::string, std::string> Environment(const Board& b, const std::string& root) {
  std::string drives = "C=" + root;
  if (!b.drives.empty()) drives = b.drives.front() == ';' ? drives + b.drives : b.drives + drives;
  return {{"PETREL_DRIVES", drives},
          {"PETREL_PAUSE", "0"},
          {"LD_PRELOAD", gOptions.fakeTime},
          {"FAKETIME", b.clock},
          {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
          {"NO_FAKE_STAT", "1"},
          {"TZ", "UTC"}};
}

Run RunProgram(const std::string& program, const std::string& binary, const Board& b,
               const std::string& root, const std::vector<std::string>& args,
               const std::string& input, const std::string& cwd) {
  testing_support::ChildOptions options;
  options.args = args;
  options.env = Environment(b, root);
  options.cwd = Native(root, cwd);
  options.input = input;
  options.dropPrivileges = b.asNobody;
  options.timeoutSeconds = 60;
  testing_support::ChildResult result = testing_support::RunChild(binary, options);
  Run run;
  run.program = program;
  run.exitCode = result.exitCode;
  run.screen = result.out;
  run.err = result.err;
  run.tree = board_parts::SnapshotTree(root);
  return run;
}

std::string Joined(const std::vector<std::string>& words, const std::string& blank) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i > 0 ? blank : "") + words[i];
  return out;
}

// The call through the bridge: the request put into C:\QBBS as PETREL.COM puts it,
// the bridge of the build started on that node, its answer awaited, the bridge stopped.
Run RunBridge(const std::string& dir, const Board& b, const std::string& root) {
  Run run;
  run.program = "petrel-bridge";
  std::string node = root + "/QBBS";
  std::string dosCwd = "C:\\" + b.cwd;
  for (char& c : dosCwd)
    if (c == '/') c = '\\';
  char identity[24];
  std::snprintf(identity, sizeof identity, b.longIdentity ? "%016zX" : "%08zX",
                b.longIdentity ? b.number * 0x9E3779B1u : b.number & 0xFFFFFFFFu);
  std::string request = "PETREL 1\r\n" + std::string(identity) + "\r\n15\r\n" + dosCwd + "\r\n" +
                        Joined(b.petrelArgs, " ") + "\r\n";
  std::error_code ec;
  if (!fs::is_directory(node, ec)) {
    run.exitCode = -2;  // no node directory: nothing to serve
    run.tree = board_parts::SnapshotTree(root);
    return run;
  }
  WriteBytes(node + "/PETREL.RQT", request);
  fs::rename(node + "/PETREL.RQT", node + "/PETREL.REQ", ec);
  testing_support::BackgroundChild bridge;
  testing_support::BackgroundChild::Options options;
  std::string petrel = dir + "/petrel";
  if (b.asNobody && geteuid() == 0) {
    petrel = testing_support::ReachableByAnyUser(petrel);
    options.uid = 65534;
    options.gid = 65534;
  }
  options.args = {"--petrel", petrel, "C:\\QBBS"};
  options.env = Environment(b, root);
  options.cwd = root;
  options.logPath = gOptions.work + "/bridge.log";
  bridge.Start(dir + "/petrel-bridge", options);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  bool exists = false;
  while (std::chrono::steady_clock::now() < until) {
    run.answer = ReadBytes(node + "/PETREL.ANS", &exists);
    // Answered, the request removed unanswered (a call long gone, no identity), or the
    // bridge ended.
    if (exists || !fs::exists(node + "/PETREL.REQ", ec) || !bridge.Running() ||
        bridge.WaitForExit(0) >= 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!exists) run.answer = "<no answer>";
  run.exitCode = bridge.Running() ? bridge.Stop(SIGTERM) : -1;
  run.err = ReadBytes(options.logPath);
  run.tree = board_parts::SnapshotTree(root);
  return run;
}

// petrelset, petrel and the bridge of the build in `dir` on the board, in that order.
std::vector<Run> RunBoard(const std::string& dir, Board b, const std::string& root) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (geteuid() == 0 && chown(root.c_str(), 0, 0) != 0) throw std::runtime_error("chown " + root);
  // The last board's unlistable directory listed again, so that it can be emptied.
  for (const std::string& d : kUnlistable) fs::permissions(Native(root, d), fs::perms(0755), ec);
  board_parts::EmptyDirectory(root);
  if (b.sample) {
    testing_support::ChildOptions options;
    options.args = {root};
    testing_support::RunChild(gOptions.sampleBoard, options);
  } else {
    board_parts::WriteBoard(root, b.parts, false);
  }
  for (const Mutation& m : b.mutations)
    if (!m.afterPetrelset) m.apply(b, root);
  if (b.asNobody && geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (lchown(entry.path().c_str(), 65534, 65534) != 0) throw std::runtime_error("lchown");
    if (chown(root.c_str(), 65534, 65534) != 0) throw std::runtime_error("chown " + root);
  }
  if (b.asNobody) fs::permissions(Native(root, b.unlistable), fs::perms(0311), ec);
  std::vector<Run> runs;
  runs.push_back(RunProgram("petrelset", dir + "/petrelset", b, root, {}, b.answers, "QBBS"));
  if (!b.sample && b.parts.size() > board_parts::kBoardConfigPart) {
    std::string config = root + "/" + board_parts::kTagFiles[board_parts::kBoardConfigPart - 1];
    if (!fs::is_directory(config, ec)) WriteBytes(config, b.parts[board_parts::kBoardConfigPart]);
  }
  for (const Mutation& m : b.mutations)
    if (m.afterPetrelset) m.apply(b, root);
  runs.push_back(RunProgram("petrel", dir + "/petrel", b, root, b.petrelArgs, "", b.cwd));
  runs.push_back(RunBridge(dir, b, root));
  return runs;
}

// ---------------------------------------------------------------- comparing

std::string Printable(const std::string& text, size_t max = 160) {
  std::string out;
  for (unsigned char c : text.substr(0, max)) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (text.size() > max) out += "...";
  return out;
}

std::string RunTimeErrorLine(const std::string& screen) {
  size_t at = screen.rfind("Runtime error ");
  if (at == std::string::npos) return "";
  return screen.substr(at, screen.find('\n', at) - at);
}

// The first line where two texts part.
std::string LineDiff(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  size_t start = a.rfind('\n', at == 0 ? 0 : at - 1);
  start = start == std::string::npos ? 0 : start + 1;
  auto line = [&](const std::string& t) {
    size_t end = t.find('\n', at);
    return Printable(t.substr(start, (end == std::string::npos ? t.size() : end) - start));
  };
  return "at byte " + std::to_string(at) + ": old '" + line(a) + "' new '" + line(b) + "'";
}

// Standard error with the directories of the build's programs (and of their copies
// that nobody runs) said as "<programs>": the bridge's log names the petrel it runs.
std::string WithoutProgramDirs(std::string err, const std::string& dir) {
  std::vector<std::string> dirs = {dir};
  for (const char* program : {"petrel", "petrelset", "petrel-bridge"})
    dirs.push_back(
        fs::path(testing_support::ReachableByAnyUser(dir + "/" + program)).parent_path().string());
  for (const std::string& d : dirs)
    for (size_t at = err.find(d); at != std::string::npos; at = err.find(d, at))
      err.replace(at, d.size(), "<programs>");
  return err;
}

// What differs between the runs of one program; empty when nothing.
std::vector<std::string> Differences(const Run& o, const Run& n) {
  std::vector<std::string> d;
  if (o.exitCode != n.exitCode)
    d.push_back("exit code " + std::to_string(o.exitCode) + " -> " + std::to_string(n.exitCode));
  std::string oe = RunTimeErrorLine(o.screen), ne = RunTimeErrorLine(n.screen);
  if (oe != ne) d.push_back("run-time error '" + oe + "' -> '" + ne + "'");
  if (o.screen != n.screen) d.push_back("screen " + LineDiff(o.screen, n.screen));
  if (o.answer != n.answer) d.push_back("answer " + LineDiff(o.answer, n.answer));
  for (const auto& [name, bytes] : o.tree) {
    auto other = n.tree.find(name);
    if (other == n.tree.end()) {
      d.push_back("file " + name + " only written by old");
    } else if (other->second != bytes) {
      size_t at = 0;
      while (at < bytes.size() && at < other->second.size() && bytes[at] == other->second[at]) ++at;
      d.push_back("file " + name + " differs at byte " + std::to_string(at) + " (sizes " +
                  std::to_string(bytes.size()) + ", " + std::to_string(other->second.size()) + ")");
    }
  }
  for (const auto& [name, bytes] : n.tree)
    if (o.tree.count(name) == 0) d.push_back("file " + name + " only written by new");
  if (gOptions.stderrToo) {
    std::string oldErr = WithoutProgramDirs(o.err, gOptions.oldDir);
    std::string newErr = WithoutProgramDirs(n.err, gOptions.newDir);
    if (oldErr != newErr) d.push_back("standard error " + LineDiff(oldErr, newErr));
  }
  return d;
}

struct Outcome {
  std::map<std::string, std::vector<std::string>> byProgram;  // program -> differences
  std::vector<std::string> ends;  // "program code" of each of the old build's runs
  bool Same() const { return byProgram.empty(); }
};

// The exit code of a run; of the bridge's, the one its answer gives ("none" without).
std::string EndOf(const Run& run) {
  if (run.program != "petrel-bridge") return std::to_string(run.exitCode);
  size_t second = run.answer.find("\r\n", run.answer.find("\r\n") + 2);
  if (run.answer.rfind("PETREL 1\r\n", 0) != 0 || second == std::string::npos) return "none";
  return run.answer.substr(second + 2, 3);
}

Outcome Compare(const Board& b) {
  std::string root = gOptions.work + "/board";
  std::vector<Run> olds = RunBoard(gOptions.oldDir, b, root);
  std::vector<Run> news = RunBoard(gOptions.newDir, b, root);
  Outcome outcome;
  for (size_t i = 0; i < olds.size(); ++i) {
    std::vector<std::string> d = Differences(olds[i], news[i]);
    if (!d.empty()) outcome.byProgram[olds[i].program] = d;
    outcome.ends.push_back(olds[i].program + " " + EndOf(olds[i]));
  }
  return outcome;
}

// Takes mutations away one at a time while the same programs still differ.
Board Shrink(Board b, const Outcome& first) {
  std::set<std::string> programs;
  for (const auto& [p, d] : first.byProgram) programs.insert(p);
  for (size_t i = 0; i < b.mutations.size();) {
    Board smaller = b;
    smaller.mutations.erase(smaller.mutations.begin() + static_cast<long>(i));
    Outcome o = Compare(smaller);
    std::set<std::string> now;
    for (const auto& [p, d] : o.byProgram) now.insert(p);
    if (now == programs)
      b = smaller;
    else
      ++i;
  }
  return b;
}

std::string Describe(const Board& b) {
  std::string text = b.name;
  for (const Mutation& m : b.mutations) text += "; " + Printable(m.what, 100);
  return text;
}

// What a part of the run found.
struct Tally {
  size_t handMade = 0, random = 0, runs = 0, same = 0;
  std::map<std::string, size_t> differingBy;  // program -> boards
  std::map<std::string, size_t> byCause;      // the changes meant, or "unexplained" -> boards
  std::map<std::string, size_t> ends;         // "program code" -> runs of the old build

  void Add(const Tally& t) {
    handMade += t.handMade;
    random += t.random;
    runs += t.runs;
    same += t.same;
    for (const auto& [program, count] : t.differingBy) differingBy[program] += count;
    for (const auto& [cause, count] : t.byCause) byCause[cause] += count;
    for (const auto& [end, count] : t.ends) ends[end] += count;
  }
  // One field a line: the four counts, then "P", "C" or "E" lines of a name and a count.
  std::string Text() const {
    std::string text = std::to_string(handMade) + "\n" + std::to_string(random) + "\n" +
                       std::to_string(runs) + "\n" + std::to_string(same) + "\n";
    for (const auto& [program, count] : differingBy)
      text += "P\n" + program + "\n" + std::to_string(count) + "\n";
    for (const auto& [cause, count] : byCause)
      text += "C\n" + cause + "\n" + std::to_string(count) + "\n";
    for (const auto& [end, count] : ends) text += "E\n" + end + "\n" + std::to_string(count) + "\n";
    return text;
  }
  static Tally FromText(const std::string& text) {
    Tally t;
    std::istringstream in(text);
    std::string line, kind, name;
    auto number = [&]() {
      std::getline(in, line);
      return static_cast<size_t>(std::stoull(line.empty() ? "0" : line));
    };
    t.handMade = number();
    t.random = number();
    t.runs = number();
    t.same = number();
    while (std::getline(in, kind) && std::getline(in, name))
      (kind == "P" ? t.differingBy : kind == "C" ? t.byCause : t.ends)[name] += number();
    return t;
  }
};

// The changes meant that the board's mutations show, joined; empty when none.
std::string ChangesMeant(const Board& b) {
  std::set<std::string> changes;
  for (const Mutation& m : b.mutations)
    if (!m.change.empty()) changes.insert(m.change);
  std::string text;
  for (const std::string& c : changes) text += (text.empty() ? "" : " + ") + c;
  return text;
}

// The boards n with n % parts == part (or the one of --board), each difference said on
// standard output as soon as it is found, in one write.
Tally RunPart(const std::vector<Board>& handMade, size_t part, size_t parts) {
  const Options& o = gOptions;
  Tally tally;
  size_t shrunk = 0;
  for (size_t n = part; n < handMade.size() + o.boards; n += parts) {
    if (o.only && *o.only != n) continue;
    Board b = n < handMade.size() ? handMade[n] : RandomBoard(handMade, n);
    Outcome outcome = Compare(b);
    ++(n < handMade.size() ? tally.handMade : tally.random);
    tally.runs += 3;
    tally.same += 3 - outcome.byProgram.size();
    for (const std::string& end : outcome.ends) ++tally.ends[end];
    if (outcome.Same()) continue;
    // A difference that goes away with the mutations that show a change meant is that
    // change; any other is unexplained, and shrunk to the fewest mutations that show it.
    std::string cause = ChangesMeant(b);
    if (!cause.empty()) {
      Board without = b;
      std::erase_if(without.mutations, [](const Mutation& m) { return !m.change.empty(); });
      if (!Compare(without).Same()) cause.clear();
    }
    if (cause.empty()) cause = "unexplained";
    ++tally.byCause[cause];
    Board small = b;
    if (cause == "unexplained" && !b.mutations.empty() && shrunk < 200) {
      small = Shrink(b, outcome);
      ++shrunk;
    }
    std::string entry = "board " + std::to_string(n) + " (seed " + std::to_string(o.seed) + ") [" +
                        cause + "]: " + Describe(b) + "\n";
    if (small.mutations.size() != b.mutations.size())
      entry += "  smallest: " + Describe(small) + "\n";
    size_t shown = cause == "unexplained" ? 6 : 2;
    for (const auto& [program, diffs] : outcome.byProgram) {
      ++tally.differingBy[program];
      entry += "  " + program + ":\n";
      for (size_t k = 0; k < diffs.size() && k < shown; ++k) entry += "    " + diffs[k] + "\n";
      if (diffs.size() > shown)
        entry += "    ... " + std::to_string(diffs.size() - shown) + " more\n";
    }
    std::fflush(stdout);
    for (size_t done = 0; done < entry.size();) {
      ssize_t w = write(1, entry.data() + done, entry.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  }
  return tally;
}

int Usage(const std::string& why) {
  std::fprintf(
      stderr,
      "differential_runner: %s\n"
      "usage: differential_runner --old DIR --new DIR --sample-board PROGRAM\n"
      "       [--boards N] [--seed S] [--board I] [--parallel P] [--stderr] [--work DIR]\n",
      why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options& o = gOptions;
  o.fakeTime = PETREL_DIFFERENTIAL_FAKETIME;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    try {
      if (arg == "--old")
        o.oldDir = value();
      else if (arg == "--new")
        o.newDir = value();
      else if (arg == "--sample-board")
        o.sampleBoard = value();
      else if (arg == "--faketime")
        o.fakeTime = value();
      else if (arg == "--work")
        o.work = value();
      else if (arg == "--boards")
        o.boards = std::stoul(value());
      else if (arg == "--seed")
        o.seed = std::stoull(value());
      else if (arg == "--board")
        o.only = std::stoul(value());
      else if (arg == "--parallel") {
        o.parallel = std::stoul(value());
        if (o.parallel == 0 || o.parallel > 16) return Usage("--parallel takes 1 to 16");
      } else if (arg == "--stderr")
        o.stderrToo = true;
      else
        return Usage("unknown option " + arg);
    } catch (const std::exception& e) {
      return Usage(e.what());
    }
  }
  if (o.oldDir.empty() || o.newDir.empty() || o.sampleBoard.empty())
    return Usage("--old, --new and --sample-board are needed");
  if (access(o.fakeTime.c_str(), R_OK) != 0)
    return Usage("no libfaketime at " + o.fakeTime + " (Debian's faketime)");
  bool madeWork = o.work.empty();
  if (madeWork) {
    char tmpl[] = "/tmp/petrel-differential-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return Usage("cannot make a work directory");
    o.work = tmpl;
  }
  fs::create_directories(o.work);

  // The boards run as nobody need the way to them open, and copies of the programs
  // that user reaches, made once here for every part.
  fs::permissions(o.work, fs::perms(0755), fs::perm_options::add);
  for (const std::string& dir : {o.oldDir, o.newDir})
    for (const char* program : {"petrel", "petrelset", "petrel-bridge"})
      testing_support::ReachableByAnyUser(dir + "/" + program);

  std::vector<Board> handMade = HandMadeBoards();
  for (size_t i = 0; i < handMade.size(); ++i) handMade[i].number = i;
  Tally tally;
  if (o.parallel == 1) {
    tally = RunPart(handMade, 0, 1);
  } else {
    // Each part in a process of its own, in a directory of its own; its tally comes
    // back in a file.
    std::vector<pid_t> children;
    for (size_t k = 0; k < o.parallel; ++k) {
      std::fflush(nullptr);
      pid_t pid = fork();
      if (pid == 0) {
        o.work += "/part-" + std::to_string(k);
        fs::create_directories(o.work);
        WriteBytes(o.work + ".tally", RunPart(handMade, k, o.parallel).Text());
        std::fflush(nullptr);
        _exit(0);
      }
      children.push_back(pid);
    }
    bool whole = true;
    for (size_t k = 0; k < children.size(); ++k) {
      int status = 0;
      waitpid(children[k], &status, 0);
      bool exists = false;
      std::string text = ReadBytes(o.work + "/part-" + std::to_string(k) + ".tally", &exists);
      whole = whole && exists && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (exists) tally.Add(Tally::FromText(text));
    }
    if (!whole) {
      std::fprintf(stderr, "differential_runner: a part of the run failed\n");
      return 2;
    }
  }
  std::printf(
      "\nboards run: %zu (%zu hand-made, %zu random, seed %llu); runs: %zu (petrelset, petrel, "
      "petrel-bridge on each board); identical: %zu; differing: %zu\n",
      tally.handMade + tally.random, tally.handMade, tally.random,
      static_cast<unsigned long long>(o.seed), tally.runs, tally.same, tally.runs - tally.same);
  for (const auto& [program, count] : tally.differingBy)
    std::printf("  %s differs on %zu boards\n", program.c_str(), count);
  for (const auto& [cause, count] : tally.byCause)
    std::printf("  %zu boards: %s\n", count, cause.c_str());
  // How far the boards led the programs: the old build's exit codes (petrel-bridge's:
  // the one its answer gives).
  std::string ends;
  for (const auto& [end, count] : tally.ends)
    ends += (ends.empty() ? "" : ", ") + end + ": " + std::to_string(count);
  std::printf("exit codes of the old build's runs: %s\n", ends.c_str());
  if (madeWork) fs::remove_all(o.work);
  return tally.runs == tally.same ? 0 : 1;
}
