#include "records/byte_record.h"

#include <gtest/gtest.h>

#include <vector>

using namespace records;

namespace {

// Small record formats for the fields under test.
struct Rec16 {
  static constexpr size_t Size = 16;
};
struct Rec8 {
  static constexpr size_t Size = 8;
};
struct Rec9 {
  static constexpr size_t Size = 9;
};
struct Rec3 {
  static constexpr size_t Size = 3;
};
struct Rec2084 {
  static constexpr size_t Size = 2084;
};

// A record of canary bytes around the fields under test.
template <typename F> Record<F> Canaries() {
  Record<F> r;
  r.fill(0xCC);
  return r;
}
template <typename F> std::vector<uint8_t> BytesOf(const Record<F>& r) {
  return std::vector<uint8_t>(r.begin(), r.end());
}
template <typename F> Record<F> RecordOf(const std::vector<uint8_t>& bytes) {
  return RecordFromBytes<F>(bytes);
}

TEST(ByteRecord, NumbersAreLittleEndianAtOddOffsets) {
  // The fields are named constants, as in the record tables (clang 14 cannot emit a
  // consteval-made descriptor passed as a temporary).
  constexpr WordField<Rec16> word3{3};
  constexpr LongField<Rec16> long7{7};
  constexpr ByteField<Rec16> byte1{1};
  constexpr BoolField<Rec16> bool12{12};
  auto b = Canaries<Rec16>();
  Set(b, word3, 0x1234);
  Set(b, long7, -2);
  Set(b, byte1, 0xAB);
  Set(b, bool12, true);
  std::vector<uint8_t> expected = {0xCC, 0xAB, 0xCC, 0x34, 0x12, 0xCC, 0xCC, 0xFE,
                                   0xFF, 0xFF, 0xFF, 0xCC, 0x01, 0xCC, 0xCC, 0xCC};
  EXPECT_EQ(BytesOf(b), expected);
  const auto& c = b;
  EXPECT_EQ(Get(c, word3), 0x1234);
  EXPECT_EQ(Get(c, long7), -2);
  EXPECT_EQ(Get(c, byte1), 0xAB);
  EXPECT_TRUE(Get(c, bool12));
}

TEST(ByteRecord, StringFieldIsCutAndItsTailZeroed) {
  struct Case {
    std::string text;
    std::vector<uint8_t> expected;  // bytes 0..7 of the buffer
  };
  // clang-format off
  const Case cases[] = {
      // canary, len, 5 characters of room, canary
      {"ABCDEFG", {0xCC, 5, 'A', 'B', 'C', 'D', 'E', 0xCC}},
      {"AB", {0xCC, 2, 'A', 'B', 0, 0, 0, 0xCC}},
      {"", {0xCC, 0, 0, 0, 0, 0, 0, 0xCC}},
  };
  // clang-format on
  constexpr StringField<Rec8> text1{1, 5};
  for (const Case& c : cases) {
    auto b = Canaries<Rec8>();
    Set(b, text1, "zzzzz");  // stale content must not survive
    Set(b, text1, c.text);
    EXPECT_EQ(BytesOf(b), c.expected) << c.text;
  }
}

TEST(ByteRecord, StringFieldIsReadAsStoredButNeverPastTheRecord) {
  // Length byte 6 in a field of room 2: the characters come from the bytes that follow.
  constexpr StringField<Rec9> room2{1, 2};
  auto b = RecordOf<Rec9>({0, 6, 'a', 'b', 'c', 'd', 'e', 'f', 'g'});
  EXPECT_EQ(Get(b, room2), "abcdef");
  // Length byte 200 near the end: only what the record holds.
  constexpr StringField<Rec3> atEnd{0, 2};
  auto c = RecordOf<Rec3>({200, 'x', 'y'});
  EXPECT_EQ(Get(c, atEnd), "xy");
}

TEST(ByteRecord, AccessLevelIsSecurityThenFlags) {
  auto b = Canaries<Rec8>();
  QbbsAccess a;
  a.Security = 0x0102;
  a.Flags = {0x11, 0x22, 0x33, 0x44};
  constexpr AccessField<Rec8> access1{1};
  Set(b, access1, a);
  std::vector<uint8_t> expected = {0xCC, 0x02, 0x01, 0x11, 0x22, 0x33, 0x44, 0xCC};
  EXPECT_EQ(BytesOf(b), expected);
  QbbsAccess back = Get(b, access1);
  EXPECT_EQ(back.Security, 0x0102);
  EXPECT_EQ(back.Flags, a.Flags);
}

TEST(ByteRecord, ArrayElementsAreAtTheirStride) {
  constexpr WordArrayField<Rec2084> words{10, 11};
  EXPECT_EQ(words.At(0).offset, 10u);
  EXPECT_EQ(words.At(10).offset, 30u);
  EXPECT_EQ(FieldEnd(words), 32u);
  constexpr StringArrayField<Rec2084> strings{155, 8, 40};
  EXPECT_EQ(strings.At(7).offset, 155u + 41u * 7u);
  EXPECT_EQ(FieldEnd(strings), 483u);
}

TEST(ByteRecordDeathTest, AnArrayElementPastTheArrayStopsInEveryBuild) {
  WordArrayField<Rec2084> words{10, 11};
  StringArrayField<Rec2084> strings{155, 8, 40};
  volatile size_t past = 11;  // known only at run time
  EXPECT_DEATH(words.At(past), "");
  past = 8;
  EXPECT_DEATH(strings.At(past), "");
}

TEST(ByteRecord, TablesTileTheirRecord) {
  static_assert(Tiles<Rec8>(ByteField<Rec8>{0}, AccessField<Rec8>{1}, ByteField<Rec8>{7}));
  static_assert(!Tiles<Rec8>(ByteField<Rec8>{0}, AccessField<Rec8>{2}));  // a gap
  static_assert(!Tiles<Rec8>(WordField<Rec8>{0}, AccessField<Rec8>{1}));  // an overlap
  static_assert(!Tiles<Rec8>(ByteField<Rec8>{0}, AccessField<Rec8>{1}));  // short of the end
  SUCCEED();
}

}  // namespace
