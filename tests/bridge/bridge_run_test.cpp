// petrel-bridge run as a program, with a stand-in for petrel: requests written as
// PETREL.COM writes them, answers read back as PETREL.COM reads them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "tests/bridge/bridge_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::BridgeProcess;
using bridge_test::PutRequest;
using bridge_test::RequestText;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::Text;

// The loop variable is unsigned char so that a byte above 127 stays two digits: E1h gives "E1",
// while a negative char would be widened to FFFFFFE1 and cut to "FFF" by the buffer. The four
// bytes of h hold two digits and the ending zero.
std::string Hex(const std::string& s) {
  std::string out;
  char h[4];
  for (unsigned char c : s) {
    std::snprintf(h, sizeof h, "%02X", c);
    out += h;
  }
  return out;
}

using bridge_test::Board;

// The bytes that end the expected answer, after the parameters. A CR without LF, a DEL and bytes
// above 127 are among them, so the answer must be compared as raw bytes. It is appended as a C
// string and can hold no zero byte.
const char kGlyphLine[] = "\xE1\x01\x7F\xDB\xAB\r?\r\n";

TEST(BridgeRun, ParametersReachPetrelExactlyAndNeverThroughAShell) {
  Board b;
  b.Start();
  // Shell syntax, quotes, a tab, a byte above 127 and a lower-case node directory.
  std::vector<std::string> params = {
      "-x",      "45",     "$(touch${IFS}PWNED);id", "*", "\"a", "b\"`id`", "2400", "c:\\node1",
      "C:\\TAG", "\xE1|>x"};
  // Each parameter gets its separator in front, as in a DOS command tail. The one at index 5
  // follows a tab, which must part parameters just as a blank does. The tail comes to 67 bytes,
  // within the 127 allowed.
  std::string tail;
  for (size_t i = 0; i < params.size(); ++i) tail += (i == 5 ? "\t" : " ") + params[i];
  PutRequest(b.dir / "NODE1", RequestText("00C0FFEE", "C:\\SUB", tail));
  std::string want = "PETREL 1\r\n00C0FFEE\r\n007\r\ncwd=" + b.dir.path() + "/SUB\r\n";
  for (const std::string& p : params) want += "[" + Hex(p) + "]\r\n";
  want += kGlyphLine;
  EXPECT_EQ(b.Answer(), want);
  EXPECT_TRUE(b.bridge.WaitForLog(
      "C:\\NODE1\\ call 00C0FFEE user $(touch${IFS}PWNED);id: exit 7 in ", 5000))
      << b.bridge.Log();
  // Had a shell expanded the third parameter, touch would have left PWNED in its current
  // directory; the drive's root, the call's directory and the node directory are searched.
  for (const char* where : {"PWNED", "SUB/PWNED", "NODE1/PWNED"})
    EXPECT_FALSE(testing_support::PathExists(b.dir / where));
  // The request stays for PETREL.COM to remove; it is never served twice.
  fs::remove(b.dir / "NODE1/PETREL.ANS");
  // Nothing signals that a request was left alone, so the test gives the bridge time to serve it
  // again before looking for a second answer.
  usleep(400 * 1000);
  EXPECT_FALSE(testing_support::PathExists(b.dir / "NODE1/PETREL.ANS"));
  EXPECT_EQ(b.bridge.Stop(SIGTERM), 0);
  EXPECT_NE(b.bridge.Log().find("petrel-bridge: stopped"), std::string::npos);
}

TEST(BridgeRun, TheConfigurationDirectoryMayBeSpelledAsDosAllows) {
  Board b;
  b.Start();
  struct Case {
    const char* current;
    const char* parameter8;
  } cases[] = {{"C:\\", "C:\\NODE1"}, {"C:\\SUB", "c:\\node1\\"}, {"C:\\SUB", "\\NODE1"},
               {"C:\\", "NODE1"},     {"C:\\SUB", "..\\NODE1"},   {"C:\\SUB", "C:..\\Node1"}};
  int n = 0;
  for (const Case& c : cases) {
    // An identity has eight characters, so this works for up to nine cases; a tenth would make
    // nine characters and shift the prefix compared below.
    std::string id = "0000000" + std::to_string(++n);
    PutRequest(
        b.dir / "NODE1",
        RequestText(id, c.current, std::string(" a 1 2 - - - 0 ") + c.parameter8 + " C:\\TAG"));
    std::string answer = b.Answer();
    EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n" + id + "\r\n007\r\n") << c.parameter8 << answer;
    // Both files must go before the next case: Answer waits only until a PETREL.ANS exists, and
    // would return this one again.
    fs::remove(b.dir / "NODE1/PETREL.ANS");
    fs::remove(b.dir / "NODE1/PETREL.REQ");
  }
  // SIGINT must end the service as cleanly as the SIGTERM used by the other tests.
  EXPECT_EQ(b.bridge.Stop(SIGINT), 0);
}

