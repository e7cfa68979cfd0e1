// Fixed-size little-endian records held as byte arrays.
//
// Every record of the board's files is a Record<Format>: a std::array of Format::Size
// bytes that carries its format in its type. Its fields are described by small
// descriptors bound to the same format (offset, and capacity for texts), collected in
// one namespace per record that reads like the record's table. Get/Set read and write
// a field through shifts, so host byte order and alignment never matter.
//
// What the types guarantee, in every build:
// - a descriptor is made only at compile time, and one that does not lie wholly
//   inside its record does not compile;
// - Get/Set take only a field of the record's own format, so a field of one record
//   used on another does not compile;
// - an array element picked at run time is checked against the array's count;
// - Tiles<Format>(fields...) checks at compile time that a table's fields, listed in
//   order, cover the record from byte 0 to its end without gap or overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace records {

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

// A record of a given format: Format::Size bytes, distinct in type from every other
// record's. It is a std::array, so it fills, compares and passes as a byte span.
template <typename Format> struct Record : std::array<uint8_t, Format::Size> {};

namespace record_detail {
// Not a constant expression: reaching it while a descriptor is made stops the
// compilation there.
inline void FieldLiesOutsideItsRecord() {}
consteval void RequireInside(size_t end, size_t size) {
  if (end > size) FieldLiesOutsideItsRecord();
}
// An array element asked for past the array's end is a fault of the program.
[[noreturn]] inline void ElementPastTheArray() { std::abort(); }
}  // namespace record_detail

template <typename F> struct WordArrayField;
template <typename F> struct StringArrayField;

// byte: 8-bit unsigned.
template <typename F> struct ByteField {
  using Format = F;
  size_t offset;
  static constexpr size_t width = 1;
  consteval ByteField(size_t at) : offset(at) { record_detail::RequireInside(at + width, F::Size); }
};
// word: 16-bit unsigned (a signed reader takes the same two bytes).
template <typename F> struct WordField {
  using Format = F;
  size_t offset;
  static constexpr size_t width = 2;
  consteval WordField(size_t at) : offset(at) { record_detail::RequireInside(at + width, F::Size); }

 private:
  friend struct WordArrayField<F>;
  struct Element {};
  constexpr WordField(Element, size_t at) : offset(at) {}
};
// long: 32-bit signed.
template <typename F> struct LongField {
  using Format = F;
  size_t offset;
  static constexpr size_t width = 4;
  consteval LongField(size_t at) : offset(at) { record_detail::RequireInside(at + width, F::Size); }
};
// boolean: one byte, 0 or 1.
template <typename F> struct BoolField {
  using Format = F;
  size_t offset;
  static constexpr size_t width = 1;
  consteval BoolField(size_t at) : offset(at) { record_detail::RequireInside(at + width, F::Size); }
};
// A counted string of a given capacity (a Pascal string[capacity]): a length byte and up to
// `capacity` characters, capacity + 1 bytes in all.
template <typename F> struct StringField {
  using Format = F;
  size_t offset;
  size_t capacity;
  consteval StringField(size_t at, size_t room) : offset(at), capacity(room) {
    record_detail::RequireInside(at + room + 1, F::Size);
  }
  constexpr size_t Width() const { return capacity + 1; }

 private:
  friend struct StringArrayField<F>;
  struct Element {};
  constexpr StringField(Element, size_t at, size_t room) : offset(at), capacity(room) {}
};
// QbbsAccess: word Security, then 4 bytes of SecurityFlags.
template <typename F> struct AccessField {
  using Format = F;
  size_t offset;
  static constexpr size_t width = 6;
  consteval AccessField(size_t at) : offset(at) {
    record_detail::RequireInside(at + width, F::Size);
  }
};
// A run of raw bytes (flag sets, option sets, reserved blocks).
template <typename F> struct BytesField {
  using Format = F;
  size_t offset;
  size_t size;
  consteval BytesField(size_t at, size_t n) : offset(at), size(n) {
    record_detail::RequireInside(at + n, F::Size);
  }
};
// array [0..count-1] of word.
template <typename F> struct WordArrayField {
  using Format = F;
  size_t offset;
  size_t count;
  consteval WordArrayField(size_t at, size_t n) : offset(at), count(n) {
    record_detail::RequireInside(at + 2 * n, F::Size);
  }
  constexpr WordField<F> At(size_t i) const {
    if (i >= count) record_detail::ElementPastTheArray();
    return WordField<F>(typename WordField<F>::Element{}, offset + 2 * i);
  }
};
// array [0..count-1] of string[capacity].
template <typename F> struct StringArrayField {
  using Format = F;
  size_t offset;
  size_t count;
  size_t capacity;
  consteval StringArrayField(size_t at, size_t n, size_t room)
      : offset(at), count(n), capacity(room) {
    record_detail::RequireInside(at + (room + 1) * n, F::Size);
  }
  constexpr StringField<F> At(size_t i) const {
    if (i >= count) record_detail::ElementPastTheArray();
    return StringField<F>(typename StringField<F>::Element{}, offset + (capacity + 1) * i,
                          capacity);
  }
};
// A record of format Part embedded at an offset of a record of format F.
template <typename F, typename Part> struct PartField {
  using Format = F;
  size_t offset;
  static constexpr size_t width = Part::Size;
  consteval PartField(size_t at) : offset(at) { record_detail::RequireInside(at + width, F::Size); }
};

