/*
 * Chooses, at compile time, the routine that converts one data type into another. Convert looks at
 * the source type and passes control to the template for its family; FromScalar then loads the
 * value and calls a template that branches on the destination. Because the branches are "if
 * constexpr", a pair compiles only the branch it takes, and the order of the tests matters
 * wherever two of them match the same type. Nothing is stored here: source, destination and
 * options travel in TConvertInfo, and the outcome comes back as a status.
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>

#include "typemap/converters/bytes/binary.h"
#include "typemap/converters/bytes/blobs.h"
#include "typemap/converters/copy.h"
#include "typemap/converters/dates/date_text.h"
#include "typemap/converters/dates/date_times.h"
#include "typemap/converters/numbers/decimals.h"
#include "typemap/converters/numbers/number_text.h"
#include "typemap/converters/numbers/numbers.h"
#include "typemap/converters/text/guids.h"
#include "typemap/converters/text/texts.h"
#include "typemap/converters/value_forms.h"
#include "typemap/converters/variants/variants.h"

// Which routine serves which pair of types. Each family of sources is read into one form, and a
// template over the destination picks its writer, so a converter is a load and a jump.
namespace xelvantis::TDataConverters {

// All integer sources arrive here already widened, so the range check against the destination is
// left to the writers. The last branch has no test of its own and takes whatever type the others
// leave.
template <TDataType kDest>
TConvertStatus FromInteger(TWideInteger value, TConvertInfo& info) {
  if constexpr (IsIntegerType(kDest)) {
    return StoreCheckedInteger(value, kDest, info);
  } else if constexpr (IsFloatType(kDest)) {
    return IntegerToFloat(value, kDest, info);
  } else if constexpr (kDest == dtCurrency) {
    return IntegerToScaledInt64(value, info);
  } else if constexpr (kDest == dtDecimal) {
    return IntegerToBcd(value, info);
  } else if constexpr (kDest == dtBoolean) {
    // Any value but zero is true, so 2 and -1 are true as well.
    return StoreBoolean({value != 0}, info);
  } else {
    return IntegerToText(value, kDest, info);
  }
}

template <TDataType kDest>
TConvertStatus FromBoolean(bool value, TConvertInfo& info) {
  if constexpr (IsNumberType(kDest)) {
    // As 1 or 0 the value can use the integer writers, so numeric destinations need no Boolean
    // routines of their own.
    return FromInteger<kDest>(value ? 1 : 0, info);
  } else {
    return WriteValueText(BooleanToStr(value), kDest, info);
  }
}

// The value is already a long double, yet the source type is still needed: it selects the tolerant
// currency routine for dtMoney and is passed on to the decimal and text writers.
template <TDataType kSource, TDataType kDest>
TConvertStatus FromFloat(long double value, TConvertInfo& info) {
  if constexpr (IsIntegerType(kDest)) {
    return StoreWhole(FloatToInt64Status(value, kDest), kDest, info);
  } else if constexpr (IsFloatType(kDest)) {
    return StoreCheckedFloat(value, kDest, info);
  } else if constexpr (kDest == dtCurrency && kSource == dtMoney) {
    // This case must stay ahead of the general currency branch, which would match dtMoney sources
    // too.
    return FloatToScaledInt64Tolerant(value, info);
  } else if constexpr (kDest == dtCurrency) {
    return FloatToScaledInt64(value, info);
  } else if constexpr (kDest == dtDecimal) {
    return FloatToBcd(value, kSource, info);
  } else if constexpr (kDest == dtBoolean) {
    // The value itself is tested, not its whole part, so 0.25 is true. Negative zero is false, and
    // NaN, which is unequal to everything, is true.
    return StoreBoolean({value != 0}, info);
  } else {
    return FloatToText(value, kSource, kDest, info);
  }
}

template <TDataType kDest>
TConvertStatus FromScaledInt64(int64_t scaled, TConvertInfo& info) {
  if constexpr (IsIntegerType(kDest) || kDest == dtBoolean) {
    // A Boolean is decided from the whole number that ScaledInt64ToWhole gives, unlike in
    // FromFloat, which tests the value with its fraction.
    return StoreWhole(ScaledInt64ToWhole(scaled), kDest, info);
  } else if constexpr (kDest == dtExtended) {
    // Extended is handled before the general float test, because the branch below goes through a
    // double.
    return StoreCheckedFloat(ScaledInt64ToExtended(scaled), kDest, info);
  } else if constexpr (IsFloatType(kDest)) {
    return StoreCheckedFloat(ScaledInt64ToDouble(scaled), kDest, info);
  } else if constexpr (kDest == dtCurrency) {
    // Source and destination share the same scaled form, so there is nothing to convert and only
    // the scale has to be dealt with.
    return CheckScaledInt64Scale(scaled, info);
  } else if constexpr (kDest == dtDecimal) {
    return ScaledInt64ToBcd(scaled, info);
  } else {
    return ScaledInt64ToText(scaled, kDest, info);
  }
}

// Expects a decimal that LoadBcd has already examined; FromBcd is the way in that sees to this.
template <TDataType kDest>
TConvertStatus FromValidBcd(const TDecimalRecord& value, TConvertInfo& info) {
  if constexpr (IsIntegerType(kDest) || kDest == dtBoolean) {
    // Unsigned 64-bit destinations need their own reader, since values above
    // 9,223,372,036,854,775,807 do not fit in an int64_t.
    return StoreWhole(kDest == dtUInt64 ? BcdToUInt64(value) : BcdToInt64(value), kDest, info);
  } else if constexpr (IsFloatType(kDest)) {
    return BcdToFloat(value, kDest, info);
  } else if constexpr (kDest == dtCurrency) {
    return BcdToScaledInt64(value, info);
  } else if constexpr (kDest == dtDecimal) {
    return FitBcd(value, info);
  } else {
    return BcdToText(value, kDest, info);
  }
}

template <TDataType kDest>
TConvertStatus FromBcd(TConvertInfo& info) {
  const auto source = LoadBcd(info.Source, csInvalidNumericValue);
  // The writer is wrapped in a lambda so that Proceed receives the load status before any of the
  // decimal is converted. The captures by reference hold because the call ends within this
  // statement.
  return Proceed(source.Status, info, [&] { return FromValidBcd<kDest>(source.Value, info); });
}

template <TDataType kSource, TDataType kDest>
TConvertStatus FromDateOrTime(TConvertInfo& info) {
  if constexpr (kSource == dtSQLTimeStampOffset && kDest == dtSQLTimeStamp) {
    // This pair and the next are picked out before the general branch, which would match them too.
    // That branch works in milliseconds, so a fraction of .123456 would come out as .123.
    return Deliver(SQLTimeStampOffsetToLocal(Load<TSQLTimeStampOffset>(info.Source)), info);
  } else if constexpr (kSource == dtSQLTimeStamp && kDest == dtSQLTimeStampOffset) {
    // The check comes first, so an impossible timestamp is replaced before a local offset is
    // looked up for it, and its status is carried along.
    return Deliver(SQLTimeStampToOffset(CheckSQLTimeStampCopy(Load<TSQLTimeStamp>(info.Source))),
                   info);
  } else if constexpr (IsDateTimeType(kDest) || IsTimeStampType(kDest)) {
    return StoreTimeStamp(LoadTimeStamp(kSource, info.Source), kDest, info);
  } else {
    return DateOrTimeToText(kSource, kDest, info);
  }
}

// Has the signature that ParseText takes, so that FromText can pass an instance of it as the
// reader for the destination.
template <TDataType kDest>
TConvertStatus FromParsedText(std::string_view text, TConvertInfo& info) {
  if constexpr (IsIntegerType(kDest)) {
    return StrToIntegerChecked(text, kDest, info);
  } else if constexpr (kDest == dtSingle) {
    return StrToSingleStatus(text, info);
  } else if constexpr (kDest == dtDouble) {
    return StrToDoubleStatus(text, info);
  } else if constexpr (kDest == dtExtended) {
    return StrToExtendedStatus(text, info);
  } else if constexpr (kDest == dtCurrency) {
    return StrToScaledInt64Status(text, info);
  } else if constexpr (kDest == dtDecimal) {
    return StrToBcdStatus(text, info);
  } else if constexpr (kDest == dtBoolean) {
    return StrToBooleanStatus(text, info);
  } else if constexpr (kDest == dtDate) {
    return ParseDate(text, info);
  } else if constexpr (kDest == dtTime) {
    return ParseTime(text, info);
  } else if constexpr (kDest == dtDateTime) {
    return ParseDateTime(text, info);
  } else if constexpr (kDest == dtSQLTimeStamp) {
    return ParseSQLTimeStamp(text, info);
  } else if constexpr (kDest == dtSQLTimeStampOffset) {
    return ParseSQLTimeStampOffset(text, info);
  } else {
    // A destination without a branch above stops the build here instead of being copied as GUID
    // text. Add the branch for a new type before this one.
    static_assert(kDest == dtGuid);
    return CopyGUIDText(text, info);
  }
}

// Strings and text BLOBs.
template <TDataType kSource, TDataType kDest>
TConvertStatus FromText(TConvertInfo& info) {
  if constexpr (kDest == dtSQLTimeStamp &&
                (kSource == dtString || kSource == dtTextBlob || kSource == dtWideTextBlob)) {
    // For these sources a plain timestamp is read by the date and time formats of the settings,
    // not by Format. Other string sources, and timestamps with an offset, take the next branch and
    // are read by Format.
    return ParseText(kSource, ParseSQLTimeStampBySettings, info);
  } else if constexpr (ImageSize(kDest) != 0 || kDest == dtGuid) {
    return ParseText(kSource, FromParsedText<kDest>, info);
  } else if constexpr (IsByteArrayType(kDest)) {
    return TextToBytes(kSource, kDest, info);
  } else if constexpr (kDest == dtVariant) {
    return TextToVariant(kSource, info);
  } else {
    return TextToText(kSource, kDest, info);
  }
}

template <TDataType kSource, TDataType kDest>
TConvertStatus FromBlob(TConvertInfo& info) {
  if constexpr (IsBlobType(kDest)) {
    // Only kHandleSize bytes are copied, that is the handle and not the contents behind it.
    return CopyValue<kHandleSize>(info);
  } else if constexpr (IsStringType(kDest)) {
    return ReadBlobText(kSource, kDest, info);
  } else if constexpr (IsByteArrayType(kDest)) {
    return BlobToBytes(kDest, info);
  } else if constexpr (kDest == dtVariant) {
    return BlobToVariant(info);
  } else if constexpr (kSource == dtBlob) {
    // A binary BLOB is taken as the raw image of the value, whereas a text BLOB goes on to
    // FromText and is parsed. For a 32-bit integer, the first must hold its bytes and the second
    // its digits.
    return ReadBlobExact(kDest, info);
  } else {
    return FromText<kSource, kDest>(info);
  }
}

template <TDataType kSource, TDataType kDest>
TConvertStatus FromByteArray(TConvertInfo& info) {
  if constexpr (ImageSize(kDest) != 0 && kSource == dtVarBytes) {
    // dtVarBytes is passed as its raw source address, while other byte arrays first go through
    // SourceBytes. In both cases the bytes are the value's image and are not parsed as text.
    return CopyExactVarBytes(info.Source, kDest, info);
  } else if constexpr (ImageSize(kDest) != 0) {
    return CopyExactBytes(SourceBytes(kSource, info), kDest, info);
  } else if constexpr (IsStringType(kDest)) {
    return BytesToText(kSource, kDest, info);
  } else if constexpr (kDest == dtGuid) {
    return BytesToGUIDText(SourceBytes(kSource, info), info);
  } else if constexpr (kDest == dtVariant) {
    return BytesToVariant(kSource, info);
  } else {
    return BytesToBytes(kSource, kDest, info);
  }
}

template <TDataType kDest>
TConvertStatus FromVariant(TConvertInfo& info) {
  if constexpr (IsIntegerType(kDest)) {
    // Integers are taken out before the wider number test, so that they reach their own routine.
    return VariantToInteger(kDest, info);
  } else if constexpr (IsNumberType(kDest)) {
    return VariantToNumber(kDest, info);
  } else if constexpr (kDest == dtBoolean) {
    return VariantToBoolean(info);
  } else if constexpr (IsDateTimeType(kDest)) {
    return VariantToDateTime(kDest, info);
  } else if constexpr (IsStringType(kDest)) {
    return VariantToText(kDest, info);
  } else {
    return VariantToBytes(kDest, info);
  }
}

template <TDataType kType>
TWideInteger LoadInteger(const void* address) {
  using TIntegers =
      std::tuple<int8_t, int16_t, int32_t, int64_t, uint8_t, uint16_t, uint32_t, uint64_t>;
  // The type's distance from dtInt8 is the index into the tuple, so the enumeration must keep
  // these eight types adjacent and in this order: distance 2 loads an int32_t, distance 4 a
  // uint8_t. Reordering them would load the wrong width or sign, and an index past the end does
  // not compile.
  return Load<std::tuple_element_t<kType - dtInt8, TIntegers>>(address);
}

// Sources of a fixed size.
template <TDataType kSource, TDataType kDest>
TConvertStatus FromScalar(TConvertInfo& info) {
  if constexpr (kSource == dtDouble && kDest == dtDouble) {
    // Copies the bytes unchanged and skips the check in StoreCheckedFloat, so NaN and infinities
    // come through as they are.
    return CopyValue<sizeof(double)>(info);
  } else if constexpr (IsBinaryType(kDest)) {
    // Binary and variant destinations are settled before the source is examined, which is why
    // FromInteger, FromFloat and the others have no branches for them.
    return WriteImage(kSource, kDest, info);
  } else if constexpr (kDest == dtVariant) {
    return ScalarToVariant(kSource, info);
  } else if constexpr (IsIntegerType(kSource)) {
    return FromInteger<kDest>(LoadInteger<kSource>(info.Source), info);
  } else if constexpr (IsFloatType(kSource)) {
    return FromFloat<kSource, kDest>(LoadFloat(kSource, info.Source), info);
  } else if constexpr (kSource == dtCurrency) {
    return FromScaledInt64<kDest>(Load<int64_t>(info.Source), info);
  } else if constexpr (kSource == dtDecimal) {
    return FromBcd<kDest>(info);
  } else if constexpr (kSource == dtBoolean) {
    return FromBoolean<kDest>(LoadBoolean(info.Source), info);
  } else {
    // What is left is taken for a date, time or timestamp. LoadTimeStamp reads any type it does
    // not name as a timestamp with an offset, so a new scalar type needs its branch above this
    // one.
    return FromDateOrTime<kSource, kDest>(info);
  }
}

// The converter of one pair of data types.
template <TDataType kSource, TDataType kDest>
TConvertStatus Convert(TConvertInfo& info) {
  if constexpr (IsStringType(kSource)) {
    return FromText<kSource, kDest>(info);
  } else if constexpr (IsBlobType(kSource)) {
    return FromBlob<kSource, kDest>(info);
  } else if constexpr (IsByteArrayType(kSource)) {
    return FromByteArray<kSource, kDest>(info);
  } else if constexpr (kSource == dtVariant) {
    return FromVariant<kDest>(info);
  } else if constexpr (kSource == dtGuid) {
    // This is an ordinary conditional, so both calls are compiled for every destination; that
    // works because the type is passed as an argument and both return a status.
    return IsStringType(kDest) ? GUIDToText(kDest, info) : GUIDToBytes(kDest, info);
  } else {
    return FromScalar<kSource, kDest>(info);
  }
}

}  // namespace xelvantis::TDataConverters
