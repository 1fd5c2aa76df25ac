// TData: null indicators, and values in the caller's form.

#include <algorithm>
#include <cstring>

#include "foundation/blob/blob.h"
#include "foundation/filter/condition.h"
#include "foundation/record/data.h"
#include "foundation/record/data/slot_writer.h"
#include "foundation/record/date_format.h"
#include "foundation/record/text_slot.h"
#include "runtime/errors/exception.h"

namespace xelvantis {
namespace {

constexpr uint8_t kNullIndicator = 1;

// Whether the slot holds an object, which callers can use even while the field is null.
bool HoldsObject(const TFieldDesc& field) {
  return field.IsComplex() && !IsHeapType(field.DataType());
}

// The bytes of a value that passes between slot and caller unchanged.
size_t PlainSize(const TFieldDesc& field) {
  if (field.IsBlob()) return kHandleSize;
  if (field.DataType() == dtDecimal) return sizeof(TDecimalRecord);
  return field.Size - (field.HasValueLen() && !field.HasParent() ? kLengthPrefixSize : 0);
}

// Copies at most `limit` characters and a zero, turning each lone LF into CR LF.
template <class Char>
uint16_t CopyAddingCR(std::basic_string_view<Char> text, size_t limit, void* dest) {
  std::basic_string<Char> converted;
  for (const Char c : text.substr(0, text.find(Char{}))) {
    if (c == '\n' && !converted.ends_with('\r')) converted += '\r';
    converted += c;
  }
  if (converted.size() > limit) converted.resize(limit);
  StoreTerminated<Char>(converted, dest);
  return static_cast<uint16_t>(converted.size());
}

template <class Char>
uint16_t CopyText(const TValueRef& value, bool convert_eol, size_t limit, void* dest) {
  if (convert_eol) return CopyAddingCR(TextOf<Char>(value), limit, dest);
  StoreTerminated(TextOf<Char>(value), dest);
  return value.Len;
}

// The bytes that follow a 16-bit length.
TByteView CountedBytes(const void* source, uint16_t limit) {
  if (source == nullptr) return {};
  return {static_cast<const uint8_t*>(source) + kLengthPrefixSize,
          std::min(Load<uint16_t>(source), limit)};
}

// A child field's structured value, which is null when absent, and its path in there.
struct TChildPlace {
  TDBObject* Object;
  std::string Path;
};

TChildPlace PlaceOf(const TFieldDesc& field, uint8_t* record) {
  std::string path = field.Name;
  const TFieldDesc* ancestor = field.ParentField();
  for (; ancestor->HasParent(); ancestor = ancestor->ParentField()) {
    path.insert(0, ancestor->Name + (ancestor->DataType() == dtArray ? "" : "."));
  }
  // Where the record set does not count the type as an object, the slot is never initialised.
  TSharedObject* object =
      ancestor->IsComplex() ? GetSharedObject(ancestor->ValuePtr(record)) : nullptr;
  return {dynamic_cast<TDBObject*>(object), std::move(path)};
}

}  // namespace

bool TData::GetNull(const TFieldDesc& field, uint8_t* record) {
  const bool is_null = field.HasParent() ? GetChildFieldIsNull(field, record)
                                         : record[IndicatorOffset(field)] == kNullIndicator;
  return is_null && GetNullByBlob(field, record);
}

bool TData::GetNullByBlob(const TFieldDesc& field, uint8_t* record) {
  if (!field.IsBlob()) return true;
  auto* blob = static_cast<TBlob*>(GetFieldObject(field, record));
  if (blob == nullptr || blob->GetSize() == 0) return true;
  SetNull(field, record, /*value=*/false);
  return false;
}

void TData::SetNull(const TFieldDesc& field, uint8_t* record, bool value) {
  if (field.HasParent()) {
    if (value) PutChildField(field, record, nullptr, 0);
    return;
  }
  record[IndicatorOffset(field)] = value ? kNullIndicator : 0;
  if (!value || !field.IsBlob()) return;
  if (auto* blob = static_cast<TBlob*>(GetFieldObject(field, record))) blob->Clear();
}

TFieldState TData::GetField(const TFieldDesc& field, uint8_t* record, void* dest,
                            bool need_convert) {
  TFieldState state{.IsBlank = GetNull(field, record)};
  if (dest == nullptr) return state;
  if (state.IsBlank && (!HoldsObject(field) || field.DataType() == dtVariant)) return state;

  const TFieldValue value = ReadSlot(field, record);
  if (value.Data == nullptr) return state;
  state.Len = GetDataFromRecord(field, value.Data, value.Len, dest, need_convert);
  if (state.IsBlank) return state;

  const TDataType type = need_convert ? field.GetDataType() : field.DataType();
  const uint16_t length = need_convert ? field.GetLength() : field.Length;
  if (type == dtBytes && state.Len < length) {
    std::memset(static_cast<uint8_t*>(dest) + state.Len, 0, length - state.Len);
  } else if (IsNarrowStringType(type) && Trims(field.Fixed)) {
    state.Len = static_cast<uint16_t>(TrimTrailing(dest, state.Len));
  } else if (IsWideStringType(type) && Trims(field.Fixed)) {
    state.Len = static_cast<uint16_t>(TrimTrailingWide(dest, state.Len));
  }
  return state;
}

uint16_t TData::GetDataFromRecord(const TFieldDesc& field, const void* source, uint16_t len,
                                  void* dest, bool /*need_convert*/) {
  const TValueRef value{source, len, field.DataType()};
  switch (value.DataType) {
    case dtString:
    case dtHeapString: return CopyText<char>(value, GetConvertEOL(), field.Length, dest);
    case dtWideString:
    case dtHeapWideString: return CopyText<char16_t>(value, GetConvertEOL(), field.Length, dest);
    case dtGuid: StoreTerminated(TextOf<char>(value), dest); break;
    case dtUInt32: Store<uint64_t>(dest, Load<uint32_t>(source)); break;
    case dtSingle: Store<double>(dest, Load<float>(source)); break;
    case dtDate:
    case dtTime:
    case dtDateTime:
      DateTimeToInternal(Load<double>(source), dest, DateFormatOf(value.DataType));
      break;
    case dtBytes: CopyBytes(BytesOf(value), dest); break;
    case dtVarBytes:
    case dtHeapVarBytes:
      Store(dest, len);
      CopyBytes(BytesOf(value), static_cast<uint8_t*>(dest) + kLengthPrefixSize);
      break;
    case dtVariant:
      *static_cast<Variant*>(dest) = TData::GetDataAsVariant(value, 0, /*use_rollback=*/false);
      break;
    default: std::memmove(dest, source, PlainSize(field));
  }
  return len;
}

size_t TData::GetFieldBufferSize(TDataType type, uint16_t length) const {
  if (type == dtVariant) return sizeof(Variant);
  return std::max<size_t>(RecordSetClass().GetFieldSize(InlineType(type), length), sizeof(double));
}

void TData::PutField(const TFieldDesc& field, uint8_t* record, const void* value, uint16_t len,
                     TPutOptions options) {
  if (field.Constraint != nullptr && !field.Constraint->ReferencesOtherFields()) {
    CheckFieldConstraint(field, record, value, len, options.NeedConvert, *field.Constraint);
  }
  WriteField(field, record, value, len, options);
}

void TData::WriteField(const TFieldDesc& field, uint8_t* record, const void* value, uint16_t len,
                       TPutOptions options) {
  if (value != nullptr) {
    if (field.HasParent()) {
      return PutChildFieldFromCaller(field, record, value, len, options.ExactValue);
    }
    uint8_t* len_ptr = nullptr;
    uint8_t* dest = GetFieldValuePtr(record, field, len_ptr);
    PutDataToRecord(field, dest, len_ptr, value, len, options);
  }
  SetNull(field, record, value == nullptr);
  SetFieldStateBit(field, record, true);
}

void TData::PutDataToRecord(const TFieldDesc& field, uint8_t* dest, uint8_t* len_ptr,
                            const void* source, uint16_t source_len, TPutOptions options) {
  const TSlotWriter slot{StringHeap(), field.DataType(), dest, len_ptr};
  const TValueRef value{source, std::min(source_len, field.Length)};
  switch (field.DataType()) {
    case dtString:
    case dtHeapString:
    case dtGuid: return slot.PutText(TextOf<char>(value), field.Length);
    case dtWideString:
    case dtHeapWideString: return slot.PutText(TextOf<char16_t>(value), field.Length);
    case dtSingle: return Store(dest, static_cast<float>(Load<double>(source)));
    case dtDouble:
      return Store(dest, RoundToScale(Load<double>(source), options.ExactValue ? 0 : field.Scale));
    case dtDate:
    case dtTime:
    case dtDateTime: return Store(dest, InternalToDateTime(source, DateFormatOf(field.DataType())));
    case dtBytes: return slot.PutBytes(BytesOf(value));
    case dtVarBytes:
    case dtHeapVarBytes: return slot.PutBytes(CountedBytes(source, field.Length));
    case dtVariant:
      return TData::PutDataAsVariant(dest, nullptr, dtVariant, 0, 0,
                                     *static_cast<const Variant*>(source), options.ExactValue);
    default: std::memmove(dest, source, PlainSize(field));
  }
}

TFieldValue TData::ReadSlot(const TFieldDesc& field, uint8_t* record) {
  if (field.HasParent()) return GetChildField(field, record);
  return {{field.ValuePtr(record), field.ValueLen(record), field.DataType(), field.Fixed},
          /*IsBlank=*/false,
          nullptr};
}

TFieldValue TData::GetFieldBuf(uint8_t* record, const TFieldDesc& field) {
  TFieldValue value = ReadSlot(field, record);
  if (!field.HasParent()) value.IsBlank = GetNull(field, record);
  return value;
}

TFieldValue TData::GetFieldValue(uint8_t* record, const TFieldDesc& field) {
  TFieldValue value = GetFieldBuf(record, field);
  if (field.HasParent()) return value;
  if (value.IsBlank && !HoldsObject(field)) {
    value.Data = nullptr;
    value.Len = 0;
  } else {
    TransformFieldValue(field, value);
  }
  return value;
}

bool TData::CanCopyFieldValue(const TFieldDesc& first, const TFieldDesc& second) {
  return first.DataType() == second.DataType() && !first.IsBlob() &&
         (first.DataType() != dtBytes || first.Length == second.Length);
}

TFieldValue TData::GetChildField(const TFieldDesc& field, uint8_t* record) {
  const TChildPlace place = PlaceOf(field, record);
  TFieldValue value;
  if (place.Object != nullptr) value = place.Object->GetAttributeValue(place.Path);
  value.DataType = field.DataType();
  value.Fixed = field.Fixed;
  return value;
}

bool TData::GetChildFieldIsNull(const TFieldDesc& field, uint8_t* record) {
  const TChildPlace place = PlaceOf(field, record);
  return place.Object == nullptr || place.Object->GetAttributeIsNull(place.Path);
}

void TData::PutChildField(const TFieldDesc& field, uint8_t* record, const void* value,
                          uint16_t len) {
  const TChildPlace place = PlaceOf(field, record);
  if (place.Object != nullptr) place.Object->SetAttributeValue(place.Path, value, len);
}

// Attributes are read in slot form, so they must be written in it too.
void TData::PutChildFieldFromCaller(const TFieldDesc& field, uint8_t* record, const void* value,
                                    uint16_t len, bool exact_value) {
  const TDataType type = field.DataType();
  if (InlineType(type) == dtVarBytes) {
    const TByteView bytes = CountedBytes(value, field.Length);
    return PutChildField(field, record, bytes.data(), static_cast<uint16_t>(bytes.size()));
  }
  uint8_t converted[sizeof(double)] = {};
  if (type == dtSingle || IsDateTimeType(type)) {
    TData::PutDataToRecord(field, converted, nullptr, value, len, {.ExactValue = exact_value});
    value = converted;
  }
  PutChildField(field, record, value, len);
}

}  // namespace xelvantis