// The descriptor kinds of one format, so a table reads "F::Word", "F::String".
template <typename F> struct Fields {
  using Byte = ByteField<F>;
  using Word = WordField<F>;
  using Long = LongField<F>;
  using Bool = BoolField<F>;
  using String = StringField<F>;
  using Access = AccessField<F>;
  using Raw = BytesField<F>;
  using WordArray = WordArrayField<F>;
  using StringArray = StringArrayField<F>;
  template <typename Part> using Embedded = PartField<F, Part>;
};

// One past the field's last byte.
template <typename F> constexpr size_t FieldEnd(ByteField<F> f) { return f.offset + 1; }
template <typename F> constexpr size_t FieldEnd(WordField<F> f) { return f.offset + 2; }
template <typename F> constexpr size_t FieldEnd(LongField<F> f) { return f.offset + 4; }
template <typename F> constexpr size_t FieldEnd(BoolField<F> f) { return f.offset + 1; }
template <typename F> constexpr size_t FieldEnd(StringField<F> f) {
  return f.offset + f.capacity + 1;
}
template <typename F> constexpr size_t FieldEnd(AccessField<F> f) { return f.offset + 6; }
template <typename F> constexpr size_t FieldEnd(BytesField<F> f) { return f.offset + f.size; }
template <typename F> constexpr size_t FieldEnd(WordArrayField<F> f) {
  return f.offset + 2 * f.count;
}
template <typename F> constexpr size_t FieldEnd(StringArrayField<F> f) {
  return f.offset + (f.capacity + 1) * f.count;
}
template <typename F, typename P> constexpr size_t FieldEnd(PartField<F, P> f) {
  return f.offset + P::Size;
}

// True when the fields, all of format F and given in the order of the table, cover
// the record exactly: the first starts at 0, each starts where the one before ends,
// and the last ends at F::Size.
template <typename F, typename... Field> consteval bool Tiles(const Field&... fields) {
  static_assert((std::is_same_v<typename Field::Format, F> && ...),
                "a table lists only its own record's fields");
  size_t at = 0;
  bool contiguous = true;
  ((contiguous = contiguous && fields.offset == at, at = FieldEnd(fields)), ...);
  return contiguous && at == F::Size;
}

// SecurityFlags: 32 flag bits, flag bit n is bit (n mod 8) of byte (n div 8).
using SecurityFlags = std::array<uint8_t, 4>;

// QbbsAccess: the QuickBBS access requirement, a security level and 32 flag bits.
struct QbbsAccess {
  uint16_t Security = 0;
  SecurityFlags Flags{};
};

