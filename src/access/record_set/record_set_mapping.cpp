// How map rules make a record set's fields appear as other data types.
//
// A value has three forms: that of a record's slot, that of the engine's callers (see
// TData::GetField) and that of the converters (see TConvertInfo). They differ for a few types only.

#include <algorithm>

#include "access/record_set/record_set.h"
#include "foundation/blob/blob.h"
#include "foundation/record/date_format.h"
#include "foundation/timestamp/timestamp_text.h"
#include "typemap/converter_manager.h"
#include "typemap/errors.h"

namespace xelvantis {
namespace {

// The length of a mapped text or byte field about which neither rule nor converter says anything.
constexpr int kDefaultMapLength = 32;

// A rule that names a size admits that size alone: 20 admits 20, not 21.
bool SizeAdmits(int rule_size, int size) { return rule_size == kAnySize || rule_size == size; }

// Whether the field already is exactly what the rule asks for.
bool RuleDescribesField(const TCRMapRule& rule, const TCRFieldDesc& field) {
  const TDataType type = field.DataType();
  if (rule.FieldType != type) return false;
  const bool has_scale = type == dtCurrency || type == dtDecimal;
  const bool has_length = has_scale || IsNarrowStringType(type) || IsWideStringType(type) ||
                          type == dtBytes || type == dtVarBytes || type == dtHeapVarBytes;
  // Sizes count only for types that have them. A decimal must agree in length and scale, a string
  // in length only, and an integer matches by type whatever sizes the rule carries.
  return (!has_length || SizeAdmits(rule.FieldLength, field.Length)) &&
         (!has_scale || SizeAdmits(rule.FieldScale, field.Scale));
}

// A slot's bytes lie behind their length, so converters see them as of fixed length.
TDataType StoredConverterType(TDataType type) {
  if (type == dtVarBytes) return dtBytes;
  return type == dtHeapVarBytes ? dtHeapBytes : type;
}

// For these types the slot holds a pointer to a shared object. ReadMapped creates that object, and
// someone must hold a reference for as long as the pointer is used.
bool IsMappedToObject(TDataType type) { return type == dtVariant || IsBlobType(type); }

// Decides by Converter alone: a field that has a rule but no converter counts as unmapped here.
const TCRFieldDesc* Mapped(const TFieldDesc& field) {
  const auto& driver_field = static_cast<const TCRFieldDesc&>(field);
  return driver_field.Converter ? &driver_field : nullptr;
}

}  // namespace

// The base class has to build the fields first, since the rules are matched against their names,
// types and sizes.
void TCRRecordSet::InternalInitFieldDescs() {
  ForgetFieldReferences();
  TMemData::InternalInitFieldDescs();
  TCRConnection* connection = command_->GetConnection();
  const bool has_rules =
      MapRules().Count() > 0 || (connection && connection->MapRules().Count() > 0);
  // The record set's own Enabled switch also turns off the rules of the connection.
  if (!MapRules().Enabled || !has_rules) return;
  for (int index = 0; index < Fields().Count(); ++index) MapField(Field(index));
}

// Both pointers are cleared first, so a field that no longer matches a rule does not keep an old
// mapping.
void TCRRecordSet::MapField(TCRFieldDesc& field) {
  field.MapRule = nullptr;
  field.Converter = nullptr;
  const auto [rule, converter] = GetFieldConverter(field);
  if (!rule || RuleDescribesField(*rule, field)) return;
  field.MapRule = rule;
  if (!converter) return;

  field.Converter = converter;
  field.MapHasValueLen = RecordSetClass().HasValueLen(converter->DestType);
  // The rule's length wins over the converter's, and that over the default. A text type with
  // neither gets 32, a rule length of 50 gives 50, and 70000 is cut to 65535.
  int length = field.MapHasValueLen ? kDefaultMapLength : field.Length;
  if (converter->CalcLength) length = converter->CalcLength(field.Length);
  if (rule->FieldLength >= 0) length = rule->FieldLength;
  field.MapLength = std::min<int>(length, UINT16_MAX);  // Readers size their buffers in 16 bits.
  field.MapScale = converter->CalcScale ? converter->CalcScale(field.Scale) : field.Scale;
  if (rule->FieldScale >= 0) field.MapScale = rule->FieldScale;
}

TCRRecordSet::TFieldMapping TCRRecordSet::GetFieldConverter(const TCRFieldDesc& field) {
  return GetConverter(field.Name, field.DataType(), field.DBType, field.DBLength, field.DBScale);
}

// Rules by field name go before rules by database type, and within each kind the record set's go
// before the connection's. A connection's rule for a name therefore beats the record set's rule
// for a type.
TCRRecordSet::TFieldMapping TCRRecordSet::GetConverter(std::string_view name, TDataType data_type,
                                                       int db_type, int db_length, int db_scale) {
  TCRConnection* connection = command_->GetConnection();
  const TCRMapRules* shared = connection ? &connection->MapRules() : nullptr;
  TMapRulePtr rule = MapRules().FindByFieldName(name, db_type, db_length, db_scale);
  if (!rule && shared) rule = shared->FindByFieldName(name, db_type, db_length, db_scale);
  if (!rule) rule = MapRules().FindByDBType(db_type, db_length, db_scale);
  if (!rule && shared) rule = shared->FindByDBType(db_type, db_length, db_scale);

  // A rule that would change nothing counts as no rule. Sizes are compared with those of the
  // database column, not with the field's Length and Scale.
  if (!rule || (RuleFitsType(*rule, data_type) && SizeAdmits(rule->FieldLength, db_length) &&
                SizeAdmits(rule->FieldScale, db_scale))) {
    return {};
  }
  // The converter can be null here while the rule is not; MapField handles that case.
  return {rule, FindConverter(*rule, data_type)};
}

// Narrow string types satisfy a dtString rule and wide ones a dtWideString rule, but a narrow type
// does not satisfy a wide rule.
bool TCRRecordSet::RuleFitsType(const TCRMapRule& rule, TDataType data_type) {
  return rule.FieldType == data_type ||
         (rule.FieldType == dtString && IsNarrowStringType(data_type)) ||
         (rule.FieldType == dtWideString && IsWideStringType(data_type));
}

const TOnDemandConverter* TCRRecordSet::FindConverter(const TCRMapRule& rule,
                                                      TDataType data_type) const {
  // A mapped value goes to its reader's buffer, never to the string heap.
  return MapRules().GetConverterManager().GetOnDemandConverter(StoredConverterType(data_type),
                                                               InlineType(rule.FieldType));
}

// Only dates are rewritten, into storage; other values come back as the pointer passed in. The
// result is thus valid only as long as both buffer and storage are.
const void* TCRRecordSet::GetConvertedBuffer(const void* buffer, TDataType data_type,
                                             TConvertedBuffer& storage) {
  if (!IsDateTimeType(data_type)) return buffer;
  DateTimeToInternal(Load<TDateTime>(buffer), storage.data(), DateFormatOf(data_type));
  return storage.data();
}

// Other types are left untouched, so their value must already be in buffer. Both pointers may be
// the same, because the date is computed before it is stored.
void TCRRecordSet::PutConvertedBuffer(const void* converted, void* buffer, TDataType data_type) {
  if (IsDateTimeType(data_type)) {
    Store(buffer, InternalToDateTime(converted, DateFormatOf(data_type)));
  }
}

uint16_t TCRRecordSet::GetDataFromRecord(const TFieldDesc& field, const void* source, uint16_t len,
                                         void* dest, bool need_convert) {
  const TCRFieldDesc* mapped = need_convert ? Mapped(field) : nullptr;
  if (!mapped) return TMemData::GetDataFromRecord(field, source, len, dest, need_convert);

  const TDataType type = mapped->GetDataType();
  if (type == dtVariant) {
    // The slot is a bare pointer; mapped_object_ keeps the object alive while its value is copied
    // out.
    TSharedObject* slot = nullptr;
    ReadMapped(*mapped, source, len, &slot);
    *static_cast<Variant*>(dest) = static_cast<TVariantObject*>(slot)->Value;
    return 0;
  }
  const uint16_t mapped_len = ReadMapped(*mapped, source, len, dest);
  // The converter writes 4 bytes, but callers of this form read 8, so dest needs room for the
  // wider value.
  if (type == dtUInt32) Store<uint64_t>(dest, Load<uint32_t>(dest));
  if (type == dtSingle) Store<double>(dest, Load<float>(dest));
  return mapped_len;
}

void TCRRecordSet::TransformFieldValue(const TFieldDesc& field, TFieldValue& value) {
  const TCRFieldDesc* mapped = Mapped(field);
  if (!mapped || !value.Data) return;

  const TDataType type = mapped->GetDataType();
  TFieldValue result;
  // The converter writes its own form of the value here, so the buffer is never smaller than the
  // largest timestamp structure named, even if the field's size is.
  uint8_t* buffer = result.Own(std::max<size_t>(
      RecordSetClass().GetFieldSize(type, mapped->GetLength()), sizeof(TSQLTimeStampOffset)));
  result.Len = ReadMapped(*mapped, value.Data, value.Len, buffer);
  // Takes a reference of its own, as the next ReadMapped of such a type replaces mapped_object_.
  if (IsMappedToObject(type)) result.Object = mapped_object_;
  PutConvertedBuffer(buffer, buffer, type);
  // The converter puts a length prefix before the bytes, while Data has to point at the bytes
  // themselves.
  if (type == dtVarBytes) result.Data = buffer + kLengthPrefixSize;
  result.DataType = type;
  result.Fixed = value.Fixed;
  result.IsBlank = value.IsBlank;
  // Replaced last, because the conversion still reads from the old value's data.
  value = std::move(result);
}

void TCRRecordSet::PutDataToRecord(const TFieldDesc& field, uint8_t* dest, uint8_t* len_ptr,
                                   const void* source, uint16_t source_len, TPutOptions options) {
  const TCRFieldDesc* mapped = options.NeedConvert ? Mapped(field) : nullptr;
  if (!mapped) {
    TMemData::PutDataToRecord(field, dest, len_ptr, source, source_len, options);
  } else if (mapped->GetDataType() == dtSingle) {
    // Callers pass a double for dtSingle, the counterpart of the widening in GetDataFromRecord.
    const auto single = static_cast<float>(Load<double>(source));
    WriteMapped(*mapped, dest, len_ptr, &single, source_len);
  } else if (mapped->GetDataType() == dtVariant) {
    const auto holder = MakeRef<TVariantObject>();
    holder->Value = *static_cast<const Variant*>(source);
    // WriteMapped receives the address of this pointer, as for a slot; holder keeps the object
    // alive until the call returns.
    const TSharedObject* slot = holder.Get();
    WriteMapped(*mapped, dest, len_ptr, &slot, source_len);
  } else {
    WriteMapped(*mapped, dest, len_ptr, source, source_len);
  }
}

// From the slot's form to the converters' form of the mapped type.
uint16_t TCRRecordSet::ReadMapped(const TCRFieldDesc& field, const void* source, uint16_t len,
                                  void* dest) {
  const TDataType type = field.GetDataType();
  if (IsMappedToObject(type)) {
    mapped_object_ = type == dtVariant
                         ? Ref<TSharedObject>(MakeRef<TVariantObject>())
                         : Ref<TSharedObject>(MakeRef<TCompressedBlob>(type == dtWideTextBlob));
    // The object must be in place before the conversion, since the converter reaches it through
    // dest.
    PutSharedObject(dest, mapped_object_.Get());
  }

  TConvertedBuffer date;
  TConvertInfo info;
  info.Source = GetConvertedBuffer(source, field.DataType(), date);
  info.SourceLen = field.HasValueLen() ? len : field.Length;
  info.SourceScale = field.Scale;
  info.Dest = dest;
  // Goes in as the room available and is read back below as the length of the value.
  info.DestLen = field.MapLength;
  info.DestScale = field.MapScale;
  RunConverter(field, field.Converter->GetDataConverter, field.Converter->SourceType, info);
  return field.MapHasValueLen ? static_cast<uint16_t>(info.DestLen) : 0;
}

// The way back. A value that is refused leaves the slot as it was.
void TCRRecordSet::WriteMapped(const TCRFieldDesc& field, uint8_t* dest, uint8_t* len_ptr,
                               const void* source, uint16_t source_len) {
  // Starts zeroed: when a rule ignores errors, a failed conversion still goes on to store this
  // date.
  TConvertedBuffer date{};
  TConvertInfo info;
  info.Source = source;
  info.SourceLen = field.MapHasValueLen ? source_len : field.MapLength;
  info.SourceScale = field.MapScale;
  // A date is converted aside, so an exception leaves the slot's old date intact.
  info.Dest = IsDateTimeType(field.DataType()) ? date.data() : dest;
  info.DestLen = field.Length;
  info.DestScale = field.Scale;
  RunConverter(field, field.Converter->PutDataConverter, field.Converter->DestType, info);
  // Length and date are stored only after RunConverter has returned.
  if (len_ptr) Store(len_ptr, static_cast<uint16_t>(info.DestLen));
  PutConvertedBuffer(date.data(), dest, field.DataType());
}

void TCRRecordSet::RunConverter(const TCRFieldDesc& field, TConvertProcedure convert,
                                TDataType source_type, TConvertInfo& info) {
  info.StringHeap = &StringHeap();
  info.IgnoreErrors = field.MapRule->IgnoreErrors;
  info.Format = field.MapRule->Format;
  // Kept because the converter gets info by reference and may change it before the message is
  // built.
  const int source_len = info.SourceLen;
  const TConvertStatus status = convert ? convert(info) : csInvalidDataMapping;
  // IgnoreErrors excuses a failed conversion but not a missing procedure, which would leave
  // nothing converted at all.
  if (status != csSuccess && (!info.IgnoreErrors || !convert)) {
    throw EDataMappingError(field.Name, status,
                            ValueText(source_type, info.Source, source_len, info.Format));
  }
}

// A value in the converters' form, for a message; empty when it has no text.
std::string TCRRecordSet::ValueText(TDataType type, const void* value, int len,
                                    std::string_view format) {
  try {
    if (type == dtSQLTimeStamp) return SQLTimeStampToStr(format, Load<TSQLTimeStamp>(value));
    // Fixed heap bytes are relabelled with the type whose length is carried beside the data,
    // undoing StoredConverterType.
    TValueRef slot{value, static_cast<uint16_t>(len), type == dtHeapBytes ? dtHeapVarBytes : type};
    if (type == dtVarBytes) {
      // The length comes from the value's own prefix here, not from len.
      slot.Len = Load<uint16_t>(value);
      slot.Data = static_cast<const uint8_t*>(value) + kLengthPrefixSize;
    }
    TDateTime date_time = 0;
    // Brings a date back to the form GetDataAsVariant reads; for other types date_time stays
    // unused.
    PutConvertedBuffer(value, &date_time, type);
    if (IsDateTimeType(type)) slot.Data = &date_time;
    return TMemData::GetDataAsVariant(slot, dtUnknown, /*use_rollback=*/false).AsString();
  } catch (const Exception&) {
    // A value that cannot be shown must not replace the mapping error being raised with one about
    // its text.
    return {};
  }
}

}  // namespace xelvantis
