/*
 * Converts byte arrays to text, to other byte arrays and to fixed-size values, and writes
 * fixed-size values out as raw bytes. SourceBytes hides where the bytes lie: in place, behind a
 * heap address or behind a length word. For fixed-size destinations StoreImage checks the size and
 * copies the bytes into a zeroed buffer, from which StoreSizedImage validates and stores them by
 * type. Text takes its width from the destination, and the bytes are reinterpreted as units of
 * that width.
 */
#include "typemap/converters/bytes/binary.h"

#include <algorithm>
#include <array>

#include "typemap/converters/copy.h"
#include "typemap/converters/dates/date_times.h"
#include "typemap/converters/numbers/decimals.h"
#include "typemap/converters/numbers/numbers.h"
#include "typemap/converters/outcome.h"
#include "typemap/converters/text/texts.h"
#include "typemap/converters/value_forms.h"

namespace xelvantis::TDataConverters {
namespace {

// The images are loaded as these structures, so a size that differs from ImageSize would misplace
// bytes or read past the image.
static_assert(sizeof(TDecimalRecord) == ImageSize(dtDecimal));
static_assert(sizeof(TSQLTimeStamp) == ImageSize(dtSQLTimeStamp));
static_assert(sizeof(TSQLTimeStampOffset) == ImageSize(dtSQLTimeStampOffset));

constexpr bool HasLengthWord(TDataType type) {
  return type == dtVarBytes || type == dtHeapVarBytes;
}

// A date or time that is refused still stays in the destination, unless it is to be replaced.
template <class T>
TConvertStatus StoreDateImage(T value, bool valid, T replacement, const TConvertInfo& info) {
  // Stores in either case; the status still tells of the bad value when the replacement was
  // written.
  Store(info.Dest, !valid && info.IgnoreErrors ? replacement : value);
  return valid ? csSuccess : csInvalidDateTimeValue;
}

// `image` has the size of the destination; `size_status` says whether it came with that size.
TConvertStatus StoreSizedImage(const uint8_t* image, TConvertStatus size_status,
                               TConvertStatus invalid, TDataType dest, const TConvertInfo& info) {
  switch (dest) {
    case dtDecimal: return FirstProblem(size_status, Deliver(LoadBcd(image, invalid), info));
    case dtBoolean: return StoreBoolean({LoadBoolean(image), size_status}, info);
    case dtDate:
    case dtTime: {
      const auto value = Load<int32_t>(image);
      const int32_t replacement = dest == dtDate ? kZeroTimeStamp.Date : kZeroTimeStamp.Time;
      // Day 0 passes, as does a time of any non-negative size; the upper limit holds for dates
      // alone.
      const bool valid = value >= 0 && (dest == dtTime || value <= kMaxDayNumber);
      return FirstProblem(StoreDateImage(value, valid, replacement, info), size_status);
    }
    case dtDateTime: {
      const auto value = Load<double>(image);
      // A double padded with zeros or cut short would be an unrelated number, so a wrong size
      // counts as invalid and gives the replacement under `IgnoreErrors`.
      const bool valid = size_status == csSuccess && IsDateTimeImage(value);
      const auto replacement = static_cast<double>(TimeStampToMSecs(kZeroTimeStamp));
      return FirstProblem(size_status, StoreDateImage(value, valid, replacement, info));
    }
    case dtSQLTimeStamp:
      return FirstProblem(size_status,
                          Deliver(CheckSQLTimeStampCopy(Load<TSQLTimeStamp>(image)), info));
    case dtSQLTimeStampOffset:
      return FirstProblem(
          size_status,
          Deliver(CheckSQLTimeStampOffsetCopy(Load<TSQLTimeStampOffset>(image)), info));
    // The remaining types have no check of their own, so their bytes are copied as they are.
    default: std::memcpy(info.Dest, image, ImageSize(dest)); return size_status;
  }
}

// Null in a heap slot that holds no buffer.
const uint8_t* SourceStart(TDataType source, const TConvertInfo& info) {
  return source == dtHeapBytes || source == dtHeapVarBytes
             ? Load<const uint8_t*>(info.Source)
             : static_cast<const uint8_t*>(info.Source);
}

// The length word alone sets the size, whatever `SourceLen` says: a word of 3 gives the three
// bytes behind it. A null start gives no bytes.
TByteView BehindLengthWord(const void* start) {
  if (!start) return {};
  return {static_cast<const uint8_t*>(start) + kLengthPrefixSize, Load<uint16_t>(start)};
}

std::u16string WholeUnits(TByteView bytes) {
  std::u16string text = LoadUtf16(bytes);
  // An odd last byte becomes a unit of its own, so 5 bytes give 3 units.
  if (bytes.size() % sizeof(char16_t) != 0) text += bytes.back();
  return text;
}

// Bytes that are all zero become empty text; zeros before the last other byte stay.
TByteView WithoutZeroPadding(TByteView bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  return bytes;
}

}  // namespace

TByteView SourceBytes(TDataType source, const TConvertInfo& info) {
  const uint8_t* start = SourceStart(source, info);
  if (HasLengthWord(source)) return BehindLengthWord(start);
  // A negative length or an empty heap slot gives an empty view.
  return {start, start ? static_cast<size_t>(std::max(info.SourceLen, 0)) : 0};
}

TConvertStatus WriteImage(TDataType source, TDataType dest, TConvertInfo& info) {
  // A boolean goes out as a 16-bit 1 or 0, not as the pattern that the source happens to hold.
  const int16_t one_or_zero = source == dtBoolean && LoadBoolean(info.Source) ? 1 : 0;
  const void* image = source == dtBoolean ? &one_or_zero : info.Source;
  return WriteBytesAt({static_cast<const uint8_t*>(image), ImageSize(source)}, dest, info);
}

TConvertStatus StoreImage(TByteView image, TConvertStatus invalid, TDataType dest,
                          const TConvertInfo& info) {
  const size_t size = ImageSize(dest);
  const TConvertStatus status = image.size() == size ? csSuccess : invalid;
  if (!MayWrite(status, info)) {
    if (dest == dtBoolean) StoreBoolean({false}, info);  // a boolean is always written
    return status;
  }
  // Holds an image of every fixed-size type as long as the decimal's is the largest; a larger type
  // would overrun it. A 3-byte image of an 8-byte value gets five zeros behind it, and a longer
  // image loses its end. Working on a copy also lets source and destination share a buffer.
  std::array<uint8_t, ImageSize(dtDecimal)> sized{};
  std::copy_n(image.begin(), std::min(image.size(), size), sized.begin());
  return StoreSizedImage(sized.data(), status, invalid, dest, info);
}

TConvertStatus CopyExactBytes(TByteView bytes, TDataType dest, const TConvertInfo& info) {
  return StoreImage(bytes, csInvalidBinaryValue, dest, info);
}

// The count in the length word must equal the size of the destination's image.
TConvertStatus CopyExactVarBytes(const void* source, TDataType dest, const TConvertInfo& info) {
  return CopyExactBytes(BehindLengthWord(source), dest, info);
}

// The result points into the source and is good only as long as those bytes are; the wide variant
// returns a string of its own.
std::string_view BytesToAnsiText(TByteView bytes) { return AsText(WithoutZeroPadding(bytes)); }

// Stripping can also take the zero half of the last character, which WholeUnits restores: 41 00 00
// 00 shrinks to 41 and becomes the single unit 0x0041.
std::u16string BytesToWideText(TByteView bytes) { return WholeUnits(WithoutZeroPadding(bytes)); }

// Zeros at the end stay, because the length word counts them as content.
std::string_view VarBytesToAnsiText(const void* source) { return AsText(BehindLengthWord(source)); }

std::u16string VarBytesToWideText(const void* source) {
  return WholeUnits(BehindLengthWord(source));
}

TConvertStatus BytesToText(TDataType source, TDataType dest, TConvertInfo& info) {
  const auto write = [&](const auto& text) {
    // The offset goes along with the whole text, so it counts characters of the destination's
    // width, not source bytes.
    return WriteText({AsBytes(text), IsWideStringType(dest)}, info.SourceOffset, dest, info);
  };
  if (HasLengthWord(source)) {
    const uint8_t* start = SourceStart(source, info);
    return IsWideStringType(dest) ? write(VarBytesToWideText(start))
                                  : write(VarBytesToAnsiText(start));
  }
  const TByteView bytes = SourceBytes(source, info);
  return IsWideStringType(dest) ? write(BytesToWideText(bytes)) : write(BytesToAnsiText(bytes));
}

TConvertStatus BytesToBytes(TDataType source, TDataType dest, TConvertInfo& info) {
  // Unlike the conversion to text, this keeps zero padding, since in a byte array it can't be told
  // from data.
  return WriteBytes(SkipUnits(SourceBytes(source, info), info.SourceOffset), dest, info);
}

}  // namespace xelvantis::TDataConverters
