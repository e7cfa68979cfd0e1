#include "common/byte_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 16-byte buffer of canary bytes around the fields under test.
std::vector<uint8_t> Canaries(size_t n = 16) { return std::vector<uint8_t>(n, 0xCC); }

TEST(ByteRecord, NumbersAreLittleEndianAtOddOffsets) {
  auto b = Canaries();
  Set(b, WordField{3}, 0x1234);
  Set(b, LongField{7}, -2);
  Set(b, ByteField{1}, 0xAB);
  Set(b, BoolField{12}, true);
  std::vector<uint8_t> expected = {0xCC, 0xAB, 0xCC, 0x34, 0x12, 0xCC, 0xCC, 0xFE,
                                   0xFF, 0xFF, 0xFF, 0xCC, 0x01, 0xCC, 0xCC, 0xCC};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(Get(std::span<const uint8_t>(b), WordField{3}), 0x1234);
  EXPECT_EQ(Get(std::span<const uint8_t>(b), LongField{7}), -2);
  EXPECT_EQ(Get(std::span<const uint8_t>(b), ByteField{1}), 0xAB);
  EXPECT_TRUE(Get(std::span<const uint8_t>(b), BoolField{12}));
}

TEST(ByteRecord, CountedStringIsCutAndItsTailZeroed) {
  struct Case {
    std::string text;
    std::vector<uint8_t> expected;  // bytes 0..7 of the buffer
  };
  const Case cases[] = {
      // canary, len, 5 characters of room, canary
      {"ABCDEFG", {0xCC, 5, 'A', 'B', 'C', 'D', 'E', 0xCC}},
      {"AB", {0xCC, 2, 'A', 'B', 0, 0, 0, 0xCC}},
      {"", {0xCC, 0, 0, 0, 0, 0, 0, 0xCC}},
  };
  for (const Case& c : cases) {
    auto b = Canaries(8);
    Set(b, StringField{1, 5}, "zzzzz");  // stale content must not survive
    Set(b, StringField{1, 5}, c.text);
    EXPECT_EQ(b, c.expected) << c.text;
  }
}

TEST(ByteRecord, CountedStringIsReadAsStoredButNeverPastTheRecord) {
  // Length byte 6 in a field of room 2: the characters come from the bytes that follow.
  std::vector<uint8_t> b = {0, 6, 'a', 'b', 'c', 'd', 'e', 'f', 'g'};
  EXPECT_EQ(Get(std::span<const uint8_t>(b), StringField{1, 2}), "abcdef");
  // Length byte 200 near the end: only what the record holds.
  std::vector<uint8_t> c = {200, 'x', 'y'};
  EXPECT_EQ(Get(std::span<const uint8_t>(c), StringField{0, 2}), "xy");
}

TEST(ByteRecord, AccessLevelIsSecurityThenFlags) {
  auto b = Canaries(8);
  AccessLevel a;
  a.Security = 0x0102;
  a.Flags = {0x11, 0x22, 0x33, 0x44};
  Set(b, AccessField{1}, a);
  std::vector<uint8_t> expected = {0xCC, 0x02, 0x01, 0x11, 0x22, 0x33, 0x44, 0xCC};
  EXPECT_EQ(b, expected);
  AccessLevel back = Get(std::span<const uint8_t>(b), AccessField{1});
  EXPECT_EQ(back.Security, 0x0102);
  EXPECT_EQ(back.Flags, a.Flags);
}

TEST(ByteRecord, ArrayElementsAreAtTheirStride) {
  constexpr WordArrayField words{10, 11};
  EXPECT_EQ(words.At(0).offset, 10u);
  EXPECT_EQ(words.At(10).offset, 30u);
  EXPECT_EQ(FieldEnd(words), 32u);
  constexpr StringArrayField strings{155, 8, 40};
  EXPECT_EQ(strings.At(7).offset, 155u + 41u * 7u);
  EXPECT_EQ(FieldEnd(strings), 483u);
}

}  // namespace
