#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace xelvantis {

class TStringHeap;
struct TFormatSettings;

// The outcome of a conversion. The order matters: where two problems meet, the text converters
// report the larger.
enum TConvertStatus : uint8_t {
  csSuccess,
  csBinaryTruncated,
  csStringTruncated,
  csDataTruncated,
  csFractionTruncated,
  csInvalidBinaryValue,
  csInvalidBlobValue,
  csInvalidDataMapping,
  csInvalidValueScale,
  csValueOverflow,
  csValueOutOfRange,
  csInvalidBooleanValue,
  csInvalidGUIDValue,
  csInvalidIntervalValue,
  csInvalidDateTimeValue,
  csInvalidSQLTimeStampValue,
  csInvalidIntegerValue,
  csInvalidNumericValue,
};

// The message of each status; "%s" stands for the text of the offending value.
inline constexpr std::array<const char*, csInvalidNumericValue + 1> ConvertStatusMessages = {
    "",
    "Binary value is too long: %s",
    "String value is too long: %s",
    "Date or time value was truncated: %s",
    "Fractional part was truncated: %s",
    "Invalid binary value: %s",
    "Invalid blob value: %s",
    "Value can't be converted: %s",
    "%s has invalid scale",
    "Value is too long: %s",
    "Value is out of range: %s",
    "%s is an invalid boolean value",
    "%s is an invalid GUID value",
    "%s is an invalid Interval value",
    "%s is an invalid date or time value",
    "%s is an invalid SQLTimeStamp value",
    "%s is an invalid integer value",
    "%s is an invalid numeric value",
};

// The argument of every converter. A converter changes only the destination value and the
// lengths and `SourceOffset`, so the caller sets those again before it reuses the record.
//
// `Source` and `Dest` may be unaligned and may be the same buffer. They point at the value itself
// or, for values in the string heap, BLOBs and variants, at the slot that holds the buffer's or the
// object's address. Dates are 32-bit day numbers (1 is 0001-01-01), times 32-bit milliseconds of
// the day, and date-times doubles that hold day number * 86400000 + milliseconds.
struct TConvertInfo {
  // Where a heap destination gets its new buffer and gives back its old one.
  TStringHeap* StringHeap = nullptr;

  const void* Source = nullptr;
  // Characters or bytes that the copying converters skip; those that parse ignore it.
  int32_t SourceOffset = 0;
  // Characters or bytes from the start of the source. When it is negative, text copied into text
  // of the same width is measured up to its terminator, and any other text is empty.
  int32_t SourceLen = 0;
  // The digits of a timestamp's fraction that its text shows.
  int32_t SourceScale = 0;

  // A BLOB or variant destination must already hold its object, which the converter fills.
  void* Dest = nullptr;
  // Characters or bytes already at the destination, which the copying converters append to.
  int32_t DestOffset = 0;
  // On entry the capacity in characters or bytes (0 or less: no limit, for BLOBs only), or the
  // precision of a decimal. The buffer needs room beyond it for the terminator of text and for the
  // length word of variable bytes, and always 39 bytes for a GUID. After a value was written to a
  // text, byte or BLOB destination: its new length.
  int32_t DestLen = 0;
  // The places that a decimal destination keeps.
  int32_t DestScale = 0;

  // Write the nearest value that the destination can hold instead of leaving it as it was. The
  // status is the same either way.
  bool IgnoreErrors = false;
  // How dates and times read and print as text; empty for the default form. Borrowed.
  std::string_view Format;
  // Null for the process's default settings.
  const TFormatSettings* FormatSettings = nullptr;
};

// A converter. A bad value gives a status, never an exception.
using TConvertProcedure = TConvertStatus (*)(TConvertInfo& info);

// The destination's length or scale for the source's.
using TCalcSizeFunc = int32_t (*)(int32_t size);

}  // namespace xelvantis
