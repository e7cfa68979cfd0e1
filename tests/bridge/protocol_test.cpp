// The bridge's request parsing, tail splitting, path rules, answer layout and the
// way back from petrel's transcript to CP437 bytes.
#include <gtest/gtest.h>

#include "bridge/protocol.h"
#include "common/cp437.h"
#include "common/directory_text.h"

using namespace common;

namespace {

using bridge::ParseRequest;
using bridge::RequestFaultWords;

const std::string kHead = "PETREL 1\r\n0123ABCD\r\n";

// A literal with its NUL bytes.
template <size_t N> std::string Bytes(const char (&s)[N]) { return std::string(s, N - 1); }

TEST(BridgeProtocol, AWholeRequestIsParsed) {
  auto r = ParseRequest(kHead +
                        "15\r\nC:\\QBBS\\NODE1\r\n x 45 2 - - - 2400 C:\\QBBS\\NODE1 C:\\TAG\r\n");
  ASSERT_TRUE(r.ok()) << RequestFaultWords(r.failure());
  EXPECT_EQ(r.value().identity, "0123ABCD");
  EXPECT_EQ(r.value().waitSeconds, 15);
  EXPECT_EQ(r.value().currentDirectory, "C:\\QBBS\\NODE1");
  EXPECT_EQ(r.value().tail, " x 45 2 - - - 2400 C:\\QBBS\\NODE1 C:\\TAG");
  // The longest tail and directory DOS holds, and bytes above 127.
  std::string tail(127, '\xE1');
  std::string dir = "C:\\" + std::string(64, 'A');
  r = ParseRequest(kHead + "999\r\n" + dir + "\r\n" + tail + "\r\n");
  ASSERT_TRUE(r.ok()) << RequestFaultWords(r.failure());
  EXPECT_EQ(r.value().tail, tail);
  EXPECT_EQ(r.value().waitSeconds, 999);
}

TEST(BridgeProtocol, MalformedRequestsAreRefusedWithTheReason) {
  struct Case {
    std::string body;  // after magic and identity
    std::string reason;
  } cases[] = {
      {"15\r\nC:\\\r\n" + std::string(128, 'x') + "\r\n",
       "the command tail is longer than 127 bytes"},
      {"15\r\nC:\\\r\n a\x01 b\r\n", "the command tail holds the control byte 01h"},
      {"15\r\nC:\\\r\n a\x1b[2J\r\n", "the command tail holds the control byte 1Bh"},
      {"15\r\nC:\\\r\n a\nb\r\n", "the command tail holds the control byte 0Ah"},
      {Bytes("15\r\nC:\\\r\n a\0b\r\n"), "the command tail holds the control byte 00h"},
      {"0\r\nC:\\\r\n a\r\n", "the wait is not a number of seconds from 1 to 999"},
      {"1000\r\nC:\\\r\n a\r\n", "the wait is not a number of seconds from 1 to 999"},
      {"1x\r\nC:\\\r\n a\r\n", "the wait is not a number of seconds from 1 to 999"},
      {"15\r\nQBBS\r\n a\r\n", "the current directory is not a DOS directory"},
      {"15\r\nC:\\" + std::string(65, 'A') + "\r\n a\r\n",
       "the current directory is not a DOS directory"},
      {"15\r\nC:\\Q\tB\r\n a\r\n", "the current directory is not a DOS directory"},
      {"15\r\nC:\\\r\n", "the request is not five lines ending in CR LF"},
      {"15\r\nC:\\\r\n a\r\nextra\r\n", "the request is not five lines ending in CR LF"},
      {"15\r\nC:\\\r\n a", "the request is not five lines ending in CR LF"},
      {"15\r\nC:\\\r\n a\r\n" + std::string(600, ' '), "the request is longer than 512 bytes"},
  };
  for (const Case& c : cases) {
    auto r = ParseRequest(kHead + c.body);
    ASSERT_FALSE(r.ok()) << c.reason;
    EXPECT_EQ(RequestFaultWords(r.failure()).substr(0, c.reason.size()), c.reason);
    // Malformed, it still tells its identity, for the answer that says why.
    EXPECT_EQ(r.failure().identity, "0123ABCD") << c.reason;
  }
}

// The identity is 8 to 16 hexadecimal digits: PETREL.COM writes 16, earlier ones 8.
TEST(BridgeProtocol, TheIdentityIsReadFromTheFirstTwoLinesOnly) {
  EXPECT_EQ(bridge::RequestIdentity(kHead + std::string(1000, 'x')), "0123ABCD");
  for (std::string good : {"0123ABCD", "0123ABCD9", "0123ABCD4567EF89"}) {
    EXPECT_EQ(bridge::RequestIdentity("PETREL 1\r\n" + good + "\r\n15\r\n"), good);
    auto r = ParseRequest("PETREL 1\r\n" + good + "\r\n15\r\nC:\\\r\n a\r\n");
    ASSERT_TRUE(r.ok()) << RequestFaultWords(r.failure());
    EXPECT_EQ(r.value().identity, good);
  }
  for (std::string bad :
       {"PETREL 2\r\n0123ABCD\r\n", "PETREL 1\r\n0123abcd\r\n", "PETREL 1\r\n0123ABC\r\n\r\n",
        "PETREL 1\n0123ABCD\r\n", "", "PETREL 1\r\n", "PETREL 1\r\n0123ABCD4567EF891\r\n",
        "PETREL 1\r\n0123ABCD4567EF8\n\r\n", "PETREL 1\r\n0123ABCD 567EF89\r\n",
        "PETREL 1\r\n0123ABCD4567EF89"}) {
    EXPECT_FALSE(bridge::RequestIdentity(bad)) << bad;
    auto r = ParseRequest(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.failure().problem, bridge::RequestProblem::kNoIdentity) << bad;
    EXPECT_FALSE(r.failure().identity) << bad;
  }
}

TEST(BridgeProtocol, TheTailSplitsAtBlanksAndTabsAsDosPrograms) {
  using V = std::vector<std::string>;
  EXPECT_EQ(bridge::SplitTail(" x 45  2\t-"), (V{"x", "45", "2", "-"}));
  EXPECT_EQ(bridge::SplitTail("  "), V{});
  EXPECT_EQ(bridge::SplitTail(" \"a b\" $(id);x"), (V{"\"a", "b\"", "$(id);x"}));
}

// Parameter 8 as the bridge reads it, before it is resolved against the request's
// directory (platform::ResolveDosPath with an explicit current directory).
TEST(BridgeProtocol, TheConfigurationDirectoryIsTheCommonDirectoryText) {
  EXPECT_EQ(common::DirectoryText("c:\\qbbs"), "C:\\QBBS\\");
  EXPECT_EQ(common::DirectoryText("C:\\QBBS\\"), "C:\\QBBS\\");
  EXPECT_EQ(common::DirectoryText(""), "\\");
  EXPECT_EQ(common::DirectoryText("\xE1x"), "\xE1X\\");
}

TEST(BridgeProtocol, TheAnswerIsAFixedHeaderAndTheScreen) {
  EXPECT_EQ(bridge::FormatAnswer("0123ABCD", 3, "ab\r\n"), "PETREL 1\r\n0123ABCD\r\n003\r\nab\r\n");
  EXPECT_EQ(bridge::FormatAnswer("0123ABCD", 255, ""), "PETREL 1\r\n0123ABCD\r\n255\r\n");
  EXPECT_EQ(bridge::FormatAnswer("0123ABCD4567EF89", 0, ""),
            "PETREL 1\r\n0123ABCD4567EF89\r\n000\r\n");
}

TEST(BridgeProtocol, TheTranscriptGoesBackToCp437) {
  // Glyphs of the PC character set, written here from its chart.
  struct Case {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"a\n", "a\r\n"},
      {"\xC3\x9F", "\xE1"},          // sharp s
      {"\xE2\x98\xBA", "\x01"},      // white smiling face
      {"\xE2\x8C\x82", "\x7F"},      // house
      {"\xE2\x96\x88", "\xDB"},      // full block
      {"\xC2\xA0", "\xFF"},          // no-break space
      {"\xE2\x95\x94", "\xC9"},      // double down and right
      {"\xC3\x87", "\x80"},          // C cedilla
      {"\x07\x08\r", "\x07\x08\r"},  // the controls the transcript keeps
      {" ", " "},
      {"\xE2\x82\xAC", "?"},      // the euro sign has no glyph
      {"\xF0\x9F\x98\x80", "?"},  // nor has an emoji
      {"\x80", "?"},              // a stray continuation byte
      {"\xE2\x98", "??"},         // a cut sequence: its two bytes stray
      {"\xFF", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge::TranscriptToCp437(c.utf8), c.cp437) << c.utf8;
  }
  // Every glyph but that of byte 0 (a blank, which comes back as the space) goes back
  // to its own byte.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp437(kCp437[b]), b);
    std::string utf8;
    uint16_t cp = kCp437[b];
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
      utf8 += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      utf8 += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
               static_cast<char>(0x80 | (cp & 0x3F))};
    }
    if (b != 10) {
      EXPECT_EQ(bridge::TranscriptToCp437(utf8), std::string(1, static_cast<char>(b))) << b;
    }
  }
  EXPECT_EQ(UnicodeToCp437(0x20), 0x20);
}

}  // namespace
