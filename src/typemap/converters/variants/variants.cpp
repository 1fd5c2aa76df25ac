/*
 * Moves values into and out of the variant objects that slots refer to. On the way in, a value
 * becomes a checked variant and StoreVariant assigns it if its status allows. On the way out,
 * ReadVariant turns an exception from the variant's conversion into a status and a fallback, and
 * the routines for the destination type then check the range and store the result. Bytes take a
 * path of their own through GetVariantData, which lays out the stored value as it is.
 */
#include "typemap/converters/variants/variants.h"

#include <cmath>
#include <functional>
#include <utility>

#include "runtime/text/unicode.h"
#include "typemap/converters/bytes/binary.h"
#include "typemap/converters/copy.h"
#include "typemap/converters/dates/date_times.h"
#include "typemap/converters/numbers/decimals.h"
#include "typemap/converters/numbers/numbers.h"
#include "typemap/converters/slots.h"
#include "typemap/converters/text/texts.h"
#include "typemap/converters/value_forms.h"

namespace xelvantis::TDataConverters {
namespace {

const Variant& SourceVariant(const TConvertInfo& info) {
  return ObjectIn<TVariantObject>(info.Source).Value;
}

// The destination object is looked up before the status is examined, so an empty slot throws even
// if nothing would be written. After a problem that is not tolerated the old variant stays.
TConvertStatus StoreVariant(TChecked<Variant> checked, const TConvertInfo& info) {
  Variant& dest = ObjectIn<TVariantObject>(info.Dest).Value;
  if (MayWrite(checked.Status, info)) dest = std::move(checked.Value);
  return checked.Status;
}

TChecked<Variant> ScalarAsVariant(TDataType source, const void* address) {
  switch (source) {
    case dtInt8: return {Load<int8_t>(address)};
    case dtInt16: return {Load<int16_t>(address)};
    case dtInt32: return {Load<int32_t>(address)};
    case dtInt64: return {Load<int64_t>(address)};
    case dtUInt8: return {Load<uint8_t>(address)};
    case dtUInt16: return {Load<uint16_t>(address)};
    case dtUInt32: return {Load<uint32_t>(address)};
    case dtUInt64: return {Load<uint64_t>(address)};
    case dtSingle: return {Load<float>(address)};
    case dtDouble: return {Load<double>(address)};
    case dtExtended: {
      // The variant holds a double, so an extended value beyond that range, such as 1E400, becomes
      // the nearest bound with csValueOutOfRange.
      const auto [value, status] = FitFloat(LoadExtended(address), dtDouble);
      return {static_cast<double>(value), status};
    }
    case dtCurrency: return {ScaledInt64ToDouble(Load<int64_t>(address))};
    case dtDecimal: {
      const auto [value, status] = LoadBcd(address, csInvalidNumericValue);
      return {BcdToDouble(value), status};
    }
    case dtBoolean: return {LoadBoolean(address)};
    default: {
      // Dates and times are split into fields and then encoded as one date-time value. The status
      // of the split goes along with it.
      const auto [fields, status] = TimeStampToSQLTimeStamp(LoadTimeStamp(source, address));
      return {Variant::FromDateTime(EncodeDateTime(fields)), status};
    }
  }
}

// Runs one of the source variant's conversions, whose failure gives `fallback` and `failure`.
template <class T, class Read>
TChecked<T> ReadVariant(const TConvertInfo& info, TConvertStatus failure, Read read,
                        T fallback = {}) {
  // Stays outside the `try`, so that the exception for an empty slot reaches the caller and is not
  // reported as a failed conversion.
  const Variant& value = SourceVariant(info);
  try {
    // `invoke` accepts member functions such as &Variant::AsBoolean as well as lambdas and plain
    // functions.
    return {std::invoke(read, value)};
  } catch (const Exception&) {
    return {std::move(fallback), failure};
  }
}

// Appends the value in the machine's byte order. The constant result lets each case of
// AppendScalar return the call directly.
template <class T>
bool AppendImage(TBytes& bytes, T value) {
  Append(bytes, {reinterpret_cast<const uint8_t*>(&value), sizeof(T)});
  return true;
}

// False for a kind without a fixed-size image.
bool AppendScalar(TBytes& bytes, TVarType kind, const Variant& value) {
  // `kind` sets the width, and `value` is converted to it. Signed casts also serve the unsigned
  // kinds, because the low bits are the same: a varByte of 200 becomes the int8_t -56, and both
  // are the byte C8.
  switch (kind) {
    case varBoolean:
    case varShortInt:
    case varByte: return AppendImage(bytes, static_cast<int8_t>(value.AsInt64()));
    case varSmallInt:
    case varWord: return AppendImage(bytes, static_cast<int16_t>(value.AsInt64()));
    case varInteger:
    case varLongWord: return AppendImage(bytes, static_cast<int32_t>(value.AsInt64()));
    case varInt64: return AppendImage(bytes, value.AsInt64());
    // Needs its own getter, since the upper half of the unsigned range does not fit an int64_t.
    case varUInt64: return AppendImage(bytes, value.AsUInt64());
    case varSingle: return AppendImage(bytes, static_cast<float>(value.AsDouble()));
    case varDouble:
    case varDate: return AppendImage(bytes, value.AsDouble());
    case varCurrency: return AppendImage(bytes, value.AsCurrency());
    default: return false;
  }
}

// The character at `size()` is the terminator that the standard guarantees for `c_str()`. "ab"
// gives 3 bytes as 8-bit text and 6 as wide text.
template <class Char>
TBytes WithTerminator(const std::basic_string<Char>& text) {
  return ToBytes(AsBytes(std::basic_string_view<Char>(text.c_str(), text.size() + 1)));
}

}  // namespace

TConvertStatus ScalarToVariant(TDataType source, TConvertInfo& info) {
  return StoreVariant(ScalarAsVariant(source, info.Source), info);
}

TConvertStatus TextToVariant(TDataType source, TConvertInfo& info) {
  const TText text = SourceText(source, info);
  // The variant owns a copy of the text and keeps the width of the source.
  return StoreVariant({text.Wide ? Variant(MemToWideString(text)) : Variant(MemToAnsiString(text))},
                      info);
}

TConvertStatus BytesToVariant(TDataType source, TConvertInfo& info) {
  return StoreByteArray(ToBytes(SkipUnits(SourceBytes(source, info), info.SourceOffset)), info);
}

TConvertStatus StoreByteArray(TBytes bytes, TConvertInfo& info) {
  // The size must be taken before the bytes are moved away in the next statement.
  info.SourceLen = static_cast<int32_t>(bytes.size());
  return StoreVariant({std::move(bytes)}, info);
}

std::optional<TBytes> GetVariantData(const Variant& value) {
  TBytes bytes;
  switch (value.VarType()) {
    case varEmpty:
    // An empty array rather than nullopt: having no data is a valid result, unlike a kind that has
    // no byte form.
    case varNull: return bytes;
    case varString: return WithTerminator(value.Text());
    case varWideString: return WithTerminator(value.WideText());
    case varByteArray: return value.Bytes();
    case varVariantArray:
      for (const Variant& item : value.Array().Items()) {
        // The array's element type sets the width, so the items lie at equal distances. One item
        // without an image discards the whole array, while an array without items gives no bytes
        // whatever its type.
        if (!AppendScalar(bytes, value.Array().ElementType(), item)) return std::nullopt;
      }
      return bytes;
    default:
      if (!AppendScalar(bytes, value.VarType(), value)) return std::nullopt;
      return bytes;
  }
}

TConvertStatus VariantToInteger(TDataType dest, TConvertInfo& info) {
  // The getter must cover the destination's range. dtUInt32 is read as 64 bits because a value
  // such as 3000000000 is beyond a signed 32-bit integer. Narrower types rely on the check in
  // StoreWhole: 300 into a dtInt8 gives csValueOutOfRange and, if tolerated, 127.
  const auto read = [dest](const Variant& value) -> TWideInteger {
    if (dest == dtUInt64) return value.AsUInt64();
    return dest == dtInt64 || dest == dtUInt32 ? value.AsInt64() : value.AsInteger();
  };
  return StoreWhole(ReadVariant<TWideInteger>(info, csInvalidIntegerValue, read), dest, info);
}

TConvertStatus VariantToNumber(TDataType dest, TConvertInfo& info) {
  // What is exact stays exact: the way through a float would cost digits.
  const Variant& source = SourceVariant(info);
  // Of the destinations handled here, those that are not floats are dtDecimal and dtCurrency.
  if (!IsFloatType(dest) && (source.VarType() == varCurrency || source.VarType() == varDecimal)) {
    return dest == dtDecimal ? FitBcd(source.AsBcd(), info)
                             : BcdToScaledInt64Within(source.AsBcd(), info);
  }
  // Integers and strings reach a decimal through their digits, so the text 0.1 stays exactly 0.1,
  // which a binary float cannot hold.
  if (dest == dtDecimal && (source.IsInteger() || source.IsString())) {
    return StrToBcdStatus(source.AsString(), info);
  }

  const auto number = ReadVariant<long double>(info, csInvalidNumericValue, &Variant::AsExtended);
  // A failed read that is tolerated goes on with 0, and its csInvalidNumericValue outranks the
  // status of the store.
  return Proceed(number.Status, info, [&] {
    if (dest == dtDecimal) return FloatToBcd(number.Value, dtExtended, info);
    if (dest == dtCurrency) return FloatToScaledInt64(number.Value, info);
    // NaN and the infinities bypass the range check and are stored directly with csSuccess.
    if (std::isfinite(number.Value)) return StoreCheckedFloat(number.Value, dest, info);
    StoreFloat(number.Value, dest, info.Dest);
    return csSuccess;
  });
}

TConvertStatus VariantToBoolean(TConvertInfo& info) {
  return StoreBoolean(ReadVariant<bool>(info, csInvalidBooleanValue, &Variant::AsBoolean), info);
}

TConvertStatus VariantToDateTime(TDataType dest, TConvertInfo& info) {
  const auto read = [](const Variant& value) { return DateTimeToTimeStamp(value.AsDateTime()); };
  auto stamp = ReadVariant(info, csInvalidDateTimeValue, read, kZeroTimeStamp);
  // A conversion can succeed and still give a day outside 1 to kMaxDayNumber. That is then treated
  // just like one that failed.
  if (stamp.Value.Date < 1 || stamp.Value.Date > kMaxDayNumber) {
    stamp = {kZeroTimeStamp, csInvalidDateTimeValue};
  }
  return StoreTimeStamp(stamp, dest, info);
}

TConvertStatus VariantToText(TDataType dest, TConvertInfo& info) {
  // Generic because the text may be a string of either width. Reading it in the width of a string
  // destination spares WriteText a conversion.
  const auto write = [&](const auto& text) {
    return Proceed(text.Status, info, [&] {
      return WriteText({AsBytes(text.Value), IsWideStringType(dest)}, 0, dest, info);
    });
  };
  return IsWideStringType(dest)
             ? write(
                   ReadVariant<std::u16string>(info, csInvalidDataMapping, &Variant::AsWideString))
             : write(ReadVariant<std::string>(info, csInvalidDataMapping, &Variant::AsString));
}

TConvertStatus VariantToBytes(TDataType dest, TConvertInfo& info) {
  // The status can be dropped: a conversion that throws and a kind without a byte form both leave
  // the optional empty, and both are reported the same way below.
  const std::optional<TBytes> bytes =
      ReadVariant<std::optional<TBytes>>(info, csInvalidDataMapping, GetVariantData).Value;
  if (bytes) return WriteBytes(SkipUnits(*bytes, info.SourceOffset), dest, info);
  if (info.IgnoreErrors) WriteBytes({}, dest, info);
  // Comes after the write, so this length stands whatever WriteBytes left there: nothing counts as
  // delivered beyond the offset.
  info.DestLen = info.DestOffset;
  return csInvalidDataMapping;
}

}  // namespace xelvantis::TDataConverters
