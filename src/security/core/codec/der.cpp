/*
 * Writes DER elements and reads them back strictly. Encode puts the tag and length before content
 * that EncodeUnsigned and EncodeOid prepare. On the reading side each typed read goes through
 * ReadAny, which moves rest_ forward by way of Take and ReadLength, so calls must follow the order
 * of the elements. Enter hands the content to a second reader while the first moves past it. A
 * failed check raises through RequireWellFormed and may leave the reader part way through an
 * element.
 */
#include "security/core/codec/der.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "runtime/text/text.h"
#include "security/core/bigint/big_integer.h"

namespace xelvantis {
namespace {

constexpr int kMaxDepth = 16;
constexpr size_t kMaxOidSize = 256;
constexpr uint8_t kTopBit = 0x80;
constexpr uint8_t kLowBits = 0x7F;
constexpr uint8_t kLongTag = 0x1F;
// An OID's first two arcs are stored as first * 40 + second, and the first is 2 at most.
constexpr int64_t kSecondArcs = 40;
constexpr int64_t kLastFirstArc = 2;

// Takes digits only, and all of the text: an empty string, a sign, a trailing character or a value
// too big for an unsigned T is refused.
template <class T>
T ParseDigits(std::string_view digits) {
  T value = 0;
  const auto result = std::from_chars(digits.begin(), digits.end(), value);
  RequireWellFormed(result.ec == std::errc() && result.ptr == digits.end());
  return value;
}

void AppendArc(TBytes& content, uint64_t arc) {
  for (int shift = 63; shift > 0; shift -= 7) {
    // Groups of seven bits go out from the highest that is in use, each but the last with its top
    // bit set: 840 becomes 86 48. A zero group in the middle is kept, because the shifted value
    // still holds the bits above it.
    if (arc >> shift != 0) content.push_back(static_cast<uint8_t>(arc >> shift) | kTopBit);
  }
  content.push_back(arc & kLowBits);
}

std::string FirstTwoArcs(const TBigInteger& packed) {
  // The cap matters because the second arc may pass 39 when the first is 2: 120 is 2.40, not 3.0.
  const TBigInteger first = TBigInteger::Min(packed.Divide(kSecondArcs), kLastFirstArc);
  return first.ToString() + "." + packed.Subtract(first.Multiply(kSecondArcs)).ToString();
}

}  // namespace

void RequireWellFormed(bool condition) {
  if (!condition) throw EScError(seWrongDataFormat);
}

TByteView WithoutLeadingZeros(TByteView magnitude) {
  while (!magnitude.empty() && magnitude[0] == 0) magnitude = magnitude.subspan(1);
  return magnitude;
}

TBytes WithSignByte(TByteView magnitude) {
  TBytes bytes;
  if (!magnitude.empty() && magnitude[0] >= kTopBit) bytes.push_back(0);
  Append(bytes, magnitude);
  return bytes;
}

TBytes der::Encode(uint8_t tag, std::initializer_list<TByteView> parts) {
  size_t length = 0;
  for (const TByteView part : parts) length += part.size();

  TBytes element{tag};
  const TBytes length_bytes = TBigInteger(static_cast<int64_t>(length)).GetBytes();
  // From 128 up, a byte with the top bit set first tells how many length bytes follow: 300 becomes
  // 82 01 2C.
  if (length >= kTopBit) element.push_back(static_cast<uint8_t>(kTopBit | length_bytes.size()));
  Append(element, length_bytes);
  for (const TByteView part : parts) Append(element, part);
  return element;
}

TBytes der::EncodeUnsigned(TByteView magnitude) {
  TBytes content = WithSignByte(WithoutLeadingZeros(magnitude));
  // Zero has lost all its bytes by now, but an INTEGER needs at least one.
  if (content.empty()) content.push_back(0);
  return Encode(kInteger, {content});
}

TBytes der::EncodeOid(std::string_view text) {
  const auto arcs = Split(text, '.');
  RequireWellFormed(arcs.size() >= 2);
  TBytes content;
  AppendArc(content, ParseDigits<uint64_t>(arcs[0]) * kSecondArcs + ParseDigits<uint64_t>(arcs[1]));
  for (const auto arc : std::span(arcs).subspan(2)) {
    AppendArc(content, ParseDigits<uint64_t>(arc));
  }
  return Encode(kOid, {content});
}

TDerReader TDerReader::OverSequence(TByteView data) {
  TDerReader outer(data);
  const TDerReader inner = outer.Enter();
  outer.ExpectEnd();
  return inner;
}

void TDerReader::ExpectEnd() const { RequireWellFormed(AtEnd()); }

TByteView TDerReader::Take(size_t count) { return TakeBytes(rest_, count, seWrongDataFormat); }

size_t TDerReader::ReadLength() {
  const uint8_t first = Take(1)[0];
  if (first < kTopBit) return first;

  const TByteView digits = Take(first & kLowBits);
  // No digits would be the indefinite form, which DER forbids. With the leading zero refused here
  // and lengths under 128 refused below, each length has just one accepted form: 81 05 fails, 05
  // passes.
  RequireWellFormed(!digits.empty() && digits.size() <= sizeof(uint32_t) && digits[0] != 0);
  size_t length = 0;
  for (const uint8_t digit : digits) length = length << 8 | digit;
  RequireWellFormed(length >= kTopBit);
  return length;
}

TDerElement TDerReader::ReadAny() {
  const TByteView start = rest_;
  const uint8_t tag = Take(1)[0];
  // These low bits announce a tag number that continues in further bytes, which a one-byte Tag
  // cannot hold.
  RequireWellFormed((tag & kLongTag) != kLongTag);
  const TByteView content = Take(ReadLength());
  return {tag, content, start.first(start.size() - rest_.size())};
}

TDerElement TDerReader::Read(uint8_t tag) {
  // The tag is checked before anything is taken, so a mismatch leaves the reader where it was.
  RequireWellFormed(NextIs(tag));
  return ReadAny();
}

void TDerReader::SkipIf(uint8_t tag) {
  if (NextIs(tag)) ReadAny();
}

TDerReader TDerReader::Enter(uint8_t tag) {
  RequireWellFormed(depth_ < kMaxDepth);
  TDerReader inner(Read(tag).Content);
  // The count passes from reader to reader, so it bounds nesting and not the number of elements
  // entered.
  inner.depth_ = depth_ + 1;
  return inner;
}

std::optional<TDerReader> TDerReader::EnterIf(uint8_t tag) {
  if (!NextIs(tag)) return std::nullopt;
  return Enter(tag);
}

bool TDerReader::ReadOptionalBoolean() {
  if (!NextIs(der::kBoolean)) return false;
  const TByteView content = ReadAny().Content;
  RequireWellFormed(content.size() == 1);
  return content[0] != 0;
}

TByteView TDerReader::ReadUnsigned() {
  const TByteView content = Read(der::kInteger).Content;
  RequireWellFormed(!content.empty() && content[0] < kTopBit);
  // A leading zero is allowed only where it keeps the sign clear: 00 80 passes and 00 7F fails. A
  // lone 00 passes and comes back as an empty view.
  RequireWellFormed(content.size() == 1 || content[0] != 0 || content[1] >= kTopBit);
  return WithoutLeadingZeros(content);
}

int TDerReader::ReadSmallInteger() {
  const TBigInteger value = TBigInteger::CreateFromBytes(ReadUnsigned());
  RequireWellFormed(value <= std::numeric_limits<int32_t>::max());
  return value.IntValue();
}

std::string TDerReader::ReadOid() {
  const TByteView content = Read(der::kOid).Content;
  RequireWellFormed(!content.empty() && content.size() <= kMaxOidSize && content.back() < kTopBit);

  // Arcs have no upper bound; those made from UUIDs take 128 bits.
  std::string text;
  TLimbs arc;
  for (const uint8_t digit : content) {
    // An arc may not start with 0x80, which would be padding. This also means that arc is empty
    // only at the start of one.
    RequireWellFormed(!arc.empty() || digit != kTopBit);
    limbs::MultiplyAdd(arc, kTopBit, digit & kLowBits);
    if (digit >= kTopBit) continue;
    const TBigInteger value(arc);
    // The first value holds two arcs: 2A 86 48 reads as 42, giving 1.2, and then 840, giving
    // 1.2.840.
    text += text.empty() ? FirstTwoArcs(value) : "." + value.ToString();
    arc.clear();
  }
  return text;
}

TByteView TDerReader::ReadBitStringBytes() {
  const TByteView content = Read(der::kBitString).Content;
  RequireWellFormed(!content.empty() && content[0] == 0);
  return content.subspan(1);
}

uint32_t TDerReader::ReadNamedBits() {
  const TByteView content = Read(der::kBitString).Content;
  // The first byte counts the unused bits at the end. Without data bytes it must be 0, or the
  // subtraction below would wrap around.
  RequireWellFormed(!content.empty() && content[0] < (content.size() == 1 ? 1 : 8));
  const size_t count = std::min<size_t>(8 * (content.size() - 1) - content[0], 32);
  uint32_t bits = 0;
  for (size_t i = 0; i < count; ++i) {
    // Bit 0 is the top bit of the first data byte: content 05 A0 has three bits, 101, and gives 5.
    if ((content[1 + i / 8] & kTopBit >> i % 8) != 0) bits |= 1U << i;
  }
  return bits;
}

std::chrono::sys_seconds TDerReader::ReadTime() {
  namespace chrono = std::chrono;
  const bool short_year = NextIs(der::kUtcTime);
  std::string_view text = AsText(Read(short_year ? der::kUtcTime : der::kGeneralizedTime).Content);
  const std::string_view form = short_year ? "YYMMDDhhmmssZ" : "YYYYMMDDhhmmssZ";
  RequireWellFormed(text.size() == form.size() && text.back() == 'Z');
  const auto next = [&text](size_t digits) {
    const auto value = ParseDigits<unsigned>(text.substr(0, digits));
    text.remove_prefix(digits);
    return value;
  };

  unsigned year = next(short_year ? 2 : 4);
  // Two-digit years run from 1950 to 2049: 49 is 2049 and 50 is 1950.
  if (short_year) year += year < 50 ? 2000 : 1900;
  // Each call of next consumes text, so month must be read before day. The braces guarantee that
  // order; parentheses would not.
  const chrono::year_month_day date{chrono::year(static_cast<int>(year)), chrono::month(next(2)),
                                    chrono::day(next(2))};
  const unsigned hour = next(2);
  const unsigned minute = next(2);
  const unsigned second = next(2);
  RequireWellFormed(date.ok() && hour < 24 && minute < 60 && second < 60);
  return chrono::sys_days(date) + chrono::hours(hour) + chrono::minutes(minute) +
         chrono::seconds(second);
}

}  // namespace xelvantis
