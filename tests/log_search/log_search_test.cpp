// The caller-log rules, case by case, through the plain reading, both fast searches
// and (through a real file) FindConnectSpeed itself.
#include <gtest/gtest.h>

#include <string>

#include "generator/caller_log_search.h"
#include "platform/dos_file.h"
#include "tests/log_search/log_search_helpers.h"
#include "tests/support/test_support.h"

using namespace common;
using namespace generator;

namespace {

using log_search_test::EveryReading;

std::string Rep(char c, size_t n) { return std::string(n, c); }

// The order is checked as well as the entries, because the answers depend on it: when one line
// holds two markers, the one later in this table decides. So "#12 14400 - 2400  -" gives 14400
// although 2400 comes last in the line.
TEST(SpeedMarkerTable, HoldsTheMarkersInOrder) {
  // clang-format off
  const std::pair<const char*, int32_t> expected[] = {
      {" KB    -", 0},        {" 0    -", 0},         {" 300  -", 300},
      {" 1200  -", 1200},    {" 2400  -", 2400},     {" 4800  -", 4800},
      {" 9600  -", 9600},    {" 12000 -", 12000},    {" 14400 -", 14400},
      {" 16800 -", 16800},   {" 19200 -", 19200},    {" 38400 -", 38400},
      {" 57600 -", 57600},   {" 115200 -", 115200}};
  // The loop below runs to the table's own size, so with a longer table it would read past
  // `expected`; this check has to stop the test first.
  ASSERT_EQ(SpeedMarkerTable.size(), std::size(expected));
  for (size_t i = 0; i < SpeedMarkerTable.size(); ++i) {
    EXPECT_EQ(SpeedMarkerTable[i].text, expected[i].first) << i;
    EXPECT_EQ(SpeedMarkerTable[i].speed, expected[i].second) << i;
  }
}

struct StripCase {
  const char* name;
  std::string in;
  std::string out;
};

// The text is taken from left to right, and a character removed with a lead is not looked at as a
// lead itself. "\x14\x15Yz" therefore gives "z": Ctrl-T takes the Ctrl-U and the Y. "\x15\x15Yz"
// gives "Yz": the first Ctrl-U takes the second, and the Y is then plain text. A sequence cut
// short by the end of the text loses what there is of it.
TEST(StripControlCodes, RemovesEachSequence) {
  // Where a digit follows the lead, the literals use octal escapes, which end after three digits:
  // "\0031" is Ctrl-C and the digit 1. A hex escape goes on as long as hex digits follow, so
  // "\x031" would be a single character.
  const StripCase cases[] = {
      {"empty", "", ""},
      {"plain text stays", "abc #12 2400  -", "abc #12 2400  -"},
      {"Ctrl-C takes one more", "a\0031b", "ab"},
      {"Ctrl-S takes one more", "a\0231b", "ab"},
      {"Ctrl-T takes two more", "a\02412b", "ab"},
      {"Ctrl-U before y takes two more", "a\x15yZb", "ab"},
      {"Ctrl-U before Y takes two more", "a\x15YZb", "ab"},
      {"Ctrl-U before another letter takes one more", "a\x15qZb", "aZb"},
      {"Ctrl-U before a digit takes one more", "a\0251Zb", "aZb"},
      {"two colour pairs in a row", "#\0031\003212", "#12"},
      {"lead taken as a colour character", "\x03\x03x", "x"},
      {"Ctrl-S takes a Ctrl-C with it", "\x13\003ab", "ab"},
      {"Ctrl-U before Ctrl-U takes it", "\x15\x15Yz", "Yz"},
      {"Ctrl-T takes a Ctrl-U and its Y", "\x14\x15Yz", "z"},
      {"lone Ctrl-C at the end", "ab\x03", "ab"},
      {"lone Ctrl-T at the end", "ab\x14", "ab"},
      {"Ctrl-T with one character left", "ab\x14x", "ab"},
      {"lone Ctrl-U at the end", "ab\x15", "ab"},
      {"Ctrl-U and y at the end", "ab\x15y", "ab"},
      {"Ctrl-U and another character at the end", "ab\x15q", "ab"},
      {"other control bytes stay", std::string("\x01\x02\x04\x12\x16\x1a\r\n", 8),
       std::string("\x01\x02\x04\x12\x16\x1a\r\n", 8)},
      {"high bytes stay", "\xb3\xc4\xff", "\xb3\xc4\xff"},
      {"only leads", "\x03\x13\x14", ""},
  };
  // clang-format on
  for (const StripCase& c : cases) EXPECT_EQ(StripControlCodes(c.in), c.out) << c.name;
}

TEST(StripControlCodes, KeepsLongTexts) {
  // The cut at 255 characters belongs to the reading of log lines, not to the stripping: 602
  // characters go in and 600 come out, with just the Ctrl-C and its 1 gone.
  const std::string text = Rep('x', 300) + "\0031" + Rep('y', 300);
  EXPECT_EQ(StripControlCodes(text), Rep('x', 300) + Rep('y', 300));
}

struct LogCase {
  const char* name;
  // The speed handed to the search, which is also the answer when no line holding the key holds a
  // marker too.
  int32_t speed;
  std::string key;
  std::string log;
  int32_t expected;
};

// The same cases serve the readings in memory and the one through a real file. The cut at 255
// counts characters before stripping: in the case where colour codes count, 237 A's, 8 characters
// of codes and the 11 of "#12 2400  -" make 256, so the marker loses its dash and 1200 stands,
// although stripping would leave only 248.
std::vector<LogCase> LogCases() {
  std::vector<LogCase> cases = {
      {"no line holds the key", 2400, "#12", "#13 9600  -\r\n#21 9600  -\r\n", 2400},
      {"empty log", 2400, "#12", "", 2400},
      {"later line wins", 2400, "#12", "#12 2400  -\r\n#12 14400 -\r\n", 14400},
      {"earlier line stands when the later has no marker", 1200, "#12",
       "#12 9600  -\r\n#12 logged off\r\n", 9600},
      {"later marker in the table wins", 1200, "#12", "#12 14400 - 2400  -\r\n", 14400},
      {"KB marker after 2400 sets 0", 1200, "#12", "#12 2400  -\r\n#12 KB    -\r\n", 0},
      {"2400 after KB in one line wins by table order", 1200, "#12", "#12 2400  - KB    -\r\n",
       2400},
      {"0 marker", 1200, "#12", "#12 0    -\r\n", 0},
      {"115200 marker", 1200, "#12", "#12 115200 -\r\n", 115200},
      {"key ending in a digit is no prefix of a longer number", 1200, "#1", "#12 9600  -\r\n",
       1200},
      {"key ending in a digit before a non-digit", 1200, "#1", "#1: 9600  -\r\n", 9600},
      {"key ending in a digit at the line end", 1200, "#1", " 9600  - #1\r\n", 9600},
      {"key ending in a digit at the line cut", 1200, "#1", " 9600  -" + Rep('A', 245) + "#17\r\n",
       9600},
      {"key ending in a digit among many followed by digits", 1200, "#3",
       Rep('x', 9) + "\r\n#34 9600  -\r\n#3 2400  -\r\n#31 4800  -\r\n#399 300  -\r\n", 2400},
      {"key ending in a digit past the cut of long lines", 1200, "#3",
       "#3 2400  -" + Rep('A', 250) + "#3 9600  -\r\n" + Rep('B', 300) + "#3 4800  -\r\n", 2400},
      {"key ending in a digit: a later occurrence counts", 1200, "#1", "#10 #100 #1 9600  -\r\n",
       9600},
      {"key ending in a digit: digit joined by stripping", 1200, "#1", "#1\00350 9600  -\r\n",
       1200},
      {"key ending in a digit: colour code after it", 1200, "#1", "#1\0035 9600  -\r\n", 9600},
      {"key ending in another character stays a plain substring", 1200, "#ab", "#abc 9600  -\r\n",
       9600},
      {"digits inside the key are no boundary", 1200, "#12", "#123 9600  -\r\n#12x 2400  -\r\n",
       2400},
      {"key is case-sensitive", 1200, "#ab", "#AB 9600  -\r\n", 1200},
      {"leading zeros kept in the key", 1200, "#007",
       "#7 9600  -\r\n#007 4800  -\r\n#7 2400  -\r\n", 4800},
      {"marker without the key", 1200, "#12", "#13 9600  -\r\n", 1200},
      {"colour code inside the key", 1200, "#12", "#1\00342 9600  -\r\n", 9600},
      {"two colour pairs in a row inside the key", 1200, "#12", "#\0031\003212 9600  -\r\n", 9600},
      {"colour codes inside the marker", 1200, "#12", "#12 96\003100\0232  -\r\n", 9600},
      {"Ctrl-U y removes three", 1200, "#12", "#1\x15yX2 9600  -\r\n", 9600},
      {"Ctrl-U Y removes three", 1200, "#12", "#1\x15YX2 9600  -\r\n", 9600},
      {"Ctrl-U and another letter removes two", 1200, "#12", "#1\x15q2 9600  -\r\n", 9600},
      {"Ctrl-U and another letter leaves the next", 1200, "#12", "#1\x15qX2 9600  -\r\n", 1200},
      {"Ctrl-T removes three", 1200, "#12", "#1\024ab2 9600  -\r\n", 9600},
      {"line ending in a lone Ctrl-T", 1200, "#12", "#12 9600  -\x14\r\n", 9600},
      {"the colour character is no key character", 1200, "#12", "\x03#12 9600  -\r\n", 1200},
      {"lone # key", 1200, "#", "x#y 2400  -\r\n", 2400},
      {"lone # key and no #", 1200, "#", "xy 2400  -\r\n", 1200},
      {"key and marker within 255 characters", 1200, "#12", Rep('A', 244) + "#12 2400  -\r\n",
       2400},
      {"marker cut at 255 characters", 1200, "#12", Rep('A', 245) + "#12 2400  -\r\n", 1200},
      {"key beyond 255 characters", 1200, "#12", Rep('A', 260) + "#12 2400  -\r\n", 1200},
      {"key line after a long line", 1200, "#12", Rep('A', 600) + "\r\n#12 2400  -\r\n", 2400},
      {"line of exactly 255 characters", 1200, "#12", Rep('A', 244) + "#12 2400  -\r\n#1", 2400},
      {"colour codes count in the 255", 1200, "#12",
       Rep('A', 237) + "\0031\0031\0031\0031#12 2400  -\r\n", 1200},
      {"lone LF is a character of the line", 1200, "#12", "#12\n 2400  -\r\n", 2400},
      {"lone LF splits no key", 1200, "#12", "#1\n2 2400  -\r\n", 1200},
      {"LF after CR belongs to the line end", 1200, "#12", "#1\r\n2 2400  -\r\n", 1200},
      {"second LF starts the next line", 1200, "#12", "x\r\n\n#12 2400  -", 2400},
      {"CR alone ends a line", 1200, "#12", "#1\r2 2400  -\r#12 4800  -", 4800},
      {"CR at the last byte", 1200, "#12", "#12 2400  -\r", 2400},
      {"line without an end", 1200, "#12", "x\r\n#12 2400  -", 2400},
      {"empty lines", 1200, "#12", "\r\r\n\r\n#12 2400  -\r\r", 2400},
      {"Ctrl-Z ends the log", 1200, "#12", "#12 2400  -\r\n\x1a#12 9600  -\r\n", 2400},
      {"Ctrl-Z ends the log in a line", 1200, "#12", "#12 2400  -\r\n#12 96\03200  -\r\n", 2400},
      {"partial line before Ctrl-Z counts", 1200, "#12", "#12 2400  -\x1a", 2400},
      {"Ctrl-Z in a long line's skipped tail", 1200, "#12",
       "#12 2400  -" + Rep('B', 300) + "\x1a\r\n#12 9600  -\r\n", 2400},
      {"Ctrl-Z at the very start", 1200, "#12", "\x1a#12 2400  -\r\n", 1200},
      {"speed 0 reads nothing", 0, "#12", "#12 2400  -\r\n", 0},
      {"key never occurring: longer than 255", 1200, "#" + Rep('1', 255), "#12 2400  -\r\n", 1200},
      {"empty key occurs nowhere", 1200, "", "#12 2400  -\r\n", 1200},
  };
  // The digit after a key that ends in one, at and around the cut of the line's 255th
  // character, after each kind of line end: "#1" ends at the 255th character when 253
  // come before it (a second LF is the line's first).
  struct Cut {
    const char* name;
    // Holds the short line "x" as well as the end under test, so the line with the key is not the
    // log's first.
    const char* lineEnd;
    size_t before;  // the characters between the line end given and "#1"
    int32_t expected;
  };
  // With 253 characters before it, "#1" takes places 254 and 255 and the 7 is cut off, so the key
  // ends at the cut and counts. With 252 the 7 is the 255th character, the line reads "#17", and
  // 1200 stands. After "x\r\n\n" 252 is enough, as the second LF takes the line's first place.
  const Cut cuts[] = {
      {"key ending in a digit at the cut of a line after CR LF", "x\r\n", 253, 9600},
      {"key ending in a digit at the cut of a line after a lone CR", "x\r", 253, 9600},
      {"key ending in a digit at the cut of a line after CR CR LF", "x\r\r\n", 253, 9600},
      {"key ending in a digit at the cut of a line starting with a second LF", "x\r\n\n", 252,
       9600},
      {"key ending in a digit one short of the cut", "x\r\n", 252, 1200},
      {"key ending in a digit cut itself", "x\r\n", 254, 1200},
  };
  // The 8 characters of " 9600  -" count in `before`, so 253 leaves 245 A's. The subtraction is
  // unsigned, so `before` must be at least 8.
  for (const Cut& c : cuts)
    cases.push_back({c.name, 1200, "#1",
                     c.lineEnd + std::string(" 9600  -") + Rep('A', c.before - 8) + "#17\r\n",
                     c.expected});
  return cases;
}

TEST(FindConnectSpeed, FollowsTheLineRules) {
  for (const LogCase& c : LogCases()) {
    // EveryReading itself compares the forward and backward searches with the plain reading, for
    // each kernel and block size, and returns the plain answer; that is the one compared with the
    // expected speed here. Blocks of 1 and 3 bytes are shorter than a marker, so markers reach the
    // search in pieces.
    EXPECT_EQ(EveryReading(c.speed, c.key, c.log, {1, 3, 16, 64, 4096}), c.expected) << c.name;
  }
}

TEST(FindConnectSpeed, ReadsAFileThroughItsStream) {
  testing_support::TempDir dir;
  const std::string path = dir / "Callers.Log";
  for (const LogCase& c : LogCases()) {
    testing_support::WriteFile(path, c.log);
    // Opened anew for each case, after the file is written, so that nothing an earlier stream knew
    // of the file plays a part.
    platform::Result<platform::InputStream> stream = platform::OpenInputStream(path);
    ASSERT_TRUE(stream.ok()) << path;
    EXPECT_EQ(FindConnectSpeed(c.speed, c.key, stream.value()).value(), c.expected) << c.name;
  }
}

TEST(FindConnectSpeed, SpeedZeroLeavesTheLogUnread) {
  // A stream that was never opened: any read of it would stop the program.
  platform::InputStream never;
  // A speed of 0 has to be answered before the stream is touched; the same kind of unopened stream
  // gives a fault in the next test, where the speed is 2400.
  ErrorOr<int32_t> speed = FindConnectSpeed(0, "#12", never);
  ASSERT_TRUE(speed.ok());
  EXPECT_EQ(speed.value(), 0);
}

TEST(FindConnectSpeed, ReadFailureIsAFaultWithItsNumber) {
  platform::InputStream never;
  // With a speed other than 0 the search has to turn to the stream, and the failure comes back as
  // a fault in the result, not as a speed.
  ErrorOr<int32_t> speed = FindConnectSpeed(2400, "#12", never);
  ASSERT_FALSE(speed.ok());
  EXPECT_EQ(speed.fault().code, 103);
  // The system's failure is optional in a fault, so its presence is checked before it is read
  // through.
  ASSERT_TRUE(speed.fault().io.has_value());
  // The stream's size is asked for before a block is read, so with an unopened stream that is the
  // step that fails.
  EXPECT_EQ(speed.fault().io->operation, "size");
}

}  // namespace
