#include "binding/record_set/row_reader.h"

#include <algorithm>

#include "binding/array/xvc_array.h"
#include "binding/client/exchange/client_text.h"
#include "binding/client/exchange/conversions.h"
#include "binding/messages.h"
#include "binding/record_set/gds_record_set.h"
#include "binding/values/timestamp_tz.h"
#include "binding/values/xvc_blob.h"
#include "foundation/record/text_slot.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

[[noreturn]] void RaiseDoesNotFit(const TFieldDesc& field) {
  throw Exception(Format(SColumnDoesNotFit, field.Name));
}

void StoreLength(const TFieldDesc& field, uint8_t* record, size_t length) {
  Store(field.LenPtr(record), static_cast<uint16_t>(length));
}

// The server pads fixed text to the most bytes that its characters could take.
std::string_view WithoutSurplusPadding(std::string_view text, size_t char_count) {
  const auto held = static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsUtf8Continuation(c); }));
  const size_t surplus = held > char_count ? held - char_count : 0;
  return text.substr(0, std::max(text.size() - surplus, WithoutPadding(text).size()));
}

}  // namespace

TRowReader::TRowReader(TGDSRecordSet& record_set, TSQLDA& area)
    : record_set_(record_set), area_(area) {
  Build();
}

void TRowReader::Rebuild() {
  columns_.clear();
  data_aims_.clear();
  indicator_aims_.clear();
  plain_indicators_.clear();
  finished_.clear();
  buffered_.clear();
  object_fields_.clear();
  unfilled_fields_.clear();
  Build();
}

void TRowReader::Build() {
  TSQLDA& area = area_;
  columns_.reserve(area.Count());
  size_t buffer_size = 0;
  for (const auto& owned : record_set_.Fields()) {
    const auto& field = static_cast<const TXVCFieldDesc&>(*owned);
    if (!field.IsStored()) continue;
    if (field.IsSharedObject()) object_fields_.push_back(&field);
    if (field.SQLVarIndex < 0) {
      unfilled_fields_.push_back(&field);
      continue;
    }

    CheckListIndex(field.SQLVarIndex, area.Count());
    TSQLVARAccessor& entry = area.Vars(field.SQLVarIndex);
    // The length of a varying value lands on the slot's own.
    const int offset = entry.SqlType() == kSqlVarying ? field.Offset : field.DataOffset;
    const bool fits = entry.DataSize() <= static_cast<size_t>(field.Offset + field.Size - offset);
    const bool buffered = field.NeedsFetchBuffer() || !fits;
    const TFinisher finish = ChooseFinisher(field, entry);
    if (!fits && !field.NeedsFetchBuffer() && (!finish || field.HasValueLen())) {
      RaiseDoesNotFit(field);
    }
    columns_.push_back(
        {&field, &entry, finish, buffered, buffered ? static_cast<int>(buffer_size) : offset,
         record_set_.IndicatorOffset(field), entry.SqlDataPlace(), entry.SqlIndPlace()});
    if (buffered) buffer_size += entry.DataSize();
  }
  Require(columns_.size() == static_cast<size_t>(area.Count()), "A column has no field");
  buffer_.resize(buffer_size + 1);
  // Each list takes one allocation, and keeps it when the reader is built again.
  data_aims_.reserve(columns_.size());
  indicator_aims_.reserve(columns_.size());
  finished_.reserve(columns_.size());
  plain_indicators_.reserve(columns_.size());
  for (const TColumn& column : columns_) {
    if (column.Buffered) buffered_.push_back(&column);
  }
  // The buffer stays where it is, and only this reader aims the area.
  AimBuffer();
  for (const TColumn& column : columns_) {
    if (!column.Buffered) data_aims_.push_back({column.Data, column.Offset});
    indicator_aims_.push_back({column.Indicator, column.IndicatorOffset});
    if (column.Finish || column.Field->HasValueLen()) {
      finished_.push_back(&column);
    } else {
      plain_indicators_.push_back(column.IndicatorOffset);
    }
  }
}

void TRowReader::AimBuffer() {
  for (const TColumn* column : buffered_) *column->Data = buffer_.data() + column->Offset;
}