// Little-endian primitives at an offset the caller has checked.
namespace record_detail {
inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace record_detail

template <typename F> uint8_t Get(const Record<F>& r, ByteField<F> f) { return r[f.offset]; }
template <typename F> void Set(Record<F>& r, ByteField<F> f, uint8_t v) { r[f.offset] = v; }
template <typename F> uint16_t Get(const Record<F>& r, WordField<F> f) {
  return record_detail::ReadLE16(r.data() + f.offset);
}
template <typename F> void Set(Record<F>& r, WordField<F> f, uint16_t v) {
  record_detail::WriteLE16(r.data() + f.offset, v);
}
template <typename F> int32_t Get(const Record<F>& r, LongField<F> f) {
  return static_cast<int32_t>(record_detail::ReadLE32(r.data() + f.offset));
}
template <typename F> void Set(Record<F>& r, LongField<F> f, int32_t v) {
  record_detail::WriteLE32(r.data() + f.offset, static_cast<uint32_t>(v));
}
template <typename F> bool Get(const Record<F>& r, BoolField<F> f) { return r[f.offset] != 0; }
template <typename F> void Set(Record<F>& r, BoolField<F> f, bool v) { r[f.offset] = v ? 1 : 0; }

// Reads a counted string as stored: the length byte, then that many characters.
// A length byte larger than the field's capacity is honoured (the characters then
// come from the bytes that follow), but reading never goes past the record's end.
template <typename F> std::string Get(const Record<F>& r, StringField<F> f) {
  size_t len = r[f.offset];
  size_t avail = F::Size - f.offset - 1;
  if (len > avail) len = avail;
  return std::string(reinterpret_cast<const char*>(r.data() + f.offset + 1), len);
}
// Writes a counted string: the text cut to the capacity, and every byte after the
// last character zero, so the output never depends on what the buffer held.
template <typename F> void Set(Record<F>& r, StringField<F> f, std::string_view text) {
  size_t len = text.size() < f.capacity ? text.size() : f.capacity;
  r[f.offset] = static_cast<uint8_t>(len);
  for (size_t i = 0; i < f.capacity; ++i)
    r[f.offset + 1 + i] = i < len ? static_cast<uint8_t>(text[i]) : 0;
}

template <typename F> QbbsAccess Get(const Record<F>& r, AccessField<F> f) {
  QbbsAccess a;
  a.Security = record_detail::ReadLE16(r.data() + f.offset);
  for (size_t i = 0; i < 4; ++i) a.Flags[i] = r[f.offset + 2 + i];
  return a;
}
template <typename F> void Set(Record<F>& r, AccessField<F> f, const QbbsAccess& a) {
  record_detail::WriteLE16(r.data() + f.offset, a.Security);
  for (size_t i = 0; i < 4; ++i) r[f.offset + 2 + i] = a.Flags[i];
}

template <typename F> ConstBytes Get(const Record<F>& r, BytesField<F> f) {
  return ConstBytes(r).subspan(f.offset, f.size);
}
// Copies `v` into the field; bytes the value does not reach are zero.
template <typename F> void Set(Record<F>& r, BytesField<F> f, ConstBytes v) {
  for (size_t i = 0; i < f.size; ++i) r[f.offset + i] = i < v.size() ? v[i] : 0;
}
// Fills every byte of the field with one value.
template <typename F> void Fill(Record<F>& r, BytesField<F> f, uint8_t v) {
  for (size_t i = 0; i < f.size; ++i) r[f.offset + i] = v;
}

template <typename F, typename P> Record<P> Get(const Record<F>& r, PartField<F, P> f) {
  Record<P> part;
  for (size_t i = 0; i < P::Size; ++i) part[i] = r[f.offset + i];
  return part;
}
template <typename F, typename P> void Set(Record<F>& r, PartField<F, P> f, const Record<P>& part) {
  for (size_t i = 0; i < P::Size; ++i) r[f.offset + i] = part[i];
}

// A record from the first bytes of a buffer (a file read whole, say); bytes the buffer
// does not reach are zero.
template <typename F> Record<F> RecordFromBytes(ConstBytes bytes) {
  Record<F> r{};
  for (size_t i = 0; i < F::Size && i < bytes.size(); ++i) r[i] = bytes[i];
  return r;
}

}  // namespace records