TEST(BridgeRun, BadRequestsAreAnsweredWithTheReasonAndNeverRun) {
  Board b;
  b.Start();
  // Each request breaks one rule. The first tail has 30 bytes and 100 blanks, 130 in all, over the
  // limit of 127. Request 0000000F names a directory that exists but is not the one it lies in.
  // Request 00000010 has only seven parameters, and the reason then names the current directory,
  // C:\.
  struct Case {
    std::string request;
    std::string reason;
  } cases[] = {
      {RequestText("0000000A", "C:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG" + std::string(100, ' ')),
       "the command tail is longer than 127 bytes"},
      {RequestText("0000000B", "C:\\", " a 1 2\x07 - - - 0 C:\\NODE1 C:\\TAG"),
       "the command tail holds the control byte 07h"},
      {RequestText("0000000C", "C:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG") + std::string(600, 'x'),
       "the request is longer than 512 bytes"},
      {RequestText("0000000D", "Q:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"),
       "the current directory Q:\\ is no directory of the drives in PETREL_DRIVES"},
      {RequestText("0000000E", "C:\\NOPE", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"),
       "the current directory C:\\NOPE is no directory of the drives in PETREL_DRIVES"},
      {RequestText("0000000F", "C:\\", " a 1 2 - - - 0 C:\\NODE2 C:\\TAG"),
       "the configuration directory C:\\NODE2\\ is not C:\\NODE1\\, where the request lies"},
      {RequestText("00000010", "C:\\", " a 1 2 - - - 0"),
       "the configuration directory C:\\ is not C:\\NODE1\\, where the request lies"},
      {RequestText("00000011", "C:\\", " a", "0"),
       "the wait is not a number of seconds from 1 to 999"},
      // Request bytes quoted in a reason come out escaped, never raw on the board's
      // screen or in the log: DEL, and 9Bh (a terminal's CSI).
      {RequestText("00000012", "C:\\N\x7F\x9B", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"),
       "the current directory C:\\N\\x7F\\x9B is no directory of the drives in PETREL_DRIVES"},
      {RequestText("00000013", "C:\\", " a 1 2 - - - 0 C:\\\x7F\x9B C:\\TAG"),
       "the configuration directory C:\\\\x7F\\x9B\\ is not C:\\NODE1\\, where the request lies"},
  };
  for (const Case& c : cases) {
    PutRequest(b.dir / "NODE1", c.request);
    // The identity follows "PETREL 1" and CR LF, ten bytes into the request. It is readable even
    // in the refused requests, which is why they can be answered.
    std::string id = c.request.substr(10, 8);
    EXPECT_EQ(b.Answer(), "PETREL 1\r\n" + id +
                              "\r\n251\r\npetrel-bridge: request refused: " + c.reason + "\r\n");
    EXPECT_TRUE(b.bridge.WaitForLog("C:\\NODE1\\ call " + id + ": refused: " + c.reason, 5000))
        << b.bridge.Log();
    fs::remove(b.dir / "NODE1/PETREL.ANS");
    fs::remove(b.dir / "NODE1/PETREL.REQ");
    usleep(1050 * 1000);  // refusals of one node are logged at most once a second
  }
  // A file without an identity is no request of ours: removed, never answered.
  testing_support::WriteFile(b.dir / "NODE1/PETREL.REQ", std::string("rm -rf /\r\n"));
  EXPECT_TRUE(b.bridge.WaitForLog("C:\\NODE1\\: removed PETREL.REQ, which is no request", 5000))
      << b.bridge.Log();
  EXPECT_FALSE(testing_support::PathExists(b.dir / "NODE1/PETREL.REQ"));
  EXPECT_FALSE(testing_support::PathExists(b.dir / "NODE1/PETREL.ANS"));
  EXPECT_FALSE(testing_support::PathExists(b.dir / "RAN"));
  EXPECT_EQ(b.bridge.Stop(), 0);
}

TEST(BridgeRun, AMissingNodeDirectoryIsReportedAndTheOthersAreServed) {
  Board b;
  b.Start({"C:\\MISSING", "c:/node2", "Q:\\NODE"});
  std::string log = b.bridge.Log();
  EXPECT_NE(log.find("petrel-bridge: C:\\MISSING\\: no such directory (" + b.dir.path() +
                     " holds no directory MISSING); drive C: is "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("petrel-bridge: Q:\\NODE\\: not a full DOS path on a drive of PETREL_DRIVES"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("petrel-bridge: serving C:\\NODE2\\ (" + b.dir.path() + "/NODE2)"),
            std::string::npos)
      << log;
  PutRequest(b.dir / "NODE2", RequestText("12345678", "C:\\", " a 1 2 - - - 0 C:\\NODE2 C:\\TAG"));
  EXPECT_EQ(b.Answer("NODE2").substr(0, 25), "PETREL 1\r\n12345678\r\n007\r\n");
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A node directory the bridge may not write is reported at start-up, and the others
// are still served. As root (as in CI) the bridge is a dropped-privilege child, user and
// group 65534, and NODE1 is root's with mode 0755; as another user it runs as that
// user and NODE1 has mode 0555. Its binaries are copied to where that user reaches them.
TEST(BridgeRun, ANodeDirectoryItCannotWriteIsReportedAndTheOthersAreServed) {
  Board b;
  // Mode bits do not stop root from writing, so a read-only NODE1 proves nothing unless the bridge
  // gives up root.
  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  // The other user needs search permission here to reach the copied programs and the node
  // directories.
  fs::permissions(b.dir.path(), fs::perms(0755));
  testing_support::MakeDirs(b.dir / "bin");
  for (const char* bin : {PETREL_BRIDGE_BIN, FAKE_PETREL_BIN}) {
    fs::path to = b.dir / "bin" / fs::path(bin).filename();
    fs::copy_file(bin, to);
    fs::permissions(to, fs::perms(0755));
  }
  if (root) {
    fs::permissions(b.dir / "NODE1", fs::perms(0755));
    // NODE2 has to belong to the bridge's user, who must create answers in it. NODE1 stays root's,
    // and 0755 lets others read and enter it but not write.
    ASSERT_EQ(chown((b.dir / "NODE2").c_str(), nobody, nobody), 0);
    b.bridge.RunAs(nobody, nobody);
  } else {
    fs::permissions(b.dir / "NODE1", fs::perms(0555));
  }
  // The bridge is started directly, not through Board::Start, which would use the programs at
  // their built paths. RunAs has to come first, since the user and group are taken at the start.
  b.bridge.Start({"--petrel", b.dir / "bin/fake_petrel", "C:\\NODE1", "C:\\NODE2"}, b.env,
                 b.dir / "bridge.log", b.dir / "bin/petrel-bridge");
  // The exit status is asked for only if the wait fails; -1 then means that the bridge is still
  // running without having become ready.
  ASSERT_TRUE(b.bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000))
      << b.bridge.Log() << "exit " << b.bridge.WaitForExit(100);
  std::string log = b.bridge.Log();
  EXPECT_NE(log.find("petrel-bridge: C:\\NODE1\\: directory not writable (" + b.dir.path() +
                     "/NODE1): Permission denied\n"),
            std::string::npos)
      << log;
  // Being reported is not enough: the directory must not be announced as served as well.
  EXPECT_EQ(log.find("serving C:\\NODE1\\"), std::string::npos) << log;
  EXPECT_NE(log.find("petrel-bridge: serving C:\\NODE2\\ (" + b.dir.path() + "/NODE2)\n"),
            std::string::npos)
      << log;
  PutRequest(b.dir / "NODE2", RequestText("0000ACCE", "C:\\", " a 1 2 - - - 0 C:\\NODE2 C:\\TAG"));
  EXPECT_EQ(b.Answer("NODE2").substr(0, 25), "PETREL 1\r\n0000ACCE\r\n007\r\n");
  EXPECT_EQ(b.bridge.Stop(), 0);
  if (!root) fs::permissions(b.dir / "NODE1", fs::perms(0755));  // so that it can be removed
}

// The DOS clock says nothing: DOSBox-X and Staging stamp what DOS writes with it, and it
// may be an hour behind or ahead of the host's. A request is answered whatever its
// file's time, one put before the bridge started as well as one put while it runs.
TEST(BridgeRun, ARequestIsAnsweredWhateverTheTimeOfItsFile) {
  Board b;
  const int kHour = 3600;
  PutRequest(b.dir / "NODE1", RequestText("0000A0A1", "C:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"),
             -kHour);
  // A malformed one as old gets its refusal.
  PutRequest(b.dir / "SUB", RequestText("0000A0A2", "C:\\", std::string(200, 'x')), -kHour);
  b.Start({"C:\\NODE1", "C:\\NODE2", "C:\\SUB"});
  EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n0000A0A1\r\n007\r\n") << b.bridge.Log();
  EXPECT_EQ(b.Answer("SUB").substr(0, 25), "PETREL 1\r\n0000A0A2\r\n251\r\n") << b.bridge.Log();
  int n = 0;
  for (int offset : {-kHour, kHour, -kHour, kHour}) {
    std::string id = "0000A0B" + std::to_string(++n);
    std::string node = n % 2 ? "NODE1" : "NODE2";
    fs::remove(b.dir / (node + "/PETREL.ANS"));
    fs::remove(b.dir / (node + "/PETREL.REQ"));
    PutRequest(b.dir / node,
               RequestText(id, "C:\\", " a 1 2 - - - 0 C:\\" + node + " C:\\TAG", "3"), offset);
    EXPECT_EQ(b.Answer(node).substr(0, 25), "PETREL 1\r\n" + id + "\r\n007\r\n")
        << offset << b.bridge.Log();
  }
  EXPECT_EQ(b.bridge.Log().find("removed"), std::string::npos) << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A bridge started again takes no answer of its earlier run for a new one: a request
// still answered by its PETREL.ANS is not run again, and a half-written temporary
// answer is removed.
TEST(BridgeRun, AStartedBridgeRunsNoRequestAnsweredByAnEarlierRun) {
  Board b;
  PutRequest(b.dir / "NODE2", RequestText("0000BBBB", "C:\\", " a 1 2 - - - 0 C:\\NODE2 C:\\TAG"));
  std::string earlier = "PETREL 1\r\n0000BBBB\r\n000\r\nearlier screen\r\n";
  testing_support::WriteFile(b.dir / "NODE2/PETREL.ANS", earlier);
  testing_support::WriteFile(b.dir / "NODE2/PETREL.ATM", std::string("PETREL 1\r\n0000BB"));
  b.Start({"C:\\NODE1", "C:\\NODE2"});
  EXPECT_TRUE(
      b.bridge.WaitForLog("C:\\NODE2\\ call 0000BBBB: already answered (its PETREL.ANS "
                          "is still there, for the DOS side to read); not run again\n",
                          2000))
      << b.bridge.Log();
  EXPECT_EQ(Text(ReadFile(b.dir / "NODE2/PETREL.ANS")), earlier);
  EXPECT_FALSE(testing_support::PathExists(b.dir / "NODE2/PETREL.ATM"));
  EXPECT_FALSE(testing_support::PathExists(b.dir / "RAN"));
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// The board's bridge started with the stand-in for petrel taking `sleepMs`, and a
// call of caller 2 (identity 0000CCCC) on NODE1 under way.
void StartWithACallRunning(Board& b, int sleepMs) {
  b.env["FAKE_PETREL_SLEEP_MS"] = std::to_string(sleepMs);
  b.Start();
  PutRequest(b.dir / "NODE1", RequestText("0000CCCC", "C:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"));
  ASSERT_TRUE(bridge_test::WaitForFile(b.dir / "RAN", 5000));
}

// A request replaced while petrel runs for it (a call of another node that names the
// same directory) gets no answer: the log says so, and the new request is run and
// answered with its own identity.
TEST(BridgeRun, ARequestReplacedWhilePetrelRunsIsNotAnsweredAndTheNewOneIs) {
  Board b;
  StartWithACallRunning(b, 1000);
  PutRequest(b.dir / "NODE1",
             RequestText("0000CCCC4567EF89", "C:\\", " a 1 3 - - - 0 C:\\NODE1 C:\\TAG"));
  ASSERT_TRUE(b.bridge.WaitForLog("C:\\NODE1\\ call 0000CCCC4567EF89 user 3: exit 7 in ", 10000))
      << b.bridge.Log();
  EXPECT_NE(b.bridge.Log().find("C:\\NODE1\\ call 0000CCCC user 2: exit 7 in "), std::string::npos);
  EXPECT_NE(b.bridge.Log().find("; not answered: another request took its place (two nodes "
                                "naming this directory?)\n"),
            std::string::npos)
      << b.bridge.Log();
  EXPECT_EQ(Text(ReadFile(b.dir / "NODE1/PETREL.ANS")).substr(0, 33),
            "PETREL 1\r\n0000CCCC4567EF89\r\n007\r\n");
  EXPECT_EQ(b.bridge.Stop(), 0);
}

TEST(BridgeRun, AWithdrawnCallGetsNoAnswerAndAStopFinishesTheCallsUnderWay) {
  Board b;
  // Must be set before Start, which hands the environment to the bridge. The 1.5 s leave room to
  // withdraw one request and send the signal while both calls run.
  b.env["FAKE_PETREL_SLEEP_MS"] = "1500";
  b.Start();
  PutRequest(b.dir / "NODE1", RequestText("0000CCCC", "C:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"));
  PutRequest(b.dir / "NODE2", RequestText("0000DDDD", "C:\\", " a 1 3 - - - 0 C:\\NODE2 C:\\TAG"));
  // RAN shows that a call has begun, not which one; the pause after it lets the other begin too.
  ASSERT_TRUE(bridge_test::WaitForFile(b.dir / "RAN", 5000));
  usleep(200 * 1000);
  fs::remove(b.dir / "NODE1/PETREL.REQ");  // the caller gave up
  // Stopped while both run: both finish, NODE2 is answered, then the bridge ends 0.
  EXPECT_EQ(b.bridge.Stop(SIGTERM), 0);
  std::string log = b.bridge.Log();
  // The withdrawn call still runs to its end and is logged with its exit code; only its answer is
  // dropped.
  EXPECT_NE(log.find("C:\\NODE1\\ call 0000CCCC user 2: exit 7 in "), std::string::npos) << log;
  EXPECT_NE(log.find("; not answered: the request was withdrawn\n"), std::string::npos) << log;
  EXPECT_NE(log.find("C:\\NODE2\\ call 0000DDDD user 3: exit 7 in "), std::string::npos) << log;
  EXPECT_FALSE(testing_support::PathExists(b.dir / "NODE1/PETREL.ANS"));
  // No waiting is needed, because Stop returned after the bridge had ended, and the answer must be
  // there by then.
  EXPECT_EQ(Text(ReadFile(b.dir / "NODE2/PETREL.ANS")).substr(0, 25),
            "PETREL 1\r\n0000DDDD\r\n007\r\n");
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.dir / "NODE1"), std::vector<std::string>{});
}

// petrel-bridge --stop, as a batch file runs it once the emulator has ended: the
// bridge finishes the call under way, answers it and ends 0, and --stop waits for
// that; nothing of the stop is left in the nodes. A node no bridge serves is said so
// (nothing to stop: 0), a node that is not there is an error (1), a bridge that is
// just starting is stopped too.
TEST(BridgeRun, StopFinishesTheCallUnderWayAndWaitsForTheBridgesEnd) {
  Board b;
  StartWithACallRunning(b, 1500);
  auto stop = [&b](std::vector<std::string> dirs) {
    testing_support::RunOptions o;
    o.args = {"--stop"};
    o.args.insert(o.args.end(), dirs.begin(), dirs.end());
    o.env = b.env;
    o.timeoutSeconds = 90;
    return testing_support::RunProgram(PETREL_BRIDGE_BIN, o);
  };
  testing_support::RunResult r = stop({"C:\\NODE1", "c:\\node2"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("C:\\NODE1\\ (" + b.dir / "NODE1" + "): its bridge has stopped\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(b.bridge.WaitForExit(5000), 0);
  std::string log = b.bridge.Log();
  EXPECT_NE(log.find("asked to stop (PETRELBR.STP in C:\\NODE1\\)\n"), std::string::npos) << log;
  EXPECT_EQ(Text(ReadFile(b.dir / "NODE1/PETREL.ANS")).substr(0, 25),
            "PETREL 1\r\n0000CCCC\r\n007\r\n");
  for (const char* node : {"NODE1", "NODE2"})
    for (const char* left : {"PETRELBR.STP", "PETRELBR.STT"})
      EXPECT_FALSE(testing_support::PathExists(b.dir / node + "/" + left)) << node << " " << left;

  r = stop({"C:\\NODE1", "C:\\NOWHERE"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("C:\\NODE1\\ (" + b.dir / "NODE1" + "): no bridge serves it\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("C:\\NOWHERE\\ (" + b.dir / "NOWHERE" + "): no such directory\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(stop({"C:\\NODE2"}).exitCode, 0);

  // A bridge that starts just after the stop is asked for (a batch file's emulator
  // that failed to start) is waited for, and stopped too.
  testing_support::BackgroundChild early;
  testing_support::BackgroundChild::Options o;
  o.args = {"--stop", "C:\\NODE1"};
  o.env = b.env;
  o.logPath = b.dir / "stop.log";
  early.Start(PETREL_BRIDGE_BIN, o);
  usleep(300 * 1000);
  BridgeProcess late;
  late.Start({"--petrel", FAKE_PETREL_BIN, "C:\\NODE1"}, b.env, b.dir / "late.log");
  EXPECT_EQ(early.WaitForExit(20000), 0) << Text(ReadFile(o.logPath));
  EXPECT_NE(Text(ReadFile(o.logPath)).find("its bridge has stopped"), std::string::npos)
      << Text(ReadFile(o.logPath));
  EXPECT_EQ(late.WaitForExit(10000), 0) << late.Log();
}

TEST(BridgeRun, NodesAreServedAtTheSameTime) {
  Board b;
  b.env["FAKE_PETREL_SLEEP_MS"] = "2000";
  b.Start();
  // Taken before the first request, so that the time covers both calls whole. In turn they would
  // need at least 4 s, side by side about 2 s; the limit of 3.5 s tells these apart and leaves 1.5
  // s for a slow machine.
  auto start = std::chrono::steady_clock::now();
  PutRequest(b.dir / "NODE1", RequestText("0000EEEE", "C:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"));
  PutRequest(b.dir / "NODE2", RequestText("0000FFFF", "C:\\", " a 1 3 - - - 0 C:\\NODE2 C:\\TAG"));
  b.Answer("NODE1");
  b.Answer("NODE2");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 3.5) << "two 2-second calls took " << seconds << " s";
  EXPECT_EQ(b.bridge.Stop(), 0);
}

TEST(BridgeRun, AWrongCommandLineEndsWithExitCode2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "petrel-bridge: no directory to serve"},
      {{"--petrel", "/nonexistent/petrel", "C:\\"},
       "petrel-bridge: /nonexistent/petrel: no petrel program to run"},
      {{"--bogus", "C:\\"}, "petrel-bridge: unknown option --bogus"},
      {{"C:\\", "--petrel"}, "petrel-bridge: --petrel needs a program"},
      {{"--check", "--stop", "C:\\"}, "petrel-bridge: --check and --stop are two different runs"},
  };
  for (const Case& c : cases) {
    testing_support::RunOptions o;
    o.args = c.args;
    testing_support::RunResult r = testing_support::RunProgram(PETREL_BRIDGE_BIN, o);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
  }
  testing_support::RunOptions help;
  help.args = {"--help"};
  testing_support::RunResult r = testing_support::RunProgram(PETREL_BRIDGE_BIN, help);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("Usage: petrel-bridge [--petrel PROGRAM] [--check | --stop] DIR...\n", 0),
            0u);
}

}  // namespace
