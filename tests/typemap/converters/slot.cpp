/*
 * Builds typed values from text, runs the registered conversion between them and reads the outcome
 * back as text. A TSlot lays out its buffer by type: a plain image, characters or bytes in place,
 * or a handle to a heap string, BLOB or variant. Convert points a TConvertInfo at the buffers of
 * two slots and calls the routine found by RoutineOf. ExpectConversions sends each case through
 * this path twice, with new slots each time, and compares the status and then either the shown
 * value or the untouched bytes.
 */
#include "typemap/converters/slot.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "foundation/timestamp/timestamp.h"
#include "runtime/text/text.h"
#include "typemap/converters/value_forms.h"

namespace xelvantis::test {
namespace {

using namespace TDataConverters;

// The filler is nonzero, so a terminator that a routine does not write is noticed when Content
// checks for zeros.
constexpr uint8_t kPattern = 0x5A;

bool IsInHeap(TDataType type) { return IsHeapType(type) || type == dtHeapBytes; }
// Variable-length bytes start with a 16-bit length, which SetContent writes and Content checks.
size_t HeaderOf(TDataType type) { return type == dtVarBytes || type == dtHeapVarBytes ? 2 : 0; }
size_t UnitOf(TDataType type) { return IsWideTextType(type) ? 2 : 1; }
size_t TerminatorOf(TDataType type) { return IsByteArrayType(type) ? 0 : UnitOf(type); }

template <class T>
void Parse(std::string_view text, void* address) {
  // The C parsers need a terminating NUL, which a string_view does not promise.
  const std::string terminated(text);
  if constexpr (std::is_floating_point_v<T>) {
    const auto value = static_cast<T>(std::strtold(terminated.c_str(), nullptr));
    // A long double may occupy more bytes than the stored extended does; copying its full size
    // would run past the buffer.
    std::memcpy(address, &value, std::min<size_t>(sizeof(T), kExtendedSize));
  } else {
    // strtoull accepts a minus sign and wraps: "-5" becomes 2 to the power 64 less 5, and the cast
    // to int8_t gives -5 again. One call so covers both the signed and the unsigned 64-bit range.
    Store(address, static_cast<T>(std::strtoull(terminated.c_str(), nullptr, 10)));
  }
}

template <class T>
std::string Print(const void* address) {
  T value{};
  std::memcpy(&value, address, std::min<size_t>(sizeof(T), kExtendedSize));
  std::ostringstream text;
  // Prints just the digits that survive a round trip from decimal, 6 for a single and 15 for a
  // double, so the single nearest to 0.1 shows as 0.1.
  text.precision(std::numeric_limits<T>::digits10);
  // The unary plus promotes an 8-bit integer to int; without it the stream would print a
  // character.
  text << +value;
  return text.str();
}

// Calls `visit` with a value of the C++ type behind a number, boolean, date or time.
template <class Visitor>
auto VisitPlain(TDataType type, Visitor visit) {
  // Single and extended must be tested before the general float check, which would treat them as
  // doubles. All calls of the visitor must return the same type, as the return type is deduced.
  if (type == dtSingle) return visit(0.0F);
  if (type == dtExtended) return visit(0.0L);
  if (IsFloatType(type) || type == dtDateTime) return visit(0.0);
  // Relies on the unsigned types standing together in TDataType. Other types that reach the
  // switch, such as booleans and currency, are read as signed integers of their size.
  const bool is_unsigned = type >= dtUInt8 && type <= dtUInt64;
  switch (ImageSize(type)) {
    case 1: return is_unsigned ? visit(uint8_t{}) : visit(int8_t{});
    case 2: return is_unsigned ? visit(uint16_t{}) : visit(int16_t{});
    case 4: return is_unsigned ? visit(uint32_t{}) : visit(int32_t{});
    default: return is_unsigned ? visit(uint64_t{}) : visit(int64_t{});
  }
}

void ExpectConversion(const TCase& c, bool ignore_errors, bool may_write) {
  constexpr int kAmpleRoom = 64;
  SCOPED_TRACE(Format("\"%s\" from %d to %d, %s", c.Value, c.Source, c.Dest,
                      ignore_errors ? "tolerant" : "strict"));
  TConvertInfo info = c.Options;
  info.IgnoreErrors = ignore_errors;
  if (info.DestLen == 0 && (IsStringType(c.Dest) || IsByteArrayType(c.Dest))) {
    info.DestLen = kAmpleRoom;
  }
  // The slot has exactly the room that the options announce, so a routine that writes more leaves
  // the buffer.
  TSlot dest(c.Dest, info.DestLen);
  // Must be taken before the conversion, for the comparison after a strict failure.
  const TBytes before = dest.Snapshot();
  const TConvertStatus status = Convert(TSlot(c.Source, c.Value), dest, info);
  EXPECT_EQ(status, ignore_errors ? c.Status : c.StrictStatus.value_or(c.Status));
  if (status == csSuccess || ignore_errors) {
    EXPECT_EQ(dest.Show(), c.Result);
  } else if (!may_write) {
    EXPECT_EQ(dest.Snapshot(), before);
  }
}

}  // namespace

TSlot::TSlot(TDataType type, int capacity) : Type(type) { Allocate(capacity); }

TSlot::TSlot(TDataType type, std::string_view value) : Type(type) {
  // The content is only a view, so this string has to live until SetContent has copied it.
  const std::u16string wide = ToUtf16(value);
  const TByteView content = IsWideTextType(type) ? AsBytes(wide) : AsBytes(value);
  // The length counts characters of the destination width: "é" is two bytes in UTF-8 but one
  // UTF-16 unit.
  Length = static_cast<int>(content.size() / UnitOf(type));
  Allocate(Length);
  if (type == dtVariant) {
    Value() = value;
  } else if (type == dtDecimal) {
    Store(Address(), StrToBcd(value));
  } else if (IsTimeStampType(type)) {
    TSQLTimeStampOffset t;
    std::sscanf(std::string(value).c_str(), "%hu-%hu-%hu %hu:%hu:%hu.%u %hd:%hd", &t.Year, &t.Month,
                &t.Day, &t.Hour, &t.Minute, &t.Second, &t.Fractions, &t.TimeZoneHour,
                &t.TimeZoneMinute);
    // Copies only as many bytes as the type's image has. A timestamp without a zone is thus the
    // leading part of the record with one, and Show reads it that way.
    std::memcpy(Address(), &t, ImageSize(type));
  } else if (ImageSize(type) != 0) {
    VisitPlain(type, [&](auto kind) { Parse<decltype(kind)>(value, Address()); });
  } else {
    SetContent(content);
  }
}

TSlot::TSlot(Variant value) : TSlot(dtVariant, 0) { Value() = std::move(value); }

TSlot::~TSlot() {
  // Only heap types own a buffer of the string heap; a BLOB or variant is released by its Ref.
  if (IsInHeap(Type)) Heap.DisposeBuf(Load<void*>(Address()));
}

void TSlot::Allocate(int capacity) {
  if (IsBlobType(Type)) blob_ = MakeRef<TBlob>(Type == dtWideTextBlob);
  if (Type == dtVariant) variant_ = MakeRef<TVariantObject>();
  if (blob_ || variant_ || IsInHeap(Type)) {
    buffer_ = TBytes(1 + kHandleSize);
    // For a heap string neither reference is set, so the handle starts as null.
    Store<TSharedObject*>(Address(), blob_ ? blob_->GetHandle() : variant_.Get());
    return;
  }
  // A GUID gets at least the room of its full text, even when a smaller capacity is asked for.
  const size_t units = Type == dtGuid ? std::max(capacity, kGuidTextLength) : capacity;
  // A wide string of capacity 8 takes 16 bytes and a 2-byte terminator; variable-length bytes of
  // capacity 8 take a 2-byte length and 8 bytes.
  const size_t size = ImageSize(Type) != 0
                          ? ImageSize(Type)
                          : HeaderOf(Type) + units * UnitOf(Type) + TerminatorOf(Type);
  buffer_ = TBytes(1 + size, kPattern);
}

void TSlot::SetContent(TByteView bytes) {
  if (blob_) return blob_->Write(0, bytes);
  uint8_t* start = Address();
  if (IsInHeap(Type)) {
    // The two extra bytes hold either the length prefix or the widest terminator.
    start = Heap.NewBuf(std::ssize(bytes) + 2);
    Store(Address(), start);
  }
  if (HeaderOf(Type) != 0) Store(start, static_cast<uint16_t>(bytes.size()));
  xelvantis::CopyBytes(bytes, start + HeaderOf(Type));
  std::fill_n(start + bytes.size(), TerminatorOf(Type), 0);
}

// Besides returning the characters or bytes, this checks that the prefix agrees with Length and
// that the terminator is in place, so Show also fails on a badly framed result.
TByteView TSlot::Content() const {
  const uint8_t* start = IsInHeap(Type) ? Load<const uint8_t*>(Address()) : Address();
  const size_t size = Length * UnitOf(Type);
  if (HeaderOf(Type) != 0) {
    EXPECT_EQ(Load<uint16_t>(start), Length);
  }
  for (size_t index = 0; index < TerminatorOf(Type); ++index) EXPECT_EQ(start[size + index], 0);
  return {start + HeaderOf(Type), size};
}

std::string TSlot::Show() const {
  if (Type == dtVariant) return Value().AsString();
  if (Type == dtDecimal) return BcdToStr(Load<TDecimalRecord>(Address()));
  if (blob_) return blob_->AsString();
  if (IsTimeStampType(Type)) {
    const auto t = Load<TSQLTimeStamp>(Address());
    const std::string local = Format("%d-%d-%d %d:%d:%d.%d", t.Year, t.Month, t.Day, t.Hour,
                                     t.Minute, t.Second, t.Fractions);
    if (Type == dtSQLTimeStamp) return local;
    const auto zoned = Load<TSQLTimeStampOffset>(Address());
    return Format("%s %d:%d", local, zoned.TimeZoneHour, zoned.TimeZoneMinute);
  }
  // Types that reach this point with a fixed image are plain numbers, booleans, dates or times;
  // decimals and timestamps had to be handled above because VisitPlain knows only arithmetic
  // types.
  if (ImageSize(Type) != 0) {
    return VisitPlain(Type, [&](auto kind) { return Print<decltype(kind)>(Address()); });
  }
  return IsWideStringType(Type) ? ToUtf8(LoadUtf16(Content())) : std::string(AsText(Content()));
}

TBytes TSlot::Snapshot() const {
  TBytes bytes = buffer_;
  if (blob_) Append(bytes, blob_->AsBytes());
  return bytes;
}

const TConverterManager& Manager() {
  static const TConverterManager manager;
  return manager;
}

// A registered pair holds both directions, so a conversion may be found as the Get routine of its
// own pair or as the Put routine of the reversed pair. The direct pair wins.
TConvertProcedure RoutineOf(TDataType source, TDataType dest) {
  if (const auto* pair = Manager().GetOnDemandConverter(source, dest))
    return pair->GetDataConverter;
  const auto* reverse = Manager().GetOnDemandConverter(dest, source);
  return reverse ? reverse->PutDataConverter : nullptr;
}

// Takes the options by value, so the caller's copy keeps its lengths and pointers. The pair must
// have a routine.
TConvertStatus Convert(const TSlot& source, TSlot& dest, TConvertInfo info) {
  // A string that the routine allocates must come from the destination's own heap, since the
  // slot's destructor returns it there.
  info.StringHeap = &dest.Heap;
  info.Source = source.Address();
  if (info.SourceLen == 0) info.SourceLen = source.Length;
  info.Dest = dest.Address();
  const TConvertStatus status = RoutineOf(source.Type, dest.Type)(info);
  // After a strict failure the old length stays, so Show still reads the old content.
  if (status == csSuccess || info.IgnoreErrors) dest.Length = info.DestLen;
  return status;
}

TConvertInfo Sized(int length, int scale) {
  TConvertInfo info;
  info.DestLen = length;
  info.DestScale = scale;
  return info;
}

TConvertInfo Formatted(std::string_view format, int length, int source_scale) {
  TConvertInfo info = Sized(length);
  info.Format = format;
  info.SourceScale = source_scale;
  return info;
}

void ExpectConversions(std::initializer_list<TCase> cases, bool may_write) {
  for (const TCase& c : cases) {
    ExpectConversion(c, /*ignore_errors=*/false, may_write);
    ExpectConversion(c, /*ignore_errors=*/true, may_write);
  }
}

}  // namespace xelvantis::test
