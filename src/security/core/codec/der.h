#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/text/bytes.h"

namespace xelvantis {

// Identifier octets (X.690, section 8.1.2).
namespace der {
inline constexpr uint8_t kBoolean = 0x01;
inline constexpr uint8_t kInteger = 0x02;
inline constexpr uint8_t kBitString = 0x03;
inline constexpr uint8_t kOctetString = 0x04;
inline constexpr uint8_t kNull = 0x05;
inline constexpr uint8_t kOid = 0x06;
inline constexpr uint8_t kUtf8String = 0x0C;
inline constexpr uint8_t kNumericString = 0x12;
inline constexpr uint8_t kPrintableString = 0x13;
inline constexpr uint8_t kTeletexString = 0x14;
inline constexpr uint8_t kIa5String = 0x16;
inline constexpr uint8_t kUtcTime = 0x17;
inline constexpr uint8_t kGeneralizedTime = 0x18;
inline constexpr uint8_t kVisibleString = 0x1A;
inline constexpr uint8_t kBmpString = 0x1E;
inline constexpr uint8_t kSequence = 0x30;
inline constexpr uint8_t kSet = 0x31;
// [number] around other elements, and [number] in place of a primitive type's own tag.
constexpr uint8_t Constructed(uint8_t number) { return 0xA0 | number; }
constexpr uint8_t Primitive(uint8_t number) { return 0x80 | number; }

// One element whose content is the parts in a row.
TBytes Encode(uint8_t tag, std::initializer_list<TByteView> parts);
// An INTEGER from unsigned big-endian bytes.
TBytes EncodeUnsigned(TByteView magnitude);
// An OBJECT IDENTIFIER from its dotted text. Malformed text raises seWrongDataFormat.
TBytes EncodeOid(std::string_view text);
}  // namespace der

// One element. Both views borrow from the reader's input.
struct TDerElement {
  uint8_t Tag;
  TByteView Content;
  TByteView Encoded;  // With its tag and length.
};

// Reads a row of DER elements from borrowed bytes. Whatever is malformed, unexpected, nested too
// deep or past the end raises EScError seWrongDataFormat.
class TDerReader {
 public:
  explicit TDerReader(TByteView data) : rest_(data) {}
  // A reader over the content of `data`, which must be exactly one SEQUENCE.
  static TDerReader OverSequence(TByteView data);

  bool AtEnd() const { return rest_.empty(); }
  void ExpectEnd() const;
  bool NextIs(uint8_t tag) const { return !AtEnd() && rest_[0] == tag; }

  TDerElement ReadAny();
  TDerElement Read(uint8_t tag);
  void SkipIf(uint8_t tag);
  // A reader over the content of the next element.
  TDerReader Enter(uint8_t tag = der::kSequence);
  std::optional<TDerReader> EnterIf(uint8_t tag);

  // A BOOLEAN DEFAULT FALSE.
  bool ReadOptionalBoolean();
  // The big-endian bytes of an INTEGER that is not negative, without leading zeros.
  TByteView ReadUnsigned();
  // An INTEGER from 0 to 2^31 - 1.
  int ReadSmallInteger();
  // The dotted text of an OBJECT IDENTIFIER.
  std::string ReadOid();
  // A BIT STRING that holds whole bytes.
  TByteView ReadBitStringBytes();
  // The first 32 named bits of a BIT STRING, bit n being worth 1 << n.
  uint32_t ReadNamedBits();
  // A UTCTime or GeneralizedTime in the forms of RFC 5280, section 4.1.2.5.
  std::chrono::sys_seconds ReadTime();

 private:
  TByteView Take(size_t count);
  size_t ReadLength();

  TByteView rest_;
  int depth_ = 0;
};

// Raises seWrongDataFormat unless `condition` holds.
void RequireWellFormed(bool condition);

// The bytes of a big-endian number from its first that is not zero.
TByteView WithoutLeadingZeros(TByteView magnitude);

// Unsigned big-endian bytes in two's complement: a zero byte goes in front of a set top bit.
TBytes WithSignByte(TByteView magnitude);

}  // namespace xelvantis
