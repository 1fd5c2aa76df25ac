// TData: field values as Variants.

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/blob/blob.h"
#include "foundation/record/data.h"
#include "foundation/record/data/integer_slot.h"
#include "foundation/record/data/slot_writer.h"
#include "foundation/record/messages.h"
#include "foundation/record/text_slot.h"
#include "foundation/timestamp/timestamp_variant.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"

namespace xelvantis {
namespace {

constexpr std::string_view kZeroGuid = "{00000000-0000-0000-0000-000000000000}";

Variant DateAsVariant(TDateTime value, TDataType type) {
  TTimeStamp stamp = DateTimeToTimeStamp(value);
  if (type == dtDate) return Variant::FromDateTime(stamp.Date - kDateDelta);
  if (type == dtTime) stamp.Date = kDateDelta;
  return Variant::FromDateTime(TimeStampToDateTime(stamp));
}

Variant BlobAsVariant(const TValueRef& value, bool use_rollback) {
  auto* blob = static_cast<TBlob*>(GetSharedObject(value.Data));
  if (blob == nullptr) return Variant::Null();
  const TRollbackView view(*blob, use_rollback);
  if (value.DataType == dtBlob || blob->IsNull()) return TData::BlobToVariant(*blob);
  return value.DataType == dtTextBlob ? Variant(blob->AsString()) : Variant(blob->AsWideString());
}

template <class T>
T& ObjectIn(const void* slot) {
  auto* object = dynamic_cast<T*>(GetSharedObject(slot));
  Require(object != nullptr, kNoObjectInSlot);
  return *object;
}

void RequireNumberOrText(const Variant& value) {
  if (!value.IsNumeric() && !value.IsString()) throw EConvertError(kCannotConvertType);
}

[[noreturn]] void RaiseOutOfRange(const Variant& value) {
  throw EConvertError(Format(kFieldValueOutOfRange, value.AsString()));
}

// An 80-bit float holds every 64-bit integer, signed or not.
long double WholeNumber(const Variant& value) {
  if (!value.IsString()) return std::nearbyint(value.AsExtended());
  const std::string text = value.AsString();
  if (const auto number = TryStrToUInt64(text)) return *number;
  return StrToInt64(text);
}

template <class T>
T InRange(const Variant& value) {
  const long double number = WholeNumber(value);
  if (!(number >= std::numeric_limits<T>::min() && number <= std::numeric_limits<T>::max())) {
    RaiseOutOfRange(value);
  }
  return static_cast<T>(number);
}

template <class T>
void PutInteger(uint8_t* dest, const Variant& value) {
  RequireNumberOrText(value);
  Store(dest, InRange<T>(value));
}

template <class T>
void PutByte(uint8_t* dest, int slot_size, const Variant& value) {
  Require(slot_size == 1 || slot_size == 2, "");
  // NOLINTNEXTLINE(bugprone-signed-char-misuse): a number, whose sign fills the second byte.
  const auto wide = static_cast<int16_t>(InRange<T>(value));
  std::memcpy(dest, &wide, slot_size);
}

template <class T>
T FloatValue(const Variant& value, int scale) {
  RequireNumberOrText(value);
  if (value.IsInteger()) return static_cast<T>(value.AsExtended());
  if (std::is_same_v<T, long double> && scale == 0 && value.IsString()) {
    if (const auto number = TryStrToExtended(value.AsString())) return static_cast<T>(*number);
  }
  const double number = value.IsString() ? StrToFloat(value.AsString()) : value.AsDouble();
  const auto result = static_cast<T>(RoundToScale(number, scale));
  if (std::isinf(result) && !std::isinf(number)) RaiseOutOfRange(value);
  return result;
}

bool BooleanValue(const Variant& value) {
  if (value.VarType() == varBoolean) return value.AsBoolean();
  RequireNumberOrText(value);
  return value.IsString() ? StrToBool(value.AsString()) : value.AsExtended() != 0;
}

TSQLTimeStamp TimeStampValue(const Variant& value) {
  if (VarIsSQLTimeStampOffset(value)) return VarToSQLTimeStampOffset(value);
  return VarToSQLTimeStamp(value);
}

// A plain timestamp gets the local offset, as a date-time does.
TSQLTimeStampOffset TimeStampOffsetValue(const Variant& value) {
  if (!VarIsSQLTimeStamp(value)) return VarToSQLTimeStampOffset(value);
  TSQLTimeStampOffset result = DateTimeToSQLTimeStampOffset(value.AsDateTime());
  static_cast<TSQLTimeStamp&>(result) = VarToSQLTimeStamp(value);
  return result;
}

TBytes ByteArrayValue(const Variant& value, size_t limit) {
  TBytes bytes;
  if (value.VarType() == varVariantArray && value.Array().ElementType() == varByte) {
    for (const Variant& item : value.Array().Items()) bytes.push_back(InRange<uint8_t>(item));
  } else {
    Require(value.VarType() == varByteArray, kInvalidVariantType);
    bytes = value.Bytes();
  }
  Require(bytes.size() <= limit, kInvalidDataSize);
  return bytes;
}

}  // namespace

Variant TData::GetFieldAsVariant(const TFieldDesc& field, uint8_t* record, bool use_rollback) {
  if (GetNull(field, record)) return Variant::Null();
  const TFieldValue value = ReadSlot(field, record);
  if (value.Data == nullptr) return Variant::Null();
  return GetDataAsVariant(value, field.SubDataType(), use_rollback);
}

Variant TData::GetFieldValueAsVariant(const TFieldDesc& field, uint8_t* record, bool use_rollback,
                                      bool inline_heap_value) {
  TFieldValue value = GetFieldValue(record, field);
  if (value.IsBlank || value.Data == nullptr) return Variant::Null();
  if (inline_heap_value && value.Buffer) value.DataType = InlineType(value.DataType);
  return GetDataAsVariant(value, field.SubDataType(), use_rollback);
}

Variant TData::GetValueAsVariant(const TFieldDesc& field, const void* data, uint16_t len,
                                 bool use_rollback, bool inline_heap_value) {
  TFieldValue value{{data, len, field.DataType(), field.Fixed}, /*IsBlank=*/false, nullptr};
  TransformFieldValue(field, value);
  if (inline_heap_value) value.DataType = InlineType(value.DataType);
  return GetDataAsVariant(value, field.SubDataType(), use_rollback);
}

Variant TData::GetDataAsVariant(const TValueRef& value, uint16_t /*sub_data_type*/,
                                bool use_rollback) {
  if (IsIntegerType(value.DataType)) {
    return VisitInteger(value.Data, value.DataType, [](auto n) { return Variant(n); });
  }
  switch (value.DataType) {
    case dtString:
    case dtHeapString: return TrimmedIf(Trims(value.Fixed), TextOf<char>(value));
    case dtWideString:
    case dtHeapWideString: return TrimmedIf(Trims(value.Fixed), TextOf<char16_t>(value));
    case dtSingle: return Load<float>(value.Data);
    case dtDouble:
    case dtMoney: return Load<double>(value.Data);
    case dtExtended: return static_cast<double>(LoadExtended(value.Data));
    case dtCurrency: return Load<TCurrency>(value.Data);
    case dtDecimal: return Load<TDecimalRecord>(value.Data);
    case dtDate:
    case dtTime:
    case dtDateTime: return DateAsVariant(Load<double>(value.Data), value.DataType);
    case dtSQLTimeStamp: return VarSQLTimeStampCreate(Load<TSQLTimeStamp>(value.Data));
    case dtSQLTimeStampOffset:
      return VarSQLTimeStampOffsetCreate(Load<TSQLTimeStampOffset>(value.Data));
    case dtBoolean: return Load<uint16_t>(value.Data) != 0;
    case dtBytes:
    case dtVarBytes:
    case dtHeapVarBytes: return ToBytes(BytesOf(value));
    case dtBlob:
    case dtTextBlob:
    case dtWideTextBlob: return BlobAsVariant(value, use_rollback);
    case dtVariant: return ObjectIn<TVariantObject>(value.Data).Value;
    case dtGuid: return value.Len == 0 ? kZeroGuid : TextOf<char>(value);
    default: throw EConvertError(Format("%s %d", kCannotConvertType, value.DataType));
  }
}

Variant TData::BlobToVariant(TBlob& blob) {
  return blob.IsNull() ? Variant::Null() : Variant(blob.AsBytes());
}

void TData::PutFieldAsVariant(const TFieldDesc& field, uint8_t* record, const Variant& value,
                              bool exact_value) {
  const int limit = field.HasValueLen() ? field.Length : field.Size;
  if (value.IsEmptyOrNull()) {
    SetNull(field, record, /*value=*/true);
  } else if (field.HasParent()) {
    // The buffer starts as the attribute's handle when its value is an object.
    TBytes buffer(std::max<size_t>(field.Size, GetFieldBufferSize(field.DataType(), field.Length)));
    if (field.IsComplex() && !IsHeapType(field.DataType())) {
      PutSharedObject(buffer.data(), GetFieldObject(field, record));
    }
    uint8_t prefix[kLengthPrefixSize] = {};
    PutDataAsVariant(buffer.data(), prefix, InlineType(field.DataType()), limit, field.Scale, value,
                     exact_value);
    PutChildField(field, record, buffer.data(), Load<uint16_t>(prefix));
  } else {
    PutDataAsVariant(field.ValuePtr(record), field.LenPtr(record), field.DataType(), limit,
                     field.Scale, value, exact_value);
    SetNull(field, record, /*value=*/false);
  }
  SetFieldStateBit(field, record, true);
}

void TData::PutDataAsVariant(uint8_t* dest, uint8_t* len_ptr, TDataType type, int length, int scale,
                             const Variant& value, bool exact_value) {
  const TSlotWriter slot{StringHeap(), type, dest, len_ptr};
  if (exact_value) scale = 0;
  switch (type) {
    case dtString:
    case dtHeapString:
    case dtGuid: return slot.PutText(value.AsString(), length);
    case dtWideString:
    case dtHeapWideString: return slot.PutText(value.AsWideString(), length);
    case dtInt8: return PutByte<int8_t>(dest, length, value);
    case dtUInt8: return PutByte<uint8_t>(dest, length, value);
    case dtInt16: return PutInteger<int16_t>(dest, value);
    case dtUInt16: return PutInteger<uint16_t>(dest, value);
    case dtInt32: return PutInteger<int32_t>(dest, value);
    case dtUInt32: return PutInteger<uint32_t>(dest, value);
    case dtInt64: return PutInteger<int64_t>(dest, value);
    case dtUInt64:
      if (value.VarType() == varCurrency) throw EConvertError(kCannotConvertType);
      return PutInteger<uint64_t>(dest, value);
    case dtSingle: return Store(dest, FloatValue<float>(value, scale));
    case dtDouble:
    case dtMoney: return Store(dest, FloatValue<double>(value, scale));
    case dtExtended: return StoreExtended(dest, FloatValue<long double>(value, scale));
    case dtCurrency: return Store(dest, value.AsCurrency());
    case dtDecimal: return Store(dest, value.AsBcd());
    case dtDate:
    case dtTime:
    case dtDateTime: return Store(dest, value.AsDateTime());
    case dtSQLTimeStamp: return Store(dest, TimeStampValue(value));
    case dtSQLTimeStampOffset: return Store(dest, TimeStampOffsetValue(value));
    case dtBoolean: return Store<uint16_t>(dest, BooleanValue(value) ? 1 : 0);
    case dtBytes:
    case dtVarBytes: return slot.PutBytes(ByteArrayValue(value, length));
    case dtHeapVarBytes:
      return slot.PutBytes(ByteArrayValue(value, std::numeric_limits<uint16_t>::max()));
    case dtBlob:
    case dtTextBlob: return ObjectIn<TBlob>(dest).SetAsString(value.AsString());
    case dtWideTextBlob: return ObjectIn<TBlob>(dest).SetAsWideString(value.AsWideString());
    case dtVariant: ObjectIn<TVariantObject>(dest).Value = value; return;
    default: throw EConvertError(kCannotConvertType);
  }
}

}  // namespace xelvantis