TRowReader::TFinisher TRowReader::ChooseFinisher(const TXVCFieldDesc& field,
                                                 const TSQLVARAccessor& entry) {
  const TDataType type = field.DataType();
  if (field.IsBlob()) {
    return field.IsStringMemo() ? &TRowReader::FinishMemo : &TRowReader::FinishBlob;
  }
  if (field.Codec) {
    if (type == dtString || type == dtFixedString) return &TRowReader::FinishCodedString;
    if (type == dtHeapString) return &TRowReader::FinishCodedHeapString;
  }
  if (IsDateTimeType(type)) return &TRowReader::FinishDateTime;
  if (IsTimeZoneType(type)) return &TRowReader::FinishZoned;
  switch (type) {
    case dtString: return &TRowReader::FinishString;
    case dtBytes:
    case dtVarBytes: return &TRowReader::FinishBytes;
    case dtHeapString:
    case dtHeapVarBytes: return &TRowReader::FinishHeapString;
    case dtWideString: return &TRowReader::FinishWideString;
    case dtHeapWideString: return &TRowReader::FinishHeapWideString;
    case dtDouble: return entry.SqlType() == kSqlFloat ? &TRowReader::FinishFloat : nullptr;
    case dtExtended: return &TRowReader::FinishFloat;
    case dtBoolean: return &TRowReader::FinishBoolean;
    case dtDecimal: return &TRowReader::FinishDecimal;
    case dtArray: return &TRowReader::FinishArray;
    default: return nullptr;
  }
}

bool TRowReader::Read(uint8_t* record) {
  for (const TAim<uint8_t*>& aim : data_aims_) *aim.Place = record + aim.Offset;
  for (const TAim<void*>& aim : indicator_aims_) {
    *aim.Place = record + aim.Offset;
    // The library does not write the indicator of a column that cannot be null.
    Store(record + aim.Offset, kIndicatorNotNull);
  }
  if (!record_set_.Command().FetchRow(area_)) return false;

  for (const TFieldDesc* field : object_fields_) record_set_.CreateComplexField(record, *field);
  for (const TFieldDesc* field : unfilled_fields_) {
    Store(record + record_set_.IndicatorOffset(*field), kIndicatorNull);
  }
  for (const int offset : plain_indicators_) {
    if (Load<int16_t>(record + offset) < 0) Store(record + offset, kIndicatorNull);
  }
  for (const TColumn* each : finished_) {
    const TColumn& column = *each;
    if (Load<int16_t>(record + column.IndicatorOffset) < 0) {
      Store(record + column.IndicatorOffset, kIndicatorNull);
      if (column.Field->HasValueLen()) StoreLength(*column.Field, record, 0);
    } else if (column.Finish) {
      (this->*column.Finish)(column, record);
    }
  }
  return true;
}

inline std::string_view TRowReader::TextOf(const TColumn& column) const {
  const std::string_view text = column.Entry->Text();
  return column.Field->Fixed && record_set_.TrimFixedChar() ? WithoutPadding(text) : text;
}

// Answers the units written.
size_t TRowReader::DecodeWide(const TColumn& column, TByteSpan dest) const {
  std::string_view text = TextOf(column);
  if (column.Field->Fixed) text = WithoutSurplusPadding(text, column.Field->CharCount);
  const size_t count = TakeUtf16(text, dest);
  if (!text.empty()) RaiseDoesNotFit(*column.Field);
  return count;
}

void TRowReader::FinishString(const TColumn& column, uint8_t* record) {
  const size_t length = TextOf(column).size();
  column.Field->ValuePtr(record)[length] = 0;
  StoreLength(*column.Field, record, length);
}

std::string_view TRowReader::Decoded(const TColumn& column) {
  const std::string_view bytes = TextOf(column);
  decoded_.clear();
  column.Field->Codec->DecodeAll(bytes, decoded_, SColumnHolder, column.Field->Name);
  return decoded_;
}

void TRowReader::FinishCodedString(const TColumn& column, uint8_t* record) {
  const std::string_view text = Decoded(column);
  if (text.size() > column.Field->Length) RaiseDoesNotFit(*column.Field);
  uint8_t* value = column.Field->ValuePtr(record);
  CopyBytes(AsBytes(text), value);
  value[text.size()] = 0;
  StoreLength(*column.Field, record, text.size());
}

void TRowReader::FinishCodedHeapString(const TColumn& column, uint8_t* record) {
  const std::string_view text = Decoded(column);
  if (text.size() > UINT16_MAX) RaiseDoesNotFit(*column.Field);
  Store(column.Field->ValuePtr(record), record_set_.StringHeap().AllocStr(text));
  StoreLength(*column.Field, record, text.size());
}

void TRowReader::FinishBytes(const TColumn& column, uint8_t* record) {
  StoreLength(*column.Field, record, column.Entry->Text().size());
}

