// Fixed-size little-endian records held as byte arrays.
//
// Every record of the board's files is a std::array<uint8_t, N>. Its fields are
// described by small descriptors (offset, and capacity for texts) collected in one
// namespace per record that reads like the record's table. Get/Set read and write a
// field through shifts, so host byte order and alignment never matter, and the
// static_asserts next to each table check at compile time that every field lies
// inside its record.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

// byte: 8-bit unsigned.
struct ByteField {
  size_t offset;
  static constexpr size_t width = 1;
};
// word: 16-bit unsigned (a signed reader takes the same two bytes).
struct WordField {
  size_t offset;
  static constexpr size_t width = 2;
};
// long: 32-bit signed.
struct LongField {
  size_t offset;
  static constexpr size_t width = 4;
};
// boolean: one byte, 0 or 1.
struct BoolField {
  size_t offset;
  static constexpr size_t width = 1;
};
// CountedString of a given capacity: a length byte and up to `capacity` characters,
// capacity + 1 bytes in all.
struct StringField {
  size_t offset;
  size_t capacity;
};
// AccessLevel: word Security, then 4 bytes of SecurityFlags.
struct AccessField {
  size_t offset;
  static constexpr size_t width = 6;
};
// A run of raw bytes (flag sets, option sets, reserved blocks).
struct BytesField {
  size_t offset;
  size_t size;
};
// array [0..count-1] of word.
struct WordArrayField {
  size_t offset;
  size_t count;
  constexpr WordField At(size_t i) const { return WordField{offset + 2 * i}; }
};
// array [0..count-1] of string[capacity].
struct StringArrayField {
  size_t offset;
  size_t count;
  size_t capacity;
  constexpr StringField At(size_t i) const {
    return StringField{offset + (capacity + 1) * i, capacity};
  }
};

constexpr size_t FieldEnd(ByteField f) { return f.offset + 1; }
constexpr size_t FieldEnd(WordField f) { return f.offset + 2; }
constexpr size_t FieldEnd(LongField f) { return f.offset + 4; }
constexpr size_t FieldEnd(BoolField f) { return f.offset + 1; }
constexpr size_t FieldEnd(StringField f) { return f.offset + f.capacity + 1; }
constexpr size_t FieldEnd(AccessField f) { return f.offset + 6; }
constexpr size_t FieldEnd(BytesField f) { return f.offset + f.size; }
constexpr size_t FieldEnd(WordArrayField f) { return f.offset + 2 * f.count; }
constexpr size_t FieldEnd(StringArrayField f) { return f.offset + (f.capacity + 1) * f.count; }

// True when the field lies wholly inside a record of `size` bytes.
template <typename Field>
constexpr bool FitsIn(size_t size, Field f) {
  return FieldEnd(f) <= size;
}

// SecurityFlags: 32 flag bits, flag bit n is bit (n mod 8) of byte (n div 8).
using SecurityFlags = std::array<uint8_t, 4>;

// AccessLevel: the QuickBBS access requirement, a security level and 32 flag bits.
struct AccessLevel {
  uint16_t Security = 0;
  SecurityFlags Flags{};
};

// Little-endian primitives at any offset.
inline uint16_t ReadLE16(ConstBytes r, size_t off) {
  assert(off + 2 <= r.size());
  return static_cast<uint16_t>(r[off] | (r[off + 1] << 8));
}
inline uint32_t ReadLE32(ConstBytes r, size_t off) {
  assert(off + 4 <= r.size());
  return static_cast<uint32_t>(r[off]) | (static_cast<uint32_t>(r[off + 1]) << 8) |
         (static_cast<uint32_t>(r[off + 2]) << 16) | (static_cast<uint32_t>(r[off + 3]) << 24);
}
inline void WriteLE16(Bytes r, size_t off, uint16_t v) {
  assert(off + 2 <= r.size());
  r[off] = static_cast<uint8_t>(v & 0xFF);
  r[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLE32(Bytes r, size_t off, uint32_t v) {
  assert(off + 4 <= r.size());
  for (size_t i = 0; i < 4; ++i) r[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint8_t Get(ConstBytes r, ByteField f) {
  assert(f.offset < r.size());
  return r[f.offset];
}
inline void Set(Bytes r, ByteField f, uint8_t v) {
  assert(f.offset < r.size());
  r[f.offset] = v;
}
inline uint16_t Get(ConstBytes r, WordField f) { return ReadLE16(r, f.offset); }
inline void Set(Bytes r, WordField f, uint16_t v) { WriteLE16(r, f.offset, v); }
inline int32_t Get(ConstBytes r, LongField f) {
  return static_cast<int32_t>(ReadLE32(r, f.offset));
}
inline void Set(Bytes r, LongField f, int32_t v) {
  WriteLE32(r, f.offset, static_cast<uint32_t>(v));
}
inline bool Get(ConstBytes r, BoolField f) {
  assert(f.offset < r.size());
  return r[f.offset] != 0;
}
inline void Set(Bytes r, BoolField f, bool v) {
  assert(f.offset < r.size());
  r[f.offset] = v ? 1 : 0;
}

// Reads a counted string as stored: the length byte, then that many characters.
// A length byte larger than the field's capacity is honoured (the characters then
// come from the bytes that follow), but reading never goes past the record's end.
inline std::string Get(ConstBytes r, StringField f) {
  assert(f.offset < r.size());
  size_t len = r[f.offset];
  size_t avail = r.size() - f.offset - 1;
  if (len > avail) len = avail;
  return std::string(reinterpret_cast<const char*>(r.data() + f.offset + 1), len);
}
// Writes a counted string: the text cut to the capacity, and every byte after the
// last character zero, so the output never depends on what the buffer held.
inline void Set(Bytes r, StringField f, std::string_view text) {
  assert(FieldEnd(f) <= r.size());
  size_t len = text.size() < f.capacity ? text.size() : f.capacity;
  r[f.offset] = static_cast<uint8_t>(len);
  for (size_t i = 0; i < f.capacity; ++i)
    r[f.offset + 1 + i] = i < len ? static_cast<uint8_t>(text[i]) : 0;
}

inline AccessLevel Get(ConstBytes r, AccessField f) {
  AccessLevel a;
  a.Security = ReadLE16(r, f.offset);
  for (size_t i = 0; i < 4; ++i) a.Flags[i] = r[f.offset + 2 + i];
  return a;
}
inline void Set(Bytes r, AccessField f, const AccessLevel& a) {
  WriteLE16(r, f.offset, a.Security);
  for (size_t i = 0; i < 4; ++i) r[f.offset + 2 + i] = a.Flags[i];
}

inline ConstBytes Get(ConstBytes r, BytesField f) {
  assert(FieldEnd(f) <= r.size());
  return r.subspan(f.offset, f.size);
}
inline void Set(Bytes r, BytesField f, ConstBytes v) {
  assert(FieldEnd(f) <= r.size());
  for (size_t i = 0; i < f.size; ++i) r[f.offset + i] = i < v.size() ? v[i] : 0;
}
