#include "binding/command/xvc_param_desc.h"

#include <algorithm>
#include <cstdlib>

#include "binding/array/xvc_array.h"
#include "binding/command/gds_command.h"
#include "binding/values/timestamp_tz.h"
#include "binding/values/xvc_blob.h"

namespace xelvantis {
namespace {

TDataType BlobDataType(const TSQLVARAccessor& entry, const TGDSConnection& connection) {
  if (!connection.EnableMemos || entry.SqlSubType() != kSubTypeTextBlob) return dtBlob;
  return connection.HasWideMemos(connection.CharsetId(), connection.CharsetId()) ? dtWideTextBlob
                                                                                 : dtTextBlob;
}

}  // namespace

void TXVCParamDesc::SetValue(Variant value) {
  if (data_type_ == dtUnknown && value.VarType() == varInt64) data_type_ = dtInt64;
  TParamDesc::SetValue(std::move(value));
}

TDataType TXVCParamDesc::GetEncryptionDataType() const {
  if (data_type_ == dtFixedString) return dtString;
  return data_type_ == dtFixedWideString ? dtWideString : data_type_;
}

bool TXVCParamDesc::GetItemNull(int index) const {
  TSharedObject* object = GetTZKind() != dtUnknown ? GetItemObject(index) : nullptr;
  return object ? TXVCTimeStampTZ::From(object).IsNull() : TParamDesc::GetItemNull(index);
}

void TXVCParamDesc::SetItemNull(int index, bool value) {
  TSharedObject* object = GetTZKind() != dtUnknown ? GetItemObject(index) : nullptr;
  if (!object) return TParamDesc::SetItemNull(index, value);
  TXVCTimeStampTZ::From(object).SetNull(value);
  if (!IsArray()) is_null_ = value;
}

Ref<TSharedObject> TXVCParamDesc::CreateItemObject() const {
  if (data_type_ == dtArray) return MakeRef<TCustomXVCArray>();
  if (GetTZKind() != dtUnknown) {
    auto* connection = Owner ? static_cast<TGDSConnection*>(Owner->GetConnection()) : nullptr;
    return MakeRef<TXVCTimeStampTZ>(connection, GetTZKind());
  }
  return MakeRef<TXVCBlob>(nullptr, nullptr, data_type_ == dtWideTextBlob);
}

void TXVCParamDesc::Renew() {
  TParamDesc::Renew();
  DBType = -1;
  InputItems.resize(std::min<size_t>(InputItems.size(), 1));
  for (TParamItem& item : InputItems) item.Renew();
  OutputItem.Renew();
}

void TXVCParamDesc::Clear() {
  if (IsArray()) {
    InputItems.resize(std::min<size_t>(InputItems.size(), 1));
    InputItems.shrink_to_fit();
    for (TParamItem& item : InputItems) item.Renew();
  }
  TParamDesc::Clear();
}

void TXVCParamDesc::Describe(const TSQLVARAccessor& entry, TGDSCommand& command) {
  if (GetName().empty()) SetName(entry.AliasName());
  SetScale(0);
  SetPrecision(0);
  size_ = 0;

  const int sql_type = entry.SqlType();
  const bool is_text = IsTextSqlType(sql_type);
  DBType =
      TXVCConverterManager::GetDBType(sql_type, is_text ? entry.CharsetID() : entry.SqlSubType());
  const TDataType type = is_text                      ? DescribeText(entry, command)
                         : IsIntegerSqlType(sql_type) ? DescribeInteger(entry, command)
                                                      : DescribeOther(entry, command);
  if (IsSharedObjectDataType() && !IsBlobType(type)) SetDataType(type);
  data_type_ = type;
}

TDataType TXVCParamDesc::DescribeText(const TSQLVARAccessor& entry, TGDSCommand& command) {
  TGDSConnection& connection = command.Connection();
  const bool fixed = entry.SqlType() == kSqlText;
  size_ = entry.SqlLen();
  if (entry.CharsetID() == kCharsetOctets) {
    if (fixed && data_type_ != dtBytes) SetSubDataType(data_type_);
    return fixed ? dtBytes : dtVarBytes;
  }
  if (!connection.UseUnicode()) return fixed ? dtFixedString : dtString;
  size_ /= connection.GetBytesPerChar(entry.CharsetID(), entry.SqlName());
  return fixed ? dtFixedWideString : dtWideString;
}

TDataType TXVCParamDesc::DescribeInteger(const TSQLVARAccessor& entry, TGDSCommand& command) {
  const TGDSConnection& connection = command.Connection();
  const int sql_type = entry.SqlType();
  SetPrecision(sql_type == kSqlShort ? 5 : sql_type == kSqlLong ? 10 : 20);
  SetScale(std::abs(entry.SqlScale()));
  if (GetScale() == 0 && !(connection.ExactNumerics && entry.SqlSubType() != 0)) {
    return PlainDataType(sql_type);
  }
  if (GetScale() <= TCurrency::kPlaces && (connection.EnableBCD || command.EnableBCD)) {
    return dtCurrency;
  }
  const bool exact = connection.EnableFMTBCD || command.EnableFMTBCD;
  return exact && connection.SQLDialect() != 1 ? dtDecimal : dtDouble;
}

TDataType TXVCParamDesc::DescribeOther(const TSQLVARAccessor& entry, TGDSCommand& command) {
  const TGDSConnection& connection = command.Connection();
  const int sql_type = entry.SqlType();
  if (IsBlobSqlType(sql_type)) return BlobDataType(entry, connection);
  if (IsWideNumberSqlType(sql_type)) {
    SetPrecision(connection.EnableFMTBCD ? 16 : 8);
    SetScale(std::abs(entry.SqlScale()));
    return connection.EnableFMTBCD ? dtDecimal : dtDouble;
  }
  if (const TDataType kind = TimeZoneDataType(sql_type); kind != dtUnknown) {
    size_ = entry.SqlLen();
    const bool is_time = IsZonedTimeOfDay(kind);
    if (connection.TimeZoneObjects) return is_time ? dtTimeTZ : dtTimeStampTZ;
    SetSubDataType(kind);
    return is_time ? dtTime : dtDateTime;
  }

  const TDataType type = PlainDataType(sql_type);
  if (type == dtSingle || type == dtDouble || type == dtBoolean) SetSubDataType(type);
  if (type == dtUnknown) return data_type_;
  return type == dtSingle ? dtDouble : type;
}

}  // namespace xelvantis