void TRowReader::FinishHeapString(const TColumn& column, uint8_t* record) {
  const std::string_view text = TextOf(column);
  Store(column.Field->ValuePtr(record), record_set_.StringHeap().AllocStr(text));
  StoreLength(*column.Field, record, text.size());
}

void TRowReader::FinishWideString(const TColumn& column, uint8_t* record) {
  uint8_t* value = column.Field->ValuePtr(record);
  const size_t length = DecodeWide(column, {value, column.Field->Length * sizeof(char16_t)});
  Store(value + length * sizeof(char16_t), char16_t{});
  StoreLength(*column.Field, record, length);
}

void TRowReader::FinishHeapWideString(const TColumn& column, uint8_t* record) {
  if (wide_text_.size() < column.Field->Length) wide_text_.resize(column.Field->Length);
  const size_t length = DecodeWide(column, {reinterpret_cast<uint8_t*>(wide_text_.data()),
                                            column.Field->Length * sizeof(char16_t)});
  Store(column.Field->ValuePtr(record),
        record_set_.StringHeap().AllocWideStr({wide_text_.data(), length}));
  StoreLength(*column.Field, record, length);
}

void TRowReader::FinishFloat(const TColumn& column, uint8_t* record) {
  const uint8_t* data = column.Entry->SqlData();
  const double value =
      column.Entry->SqlType() == kSqlFloat ? Load<float>(data) : Load<double>(data);
  if (column.Field->DataType() == dtExtended) {
    StoreExtended(column.Field->ValuePtr(record), value);
  } else {
    Store(column.Field->ValuePtr(record), value);
  }
}

// The column is a boolean of one or two bytes, or an integer that its domain makes one.
void TRowReader::FinishBoolean(const TColumn& column, uint8_t* record) {
  const uint8_t* data = column.Entry->SqlData();
  const bool value = std::any_of(data, data + column.Entry->SqlLen(), std::identity());
  Store<int16_t>(column.Field->ValuePtr(record), value);
}

void TRowReader::FinishDecimal(const TColumn& column, uint8_t* record) {
  const TSQLVARAccessor& entry = *column.Entry;
  TDecimalRecord value;
  if (IsWideNumberSqlType(entry.SqlType())) {
    const TOOApi& api = record_set_.Command().Connection().GDS().OOApi();
    value = StrToBcd(api.WideNumberToString(entry.SqlData(), entry));
  } else {
    value = IntToBcd(LoadClientInteger(entry.SqlData(), entry.SqlType()), -entry.SqlScale());
  }
  Store(column.Field->ValuePtr(record), value);
}

void TRowReader::FinishDateTime(const TColumn& column, uint8_t* record) {
  Store(column.Field->ValuePtr(record),
        LoadClientDateTime(column.Entry->SqlData(), column.Entry->SqlType()));
}

void TRowReader::FinishZoned(const TColumn& column, uint8_t* record) {
  TXVCTimeStampTZ& value = TXVCTimeStampTZ::From(GetSharedObject(column.Field->ValuePtr(record)));
  const uint8_t* data = column.Entry->SqlData();
  if (std::any_of(data, data + value.ValueSize(), std::identity())) value.SetValue(data);
}

void TRowReader::FinishMemo(const TColumn& column, uint8_t* record) {
  TBlob& memo = record_set_.GetBlob(*column.Field, record);
  std::string_view text = column.Field->Codec ? Decoded(column) : TextOf(column);
  if (column.Field->Fixed && memo.IsUnicode()) {
    text = WithoutSurplusPadding(text, column.Field->CharCount);
  }
  if (!text.empty()) AppendText(memo, text);
  memo.GetData().IsNull = false;
}

void TRowReader::FinishBlob(const TColumn& column, uint8_t* record) {
  auto& blob = static_cast<TXVCBlob&>(record_set_.GetBlob(*column.Field, record));
  blob.SetFetchedID(Load<ISC_QUAD>(column.Entry->SqlData()));
  if (blob.Cached() && !record_set_.DeferredBlobRead) blob.ReadBlob();
}

void TRowReader::FinishArray(const TColumn& column, uint8_t* record) {
  auto& array = static_cast<TCustomXVCArray&>(*GetSharedObject(column.Field->ValuePtr(record)));
  array.SetArrayID(Load<ISC_QUAD>(column.Entry->SqlData()));
  if (array.Cached() && !record_set_.DeferredArrayRead) array.ReadArray();
}

}  // namespace xelvantis
